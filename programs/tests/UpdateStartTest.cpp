// The update offered after a dialog login, end to end against a stand-in
// server that offers an update file: Yes downloads the package, disconnects
// and starts the updater with the password in its environment only; a
// download the server breaks off leaves no file and the session goes on;
// No to an offered update goes on as if nothing was offered. The package as
// downloaded, started by the real updater, installs and the client starts
// again.
#include "foundation/ZDialogs.h"
#include "platform/remote/DispCatalogue.h"
#include "session/PW_EXT.h"
#include "session/T_dmCON.h"
#include "session/ZLoad_Path.h"
#include "session/ZRunParams.h"
#include "session/ZStartCheck.h"
#include "testing/FakeProgram.h"
#include "testing/InterceptServer.h"
#include "testing/StandinProcess.h"
#include "testing/TestWait.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class UpdateStart : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QDir(dir.path()).mkpath("tmp");
        qputenv("TMPDIR", dir.filePath("tmp").toUtf8());
        qputenv("APPDATA", dir.path().toUtf8());
        qputenv("VELMORA_INSTALL_INFO", dir.filePath("setup.ini").toUtf8());
        VelmoraVerInfo().Load(6, TZVerTp::vtJD);
        {
            QSettings setup(dir.filePath("setup.ini"), QSettings::IniFormat);
            setup.setValue("CurrentVersion/FileVersion", VelmoraVerInfo().ClientFileVersion());
            setup.setValue("CurrentVersion/ProductVersion", "6.0");
        }
        QFile update(dir.filePath("setup.bin"));
        ASSERT_TRUE(update.open(QIODevice::WriteOnly));
        // A setup program that writes down its run; its long comment takes
        // several chunks to download.
        package = QStringLiteral("#!/bin/sh\necho \"setup $*\" >> '%1'\n#").arg(Log()).toUtf8()
                  + QByteArray(250000, 'x') + "end\n";
        update.write(package);
        update.close();
        RunParams().SetCommandLine({});
        standin =
            std::make_unique<TStandinProcess>(dir.path(), QStringList{"--update-file", dir.filePath("setup.bin")});
        ZSetLoginDialogProc([this](TfrmPW &form) { return LogIn(form); });
        ZSetUpdaterStartProc([this](const QString &path, const QStringList &args) {
            started << path << args;
            passwordSeen = qEnvironmentVariable(ZPasswordEnvName);
        });
    }
    void TearDown() override
    {
        ZSetLoginDialogProc({});
        ZSetUpdaterStartProc({});
        intercept.reset();
        ZDisconnectServer(session);
        for (const char *name : {"TMPDIR", "APPDATA", "VELMORA_INSTALL_INFO"})
            qunsetenv(name);
    }

    // The dialog as the user fills it and presses OK; the server can then be
    // watched and answered in the test's place.
    int LogIn(TfrmPW &form)
    {
        form.Edit_HostName->setText(standin->Host());
        form.Edit_UserName->setText("ADMIN");
        form.Edit_Password->setText("velmora-admin");
        form.done(mrOk);
        if (form.result() == mrOk && interceptChunks) {
            intercept = std::make_unique<TInterceptServer>(session.AppServer);
            intercept->Intercept = [](qint32 dispId, int count, QVariantList &args) {
                if (dispId != ZDisp::Update_ReadChunk || count < 2)
                    return false;
                args = {QVariant(), 0, 16385, QStringLiteral("Чтение обновления прервано")};
                return true;
            };
            session.AppServer = intercept.get();
        }
        return form.result();
    }
    QString Log() const { return dir.filePath("events.log"); }
    QString PackagePath() const
    {
        return QDir(dir.filePath("tmp/" + QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName()))
            .filePath("Update_Velmora6JD_6_4_1_1_rn.exe");
    }

    QTemporaryDir dir;
    std::unique_ptr<TStandinProcess> standin;
    TZSession session;
    T_dmCON dmCON{session};
    TZRecordingMessageSink sink;
    std::unique_ptr<TInterceptServer> intercept;
    bool interceptChunks = false;
    QByteArray package;
    QStringList started;
    QString passwordSeen;
};

TEST_F(UpdateStart, YesDownloadsDisconnectsAndStartsTheUpdaterWithThePasswordInItsEnvironment)
{
    EXPECT_FALSE(ZCheckStart(dmCON));
    ASSERT_EQ(sink.Shown().size(), 1);
    EXPECT_TRUE(sink.Shown().first().Text.startsWith("На сервере выложено новое обновление программы "));
    QFile file(PackagePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), package);

    ASSERT_EQ(started.size(), 9);
    EXPECT_EQ(QFileInfo(started.first()).fileName(), "VmUpdater");
    EXPECT_EQ(started.mid(1), (QStringList{"-h", standin->Host(), "-l", "ADMIN", "-u", PackagePath(), "-a",
                                           QCoreApplication::applicationFilePath()}));
    EXPECT_FALSE(started.contains("velmora-admin"));
    EXPECT_EQ(passwordSeen, "velmora-admin");
    EXPECT_TRUE(qEnvironmentVariableIsEmpty(ZPasswordEnvName));
    EXPECT_EQ(session.AppServer, nullptr);
}

// The updater as the client starts it, with a fake client in place of this
// program: the updater would wait for this program to end, as it runs under
// the client's name. The fake keeps the client's base name, which names the
// update folder, with a suffix of this run's own, so that no process of the
// machine goes by its name; it writes down how it was started.
TEST_F(UpdateStart, TheDownloadedPackageInstallsUnderTheRealUpdaterAndTheClientStartsAgain)
{
    EXPECT_FALSE(ZCheckStart(dmCON));
    ASSERT_EQ(started.size(), 9);
    QDir(dir.path()).mkpath("bin");
    const QString client = dir.filePath(QStringLiteral("bin/%1.%2")
                                            .arg(QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName())
                                            .arg(QCoreApplication::applicationPid()));
    ASSERT_TRUE(
        VmTest::WriteFakeProgram(client, QStringLiteral("if [ -e '%2' ]; then s=present; else s=gone; fi\n"
                                                        "echo \"client $* pw=$VELMORA_PASSWORD setup=$s\" >> '%1'\n")
                                             .arg(Log(), PackagePath())));
    QStringList args = started.mid(1);
    args[args.indexOf("-a") + 1] = client;

    QProcess updater;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(ZPasswordEnvName, passwordSeen);
    updater.setProcessEnvironment(env);
    updater.start(started.first(), args);
    ASSERT_TRUE(updater.waitForFinished(30000)) << "the updater did not end";
    EXPECT_EQ(updater.exitCode(), 0);

    VmTest::WaitFor([&] { return VmTest::ReadLogLines(Log()).size() >= 2; },
                    QStringLiteral("the client's start in the log"));
    EXPECT_EQ(
        VmTest::ReadLogLines(Log()),
        (QStringList{"setup /silent /sp-", "client -h " + standin->Host() + " -l ADMIN pw=velmora-admin setup=gone"}));
    EXPECT_FALSE(QFile::exists(PackagePath()));
}

TEST_F(UpdateStart, ABrokenDownloadLeavesNoFileAndTheSessionGoesOn)
{
    interceptChunks = true;
    EXPECT_TRUE(ZCheckStart(dmCON));
    EXPECT_TRUE(session.IsLoggedIn);
    // The question, the server's refusal, then the download's error.
    ASSERT_EQ(sink.Shown().size(), 3);
    EXPECT_EQ(sink.Shown().at(1).Text, "Чтение обновления прервано");
    EXPECT_TRUE(sink.Shown().at(2).Text.startsWith("Ошибка при установке обновления приложения "));
    EXPECT_FALSE(QFile::exists(PackagePath()));
    EXPECT_EQ(QDir(QFileInfo(PackagePath()).path()).entryList(QDir::Files), QStringList());
    EXPECT_TRUE(started.isEmpty());
    // Still connected: the server answers.
    QVariantList args;
    EXPECT_NO_THROW(session.AppServer->Call(ZDisp::GetServerNow, args));
}

TEST_F(UpdateStart, NoToAnOfferedUpdateGoesOnWithoutDownloading)
{
    sink.Script({IDNO});
    EXPECT_TRUE(ZCheckStart(dmCON));
    EXPECT_TRUE(session.IsLoggedIn);
    EXPECT_EQ(sink.Shown().size(), 1);
    EXPECT_FALSE(QFile::exists(PackagePath()));
    EXPECT_TRUE(started.isEmpty());
    EXPECT_NE(session.AppServer, nullptr);
}

} // namespace

namespace {

TEST(UpdateOffer, NeedAndRightDecideWhetherAndHowTheUpdateIsOffered)
{
    struct TCase
    {
        TZUpdateNeed Need;
        bool Right;
        TZUpdateOffer Offer;
    };
    const TCase cases[] = {
        {unNone, true, uoNone},       {unNo, true, uoNone},         {unYes_Offer, true, uoOptional},
        {unYes_Offer, false, uoNone}, {unYes, true, uoRequired},    {unYes_AdminRequest, true, uoRequired},
        {unYes, false, uoNone},       {unError_More, true, uoNone},
    };
    for (const TCase &c : cases)
        EXPECT_EQ(ZUpdateOfferOf(c.Need, c.Right), c.Offer) << int(c.Need) << " " << c.Right;
}

} // namespace
