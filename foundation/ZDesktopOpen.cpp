#include "foundation/ZDesktopOpen.h"
#include "foundation/ZDialogs.h"
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>
#include <utility>

namespace {

const QString SaveAsCaption = QStringLiteral("Сохранить как...");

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

// Copies the file where the user chooses; the file dialog asks before it
// replaces a file.
void SaveCopyAs(const QString &AFilePath)
{
    const QFileInfo written(AFilePath);
    const QString suffix = written.suffix();
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString target = QFileDialog::getSaveFileName(
        nullptr, QStringLiteral("Сохранить как"), QDir(documents).filePath(written.fileName()),
        QStringLiteral("Файлы %1 (*.%2)").arg(suffix.toUpper(), suffix));
    if (target.isEmpty())
        return;
    if (QFileInfo(target).absoluteFilePath() == written.absoluteFilePath())
        return;
    QFile::remove(target);
    if (!QFile::copy(AFilePath, target)) {
        ZShowError(QStringLiteral("Не удалось сохранить файл ") + QDir::toNativeSeparators(target));
        return;
    }
    ZShowInfo(QStringLiteral("Файл сохранен: ") + QDir::toNativeSeparators(target));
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

void ZShowWrittenDocument(const QString &AFilePath)
{
    if (ZOpenDocument(AFilePath))
        return;
    const int answer = ZMessageDlgButtons(
        QStringLiteral("Файл сохранен: %1\r\nНа этом компьютере нет программы, открывающей файлы этого типа.")
            .arg(QDir::toNativeSeparators(AFilePath)),
        mtInformation, {{SaveAsCaption, mrYes}, {QStringLiteral("OK"), mrOk}});
    if (answer == mrYes)
        SaveCopyAs(AFilePath);
}
