/*
 * Holds one process's run parameters. Load fills the program's, updater's and package's paths from
 * the program's own location. Load_Params fills host, login, password and paths from the command
 * line and records each switch seen as a bit of FRunParamSet. The password can also arrive through
 * the environment: TZPasswordHandOver puts it there for a started program, and
 * TakeHandedOverPassword removes it on the receiving side.
 */
#include "session/ZRunParams.h"
#include "platform/core/ScopeGuard.h"
#include "platform/win/WinUtils.h"
#include "session/ZConsoleParams.h"
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {
// Programs carry the platform's executable suffix; the update package keeps
// the name the server gives it.
#ifdef Q_OS_WIN
const QString ExeSuffix = QStringLiteral(".exe");
#else
const QString ExeSuffix;
#endif
} // namespace

TZRunParams::TZRunParams()
{
    Clear();
}

void TZRunParams::Clear()
{
    FHostName.clear();
    FUserName.clear();
    FPassword.clear();
    FRunParamSet = 0;
}

QStringList TZRunParams::CommandLine() const
{
    // mid(1) drops the program name from the process's own arguments.
    if (FCommandLineSet)
        return FCommandLine;
    return QCoreApplication::arguments().mid(1);
}

void TZRunParams::SetCommandLine(const QStringList &params)
{
    FCommandLine = params;
    FCommandLineSet = true;
}

void TZRunParams::SetParam(TZRunParam bit, QString &field, const QString &value)
{
    field = value;
    // A parameter's number is its bit position: rpHostName (1) sets 2, rpPassword (3) sets 8, and
    // all five together give RequiredSet, 62.
    FRunParamSet |= TZRunParamSet(1u << bit);
}

void TZRunParams::Load_Params()
{
    TZConsoleParams parser(CommandLine());
    parser.AddUserVar(QStringLiteral("-h"), [this](const QString &v) { SetParam(rpHostName, FHostName, v); });
    parser.AddUserVar(QStringLiteral("-l"), [this](const QString &v) { SetParam(rpUserName, FUserName, v); });
    parser.AddUserVar(QStringLiteral("-p"), [this](const QString &v) { SetParam(rpPassword, FPassword, v); });
    parser.AddUserVar(QStringLiteral("-a"), [this](const QString &v) { SetParam(rpFullAppName, FFullAppName, v); });
    parser.AddUserVar(QStringLiteral("-u"),
                      [this](const QString &v) { SetParam(rpFullUpdateName, FFullUpdateName, v); });
    {
        // Should Prepare or Exec raise, the guard removes any handed-over password from the
        // environment and sets exit code 2 before the exception leaves; once both succeed, the
        // code is reset to 0.
        const auto refuse = ZOnFailure([] {
            qunsetenv(ZPasswordEnvName);
            ZExitCode() = 2;
        });
        parser.Prepare();
        parser.Exec();
        ZExitCode() = 0;
    }
    // This runs after parsing, so a "-p" on the line takes precedence over the environment.
    TakeHandedOverPassword();
}

// An empty variable counts as no password, as an empty "-p" value would.
void TZRunParams::TakeHandedOverPassword()
{
    const QString password = qEnvironmentVariable(ZPasswordEnvName);
    qunsetenv(ZPasswordEnvName);
    if (!IsRunParam(rpPassword) && !password.isEmpty())
        SetParam(rpPassword, FPassword, password);
}

void TZRunParams::Load(const QString &updaterName, const QString &updateName)
{
    const QFileInfo program(QCoreApplication::applicationFilePath());
    FAppName = program.completeBaseName();
    FFullAppName = program.absoluteFilePath();
    FUpdaterName = updaterName;
    FUpdateName = updateName;
    // Without an update name there is no updater path; otherwise the updater sits in the program's
    // folder.
    FFullUpdaterName =
        updateName.isEmpty() ? QString() : QDir(program.absolutePath()).filePath(updaterName + ExeSuffix);
    const QString dir = ZUpdateDownloadDir(FAppName);
    // The download folder is created here so that the later download can write into it.
    QDir().mkpath(dir);
    FFullUpdateName = QDir(dir).filePath(updateName + QStringLiteral(".exe"));
}

void TZRunParams::Load_ConnectionParams(const QString &hostName, const QString &userName, const QString &password)
{
    FHostName = hostName;
    FUserName = userName;
    FPassword = password;
}

bool TZRunParams::Check() const
{
    return !FHostName.isEmpty() && !FUserName.isEmpty() && !FPassword.isEmpty();
}

QString TZRunParams::ConnectionParams() const
{
    // Every switch is preceded by a space, so the text can be appended directly after a program
    // path.
    return QStringLiteral(" -h ") + FHostName + QStringLiteral(" -l ") + FUserName + QStringLiteral(" -p ") + FPassword;
}

QString TZRunParams::ConnectionParams_NoPassword() const
{
    return QStringLiteral(" -h ") + FHostName + QStringLiteral(" -l ") + FUserName;
}

TZPasswordHandOver::TZPasswordHandOver(const QString &password)
{
    qputenv(ZPasswordEnvName, password.toUtf8());
}

TZPasswordHandOver::~TZPasswordHandOver()
{
    qunsetenv(ZPasswordEnvName);
}

TZRunParams &RunParams()
{
    static TZRunParams instance;
    return instance;
}

int &ZExitCode()
{
    static int code = 0;
    return code;
}

QString ZUpdateDownloadDir(const QString &appName)
{
    return QDir(ZWinTempPath()).filePath(appName);
}
