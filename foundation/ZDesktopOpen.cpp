#include "foundation/ZDesktopOpen.h"
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>
#include <utility>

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

bool OpenOnDesktop(const QString &AFilePath)
{
    if (!DesktopHasProgramFor(QMimeDatabase().mimeTypeForFile(AFilePath).name()))
        return false;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(AFilePath));
}

TZDocumentOpener &Opener()
{
    static TZDocumentOpener opener;
    return opener;
}

} // namespace

bool ZOpenDocument(const QString &AFilePath)
{
    return Opener() ? Opener()(AFilePath) : OpenOnDesktop(AFilePath);
}

TZDocumentOpener ZSetDocumentOpener(TZDocumentOpener AOpener)
{
    return std::exchange(Opener(), std::move(AOpener));
}

TZResult ZCopyDocument(const QString &AFilePath, const QString &ATarget)
{
    if (QFileInfo(ATarget).absoluteFilePath() == QFileInfo(AFilePath).absoluteFilePath())
        return {};
    QFile::remove(ATarget);
    if (!QFile::copy(AFilePath, ATarget))
        return TZResult::Refused(QStringLiteral("Не удалось сохранить файл ") + QDir::toNativeSeparators(ATarget));
    return TZResult::Notice(QStringLiteral("Файл сохранен: ") + QDir::toNativeSeparators(ATarget));
}
