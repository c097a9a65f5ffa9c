#pragma once
// A real stand-in server process on a free loopback port, with a registry
// made from the seed in the given folder.
#include <QProcess>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

class TStandinServer
{
public:
    // extraArgs: further options of the server (--update-file FILE).
    explicit TStandinServer(const QString &dir, const QStringList &extraArgs = {})
    {
        const QString db = dir + "/registry.sqlite";
        QProcess init;
        init.start(QStringLiteral(VMSR_STANDIN_PATH), {"--db", db, "--init"});
        EXPECT_TRUE(init.waitForFinished(30000));
        FProcess.setProcessChannelMode(QProcess::MergedChannels);
        FProcess.start(QStringLiteral(VMSR_STANDIN_PATH),
                       QStringList{"--db", db, "--listen", "127.0.0.1", "--port", "0"} + extraArgs);
        EXPECT_TRUE(FProcess.waitForStarted(10000));
        while (!FProcess.canReadLine() && FProcess.state() == QProcess::Running)
            FProcess.waitForReadyRead(10000);
        const QByteArray line = FProcess.readLine().trimmed();
        EXPECT_TRUE(line.startsWith("LISTENING ")) << line.constData();
        FPort = quint16(line.mid(10).toUInt());
    }
    ~TStandinServer() { Stop(); }

    quint16 Port() const { return FPort; }
    QString Host() const { return QStringLiteral("127.0.0.1:%1").arg(FPort); }
    // Everything the server wrote so far.
    QByteArray Output()
    {
        FProcess.waitForReadyRead(100);
        return FProcess.readAll();
    }
    // Ends the server at once: its connections drop.
    void Kill()
    {
        FProcess.kill();
        FProcess.waitForFinished(10000);
    }

private:
    void Stop()
    {
        if (FProcess.state() == QProcess::NotRunning)
            return;
        FProcess.terminate();
        if (!FProcess.waitForFinished(10000))
            Kill();
    }

    QProcess FProcess;
    quint16 FPort = 0;
};
