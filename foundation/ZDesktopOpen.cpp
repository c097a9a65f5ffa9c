#include "foundation/ZDesktopOpen.h"
#include <QDesktopServices>
#include <QMimeDatabase>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace {

// The desktop's answer to which program opens the type: false only when it
// answers that none does; without the query tool nothing is known.
bool DesktopHasProgramFor(const QString &AMimeType)
{
    const QString query = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (query.isEmpty())
        return true;
    QProcess process;
    process.start(query, {QStringLiteral("query"), QStringLiteral("default"), AMimeType});
    if (!process.waitForFinished(5000) || process.exitStatus() != QProcess::NormalExit) {
        process.kill();
        return true;
    }
    return !process.readAllStandardOutput().trimmed().isEmpty();
}

} // namespace

bool ZOpenDocument(const QString &AFilePath)
{
    if (!DesktopHasProgramFor(QMimeDatabase().mimeTypeForFile(AFilePath).name()))
        return false;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(AFilePath));
}
