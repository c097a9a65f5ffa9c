#include "platform/win/WinUtils.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

QString ZWinExeFileVersion()
{
    return QStringLiteral("%1.%2.%3.%4")
        .arg(VM_VERSION_MAJOR)
        .arg(VM_VERSION_MINOR)
        .arg(VM_VERSION_RELEASE)
        .arg(VM_VERSION_BUILD);
}

QString ZWinExeProductVersion()
{
    return QStringLiteral("%1.%2").arg(VM_VERSION_MAJOR).arg(VM_VERSION_MINOR);
}

QString ZWinTempPath()
{
    QString path = QDir::tempPath();
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path;
}

namespace {

const QString NoFile = QStringLiteral("Файл не найден.");
const QString NoRight = QStringLiteral("Нет права на запуск файла.");
const QString NotAProgram =
    QStringLiteral("Файл не является программой или не найдена программа, которой он запускается.");

// The system's error code of a failed start, read back from the process's
// text ("call: " and the code's text), or 0 when it is none of these.
int StartErrorCode(const QProcess &process)
{
    const QString text = process.errorString();
    for (const int code : {ENOENT, ENOEXEC, EACCES})
        if (text.endsWith(QStringLiteral(": ") + qt_error_string(code)))
            return code;
    return 0;
}

// Why a program could not be started: what its file shows, else the
// system's reason. A file that is there but "not found" or "of a wrong
// format" is a script whose interpreter is missing, or no program at all.
QString StartFailure(const QString &program, const QProcess &process)
{
    const QFileInfo file(program);
    if (file.isAbsolute() && !file.isFile())
        return NoFile;
    if (file.isAbsolute() && !file.isExecutable())
        return NoRight;
    switch (StartErrorCode(process)) {
    case ENOENT:
        return file.isFile() ? NotAProgram : NoFile;
    case ENOEXEC:
        return NotAProgram;
    case EACCES:
        return QStringLiteral("Нет права на запуск файла или программы, которой он запускается.");
    default:
        return process.errorString();
    }
}

} // namespace

bool ZWinStartProgram(const QString &program, const QStringList &arguments, bool wait, QString &error)
{
    error.clear();
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setWorkingDirectory(QFileInfo(program).absolutePath());
    if (!wait) {
        if (process.startDetached())
            return true;
        error = StartFailure(program, process);
        return false;
    }
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start();
    if (!process.waitForStarted(-1)) {
        error = StartFailure(program, process);
        return false;
    }
    process.waitForFinished(-1);
    return true;
}

QList<TZWinProcessEntry> ZWinProcessList()
{
    QList<TZWinProcessEntry> list;
    const QDir proc(QStringLiteral("/proc"));
    const QStringList entries = proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool isPid = false;
        const qint64 pid = entry.toLongLong(&isPid);
        if (!isPid)
            continue;
        // The executable's name where it can be read, else the kernel's
        // short command name.
        QString exe = QFileInfo(proc.filePath(entry + QStringLiteral("/exe"))).symLinkTarget();
        if (exe.isEmpty()) {
            QFile comm(proc.filePath(entry + QStringLiteral("/comm")));
            if (comm.open(QIODevice::ReadOnly))
                exe = QString::fromLocal8Bit(comm.readAll()).trimmed();
        }
        if (!exe.isEmpty())
            list.append({pid, QFileInfo(exe).fileName()});
    }
    return list;
}

void ZWinEnsureRuntimeDir()
{
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        return;
    const QString path = QDir::tempPath() + QStringLiteral("/runtime-") + QString::number(::getuid());
    if (::mkdir(QFile::encodeName(path).constData(), 0700) != 0 && errno != EEXIST)
        return;
    struct stat info
    {};
    // Someone else's folder of that name is not ours to use.
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid())
        return;
    if ((info.st_mode & 0777) != 0700 && ::chmod(QFile::encodeName(path).constData(), 0700) != 0)
        return;
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(path));
}

void ZWinUseRussianTimeFormat()
{
    const QByteArray all = qgetenv("LC_ALL");
    const QByteArray time = !all.isEmpty()                            ? all
                            : !qEnvironmentVariableIsEmpty("LC_TIME") ? qgetenv("LC_TIME")
                                                                      : qgetenv("LANG");
    if (time.startsWith("ru"))
        return;
    if (!all.isEmpty()) {
        // LC_ALL overrides every category: each but the time keeps its value.
        for (const char *category : {"LC_CTYPE", "LC_NUMERIC", "LC_COLLATE", "LC_MONETARY", "LC_MESSAGES", "LC_PAPER",
                                     "LC_NAME", "LC_ADDRESS", "LC_TELEPHONE", "LC_MEASUREMENT", "LC_IDENTIFICATION"})
            qputenv(category, all);
        qunsetenv("LC_ALL");
    }
    qputenv("LC_TIME", "ru_RU.UTF-8");
}
