#pragma once
// The memory of a stand-in process under attack, as a test measures it.
#include <QByteArray>
#include <QFile>
#include <QtGlobal>

// The resident memory of a process, in MiB.
inline double ResidentMiB(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return -1;
}

// Freed memory of a server built with the address sanitizer waits in its
// quarantine; the server under measure keeps almost none, so that resident
// memory shows what it holds.
struct TSmallQuarantine
{
    TSmallQuarantine()
    {
        const QByteArray options = qgetenv("ASAN_OPTIONS");
        qputenv("ASAN_OPTIONS", options + (options.isEmpty() ? "" : ":") + "quarantine_size_mb=1");
    }
};
