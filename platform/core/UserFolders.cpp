/*
 * Picks the documents folder when the platform names one that exists; otherwise the home folder.
 */
#include "platform/core/UserFolders.h"
#include <QDir>
#include <QStandardPaths>

QString ZDocumentsDir()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return !documents.isEmpty() && QDir(documents).exists() ? documents : QDir::homePath();
}
