#include "foundation/ZWriteFailure.h"
#include "codec/ZSystem.h"
#include "platform/core/WriteObstacle.h"
#include <QFile>
#include <xlsxwriter.h>

namespace {

// The workbook writer's own texts are English and speak of its insides:
// what the user can do about each failure instead.
QString WorkbookWriterReason(lxw_error AWriterError)
{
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
        return QStringLiteral("Ошибка записи на диск: возможно, на нем нет места");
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
    ZRefuseUnwritable(AFailure, AFileName);
    throw EZOutputError(AReason.isEmpty() ? AFailure : AFailure + QStringLiteral("\r\n") + AReason);
}

lxw_workbook *ZNewWorkbook(const QString &AFileName, const QString &AFailure)
{
    ZRefuseUnwritable(AFailure, AFileName);
    lxw_workbook *workbook = workbook_new(QFile::encodeName(AFileName).constData());
    if (!workbook)
        ZRaiseWriteFailure(AFailure, AFileName, WorkbookWriterReason(LXW_ERROR_MEMORY_MALLOC_FAILED));
    return workbook;
}

void ZCloseWorkbook(lxw_workbook *AWorkbook, const QString &AFileName, const QString &AFailure)
{
    const lxw_error error = workbook_close(AWorkbook);
    if (error != LXW_NO_ERROR)
        ZRaiseWriteFailure(AFailure, AFileName, WorkbookWriterReason(error));
}
