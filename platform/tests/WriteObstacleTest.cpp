// Why a file cannot be written, told before writing. Permission bits do not
// stop the superuser, so their cases hold only where they stop a write.
#include "platform/core/WriteObstacle.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

void Write(const QString &path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("kept");
}

// Whether the file can be opened for writing (without changing it).
bool Writable(const QString &path)
{
    QFile file(path);
    // Append opens the file without truncating it, so the check leaves the "kept" contents intact.
    return file.open(QIODevice::WriteOnly | QIODevice::Append);
}

} // namespace

TEST(ZWriteObstacle, NamesWhatStandsInTheWay)
{
    QTemporaryDir dir;
    // The Cyrillic names exercise paths that are not plain ASCII.
    const QString file = dir.filePath(QStringLiteral("отчет.pdf"));
    Write(file);
    const struct
    {
        const char *Case;
        QString Path;
        QString Obstacle;
    } cases[] = {
        {"a new file", dir.filePath(QStringLiteral("новый.pdf")), {}},
        {"a file there", file, {}},
        {"a missing folder", dir.filePath(QStringLiteral("нет/f.pdf")),
         QStringLiteral("Папка %1 не найдена").arg(dir.filePath(QStringLiteral("нет")))},
        {"a file for the folder", file + QStringLiteral("/f.pdf"), QStringLiteral("%1 не является папкой").arg(file)},
        {"a folder for the file", dir.path(), QStringLiteral("%1 является папкой").arg(dir.path())},
        {"a name longer than the file system takes", dir.filePath(QString(140, u'ж') + QStringLiteral(".pdf")),
         QStringLiteral("Имя файла слишком длинное")},
    };
    // The long name is 140 two-byte UTF-8 letters plus ".pdf", which makes 284 bytes and is over
    // the usual 255-byte limit. The existing file and the new one give no obstacle.
    for (const auto &c : cases)
        EXPECT_EQ(ZWriteObstacle(c.Path).toStdString(), c.Obstacle.toStdString()) << c.Case;
    // The obstacle follows the message after a CRLF; with no obstacle the message comes back
    // unchanged.
    EXPECT_EQ(ZWithWriteObstacle(QStringLiteral("Не удалось сохранить файл"), dir.path()),
              QStringLiteral("Не удалось сохранить файл\r\n%1 является папкой").arg(dir.path()));
    EXPECT_EQ(ZWithWriteObstacle(QStringLiteral("Не удалось сохранить файл"), file),
              QStringLiteral("Не удалось сохранить файл"));
}

TEST(ZWriteObstacle, NamesAFileOrFolderClosedToWriting)
{
    QTemporaryDir dir;
    const QString closed = dir.filePath(QStringLiteral("закрыта"));
    ASSERT_TRUE(QDir().mkdir(closed));
    const QString file = dir.filePath(QStringLiteral("отчет.pdf"));
    Write(file);
    QFile::setPermissions(file, QFile::ReadOwner);
    // The file becomes read-only, and the folder readable and enterable but not writable.
    QFile::setPermissions(closed, QFile::ReadOwner | QFile::ExeOwner);
    const QString inClosed = closed + QStringLiteral("/f.pdf");
    // Measured with the bits in place: for the superuser the file stays writable and the case is
    // skipped.
    const bool bites = !Writable(file);
    const QString fileObstacle = ZWriteObstacle(file), folderObstacle = ZWriteObstacle(inClosed);
    // The folder's write bit is restored before the skip, so the folder is restored on every exit.
    QFile::setPermissions(closed, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (!bites)
        GTEST_SKIP() << "permission bits do not stop this user's writes";
    EXPECT_EQ(fileObstacle, QStringLiteral("Нет права записи в файл %1").arg(file));
    EXPECT_EQ(folderObstacle, QStringLiteral("Нет права записи в папку %1").arg(closed));
}
