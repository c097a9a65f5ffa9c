#include "foundation/ZDesktopOpen.h"
#include "codec/ZSystem.h"
#include "foundation/ZWriteFailure.h"
#include "platform/core/ScopeGuard.h"
#include "platform/win/WinUtils.h"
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

// The title as a file name on every desktop: no separators, wildcards,
// quotes or control characters, no leading or trailing dots and spaces, and
// not longer than file systems allow.
QString FileNameOf(const QString &ATitle)
{
    QString name;
    for (const QChar c : ATitle)
        name += c.category() == QChar::Other_Control || QStringLiteral("/\\:*?\"<>|").contains(c) ? QChar(u'_') : c;
    name = name.simplified().left(100);
    while (name.endsWith(QLatin1Char('.')) || name.startsWith(QLatin1Char('.')))
        name = (name.endsWith(QLatin1Char('.')) ? name.chopped(1) : name.mid(1)).trimmed();
    return name.isEmpty() ? QStringLiteral("Документ") : name;
}

// Copies the file's bytes into the replacement's device; a failed read is
// the copy's own reason, a failed write the device's.
QString CopyInto(const QString &AFilePath, TZFileReplacement &AFile)
{
    QFile source(AFilePath);
    if (!source.open(QIODevice::ReadOnly))
        return QStringLiteral("Файл %1 не читается").arg(QDir::toNativeSeparators(AFilePath));
    QByteArray chunk;
    while (!(chunk = source.read(64 * 1024)).isEmpty())
        if (AFile.Device().write(chunk) != chunk.size())
            return {};
    return source.error() == QFileDevice::NoError
               ? QString()
               : QStringLiteral("Файл %1 не читается").arg(QDir::toNativeSeparators(AFilePath));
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

QString ZCreateDocumentFile(const QString &AFolder, const QString &ATitle, const QString &ASuffix)
{
    const QString name = FileNameOf(ATitle);
    for (int copy = 1; copy < 1000; ++copy) {
        const QString suffix = copy == 1 ? QString() : QStringLiteral(" (%1)").arg(copy);
        const QString path = QDir(AFolder).filePath(name + suffix + QLatin1Char('.') + ASuffix);
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return path;
        if (!file.exists())
            return QString();
    }
    return QString();
}

QString ZCreateTempDocumentFile(const QString &ATitle, const QString &ASuffix)
{
    const QString folder = QDir::cleanPath(ZWinTempPath());
    const QString path = ZCreateDocumentFile(folder, ATitle, ASuffix);
    if (path.isEmpty())
        ZRaiseWriteFailure(QStringLiteral("Не удалось создать временный файл в папке ")
                               + QDir::toNativeSeparators(folder),
                           QDir(folder).filePath(FileNameOf(ATitle) + QLatin1Char('.') + ASuffix), {});
    return path;
}

QString ZWriteTempDocument(const QString &ATitle, const QString &ASuffix,
                           const std::function<void(const QString &AFilePath)> &AWrite)
{
    const QString path = ZCreateTempDocumentFile(ATitle, ASuffix);
    const auto remove = ZOnFailure([&path] { QFile::remove(path); });
    AWrite(path);
    return path;
}

TZResult ZCopyDocument(const QString &AFilePath, const QString &ATarget)
{
    if (QFileInfo(ATarget).absoluteFilePath() == QFileInfo(AFilePath).absoluteFilePath())
        return {};
    const QString failure = QStringLiteral("Не удалось сохранить файл ") + QDir::toNativeSeparators(ATarget);
    try {
        // The copy takes the target's name only once whole: a file there
        // stays as it was when the copy fails, and one closed to writing is
        // refused, though its folder would let it be replaced.
        ZWriteFileWhole(ATarget, failure,
                        [&AFilePath](TZFileReplacement &AFile) { return CopyInto(AFilePath, AFile); });
    } catch (const EZOutputError &error) {
        return TZResult::Refused(error.Message());
    }
    return TZResult::Notice(QStringLiteral("Файл сохранен: ") + QDir::toNativeSeparators(ATarget));
}
