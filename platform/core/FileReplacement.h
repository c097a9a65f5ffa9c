#pragma once
// A file written whole or not at all. The content goes into a temporary
// file beside the target (same folder, same file system) and takes the
// target's name only once it is complete and on the disk: until then a file
// under that name stays as it was, and a write that fails leaves nothing
// behind. Failures are told with the system's reason in the user's words.
#include <QIODevice>
#include <QString>
#include <memory>

class TZFileReplacement
{
public:
    explicit TZFileReplacement(const QString &AFileName);
    ~TZFileReplacement(); // removes the temporary file unless committed
    TZFileReplacement(const TZFileReplacement &) = delete;
    TZFileReplacement &operator=(const TZFileReplacement &) = delete;

    // Creates the temporary file; false with Reason() when it cannot be.
    bool Open();
    // Where the content goes: this device, or the temporary file by its name
    // for a writer that opens files itself (and has closed it before Commit).
    QIODevice &Device();
    QString TempPath() const { return FTempPath; }
    // Puts the file in place, keeping the permissions of the file it
    // replaces; false with Reason() when the content did not reach the disk
    // whole, the file that stood there then left as it was.
    bool Commit();
    // Why Open or Commit failed, in the user's words.
    QString Reason() const { return FReason; }
    // Why a write into the device was refused so far; empty when none was.
    QString DeviceReason() const;

private:
    class TDevice;
    bool Fail(int AErrorNumber);

    QString FFileName; // the target, a link followed to its file
    QString FTempPath;
    std::unique_ptr<TDevice> FDevice;
    QString FReason;
    bool FCommitted = false;
};

// The reason of a failed write for a system error number, in the user's
// words: a full disk, a name too long, no right, ...
QString ZSystemWriteReason(int AErrorNumber);
