#pragma once
// The stand-in server as a real program for end-to-end tests: a fresh
// registry in the given folder, the server on a free loopback port, stopped
// when the object goes. The test target defines VMSR_STANDIN_PATH.
#include "standin_server/VmSrDatabase.h"
#include <QProcess>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

class TStandinProcess
{
public:
    // extraArgs: further options of the server (--update-file FILE);
    // initArgs: further options of the registry's creation (--demo-patients N).
    explicit TStandinProcess(const QString &dir, const QStringList &extraArgs = {}, const QStringList &initArgs = {})
        : FDbFile(dir + QStringLiteral("/registry.sqlite"))
    {
        EXPECT_EQ(RunInit(FDbFile, initArgs), 0);
        FProcess.start(QStringLiteral(VMSR_STANDIN_PATH),
                       QStringList{"--db", FDbFile, "--listen", "127.0.0.1", "--port", "0"} + extraArgs);
        EXPECT_TRUE(FProcess.waitForStarted(10000));
        while (!FProcess.canReadLine() && FProcess.state() == QProcess::Running)
            FProcess.waitForReadyRead(10000);
        const QByteArray line = FProcess.readLine().trimmed();
        EXPECT_TRUE(line.startsWith("LISTENING ")) << line.constData();
        FPort = quint16(line.mid(10).toUInt());
    }
    ~TStandinProcess()
    {
        FProcess.terminate();
        if (!FProcess.waitForFinished(10000)) {
            FProcess.kill();
            FProcess.waitForFinished(10000);
        }
    }

    // Creates a registry; the program's exit code (-1 when it crashed or
    // did not finish). The demo registry takes minutes in the sanitizer
    // build on a busy machine, so the deadline is generous; a creation that
    // outlives it is stopped and fails the test.
    static int RunInit(const QString &dbFile, const QStringList &initArgs = {})
    {
        constexpr int InitDeadlineMs = 10 * 60 * 1000;
        QProcess init;
        init.start(QStringLiteral(VMSR_STANDIN_PATH), QStringList{"--db", dbFile, "--init"} + initArgs);
        if (!init.waitForFinished(InitDeadlineMs)) {
            init.kill();
            init.waitForFinished();
            ADD_FAILURE() << "the registry was not made within " << InitDeadlineMs / 1000
                          << " s: " << qPrintable(dbFile);
            return -1;
        }
        return init.exitStatus() == QProcess::NormalExit ? init.exitCode() : -1;
    }

    quint16 Port() const { return FPort; }
    // The host text the login takes.
    QString Host() const { return QStringLiteral("127.0.0.1:%1").arg(FPort); }
    QString DbFile() const { return FDbFile; }
    QProcess &Process() { return FProcess; }

    // The first value of a query straight on the server's registry.
    QVariant Stored(const QString &sql, const QVariantList &binds = {}) const
    {
        TVmSrDatabase db;
        db.Open(FDbFile);
        TVmSrQuery query(db.Handle(), sql);
        for (int i = 0; i < binds.size(); ++i)
            query.Bind(i + 1, binds.at(i));
        return query.Step() ? query.Value(0) : QVariant();
    }

    // Everything the server wrote so far.
    QByteArray Output()
    {
        FProcess.waitForReadyRead(100);
        return FProcess.readAllStandardOutput() + FProcess.readAllStandardError();
    }
    // Ends the server at once: its connections drop.
    void Kill()
    {
        FProcess.kill();
        FProcess.waitForFinished(10000);
    }

private:
    QString FDbFile;
    QProcess FProcess;
    quint16 FPort = 0;
};
