/*
 * Counts the bytes of SQLite's temporary files by wrapping the default VFS. The budget's
 * constructor registers a VFS whose xOpen hands non-temporary files straight to the default one. A
 * temporary file gets a TTempFile header, with the real file placed RealAt bytes behind it. Writes
 * that extend a temporary file go through TVmSrTempBudget::Resize, which charges the connection's
 * own count and then the shared server count. Truncation and close give bytes back, and every
 * other call is forwarded to the real file.
 */
#include "standin_server/VmSrTempBudget.h"
#include <QRandomGenerator>
#include <cstddef>

namespace {

// Any one of these flags marks a file as counted. Files opened as other kinds, such as the main
// database, its journal or its WAL, go to the default file system unwrapped.
constexpr int TempFlags =
    SQLITE_OPEN_TEMP_DB | SQLITE_OPEN_TEMP_JOURNAL | SQLITE_OPEN_TRANSIENT_DB | SQLITE_OPEN_SUBJOURNAL;

// A temporary file: its budget and counted bytes; the default file
// system's file follows.
struct TTempFile
{
    // Base must come first, since SQLite hands over this struct's address as a sqlite3_file
    // pointer, which TempOf casts back.
    sqlite3_file Base;
    TVmSrTempBudget *Budget;
    // The bytes charged for this file: the end of the furthest accepted write, lowered by
    // truncation.
    sqlite3_int64 Size;
};

// The header size is rounded up to a multiple of 16 so the real file starts aligned; 24 bytes, for
// example, become (24 + 15) & ~15 = 32.
constexpr std::size_t RealAt = (sizeof(TTempFile) + 15) & ~std::size_t(15);

TTempFile &TempOf(sqlite3_file *file)
{
    return *reinterpret_cast<TTempFile *>(file);
}

sqlite3_file *Real(sqlite3_file *file)
{
    return reinterpret_cast<sqlite3_file *>(reinterpret_cast<char *>(file) + RealAt);
}

TVmSrTempBudget &BudgetOf(sqlite3_vfs *vfs)
{
    return *static_cast<TVmSrTempBudget *>(vfs->pAppData);
}

int Close(sqlite3_file *file)
{
    TTempFile &temp = TempOf(file);
    // Gives back every byte this file was charged; a negative change is never refused by the
    // counts.
    temp.Budget->Resize(temp.Size, 0);
    return Real(file)->pMethods->xClose(Real(file));
}

int Write(sqlite3_file *file, const void *data, int amount, sqlite3_int64 offset)
{
    TTempFile &temp = TempOf(file);
    // Only the part beyond the counted size is charged. With Size 4096, writing 1024 bytes at
    // offset 4096 asks Resize for 5120, while a rewrite inside the first 4096 bytes charges
    // nothing. A refusal is reported as SQLITE_FULL before anything reaches the real file.
    if (offset + amount > temp.Size && !temp.Budget->Resize(temp.Size, offset + amount))
        return SQLITE_FULL;
    return Real(file)->pMethods->xWrite(Real(file), data, amount, offset);
}

int Truncate(sqlite3_file *file, sqlite3_int64 size)
{
    TTempFile &temp = TempOf(file);
    // Only shrinking changes the count; the truncate itself always goes on to the real file.
    if (size < temp.Size)
        temp.Budget->Resize(temp.Size, size);
    return Real(file)->pMethods->xTruncate(Real(file), size);
}

int Read(sqlite3_file *file, void *data, int amount, sqlite3_int64 offset)
{
    return Real(file)->pMethods->xRead(Real(file), data, amount, offset);
}

int Sync(sqlite3_file *file, int flags)
{
    return Real(file)->pMethods->xSync(Real(file), flags);
}

int FileSize(sqlite3_file *file, sqlite3_int64 *size)
{
    return Real(file)->pMethods->xFileSize(Real(file), size);
}

int Lock(sqlite3_file *file, int level)
{
    return Real(file)->pMethods->xLock(Real(file), level);
}

int Unlock(sqlite3_file *file, int level)
{
    return Real(file)->pMethods->xUnlock(Real(file), level);
}

int CheckReservedLock(sqlite3_file *file, int *out)
{
    return Real(file)->pMethods->xCheckReservedLock(Real(file), out);
}

int FileControl(sqlite3_file *file, int op, void *arg)
{
    return Real(file)->pMethods->xFileControl(Real(file), op, arg);
}

int SectorSize(sqlite3_file *file)
{
    return Real(file)->pMethods->xSectorSize(Real(file));
}

int DeviceCharacteristics(sqlite3_file *file)
{
    return Real(file)->pMethods->xDeviceCharacteristics(Real(file));
}

// Version 1: temporary files are neither shared nor mapped.
const sqlite3_io_methods TempMethods = [] {
    sqlite3_io_methods methods{};
    methods.iVersion = 1;
    methods.xClose = Close;
    methods.xRead = Read;
    methods.xWrite = Write;
    methods.xTruncate = Truncate;
    methods.xSync = Sync;
    methods.xFileSize = FileSize;
    methods.xLock = Lock;
    methods.xUnlock = Unlock;
    methods.xCheckReservedLock = CheckReservedLock;
    methods.xFileControl = FileControl;
    methods.xSectorSize = SectorSize;
    methods.xDeviceCharacteristics = DeviceCharacteristics;
    return methods;
}();

// A file that is not temporary is the underlying file system's own,
// opened in place; a temporary one is counted.
int Open(sqlite3_vfs *vfs, const char *name, sqlite3_file *file, int flags, int *outFlags)
{
    TVmSrTempBudget &budget = BudgetOf(vfs);
    sqlite3_vfs *real = budget.Underlying();
    if (!(flags & TempFlags))
        return real->xOpen(real, name, file, flags, outFlags);
    TTempFile &temp = TempOf(file);
    // Cleared before the real open so that, when the open fails, SQLite calls no xClose on this
    // file.
    temp.Base.pMethods = nullptr;
    temp.Budget = &budget;
    temp.Size = 0;
    const int rc = real->xOpen(real, name, Real(file), flags, outFlags);
    // The wrapper's methods are installed only when the real file has its own, since every wrapper
    // method calls through them.
    if (rc == SQLITE_OK && Real(file)->pMethods)
        temp.Base.pMethods = &TempMethods;
    return rc;
}

// The underlying file system's calls that do not open files.
int Delete(sqlite3_vfs *vfs, const char *name, int syncDir)
{
    sqlite3_vfs *real = BudgetOf(vfs).Underlying();
    return real->xDelete(real, name, syncDir);
}

int Access(sqlite3_vfs *vfs, const char *name, int flags, int *out)
{
    sqlite3_vfs *real = BudgetOf(vfs).Underlying();
    return real->xAccess(real, name, flags, out);
}

int FullPathname(sqlite3_vfs *vfs, const char *name, int size, char *out)
{
    sqlite3_vfs *real = BudgetOf(vfs).Underlying();
    return real->xFullPathname(real, name, size, out);
}

int Randomness(sqlite3_vfs *vfs, int size, char *out)
{
    sqlite3_vfs *real = BudgetOf(vfs).Underlying();
    return real->xRandomness(real, size, out);
}

int Sleep(sqlite3_vfs *vfs, int microseconds)
{
    sqlite3_vfs *real = BudgetOf(vfs).Underlying();
    return real->xSleep(real, microseconds);
}

int CurrentTime(sqlite3_vfs *vfs, double *now)
{
    sqlite3_vfs *real = BudgetOf(vfs).Underlying();
    return real->xCurrentTime(real, now);
}

int GetLastError(sqlite3_vfs *vfs, int size, char *out)
{
    sqlite3_vfs *real = BudgetOf(vfs).Underlying();
    return real->xGetLastError(real, size, out);
}

int CurrentTimeInt64(sqlite3_vfs *vfs, sqlite3_int64 *now)
{
    sqlite3_vfs *real = BudgetOf(vfs).Underlying();
    return real->xCurrentTimeInt64(real, now);
}

} // namespace

// Named apart from every other budget's, registered for as long as it lives
// and never the default. Extensions are not loaded (no xDlOpen).
TVmSrTempBudget::TVmSrTempBudget(std::shared_ptr<TVmSrTempCount> server)
    : FDefault(sqlite3_vfs_find(nullptr)),
      FName(QByteArrayLiteral("vmsr-temp-") + QByteArray::number(QRandomGenerator::global()->generate64(), 16)),
      FServer(std::move(server))
{
    FVfs.iVersion = 2;
    // SQLite allocates this many bytes per open file: the TTempFile header plus the default file
    // system's file behind it.
    FVfs.szOsFile = int(RealAt) + FDefault->szOsFile;
    FVfs.mxPathname = FDefault->mxPathname;
    FVfs.zName = FName.constData();
    // BudgetOf reads this pointer back in every VFS call.
    FVfs.pAppData = this;
    FVfs.xOpen = Open;
    FVfs.xDelete = Delete;
    FVfs.xAccess = Access;
    FVfs.xFullPathname = FullPathname;
    FVfs.xRandomness = Randomness;
    FVfs.xSleep = Sleep;
    FVfs.xCurrentTime = CurrentTime;
    FVfs.xGetLastError = GetLastError;
    FVfs.xCurrentTimeInt64 = CurrentTimeInt64;
    sqlite3_vfs_register(&FVfs, 0);
}

TVmSrTempBudget::~TVmSrTempBudget()
{
    sqlite3_vfs_unregister(&FVfs);
}

bool TVmSrTempCount::Add(qint64 bytes)
{
    // fetch_add makes the addition and the new total one step; the total is then checked and, when
    // over the bound, the bytes are taken back.
    const qint64 used = FUsed.fetch_add(bytes) + bytes;
    // Only growth can be refused, and only when a bound is set. With a bound of 100 and 90 used,
    // adding 20 gives 110, which is undone and returns false.
    if (bytes > 0 && FMaxBytes > 0 && used > FMaxBytes) {
        FUsed.fetch_sub(bytes);
        return false;
    }
    return true;
}

bool TVmSrTempBudget::Resize(sqlite3_int64 &counted, sqlite3_int64 to)
{
    const qint64 bytes = to - counted;
    // The connection's own count is charged first; if it refuses, the server count is never
    // touched.
    if (!FOwn.Add(bytes)) {
        FExceeded = true;
        return false;
    }
    if (FServer && !FServer->Add(bytes)) {
        // A server refusal undoes the charge just made to the connection's count, so neither count
        // keeps a partial move.
        FOwn.Add(-bytes);
        FServerExceeded = true;
        return false;
    }
    // counted moves only after both counts accept, so a file's Size matches what the counts hold
    // for it.
    counted = to;
    return true;
}
