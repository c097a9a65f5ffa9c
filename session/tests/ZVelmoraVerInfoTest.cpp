/*
 * Tests edition-dependent names, the user ini location, the check of the setup data against the
 * running client's version, reading and creating the connection ini, and the client folder layout.
 * The setup-data tests point the environment variable VELMORA_INSTALL_INFO at a temporary
 * setup.ini that WriteSetup rewrites before each check. The ini tests work on a file in a
 * temporary directory that does not exist until ZReadIniInfo creates it or a test writes it.
 * APPDATA and the install-info variable are process-wide, so each test that sets one unsets it
 * again.
 */
#include "session/ZVelmoraVerInfo.h"
#include "codec/ZSystem.h"
#include "session/ZIniInfo.h"
#include "session/ZLoad_Path.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Expected names for one edition, all with major version 6.
struct NameCase
{
    TZVerTp verTp;
    const char *verNumTp, *velmoraName, *helpFile, *vmRepName, *programTitle;
};

TEST(VelmoraVerInfo, NamesByEdition)
{
    const NameCase cases[] = {
        {TZVerTp::vtJD, "6JD", "Velmora6JD", "VmHelp6JD", "VmRep6JD.dll", "ВЕЛМОРА 6JD"},
        {TZVerTp::vtJD_UXC, "6", "Velmora6", "VmHelp6", "VmRep6.dll", "ВЕЛМОРА 6"},
        {TZVerTp::vtJD_WS, "6JF", "Velmora6JF", "VmHelp6JF", "VmRep6JF.dll", "ВЕЛМОРА 6JF"},
        {TZVerTp::vtJD_UXE, "6JE", "Velmora6JE", "VmHelp6JE", "VmRep6JE.dll", "ВЕЛМОРА 6JE"},
    };
    for (const NameCase &c : cases) {
        const TZVelmoraVerInfo info(6, c.verTp);
        EXPECT_EQ(info.VerNumTp(), QString::fromUtf8(c.verNumTp));
        EXPECT_EQ(info.VelmoraName(), QString::fromUtf8(c.velmoraName));
        EXPECT_EQ(info.HelpFile(), QString::fromUtf8(c.helpFile));
        EXPECT_EQ(info.VmRepName(), QString::fromUtf8(c.vmRepName));
        EXPECT_EQ(info.ProgramTitle(), QString::fromUtf8(c.programTitle));
        // Whatever the edition, this name stays "6JD", and the registry key is built from
        // VelmoraName.
        EXPECT_EQ(info.VerNumTp_VmSr(), "6JD");
        EXPECT_EQ(info.VelmoraRegKey(), "\\Software\\KVERN\\" + info.VelmoraName() + "\\CurrentVersion");
    }
    const TZVelmoraVerInfo jd(6, TZVerTp::vtJD);
    EXPECT_EQ(jd.VelmoraTitle(), QStringLiteral("\"Велмора 6JD\""));
    EXPECT_EQ(jd.VelmoraExeName(), "Velmora6JD.exe");
    EXPECT_EQ(jd.VelmoraIniName(), "Velmora6JD.ini");
    // The system database name uses only the major number, not the edition suffix.
    EXPECT_EQ(jd.VmSysDBName(), "VmSysData6.fdb");
    EXPECT_EQ(jd.VelmoraName_JA(), "Velmora6JA");
}

TEST(VelmoraVerInfo, UserIniFollowsAppData)
{
    QTemporaryDir dir;
    qputenv("APPDATA", dir.path().toUtf8());
    const TZVelmoraVerInfo info(6, TZVerTp::vtJD);
    // With APPDATA set, the user ini is APPDATA/<VelmoraName>/Client/Bin/<VelmoraName>.ini.
    EXPECT_EQ(info.FullVelmoraUserIniName(), dir.filePath("Velmora6JD/Client/Bin/Velmora6JD.ini"));
    qunsetenv("APPDATA");
    // Without APPDATA the same tail is kept under some other, non-empty base folder.
    const TZVelmoraVerInfo noAppData(6, TZVerTp::vtJD);
    EXPECT_TRUE(noAppData.FullVelmoraUserIniName().endsWith("/Velmora6JD/Client/Bin/Velmora6JD.ini"));
    EXPECT_FALSE(noAppData.FullVelmoraUserIniName().startsWith("/Velmora6JD"));
}

class SetupInfoCheck : public ::testing::Test
{
protected:
    // Every check in these tests reads the setup.ini named by this variable, inside the fixture's
    // own temporary directory.
    void SetUp() override { qputenv("VELMORA_INSTALL_INFO", dir.filePath("setup.ini").toUtf8()); }
    void TearDown() override { qunsetenv("VELMORA_INSTALL_INFO"); }

    // Writes the CurrentVersion group, including an empty RootDirectory when none is given. sync
    // puts it on disk before the check reads it.
    void WriteSetup(const QString &fileVersion, const QString &productVersion, const QString &root = {})
    {
        QSettings s(dir.filePath("setup.ini"), QSettings::IniFormat);
        s.beginGroup("CurrentVersion");
        s.setValue("FileVersion", fileVersion);
        s.setValue("ProductVersion", productVersion);
        s.setValue("RootDirectory", root);
        s.endGroup();
        s.sync();
    }

    QTemporaryDir dir;
    TZVelmoraVerInfo info{6, TZVerTp::vtJD};
};

TEST_F(SetupInfoCheck, NoProgramVersionMeansNoCheck)
{
    // With no client version there is nothing to compare, so the result is false and nothing is
    // thrown even with raising on.
    info.SetClientFileVersion(QString());
    WriteSetup("1.0.0.0", "1.0");
    EXPECT_FALSE(info.Check_SetupInfo(true)); // no exception
}

TEST_F(SetupInfoCheck, ComparesAllFourNumbers)
{
    info.SetClientFileVersion("6.0.1.6");
    WriteSetup("6.0.1.6", "6.0");
    EXPECT_TRUE(info.Check_SetupInfo(true));

    // The versions differ only in the fourth number, which is enough to fail. With false the check
    // only returns false, and with true it throws EZRuntimeError_NoSave.
    WriteSetup("6.0.1.5", "6.0");
    EXPECT_FALSE(info.Check_SetupInfo(false));
    try {
        info.Check_SetupInfo(true);
        ADD_FAILURE();
    } catch (const EZRuntimeError_NoSave &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Некорректные установочные данные запущенного клиентского приложения!"));
    }
}

TEST_F(SetupInfoCheck, MissingDataFallsBackToTheInstallFolder)
{
    info.SetClientFileVersion("6.0.1.6");
    // No setup.ini has been written yet at this point.
    EXPECT_THROW(info.Check_SetupInfo(true), EZRuntimeError_NoSave); // no file at all

    // With empty versions, the root's Bin folder is checked instead. This temporary directory has
    // no Bin folder, so the check fails.
    WriteSetup("", "", dir.path());
    EXPECT_FALSE(info.Check_SetupInfo(false));

    // The program's own folder named "Bin" under the root passes.
    ASSERT_TRUE(QDir(dir.path()).mkpath("root"));
    // A link named Bin under the root makes the program's own folder appear there. With a matching
    // FileVersion the check passes even though ProductVersion is empty.
    ASSERT_TRUE(QFile::link(QCoreApplication::applicationDirPath(), dir.filePath("root/Bin")));
    WriteSetup("6.0.1.6", "", dir.filePath("root"));
    EXPECT_TRUE(info.Check_SetupInfo(true));
}

class IniFile : public ::testing::Test
{
protected:
    // The a/b folders do not exist until ZReadIniInfo creates them or a test makes them.
    QString FileName() const { return dir.filePath("a/b/Velmora6JD.ini"); }
    QString Contents() const
    {
        QFile f(FileName());
        f.open(QIODevice::ReadOnly);
        return QString::fromUtf8(f.readAll());
    }
    QTemporaryDir dir;
    std::unique_ptr<QSettings> ini;
    TZIniInfo info;
};

TEST_F(IniFile, MissingFileIsCreatedWithDefaults)
{
    // With create set to true, the missing folders and file are made, and Connection defaults to
    // "TCP/IP" while HostName and UserName are written as empty keys.
    ZReadIniInfo(FileName(), ini, true, info);
    EXPECT_EQ(info.Connection, "TCP/IP");
    EXPECT_TRUE(info.HostName.isEmpty());
    EXPECT_TRUE(info.UserName.isEmpty());
    QSettings check(FileName(), QSettings::IniFormat);
    EXPECT_EQ(check.value("Connection/connection").toString(), "TCP/IP");
    EXPECT_TRUE(check.contains("Connection/HostName"));
    EXPECT_TRUE(check.contains("Connection/UserName"));
}

TEST_F(IniFile, MissingFileWithoutCreateRaises)
{
    try {
        // With create set to false, a missing file throws with its full name in the message.
        ZReadIniInfo(FileName(), ini, false, info);
        ADD_FAILURE();
    } catch (const EZRuntimeError &e) {
        EXPECT_EQ(e.Message(), "Не найден файл " + FileName());
    }
}

TEST_F(IniFile, ExistingValuesAreKeptAndMissingKeysAdded)
{
    QDir().mkpath(dir.filePath("a/b"));
    QFile f(FileName());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[Other]\nx=1\n[Connection]\nconnection=dcom\nHostName=srv:3000\n");
    f.close();
    // Existing values and unrelated sections are kept, and the missing UserName key is added.
    ZReadIniInfo(FileName(), ini, true, info);
    EXPECT_EQ(info.Connection, "dcom");
    EXPECT_EQ(info.HostName, "srv:3000");
    EXPECT_TRUE(Contents().contains("UserName="));
    EXPECT_TRUE(Contents().contains("x=1"));
}

TEST_F(IniFile, BackupFoldersFallBackToTheDefault)
{
    QDir().mkpath(dir.filePath("a/b"));
    QFile f(FileName());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QString("[Backup]\nnbackupPath=%1\ngbakPath=/no/such/folder\n").arg(dir.path()).toUtf8());
    f.close();
    // An existing nbackupPath folder is kept, but a gbakPath that does not exist is replaced by
    // the default passed as the last argument.
    ZReadIniInfo(FileName(), ini, true, info, "/default");
    EXPECT_EQ(info.NBackupPath, dir.path());
    EXPECT_EQ(info.GBakupPath, "/default");
}

TEST(VmClientPath, FoldersUnderTheRoot)
{
    TZVmClientPath path;
    // After Load the root is the parent of the program's folder, the help file lies under Help,
    // and ZMainCaption gives the edition title in capitals.
    path.Load("6JD");
    QDir root(QCoreApplication::applicationDirPath());
    root.cdUp();
    EXPECT_EQ(path.AppName(), "Velmora6JD");
    EXPECT_EQ(path.AppTitle(), QStringLiteral("Велмора 6JD"));
    EXPECT_EQ(path.Path_Root(), root.absolutePath());
    // The templates folder keeps the spelling it has on disk (the build tree
    // writes it in capitals, an installation does not).
    EXPECT_EQ(QFileInfo(path.Path_RTmp()).path(), root.absolutePath());
    EXPECT_EQ(QFileInfo(path.Path_RTmp()).fileName().compare("RTmp", Qt::CaseInsensitive), 0);
    // The folder check runs only where an RTMP folder exists.
    if (root.exists("RTMP")) {
        EXPECT_TRUE(QFileInfo(path.Path_RTmp()).isDir()) << path.Path_RTmp().toStdString();
    }
    EXPECT_EQ(path.HelpFileName(), root.filePath("Help/VmHelp6JD.chm"));
    EXPECT_EQ(ZMainCaption(), QStringLiteral("ВЕЛМОРА 6JD"));
}

} // namespace
