#pragma once
// A small disk of the test's own that refuses writes midway, as a full disk
// does. Where the test may mount (CI runs the tests as root), it is a tmpfs
// mounted in a private mount namespace of the test's thread, so that no
// other process sees it and it goes with the test; `Fill` then fills it to
// its last blocks but a few, and `MakeReadOnly` remounts it read-only.
// Where mounting is not allowed, a plain folder under a file size limit of
// the process stands in for the full disk: the system refuses any write
// past the limit (EFBIG), so the same roads are taken and never skipped.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>

class TSmallDisk
{
public:
    TSmallDisk()
    {
        const QByteArray path = QFile::encodeName(FFolder.path());
        FMounted = ::unshare(CLONE_NEWNS) == 0 && ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0
                   && ::mount("tmpfs", path.constData(), "tmpfs", 0, "size=256k") == 0;
    }
    ~TSmallDisk()
    {
        if (FLimited) {
            ::setrlimit(RLIMIT_FSIZE, &FLimit);
            std::signal(SIGXFSZ, SIG_DFL);
        }
        if (FMounted)
            ::umount2(QFile::encodeName(FFolder.path()).constData(), MNT_DETACH);
    }
    TSmallDisk(const TSmallDisk &) = delete;
    TSmallDisk &operator=(const TSmallDisk &) = delete;

    bool Mounted() const { return FMounted; }
    QString Folder() const { return FFolder.path(); }
    QString Path(const QString &AName) const { return FFolder.filePath(AName); }

    // A file put on the disk while it has room.
    void Put(const QString &AName, const QByteArray &AData) const
    {
        QFile file(Path(AName));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(AData), AData.size());
    }

    // Leaves about AFree bytes: a write of more fails after its first bytes.
    void Fill(qint64 AFree = 4096)
    {
        if (!FMounted) {
            ::getrlimit(RLIMIT_FSIZE, &FLimit);
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{rlim_t(AFree), FLimit.rlim_max};
            FLimited = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
            ASSERT_TRUE(FLimited);
            return;
        }
        QFile filler(Path(QStringLiteral(".filler")));
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const QByteArray block(4096, 'x');
        while (filler.write(block) == block.size()) {}
        filler.close();
        ASSERT_TRUE(filler.resize(std::max<qint64>(0, filler.size() - AFree)));
    }

    // Remounts the disk read-only; false where it is not mounted.
    bool MakeReadOnly() const
    {
        return FMounted
               && ::mount("tmpfs", QFile::encodeName(FFolder.path()).constData(), nullptr, MS_REMOUNT | MS_RDONLY,
                          nullptr)
                      == 0;
    }

    // What the program says of a write the full disk refused.
    QString FullReason() const
    {
        return FMounted ? QStringLiteral("Ошибка записи на диск: возможно, на нем нет места")
                        : QStringLiteral("Файл превышает размер, допустимый на этом диске");
    }

    // The files the disk holds, but the filler.
    QStringList Files() const
    {
        QStringList files = QDir(FFolder.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
        files.removeAll(QStringLiteral(".filler"));
        return files;
    }

    // The bytes of a file on the disk; empty when there is none.
    QByteArray Read(const QString &AName) const
    {
        QFile file(Path(AName));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private:
    QTemporaryDir FFolder;
    bool FMounted = false;
    bool FLimited = false;
    rlimit FLimit = {};
};
