#pragma once
// A bound on the temporary files of one SQLite connection (sorts, groupings
// and intermediate results that spill out of memory), and beside it one on
// those of all the server's connections together: the connection opens its
// files through a file system of its own, which hands every file to the
// default one and counts the bytes of the temporary ones. A write that
// would take them past either bound fails as a full disk, so that neither
// one read nor many at once can fill the disk before their time limit.
#include <QByteArray>
#include <QtGlobal>
#include <atomic>
#include <memory>
#include <sqlite3.h>

// Bytes counted against a bound (0: none), from any thread.
class TVmSrTempCount
{
public:
    explicit TVmSrTempCount(qint64 maxBytes = 0) : FMaxBytes(maxBytes) {}

    void SetMaxBytes(qint64 maxBytes) { FMaxBytes = maxBytes; }
    qint64 MaxBytes() const { return FMaxBytes; }
    qint64 Used() const { return FUsed; }
    // Counts bytes more (fewer when negative); false, and nothing counted,
    // when more would pass the bound.
    bool Add(qint64 bytes);

private:
    std::atomic<qint64> FMaxBytes;
    std::atomic<qint64> FUsed = 0;
};

class TVmSrTempBudget
{
public:
    // server: what all of the server's connections' files count against as
    // well (none when null).
    explicit TVmSrTempBudget(std::shared_ptr<TVmSrTempCount> server = {});
    ~TVmSrTempBudget();
    TVmSrTempBudget(const TVmSrTempBudget &) = delete;
    TVmSrTempBudget &operator=(const TVmSrTempBudget &) = delete;

    // The name to open the connection with (sqlite3_open_v2's last
    // argument); the budget must outlive the connection.
    const char *VfsName() const { return FName.constData(); }
    // The connection's own bound; 0: none.
    void SetMaxBytes(qint64 maxBytes) { FOwn.SetMaxBytes(maxBytes); }
    qint64 MaxBytes() const { return FOwn.MaxBytes(); }
    // The server's bound; 0: none.
    qint64 ServerMaxBytes() const { return FServer ? FServer->MaxBytes() : 0; }
    // Bytes the open temporary files hold.
    qint64 Used() const { return FOwn.Used(); }
    // A write was refused since the last ClearExceeded: at the connection's
    // own bound (Exceeded), or at the server's (ServerExceeded).
    bool Exceeded() const { return FExceeded; }
    bool ServerExceeded() const { return FServerExceeded; }
    void ClearExceeded() { FExceeded = FServerExceeded = false; }

    // Moves a temporary file's counted size to a new one; false, and
    // nothing moved, when that would pass a bound.
    bool Resize(sqlite3_int64 &counted, sqlite3_int64 to);

    // The file system that holds the files.
    sqlite3_vfs *Underlying() const { return FDefault; }

private:
    sqlite3_vfs FVfs{};
    sqlite3_vfs *FDefault = nullptr;
    QByteArray FName;
    TVmSrTempCount FOwn;
    std::shared_ptr<TVmSrTempCount> FServer;
    std::atomic<bool> FExceeded = false;
    std::atomic<bool> FServerExceeded = false;
};
