/*
 * Turns failed writes into EZOutputError texts in the program's words. Any obstacle found for the
 * file right now is raised first; otherwise the given reason follows the failure on a new line.
 * Whole-file writes open a TZFileReplacement, let a callback write into it, and then commit it. A
 * workbook is written to the replacement's temporary path and committed only after workbook_close
 * succeeds.
 */
#include "foundation/ZWriteFailure.h"
#include "codec/ZSystem.h"
#include "platform/core/WriteObstacle.h"
#include <QFile>
#include <cerrno>
#include <utility>
#include <xlsxwriter.h>

namespace {

// The workbook writer's own texts are English and speak of its insides:
// what the user can do about each failure instead.
QString WorkbookWriterReason(lxw_error AWriterError)
{
    // Maps each writer code to a text the user can act on. Every zip-stage failure gets the
    // system's wording for a full disk (ENOSPC), and an unlisted code shows its number.
    switch (AWriterError) {
    case LXW_ERROR_MEMORY_MALLOC_FAILED:
        return QStringLiteral("Недостаточно памяти");
    case LXW_ERROR_CREATING_XLSX_FILE:
        return QStringLiteral("Файл не открывается для записи: возможно, он открыт в другой программе");
    case LXW_ERROR_CREATING_TMPFILE:
    case LXW_ERROR_READING_TMPFILE:
        return QStringLiteral("Не удалось записать временные файлы книги");
    case LXW_ERROR_ZIP_FILE_OPERATION:
    case LXW_ERROR_ZIP_FILE_ADD:
    case LXW_ERROR_ZIP_CLOSE:
    case LXW_ERROR_ZIP_INTERNAL_ERROR:
        return ZSystemWriteReason(ENOSPC);
    default:
        return QStringLiteral("Ошибка записи книги (код %1)").arg(int(AWriterError));
    }
}

} // namespace

void ZRefuseUnwritable(const QString &AFailure, const QString &AFileName)
{
    if (!ZWriteObstacle(AFileName).isEmpty())
        throw EZOutputError(ZWithWriteObstacle(AFailure, AFileName));
}

void ZRaiseWriteFailure(const QString &AFailure, const QString &AFileName, const QString &AReason)
{
    // An obstacle found now takes precedence over AReason; both paths throw, so this never
    // returns.
    ZRefuseUnwritable(AFailure, AFileName);
    throw EZOutputError(AReason.isEmpty() ? AFailure : AFailure + QStringLiteral("\r\n") + AReason);
}

void ZWriteFileWhole(const QString &AFileName, const QString &AFailure,
                     const std::function<QString(TZFileReplacement &)> &AWrite)
{
    TZFileReplacement file(AFileName);
    if (!file.Open())
        ZRaiseWriteFailure(AFailure, AFileName, file.Reason());
    const QString writerReason = AWrite(file);
    // When the replacement's device recorded a reason, that reason is raised in place of the
    // writer's own text.
    if (!writerReason.isEmpty())
        ZRaiseWriteFailure(AFailure, AFileName, file.DeviceReason().isEmpty() ? writerReason : file.DeviceReason());
    if (!file.Commit())
        ZRaiseWriteFailure(AFailure, AFileName, file.Reason());
}

TZWorkbookFile::TZWorkbookFile(const QString &AFileName, const QString &AFailure)
    : FFile(AFileName), FFileName(AFileName), FFailure(AFailure)
{
    if (!FFile.Open())
        ZRaiseWriteFailure(AFailure, AFileName, FFile.Reason());
    // The writer is given the temporary path in the file system's encoding, so the named file
    // stays untouched until Commit.
    FWorkbook = workbook_new(QFile::encodeName(FFile.TempPath()).constData());
    if (!FWorkbook)
        ZRaiseWriteFailure(AFailure, AFileName, WorkbookWriterReason(LXW_ERROR_MEMORY_MALLOC_FAILED));
}

TZWorkbookFile::~TZWorkbookFile()
{
    if (FWorkbook)
        lxw_workbook_free(FWorkbook);
}

void TZWorkbookFile::Close()
{
    // std::exchange clears FWorkbook before workbook_close frees the workbook, so the destructor
    // cannot free it a second time, even when this method then throws.
    const lxw_error error = workbook_close(std::exchange(FWorkbook, nullptr));
    if (error != LXW_NO_ERROR)
        ZRaiseWriteFailure(FFailure, FFileName, WorkbookWriterReason(error));
    if (!FFile.Commit())
        ZRaiseWriteFailure(FFailure, FFileName, FFile.Reason());
}
