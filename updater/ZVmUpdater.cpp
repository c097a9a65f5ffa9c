/*
 * Runs the updater's two steps over replaceable system services. ZRunSetup pauses, loads the run
 * parameters, vets the setup file, polls until the client's process is gone and runs the setup
 * program to its end. ZRestartClient then deletes the setup file and starts the client, with the
 * password in the environment and not among the arguments. Each step passes through Guarded, which
 * turns a thrown error into a refused result carrying an error box. Helpers build length-bounded
 * argument lists, match process names ignoring ASCII case, and check the setup file's place, name,
 * ownership and permissions.
 */
#include "updater/ZVmUpdater.h"
#include "codec/ZSystem.h"
#include "foundation/ZWinUtils.h"
#include "platform/win/WinApi.h"
#include "session/ZRunParams.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>
#include <unistd.h>

namespace {

// CR LF separates the caption from the reason in every box text built here.
const QString LineBreak = QStringLiteral("\r\n");

EZRuntimeError StartError(const QString &path, const QString &reason = QString())
{
    // The reason goes on its own line only when given, so ZCommandLineArgs raises the bare message
    // naming the path.
    QString message = QStringLiteral("Ошибка при запуске приложения ") + path;
    if (!reason.isEmpty())
        message += LineBreak + reason;
    return EZRuntimeError(message);
}

bool IsBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

// Upper case for the letters a-z only, as the process names are compared.
QString AsciiUpper(QString text)
{
    // Only a-z change, so Cyrillic names keep their case and "клиент" never matches "Клиент".
    for (QChar &c : text)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 'a' + 'A');
    return text;
}

// Whether the client still runs after the checks: the first check that
// misses it ends the wait.
bool ClientStillRuns(const QString &name, const TZUpdaterSystem &system)
{
    // A hit is followed by a pause; a miss returns at once. Example: a client seen by two checks
    // records check, sleep, check, sleep, check, then returns false. Ten hits return true after
    // ten checks and ten pauses.
    for (int check = 1; check <= ZUpdaterMaxProcessChecks; ++check) {
        if (!system.IsProcessRunning(name))
            return false;
        system.Sleep(ZUpdaterPauseMs);
    }
    return true;
}

// Why a file or folder of the update may not be trusted, or empty: it must
// be the user's own, no link, and writable by no one else.
QString OwnershipFault(const QFileInfo &info, bool isDir)
{
    const QString what = isDir ? QStringLiteral("Папка обновлений ") + info.filePath()
                               : QStringLiteral("Файл обновления ") + info.filePath();
    // The link check must come first, because QFileInfo's isFile and isDir follow links and would
    // accept a link to a proper file.
    if (info.isSymLink())
        return what + QStringLiteral(" является ссылкой.");
    if (isDir ? !info.isDir() : !info.isFile())
        return what + (isDir ? QStringLiteral(" не найдена.") : QStringLiteral(" не найден."));
    // The owner must be the effective user of this process.
    if (info.ownerId() != ::geteuid())
        return what + QStringLiteral(" принадлежит другому пользователю.");
    // Only the group and other write bits are refused; read and execute rights for others are
    // allowed.
    if (info.permissions() & (QFile::WriteGroup | QFile::WriteOther))
        return what
               + (isDir ? QStringLiteral(" доступна для записи другим пользователям.")
                        : QStringLiteral(" доступен для записи другим пользователям."));
    return {};
}

// The step's result; what it raises becomes the error box of the updater:
// its caption, and the reason on the next line.
TZResult Guarded(const std::function<TZResult()> &step)
{
    QString text;
    try {
        // An EZRuntimeError's message always follows the caption on the next line; any other
        // exception adds its message only when it is non-empty.
        return step();
    } catch (const EZRuntimeError &e) {
        text = ZUpdaterErrorCaption() + LineBreak + e.Message();
    } catch (const std::exception &e) {
        const QString message = ZExceptionMessage(e);
        text = message.isEmpty() ? ZUpdaterErrorCaption() : ZUpdaterErrorCaption() + LineBreak + message;
    }
    // Every thrown error ends the step as a refusal of error kind in box form.
    return TZResult::Refused(text, TZNote::nkError, TZNote::nfBox);
}

} // namespace

TZUpdaterSystem TZUpdaterSystem::Real()
{
    TZUpdaterSystem system;
    system.Sleep = [](int ms) { QThread::msleep(ms); };
    system.IsProcessRunning = [](const QString &fileName) { return ::IsProcessRunning(fileName); };
    system.RunProgram = [](const QString &path, const QStringList &args, bool wait) {
        ZRunProgram(path, args, SW_SHOWNORMAL, wait);
    };
    system.DeleteFile = [](const QString &path) { return QFile::remove(path); };
    return system;
}

TZResult ZRunSetup(TZRunParams &params, const TZUpdaterSystem &system)
{
    return Guarded([&] {
        // The first pause comes before anything is read, so every run records at least one sleep.
        system.Sleep(ZUpdaterPauseMs);
        params.Load_Params();
        if (!params.IsRunParams())
            throw EZRuntimeError(QStringLiteral("Не все параметры заданы для запуска приложения."));
        const QString setup = params.FullUpdateName();
        const QString client = params.FullAppName();
        // The setup file is vetted before any process check, so a bad path is refused without
        // waiting for the client.
        ZCheckSetupFile(setup, client);

        const QString name = QFileInfo(client).fileName();
        // A client that outlives all checks yields a notice, not a refusal, so ZRestartClient
        // still runs after it.
        if (ClientStillRuns(name, system))
            return TZResult::Notice(
                QStringLiteral("Не удалось установить обновление программы ") + name + QStringLiteral(",") + LineBreak
                    + QStringLiteral("так как одновременно запущено несколько экзэпляров приложения."),
                TZNote::nfBox);
        // The call waits for the setup program's end, so the client is restarted only after the
        // install.
        system.RunProgram(setup, ZCommandLineArgs(setup, ZSetupParams), true);
        return TZResult();
    });
}

TZResult ZRestartClient(const TZRunParams &params, const TZUpdaterSystem &system)
{
    return Guarded([&] {
        const QString client = params.FullAppName();
        // The delete's result is ignored, and deletion comes before the client starts.
        system.DeleteFile(params.FullUpdateName());
        // The password reaches the client through its environment, never on
        // a command line that every user of the machine can read.
        const TZPasswordHandOver handOver(params.Password());
        // handOver lives until after this call, so the client's environment holds the password;
        // the tests also expect the variable to be unset once the step ends.
        system.RunProgram(client, ZCommandLineArgs(client, params.ConnectionParams_NoPassword()), false);
        return TZResult();
    });
}

QString ZUpdaterErrorCaption()
{
    // Built from the running program's own file name, so under the tests it reads "updater_tests".
    return QStringLiteral("Ошибка в приложении ") + QFileInfo(QCoreApplication::applicationFilePath()).fileName()
           + QStringLiteral(".");
}

bool IsProcessRunning(const QString &fileName)
{
    return IsProcessRunning(fileName, ZWinProcessList());
}

bool IsProcessRunning(const QString &fileName, const QList<TZWinProcessEntry> &processes)
{
    // Both sides are upper-cased for ASCII letters only, and a process's path is stripped to its
    // file name before the comparison.
    const QString wanted = AsciiUpper(fileName);
    for (const TZWinProcessEntry &process : processes)
        if (AsciiUpper(StripFilePath(process.ExeFile)) == wanted)
            return true;
    return false;
}

QString StripFilePath(const QString &path)
{
    // Only ':' and '\' separate. Example: "/usr/bin/velmora" stays whole, "D:name.exe" gives
    // "name.exe", and "C:\dir\" gives an empty name.
    QString name = path.mid(path.lastIndexOf(QLatin1Char(':')) + 1);
    return name.mid(name.lastIndexOf(QLatin1Char('\\')) + 1);
}

// Each character of the 8-bit command line is one byte.
QStringList ZCommandLineArgs(const QString &path, const QString &params)
{
    // The head is path length plus 3 characters. Example: a 23-character path gives a 26-character
    // head, so a 229-character params text ends exactly at 255.
    const QString head = QLatin1Char('"') + path + QStringLiteral("\" ");
    QString line = head + params;
    if (line.size() > ZMaxCommandLine) {
        // cutsPath holds when the quoted path alone exceeds 255. A 254-character path quotes to
        // 256 and always throws once the line is too long.
        const bool cutsPath = head.size() - 1 > ZMaxCommandLine;
        // The cut falls between indices 254 and 255; it lands inside a word when neither of those
        // characters is blank. Example: a 253-character path puts its closing quote at 254 and a
        // blank at 255, so the line is cut to the head and yields no arguments.
        const bool splitsParam = !IsBlank(line.at(ZMaxCommandLine - 1)) && !IsBlank(line.at(ZMaxCommandLine));
        if (cutsPath || splitsParam)
            throw StartError(path);
        line.truncate(ZMaxCommandLine);
    }
    static const QRegularExpression blanks(QStringLiteral("[ \\t]+"));
    // Runs of blanks separate arguments and empty parts are dropped, so a params text with a
    // leading blank, as " -h srv", adds no empty argument.
    return line.mid(head.size()).split(blanks, Qt::SkipEmptyParts);
}

void ZCheckSetupFile(const QString &setupPath, const QString &clientPath)
{
    // Example: "Update_X_6_0_3_117_rn.exe" matches; a name with only three version numbers does
    // not.
    static const QRegularExpression packageName(QStringLiteral("^Update_[A-Za-z0-9]+_\\d+_\\d+_\\d+_\\d+_rn\\.exe$"));
    const QFileInfo setup(setupPath);
    // The folder is derived from the client's complete base name and cleaned, so it compares as
    // plain text with the setup file's cleaned parent.
    const QFileInfo folder(QDir::cleanPath(ZUpdateDownloadDir(QFileInfo(clientPath).completeBaseName())));
    QString fault;
    // Comparing the cleaned parent as text rejects relative paths, files in subfolders and "../"
    // escapes, even before any file exists.
    if (!setup.isAbsolute() || QDir::cleanPath(setup.absolutePath()) != folder.filePath())
        fault =
            QStringLiteral("Файл обновления находится вне папки обновлений ") + folder.filePath() + QStringLiteral(".");
    else if (!packageName.match(setup.fileName()).hasMatch())
        fault = QStringLiteral("Имя файла обновления не соответствует имени пакета обновления.");
    else
        fault = OwnershipFault(folder, true);
    if (fault.isEmpty())
        fault = OwnershipFault(setup, false);
    if (!fault.isEmpty())
        throw StartError(setupPath, fault);
}
