#pragma once
// A bound on the temporary files of one SQLite connection (sorts, groupings
// and intermediate results that spill out of memory): the connection opens
// its files through a file system of its own, which hands every file to
// the default one and counts the bytes of the temporary ones. A write that
// would take them past the bound fails as a full disk, so that one read
// cannot fill the disk before its time limit.
#include <QByteArray>
#include <QtGlobal>
#include <atomic>
#include <sqlite3.h>

class TVmSrTempBudget
{
public:
    TVmSrTempBudget();
    ~TVmSrTempBudget();
    TVmSrTempBudget(const TVmSrTempBudget &) = delete;
    TVmSrTempBudget &operator=(const TVmSrTempBudget &) = delete;

    // The name to open the connection with (sqlite3_open_v2's last
    // argument); the budget must outlive the connection.
    const char *VfsName() const { return FName.constData(); }
    // 0: no bound.
    void SetMaxBytes(qint64 maxBytes) { FMaxBytes = maxBytes; }
    qint64 MaxBytes() const { return FMaxBytes; }
    // Bytes the open temporary files hold.
    qint64 Used() const { return FUsed; }
    // A write was refused since the last ClearExceeded.
    bool Exceeded() const { return FExceeded; }
    void ClearExceeded() { FExceeded = false; }

    // Moves a temporary file's counted size to a new one; false, and
    // nothing moved, when that would pass the bound.
    bool Resize(sqlite3_int64 &counted, sqlite3_int64 to);

    // The file system that holds the files.
    sqlite3_vfs *Underlying() const { return FDefault; }

private:
    sqlite3_vfs FVfs{};
    sqlite3_vfs *FDefault = nullptr;
    QByteArray FName;
    std::atomic<qint64> FMaxBytes = 0;
    std::atomic<qint64> FUsed = 0;
    std::atomic<bool> FExceeded = false;
};
