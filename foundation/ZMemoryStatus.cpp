/*
 * Fills a TZMemoryStatus from Linux sources and formats it as one line of text. Physical sizes
 * come from sysinfo, then the MemAvailable line of /proc/meminfo replaces the free figure when it
 * parses, and the load percent is derived from the two. The virtual pair is the address-space
 * limit from getrlimit and that limit less the process's VmSize.
 */
#include "foundation/ZMemoryStatus.h"
#include <QFile>
#include <sys/resource.h>
#include <sys/sysinfo.h>

TZMemoryStatus ZMemoryStatus()
{
    TZMemoryStatus status;
    struct sysinfo info
    {};
    if (sysinfo(&info) == 0) {
        // sysinfo counts in units of mem_unit bytes; widening to quint64 before multiplying keeps
        // large totals from wrapping.
        status.TotalPhys = quint64(info.totalram) * info.mem_unit;
        status.AvailPhys = (quint64(info.freeram) + info.bufferram) * info.mem_unit;
    }
    // What the kernel can hand out without swapping is the better "free".
    QFile meminfo(QStringLiteral("/proc/meminfo"));
    if (meminfo.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : meminfo.readAll().split('\n')) {
            if (!line.startsWith("MemAvailable:"))
                continue;
            bool ok = false;
            // The first field after the 13-character key, taken as kilobytes: "MemAvailable:
            // 8123456 kB" gives 8123456.
            const quint64 kb = line.mid(13).trimmed().split(' ').value(0).toULongLong(&ok);
            if (ok)
                status.AvailPhys = kb * 1024;
        }
    }
    // Skipped when sysinfo failed or available exceeds total, leaving load 0; a total of 16 GiB
    // with 4 GiB available gives 75.
    if (status.TotalPhys > 0 && status.AvailPhys <= status.TotalPhys)
        status.MemoryLoad = int((status.TotalPhys - status.AvailPhys) * 100 / status.TotalPhys);

    // The process's address space: its limit and what it does not use yet.
    struct rlimit limit
    {};
    // No limit, or a failed call, falls back to a fixed 2^47 bytes.
    status.TotalVirtual = (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
                              ? quint64(limit.rlim_cur)
                              : (quint64(1) << 47);
    quint64 used = 0;
    QFile self(QStringLiteral("/proc/self/status"));
    if (self.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : self.readAll().split('\n'))
            if (line.startsWith("VmSize:"))
                used = line.mid(7).trimmed().split(' ').value(0).toULongLong() * 1024;
    }
    // Clamped to 0 when usage reaches the limit, since the subtraction is unsigned.
    status.AvailVirtual = used < status.TotalVirtual ? status.TotalVirtual - used : 0;
    return status;
}

QString ZMemoryStatusText(const TZMemoryStatus &status)
{
    const auto mb = [](quint64 bytes) {
        // Three decimals with a comma as the decimal mark: 1572864 bytes gives "1,500".
        return QString::number(double(bytes) / 1048576.0, 'f', 3).replace(QLatin1Char('.'), QLatin1Char(','));
    };
    return QStringLiteral("[(%1%)(%2/%3)(%4/%5)]")
        .arg(status.MemoryLoad)
        .arg(mb(status.TotalPhys), mb(status.AvailPhys), mb(status.TotalVirtual), mb(status.AvailVirtual));
}

QString ZMemoryStatusText()
{
    return ZMemoryStatusText(ZMemoryStatus());
}
