/*
 * Tests the updater's steps against a recording system object and a temporary TMPDIR that holds
 * the client's update folder. A table of run cases drives both steps as the start block would,
 * then compares the recorded events, the boxes shown and the exit code. Further tests run the
 * setup step with the real services on setup files that cannot start. Others check StripFilePath,
 * IsProcessRunning, ZCommandLineArgs and ZCheckSetupFile case by case, including their error
 * texts.
 */
#include "updater/ZVmUpdater.h"
#include "codec/ZSystem.h"
#include "session/ZRunParams.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const QString ClientName = QStringLiteral("Velmora6JD");
const QString PackageName = QStringLiteral("Update_Velmora6JD_6_0_3_117_rn.exe");
// ZUpdaterErrorCaption uses the running program's file name, so this matches only a test binary
// named updater_tests.
const QString ErrorCaption = QStringLiteral("Ошибка в приложении updater_tests.");
const QString ErrorTitle = QStringLiteral("СООБЩЕНИЕ ОБ ОШИБКЕ");
const QString InfoTitle = QStringLiteral("ИНФОРМАЦИОННОЕ СООБЩЕНИЕ");
// The recording system appends this reason when it refuses a program; the real start gives it for
// a setup file that lacks the execute right.
const QString NoRight = QStringLiteral("\r\nНет права на запуск файла.");

// A temporary folder stands in for the user's one while a test runs, with
// the client's update folder and a setup package in it as the client
// leaves them.
class UpdateFolder
{
public:
    // The old TMPDIR is kept for the destructor. The update folder is resolved under TMPDIR, so
    // pointing it at the temporary directory puts the folder the updater checks inside this test's
    // own tree.
    UpdateFolder() : FOldTmp(qgetenv("TMPDIR"))
    {
        qputenv("TMPDIR", FTemp.path().toUtf8());
        QDir(FTemp.path()).mkpath(QStringLiteral("bin"));
        QDir(FTemp.path()).mkpath(ClientName);
        // Owner-only rights let the folder pass the ownership check whatever the default rights of
        // new directories are.
        QFile::setPermissions(Folder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        WriteFile(Setup(), "#!/bin/sh\n");
    }
    ~UpdateFolder() { qputenv("TMPDIR", FOldTmp); }

    QString Root() const { return FTemp.path(); }
    QString Folder() const { return QDir(FTemp.path()).filePath(ClientName); }
    QString Setup() const { return QDir(Folder()).filePath(PackageName); }
    QString Client() const { return QDir(FTemp.path()).filePath(QStringLiteral("bin/") + ClientName); }

    // A failed open stops only this helper, since ASSERT_TRUE returns from the void function; its
    // caller goes on without the file.
    static void WriteFile(const QString &path, const QByteArray &text,
                          QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
        file.write(text);
        file.close();
        QFile::setPermissions(path, permissions);
    }

private:
    QTemporaryDir FTemp;
    QByteArray FOldTmp;
};

// Records what the updater asks of the system, with the setup and client
// paths and the update folder written as SETUP, CLIENT and FOLDER.
struct FakeSystem
{
    // Each check returns true while the count is still positive and then decrements it, so a value
    // of N means exactly the first N checks see the client.
    int RunningChecks = 0; // the client is seen by this many checks
    // A program whose path equals this one is refused with the same message form as the real
    // start; empty matches no path.
    QString FailingProgram;
    QStringList Events;
    QString SetupPath, ClientPath, FolderPath;

    // The setup path contains the folder path, so it must be replaced first; replacing FOLDER
    // first would leave "FOLDER/Update_..." in place of SETUP.
    QString Symbolic(QString text) const
    {
        return text.replace(SetupPath, QStringLiteral("SETUP"))
            .replace(ClientPath, QStringLiteral("CLIENT"))
            .replace(FolderPath, QStringLiteral("FOLDER"));
    }

    TZUpdaterSystem Make()
    {
        TZUpdaterSystem system;
        // Sleeps are recorded, not taken, so each case runs without delay.
        system.Sleep = [this](int ms) { Events << QStringLiteral("sleep %1").arg(ms); };
        system.IsProcessRunning = [this](const QString &name) {
            Events << QStringLiteral("check ") + name;
            return RunningChecks-- > 0;
        };
        system.RunProgram = [this](const QString &path, const QStringList &args, bool wait) {
            if (path == FailingProgram)
                throw EZRuntimeError(QStringLiteral("Ошибка при запуске приложения ") + path + NoRight);
            // The password variable is read at the moment of the run, which shows which program
            // saw it: empty for the setup program, set for the client.
            Events << Symbolic(QStringLiteral("run %1 [%2] %3 pw=%4")
                                   .arg(path, args.join(QLatin1Char('|')),
                                        wait ? QStringLiteral("wait") : QStringLiteral("nowait"),
                                        qEnvironmentVariable(ZPasswordEnvName)));
        };
        // Always reports success and removes nothing, so the setup file stays on disk.
        system.DeleteFile = [this](const QString &path) {
            Events << Symbolic(QStringLiteral("delete ") + path);
            return true;
        };
        return system;
    }
};

struct RunCase
{
    const char *name;
    QStringList line;       // SETUP and CLIENT stand for the paths
    QByteArray envPassword; // handed over in the environment
    int runningChecks;
    // Turned into a real path and stored as FailingProgram; "" gives an empty path that matches no
    // program.
    const char *failing; // "SETUP", "CLIENT" or ""
    QStringList events;
    // Flat pairs: the box's title, then its text with paths made symbolic.
    QStringList boxes; // title, then text, per box
    int exitCode;
};

// Makes gtest print a case by its name instead of dumping its bytes.
void PrintTo(const RunCase &c, std::ostream *os)
{
    *os << c.name;
}

const QStringList FullLine = {"-h", "srv:3000", "-l", "IVANOV", "-p", "secret", "-u", "SETUP", "-a", "CLIENT"};
// The setup program gets ZSetupParams split into two arguments, is waited for, and sees no
// password.
const QString SetupRun = QStringLiteral("run SETUP [/silent|/sp-] wait pw=");
// The client gets host and login but no "-p", is not waited for, and sees the password in its
// environment.
const QString ClientRun = QStringLiteral("run CLIENT [-h|srv:3000|-l|IVANOV] nowait pw=secret");
const QString StillRunning = QStringLiteral("Не удалось установить обновление программы Velmora6JD,\r\n"
                                            "так как одновременно запущено несколько экзэпляров приложения.");

// Example: Checks(2) gives check, sleep, check, sleep, which is what two checks that see the
// client record.
QStringList Checks(int count)
{
    QStringList events;
    for (int i = 0; i < count; ++i)
        events << QStringLiteral("check Velmora6JD") << QStringLiteral("sleep 200");
    return events;
}

class RunUpdateFlow : public ::testing::TestWithParam<RunCase>
{};

// The run as the updater's start block makes it: the setup step, and unless
// it was refused the client's restart, each step's notes shown (here:
// written among the events) when it ends.
void RunAsTheStartBlock(TZRunParams &params, FakeSystem &fake, QStringList &boxes)
{
    const TZUpdaterSystem system = fake.Make();
    // Records one "box" event per note, checks that each note is a box, and returns whether the
    // step was Ok.
    const auto show = [&](const TZResult &result) {
        for (const TZNote &note : result.Notes) {
            EXPECT_EQ(note.Form, TZNote::nfBox);
            fake.Events << QStringLiteral("box");
            boxes << (note.Kind == TZNote::nkError ? ErrorTitle : InfoTitle) << fake.Symbolic(note.Text);
        }
        return result.Ok;
    };
    // The restart runs only after a setup step that was not refused, as in the start block.
    if (show(ZRunSetup(params, system)))
        show(ZRestartClient(params, system));
}

TEST_P(RunUpdateFlow, EventsBoxesAndExitCode)
{
    const RunCase &c = GetParam();
    UpdateFolder folder;
    FakeSystem fake;
    fake.SetupPath = folder.Setup();
    fake.ClientPath = folder.Client();
    fake.FolderPath = folder.Folder();
    fake.RunningChecks = c.runningChecks;
    // The symbolic names map to this case's real paths, so the refused program is the right one.
    fake.FailingProgram = QString::fromUtf8(c.failing)
                              .replace(QStringLiteral("SETUP"), folder.Setup())
                              .replace(QStringLiteral("CLIENT"), folder.Client());
    QStringList line = c.line;
    line.replaceInStrings(QStringLiteral("SETUP"), folder.Setup());
    line.replaceInStrings(QStringLiteral("CLIENT"), folder.Client());
    // The environment password is set only when the case gives one; either way the variable must
    // be unset when the run ends.
    if (!c.envPassword.isEmpty())
        qputenv(ZPasswordEnvName, c.envPassword);

    TZRunParams params;
    params.SetCommandLine(line);
    QStringList boxes;
    RunAsTheStartBlock(params, fake, boxes);

    EXPECT_EQ(fake.Events, c.events);
    EXPECT_EQ(boxes, c.boxes);
    EXPECT_EQ(ZExitCode(), c.exitCode);
    EXPECT_FALSE(qEnvironmentVariableIsSet(ZPasswordEnvName));
    // ZExitCode() is assignable and survives across cases, so it is reset here for the next case.
    ZExitCode() = 0;
}

// Notable cases: with 100 hits only ten checks are taken, then an information box, and the restart
// still happens. Broken lines refuse the first step after the first sleep, so no restart. A blank
// in the host also sets exit code 2.
INSTANTIATE_TEST_SUITE_P(
    Cases, RunUpdateFlow,
    ::testing::Values(RunCase{"ClientGoneAtFirstCheck",
                              FullLine,
                              {},
                              0,
                              "",
                              QStringList{"sleep 200", "check Velmora6JD", SetupRun, "delete SETUP", ClientRun},
                              {},
                              0},
                      RunCase{"ClientGoneAtThirdCheck",
                              FullLine,
                              {},
                              2,
                              "",
                              QStringList{"sleep 200"} + Checks(2)
                                  + QStringList{"check Velmora6JD", SetupRun, "delete SETUP", ClientRun},
                              {},
                              0},
                      RunCase{"ClientRunsThroughout",
                              FullLine,
                              {},
                              100,
                              "",
                              QStringList{"sleep 200"} + Checks(10) + QStringList{"box", "delete SETUP", ClientRun},
                              {InfoTitle, StillRunning},
                              0},
                      RunCase{"PasswordHandedOverInEnvironment",
                              {"-h", "srv:3000", "-l", "IVANOV", "-u", "SETUP", "-a", "CLIENT"},
                              "secret",
                              0,
                              "",
                              QStringList{"sleep 200", "check Velmora6JD", SetupRun, "delete SETUP", ClientRun},
                              {},
                              0},
                      RunCase{"SetupCannotStart",
                              FullLine,
                              {},
                              0,
                              "SETUP",
                              QStringList{"sleep 200", "check Velmora6JD", "box"},
                              {ErrorTitle, ErrorCaption + "\r\nОшибка при запуске приложения SETUP" + NoRight},
                              0},
                      RunCase{"ClientCannotStart",
                              FullLine,
                              {},
                              0,
                              "CLIENT",
                              QStringList{"sleep 200", "check Velmora6JD", SetupRun, "delete SETUP", "box"},
                              {ErrorTitle, ErrorCaption + "\r\nОшибка при запуске приложения CLIENT" + NoRight},
                              0},
                      RunCase{"EmptyPassword",
                              {"-h", "srv", "-l", "IVANOV", "-p", "-u", "SETUP", "-a", "CLIENT"},
                              {},
                              0,
                              "",
                              QStringList{"sleep 200", "box"},
                              {ErrorTitle, ErrorCaption + "\r\nНе все параметры заданы для запуска приложения."},
                              0},
                      RunCase{"DashPassword",
                              {"-h", "srv", "-l", "IVANOV", "-p", "-x1", "-u", "SETUP", "-a", "CLIENT"},
                              {},
                              0,
                              "",
                              QStringList{"sleep 200", "box"},
                              {ErrorTitle, ErrorCaption + "\r\nНе все параметры заданы для запуска приложения."},
                              0},
                      RunCase{"BlankInHost",
                              {"-h", "my", "host", "-l", "IVANOV", "-p", "secret", "-u", "SETUP", "-a", "CLIENT"},
                              {},
                              0,
                              "",
                              QStringList{"sleep 200", "box"},
                              {ErrorTitle, ErrorCaption + "\r\nОшибка в процедуре TZConsoleParams.Prepare"},
                              2},
                      RunCase{"SetupOutsideUpdateFolder",
                              {"-h", "srv", "-l", "IVANOV", "-p", "secret", "-u", "/etc/passwd", "-a", "CLIENT"},
                              {},
                              0,
                              "",
                              QStringList{"sleep 200", "box"},
                              {ErrorTitle, ErrorCaption
                                               + "\r\nОшибка при запуске приложения /etc/passwd\r\n"
                                                 "Файл обновления находится вне папки обновлений FOLDER."},
                              0}),
    [](const auto &info) { return std::string(info.param.name); });

// The real start of a setup program that cannot run: the box says why, and
// the setup program stays for another try. The client is gone from the
// process list, whatever runs on the machine.
TEST(RunSetup, ASetupThatCannotStartIsReportedWithWhy)
{
    // Three setup files that cannot start: one lacks the execute right; one is executable but
    // names a missing interpreter; one is executable but is neither a script nor a program.
    const QFile::Permissions readWrite = QFile::ReadOwner | QFile::WriteOwner;
    const QString notAProgram =
        QStringLiteral("\r\nФайл не является программой или не найдена программа, которой он запускается.");
    const struct
    {
        QByteArray text;
        QFile::Permissions permissions;
        QString why;
    } cases[] = {
        {"#!/bin/sh\n", readWrite, NoRight},
        {"#!/no/such/shell\n", readWrite | QFile::ExeOwner, notAProgram},
        {"MZ not a program here", readWrite | QFile::ExeOwner, notAProgram},
    };
    for (const auto &c : cases) {
        UpdateFolder folder;
        UpdateFolder::WriteFile(folder.Setup(), c.text, c.permissions);
        TZRunParams params;
        params.SetCommandLine(
            {"-h", "srv", "-l", "IVANOV", "-p", "secret", "-u", folder.Setup(), "-a", folder.Client()});
        // Real starts are kept, but the process check always misses, so the run needs no
        // particular process list on the machine.
        TZUpdaterSystem system = TZUpdaterSystem::Real();
        system.IsProcessRunning = [](const QString &) { return false; };

        const TZResult result = ZRunSetup(params, system);

        EXPECT_FALSE(result) << c.text.toStdString();
        ASSERT_EQ(result.Notes.size(), 1);
        EXPECT_EQ(result.Notes.first().Text.toStdString(),
                  (ErrorCaption + "\r\nОшибка при запуске приложения " + folder.Setup() + c.why).toStdString());
        // Only ZRestartClient deletes the setup file, so a refused setup step leaves it for
        // another try.
        EXPECT_TRUE(QFile::exists(folder.Setup()));
    }
}

TEST(StripFilePath, KeepsTheFileName)
{
    const struct
    {
        const char *path, *name;
    } cases[] = {
        {"", ""},
        {"Velmora6JD.exe", "Velmora6JD.exe"},
        {"C:\\Program Files\\Velmora\\Velmora6JD.exe", "Velmora6JD.exe"},
        {"\\\\?\\C:\\A\\B.exe", "B.exe"},
        {"D:name.exe", "name.exe"},
        {"C:\\dir\\", ""},
        {"/usr/bin/velmora", "/usr/bin/velmora"},
    };
    // Covers an empty path, a bare name, drive and long-path prefixes, a trailing '\' that leaves
    // an empty name, and a Unix path that stays whole because '/' is no separator here.
    for (const auto &c : cases)
        EXPECT_EQ(StripFilePath(QString::fromUtf8(c.path)), QString::fromUtf8(c.name)) << c.path;
}

TEST(IsProcessRunning, ComparesFileNamesIgnoringAsciiCase)
{
    // Entries carry full paths; the process entry holding a path matches by its stripped file
    // name.
    const QList<TZWinProcessEntry> processes = {{1, "init"}, {42, "C:\\Bin\\Velmora6JD.EXE"}, {43, "Клиент"}};
    const struct
    {
        const char *name;
        bool running;
    } cases[] = {
        {"velmora6jd.exe", true}, {"Velmora6JD.exe", true}, {"INIT", true}, {"Velmora6JD", false},
        {"клиент", false},        {"Клиент", true},         {"", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(IsProcessRunning(QString::fromUtf8(c.name), processes), c.running) << c.name;
    EXPECT_FALSE(IsProcessRunning(QStringLiteral("x"), {}));

    // The real process list holds this test program.
    const QString self = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    // An upper-cased name still finds this test program's own process in the real list.
    EXPECT_TRUE(IsProcessRunning(self.toUpper()));
    EXPECT_FALSE(IsProcessRunning(self + QStringLiteral("-gone")));
}

TEST(CommandLineArgs, CutsAt255WithoutChangingWhatRuns)
{
    const QString path = QStringLiteral("/opt/velmora/Velmora6JD"); // 25 characters quoted, 26 with the blank
    const QString fits = QString(229 - 4, QLatin1Char('p'));        // " -p " + value ends at 255 exactly
    EXPECT_EQ(ZCommandLineArgs(path, QStringLiteral(" -h srv -l U")), (QStringList{"-h", "srv", "-l", "U"}));
    EXPECT_EQ(ZCommandLineArgs(path, ZSetupParams), (QStringList{"/silent", "/sp-"}));
    EXPECT_EQ(ZCommandLineArgs(path, QStringLiteral(" -p ") + fits), (QStringList{"-p", fits}));
    // A cut between parameters drops the trailing ones whole.
    EXPECT_EQ(ZCommandLineArgs(path, QStringLiteral(" -p ") + fits + QStringLiteral(" -x y")),
              (QStringList{"-p", fits}));

    // The first case breaks a value, because indices 254 and 255 are both 'p'/'q'. The last two
    // have a 254-character path whose quoted form is 256 characters.
    const QString overflowing[][2] = {
        {path, QStringLiteral(" -p ") + fits + QStringLiteral("q")},       // the value would lose its end
        {QLatin1Char('/') + QString(253, QLatin1Char('d')), QString()},    // the path itself is too long
        {QLatin1Char('/') + QString(253, QLatin1Char('d')), ZSetupParams}, // its closing quote would go
    };
    for (const auto &c : overflowing) {
        try {
            ZCommandLineArgs(c[0], c[1]);
            ADD_FAILURE() << c[1].toStdString();
        } catch (const EZRuntimeError &e) {
            // The message is the bare one, with no reason line after the path.
            EXPECT_EQ(e.Message(), QStringLiteral("Ошибка при запуске приложения ") + c[0]);
        }
    }
    // A path whose quoted form is exactly 255 characters starts with no parameters.
    EXPECT_EQ(ZCommandLineArgs(QLatin1Char('/') + QString(252, QLatin1Char('d')), ZSetupParams), QStringList{});
}

TEST(CheckSetupFile, RefusesWhatTheClientDidNotLeave)
{
    const struct
    {
        const char *name;
        std::function<QString(const UpdateFolder &)> prepare; // returns the setup path to check
        const char *fault;                                    // empty: accepted
    } cases[] = {
        {"as the client leaves it", [](const UpdateFolder &f) { return f.Setup(); }, ""},
        {"another folder",
         [](const UpdateFolder &f) {
             // A correctly named file in the root, one level above the update folder.
             const QString path = QDir(f.Root()).filePath(PackageName);
             UpdateFolder::WriteFile(path, "x");
             return path;
         },
         "Файл обновления находится вне папки обновлений"},
        {"relative path", [](const UpdateFolder &) { return PackageName; },
         "Файл обновления находится вне папки обновлений"},
        {"a subfolder",
         [](const UpdateFolder &f) {
             // A subfolder of the update folder: the cleaned parent differs, so the place check
             // refuses it.
             QDir(f.Folder()).mkdir("sub");
             const QString path = QDir(f.Folder()).filePath("sub/" + PackageName);
             UpdateFolder::WriteFile(path, "x");
             return path;
         },
         "Файл обновления находится вне папки обновлений"},
        {"dot-dot out of the folder",
         [](const UpdateFolder &f) { return QDir(f.Folder()).filePath("../" + PackageName); },
         "Файл обновления находится вне папки обновлений"},
        {"another name",
         [](const UpdateFolder &f) {
             const QString path = QDir(f.Folder()).filePath("install.sh");
             UpdateFolder::WriteFile(path, "x");
             return path;
         },
         "Имя файла обновления не соответствует имени пакета обновления."},
        {"three version numbers",
         [](const UpdateFolder &f) { return QDir(f.Folder()).filePath("Update_Velmora6JD_6_0_3_rn.exe"); },
         "Имя файла обновления не соответствует имени пакета обновления."},
        {"missing",
         [](const UpdateFolder &f) {
             // Place and name pass; the missing file is then reported by the ownership check.
             QFile::remove(f.Setup());
             return f.Setup();
         },
         "не найден."},
        {"a link",
         [](const UpdateFolder &f) {
             const QString target = QDir(f.Root()).filePath("elsewhere");
             UpdateFolder::WriteFile(target, "x");
             QFile::remove(f.Setup());
             // The setup path becomes a link to a file elsewhere; it is refused as a link, not
             // judged by its target.
             QFile::link(target, f.Setup());
             return f.Setup();
         },
         "является ссылкой."},
        {"writable by the group",
         [](const UpdateFolder &f) {
             QFile::setPermissions(f.Setup(), QFile::ReadOwner | QFile::WriteOwner | QFile::WriteGroup);
             return f.Setup();
         },
         "доступен для записи другим пользователям."},
        {"folder writable by everyone",
         [](const UpdateFolder &f) {
             QFile::setPermissions(f.Folder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                   | QFile::WriteOther | QFile::ExeOther);
             return f.Setup();
         },
         "доступна для записи другим пользователям."},
        {"folder is a link",
         [](const UpdateFolder &f) {
             const QString real = QDir(f.Root()).filePath("real");
             // The folder becomes a link to a renamed real folder. The text comparison of paths
             // still passes, so the folder's link check is what refuses it.
             QDir().rename(f.Folder(), real);
             QFile::link(real, f.Folder());
             return f.Setup();
         },
         "является ссылкой."},
    };
    for (const auto &c : cases) {
        UpdateFolder folder;
        const QString setup = c.prepare(folder);
        const QString fault = QString::fromUtf8(c.fault);
        // A throw must start with the start-error text, the path and a line break, then contain
        // the expected fault; a case without a fault must not throw.
        try {
            ZCheckSetupFile(setup, folder.Client());
            EXPECT_TRUE(fault.isEmpty()) << c.name;
        } catch (const EZRuntimeError &e) {
            const QString expected = QStringLiteral("Ошибка при запуске приложения ") + setup + QStringLiteral("\r\n");
            EXPECT_TRUE(e.Message().startsWith(expected)) << c.name << ": " << e.Message().toStdString();
            EXPECT_FALSE(fault.isEmpty()) << c.name << ": " << e.Message().toStdString();
            EXPECT_TRUE(e.Message().contains(fault)) << c.name << ": " << e.Message().toStdString();
        }
    }
}

} // namespace
