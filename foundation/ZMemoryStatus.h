#pragma once
// The process's view of the machine's memory, for the system-information
// window and the log.
#include <QString>
#include <QtGlobal>

struct TZMemoryStatus
{
    int MemoryLoad = 0;                                                       // percent of physical memory in use
    quint64 TotalPhys = 0, AvailPhys = 0, TotalVirtual = 0, AvailVirtual = 0; // bytes
};
TZMemoryStatus ZMemoryStatus();
// "[(load%)(total/free physical)(total/free virtual)]" in megabytes.
QString ZMemoryStatusText(const TZMemoryStatus &status);
QString ZMemoryStatusText();
