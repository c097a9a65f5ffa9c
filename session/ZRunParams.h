#pragma once
// The run parameters of a session: host, login and password given on the
// command line, the client's and the update's full paths, and the file names
// of the update hand-over. Shared by the client and the updater, so it uses
// no widgets.
#include <QString>
#include <QStringList>
#include <QtGlobal>

// Bits of TZRunParamSet.
enum TZRunParam : quint8 {
    rpHostName = 1,
    rpUserName = 2,
    rpPassword = 3,
    rpFullAppName = 4,
    rpFullUpdateName = 5,
};
using TZRunParamSet = quint8;

// The environment variable through which a program started by this one gets
// the password: a process's environment is readable only by its own user,
// its command line by every user of the machine.
inline constexpr char ZPasswordEnvName[] = "VELMORA_PASSWORD";

class TZRunParams
{
public:
    // Every switch the updater needs: host, user, password and both paths.
    static constexpr TZRunParamSet RequiredSet = 62;

    TZRunParams();

    void Clear();
    void Load(const QString &updaterName, const QString &updateName);
    // Parses the command line; a line that does not parse sets the exit code
    // 2 and raises. Without "-p" on the line, a password handed over in the
    // environment is taken instead; it is removed from the environment either
    // way, so that no program started later inherits it.
    void Load_Params();
    void Load_ConnectionParams(const QString &hostName, const QString &userName, const QString &password);
    bool Check() const;

    // The command line without the program name: the process's own unless
    // set (the updater's hand-over and tests set it).
    QStringList CommandLine() const;
    void SetCommandLine(const QStringList &params);

    QString ConnectionParams() const;
    // ConnectionParams without the password, for a start that hands the
    // password over through TZPasswordHandOver.
    QString ConnectionParams_NoPassword() const;
    bool IsRunParams() const { return (FRunParamSet & RequiredSet) == RequiredSet; }
    bool IsRunParam(int n) const { return n >= 0 && n <= 7 && (FRunParamSet & (1u << n)); }
    bool IsParams() const { return !CommandLine().isEmpty(); }

    QString HostName() const { return FHostName; }
    QString UserName() const { return FUserName; }
    QString Password() const { return FPassword; }
    QString AppName() const { return FAppName; }
    QString UpdaterName() const { return FUpdaterName; }
    // No caller in this program; kept as part of the unit's named interface.
    QString UpdateName() const { return FUpdateName; }
    QString FullAppName() const { return FFullAppName; }
    QString FullUpdaterName() const { return FFullUpdaterName; }
    QString FullUpdateName() const { return FFullUpdateName; }

private:
    void SetParam(TZRunParam bit, QString &field, const QString &value);
    void TakeHandedOverPassword();

    QString FHostName;
    QString FUserName;
    QString FPassword;
    QString FAppName;
    QString FFullAppName;
    QString FUpdaterName;
    QString FUpdateName;
    QString FFullUpdaterName;
    QString FFullUpdateName;
    TZRunParamSet FRunParamSet = 0;
    bool FCommandLineSet = false;
    QStringList FCommandLine;
};

// Puts the password into the environment that programs started while it
// lives inherit, and takes it out again when it goes.
class TZPasswordHandOver
{
public:
    explicit TZPasswordHandOver(const QString &password);
    ~TZPasswordHandOver();
    TZPasswordHandOver(const TZPasswordHandOver &) = delete;
    TZPasswordHandOver &operator=(const TZPasswordHandOver &) = delete;
};

// The session's run parameters, one per process.
TZRunParams &RunParams();

// The exit code the process ends with (0 unless a step sets it).
int &ZExitCode();

// The folder the update package is downloaded into: the temporary folder
// joined with the client's file name without extension.
QString ZUpdateDownloadDir(const QString &appName);
