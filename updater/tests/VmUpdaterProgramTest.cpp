// The updater program itself, with a fake setup program and a fake client
// that write down that they ran, with which arguments and password.
#include "testing/FakeProgram.h"
#include "testing/TestWait.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using VmTest::ReadLogLines;
using VmTest::WriteFakeProgram;

TEST(VmUpdaterProgram, InstallsDeletesAndRestartsTheClient)
{
    QTemporaryDir root;
    const QDir dir(root.path());
    // The updater waits while a process of the client's name runs: a name
    // of this run's own keeps whatever else runs on the machine out of it.
    const QString name = QStringLiteral("VmFakeClient%1").arg(QCoreApplication::applicationPid());
    dir.mkpath(QStringLiteral("bin"));
    dir.mkpath(QStringLiteral("tmp/") + name);
    QFile::setPermissions(dir.filePath(QStringLiteral("tmp/") + name),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString log = dir.filePath(QStringLiteral("events.log"));
    const QString client = dir.filePath(QStringLiteral("bin/") + name);
    const QString setup = dir.filePath(QStringLiteral("tmp/%1/Update_%1_6_0_3_117_rn.exe").arg(name));
    ASSERT_TRUE(WriteFakeProgram(setup, QStringLiteral("echo \"setup $* pw=$VELMORA_PASSWORD\" >> '%1'\n"
                                                       "echo 'setup done' >> '%1'\n")
                                            .arg(log)));
    ASSERT_TRUE(WriteFakeProgram(client, QStringLiteral("if [ -e '%2' ]; then s=present; else s=gone; fi\n"
                                                        "echo \"client $* pw=$VELMORA_PASSWORD setup=$s\" >> '%1'\n")
                                             .arg(log, setup)));

    QProcess updater;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TMPDIR"), dir.filePath(QStringLiteral("tmp")));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.remove(QStringLiteral("VELMORA_PASSWORD"));
    updater.setProcessEnvironment(env);
    updater.start(QStringLiteral(VM_UPDATER_PATH),
                  {"-h", "localhost:3000", "-l", "IVANOV", "-p", "secret", "-u", setup, "-a", client});
    ASSERT_TRUE(updater.waitForFinished(30000)) << "the updater did not end";
    EXPECT_EQ(updater.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(updater.exitCode(), 0);

    // The client is started without waiting for it.
    VmTest::WaitFor([&] { return ReadLogLines(log).size() >= 3; }, QStringLiteral("the client's start in the log"));
    EXPECT_EQ(ReadLogLines(log), (QStringList{"setup /silent /sp- pw=", "setup done",
                                              "client -h localhost:3000 -l IVANOV pw=secret setup=gone"}));
    EXPECT_FALSE(QFile::exists(setup));
}

} // namespace
