#include "platform/win/WinUtils.h"
#include <QDir>
#include <QFileInfo>
#include <QProcess>

QString ZWinExeFileVersion()
{
    return QStringLiteral("%1.%2.%3.%4")
        .arg(VM_VERSION_MAJOR).arg(VM_VERSION_MINOR).arg(VM_VERSION_RELEASE).arg(VM_VERSION_BUILD);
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

bool ZWinStartProgram(const QString &program, const QStringList &arguments, bool wait, QString &error)
{
    error.clear();
    const QString folder = QFileInfo(program).absolutePath();
    if (!wait) {
        if (QProcess::startDetached(program, arguments, folder))
            return true;
        error = QStringLiteral("программа не запущена");
        return false;
    }
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setWorkingDirectory(folder);
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start();
    if (!process.waitForStarted(-1)) {
        error = process.errorString();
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
