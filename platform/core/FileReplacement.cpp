#include "platform/core/FileReplacement.h"
#include "platform/core/WriteObstacle.h"
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

// Writes into the temporary file through a buffer of its own and keeps the
// system's error of the first write that failed: the writers above it
// (PDF, pictures) do not pass a failure on.
class TZFileReplacement::TDevice : public QIODevice
{
public:
    explicit TDevice(int AFd) : FFd(AFd) { QIODevice::open(QIODevice::WriteOnly | QIODevice::Unbuffered); }
    ~TDevice() override
    {
        if (FFd >= 0)
            ::close(FFd);
    }

    bool isSequential() const override { return true; }
    int Error() const { return FError; }

    // Writes what the buffer holds; false when the system refused it.
    bool Flush()
    {
        qsizetype done = 0;
        while (FError == 0 && done < FBuffer.size()) {
            const ssize_t n = ::write(FFd, FBuffer.constData() + done, size_t(FBuffer.size() - done));
            if (n > 0)
                done += n;
            else if (n == 0)
                FError = ENOSPC;
            else if (errno != EINTR)
                FError = errno;
        }
        FBuffer.clear();
        return FError == 0;
    }

    // Closes the file; false with the error of its first refused write or
    // of the close.
    bool CloseFile()
    {
        const int fd = std::exchange(FFd, -1);
        if (fd >= 0 && ::close(fd) != 0 && FError == 0)
            FError = errno;
        return FError == 0;
    }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *AData, qint64 ALength) override
    {
        if (FError != 0)
            return -1;
        FBuffer.append(AData, ALength);
        if (FBuffer.size() >= BufferSize && !Flush())
            return -1;
        return ALength;
    }

private:
    static constexpr qsizetype BufferSize = 64 * 1024;
    int FFd;
    int FError = 0;
    QByteArray FBuffer;
};

namespace {

// A link is followed: the file it points at is replaced, the link stays.
QString FileBehind(const QString &AFileName)
{
    const QFileInfo info(AFileName);
    return info.isSymLink() ? info.symLinkTarget() : info.absoluteFilePath();
}

// Makes the folder's new entry durable; a file system that cannot tell
// has nothing more to do.
void SyncFolder(const QString &AFolder)
{
    const int fd = ::open(QFile::encodeName(AFolder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

} // namespace

TZFileReplacement::TZFileReplacement(const QString &AFileName) : FFileName(FileBehind(AFileName)) {}

TZFileReplacement::~TZFileReplacement()
{
    FDevice.reset();
    if (!FCommitted && !FTempPath.isEmpty())
        ::unlink(QFile::encodeName(FTempPath).constData());
}

bool TZFileReplacement::Fail(int AErrorNumber)
{
    const QString obstacle = ZWriteObstacle(FFileName);
    FReason = obstacle.isEmpty() ? ZSystemWriteReason(AErrorNumber) : obstacle;
    return false;
}

bool TZFileReplacement::Open()
{
    FReason = ZWriteObstacle(FFileName);
    if (!FReason.isEmpty())
        return false;
    const QString folder = QFileInfo(FFileName).absolutePath();
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString path =
            folder + QStringLiteral("/.~vm%1").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            FTempPath = path;
            FDevice = std::make_unique<TDevice>(fd);
            return true;
        }
        if (errno != EEXIST)
            return Fail(errno);
    }
    return Fail(EEXIST);
}

QIODevice &TZFileReplacement::Device()
{
    Q_ASSERT(FDevice);
    return *FDevice;
}

bool TZFileReplacement::Commit()
{
    if (!FDevice)
        return false;
    FDevice->Flush();
    if (!FDevice->CloseFile())
        return Fail(FDevice->Error());
    // Synced by its name: a writer that opens files itself may have put a
    // new file under the temporary name.
    const QByteArray temp = QFile::encodeName(FTempPath);
    const int fd = ::open(temp.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return Fail(errno);
    struct stat replaced = {};
    if (::stat(QFile::encodeName(FFileName).constData(), &replaced) == 0)
        ::fchmod(fd, replaced.st_mode & 07777);
    const int synced = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    if (synced != 0)
        return Fail(synced);
    if (::rename(temp.constData(), QFile::encodeName(FFileName).constData()) != 0)
        return Fail(errno);
    FCommitted = true;
    SyncFolder(QFileInfo(FFileName).absolutePath());
    return true;
}

QString TZFileReplacement::DeviceReason() const
{
    return FDevice && FDevice->Error() != 0 ? ZSystemWriteReason(FDevice->Error()) : QString();
}

QString ZSystemWriteReason(int AErrorNumber)
{
    switch (AErrorNumber) {
    case ENOSPC:
    case EDQUOT:
        return QStringLiteral("Ошибка записи на диск: возможно, на нем нет места");
    case EFBIG:
        return QStringLiteral("Файл превышает размер, допустимый на этом диске");
    case ENAMETOOLONG:
        return QStringLiteral("Имя файла слишком длинное");
    case EACCES:
    case EPERM:
        return QStringLiteral("Нет права записи");
    case EROFS:
        return QStringLiteral("Диск доступен только для чтения");
    case EIO:
        return QStringLiteral("Ошибка ввода-вывода при записи на диск");
    default:
        return QStringLiteral("Ошибка записи на диск (код %1)").arg(AErrorNumber);
    }
}
