#include "platform/core/WriteObstacle.h"
#include <QDir>
#include <QFileInfo>

QString ZWriteObstacle(const QString &fileName)
{
    const QFileInfo file(fileName);
    const QFileInfo folder(file.absolutePath());
    const QString folderName = QDir::toNativeSeparators(folder.filePath());
    if (!folder.isDir())
        return folder.exists() ? QStringLiteral("%1 не является папкой").arg(folderName)
                               : QStringLiteral("Папка %1 не найдена").arg(folderName);
    if (file.isDir())
        return QStringLiteral("%1 является папкой").arg(QDir::toNativeSeparators(file.absoluteFilePath()));
    if (file.exists() && !file.isWritable())
        return QStringLiteral("Нет права записи в файл %1").arg(QDir::toNativeSeparators(file.absoluteFilePath()));
    if (!folder.isWritable())
        return QStringLiteral("Нет права записи в папку %1").arg(folderName);
    return {};
}

QString ZWithWriteObstacle(const QString &failure, const QString &fileName)
{
    const QString obstacle = ZWriteObstacle(fileName);
    return obstacle.isEmpty() ? failure : failure + QStringLiteral("\r\n") + obstacle;
}
