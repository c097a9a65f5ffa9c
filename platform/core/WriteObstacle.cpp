/*
 * Finds the first reason a file cannot be written at a path and words it for the user, or returns
 * empty when none is found; the folder is checked first, since the later checks query it.
 */
#include "platform/core/WriteObstacle.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

// The longest file name, in bytes, that the folder's file system takes.
qsizetype NameMax(const QString &folder)
{
    const long max = ::pathconf(QFile::encodeName(folder).constData(), _PC_NAME_MAX);
    // Zero or -1, when no limit is known or the query failed, falls back to 255.
    return max > 0 ? qsizetype(max) : 255;
}

bool OnReadOnlyDisk(const QString &folder)
{
    struct statvfs disk = {};
    // A failed query counts as a writable disk.
    return ::statvfs(QFile::encodeName(folder).constData(), &disk) == 0 && (disk.f_flag & ST_RDONLY) != 0;
}

} // namespace

QString ZWriteObstacle(const QString &fileName)
{
    const QFileInfo file(fileName);
    const QFileInfo folder(file.absolutePath());
    const QString folderName = QDir::toNativeSeparators(folder.filePath());
    if (!folder.isDir())
        return folder.exists() ? QStringLiteral("%1 не является папкой").arg(folderName)
                               : QStringLiteral("Папка %1 не найдена").arg(folderName);
    // The name is compared in encoded bytes because the limit is in bytes; with UTF-8 names, 128
    // Cyrillic letters take 256 bytes.
    if (QFile::encodeName(file.fileName()).size() > NameMax(folder.filePath()))
        return QStringLiteral("Имя файла слишком длинное");
    if (file.isDir())
        return QStringLiteral("%1 является папкой").arg(QDir::toNativeSeparators(file.absoluteFilePath()));
    if (OnReadOnlyDisk(folder.filePath()))
        return QStringLiteral("Диск с папкой %1 доступен только для чтения").arg(folderName);
    // A file that does not exist yet is no obstacle here; only the folder's right then matters.
    if (file.exists() && !file.isWritable())
        return QStringLiteral("Нет права записи в файл %1").arg(QDir::toNativeSeparators(file.absoluteFilePath()));
    if (!folder.isWritable())
        return QStringLiteral("Нет права записи в папку %1").arg(folderName);
    return {};
}

QString ZWithWriteObstacle(const QString &failure, const QString &fileName)
{
    const QString obstacle = ZWriteObstacle(fileName);
    // An empty obstacle leaves the failure text unchanged.
    return obstacle.isEmpty() ? failure : failure + QStringLiteral("\r\n") + obstacle;
}
