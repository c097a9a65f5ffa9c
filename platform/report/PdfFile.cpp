/*
 * Runs the paint callback on a QPdfWriter over a replacement file, then commits it; a failed open
 * or commit throws EReportError with the failure text and the file's reason.
 */
#include "platform/report/PdfFile.h"
#include "platform/core/FileReplacement.h"
#include "platform/report/ReportTemplate.h"
#include <QPdfWriter>

void ZWritePdfFile(const QString &AFileName, const QString &AFailure, const std::function<void(QPdfWriter &)> &APaint)
{
    TZFileReplacement file(AFileName);
    const auto fail = [&] { throw EReportError(AFailure + QStringLiteral("\r\n") + file.Reason()); };
    if (!file.Open())
        fail();
    {
        QPdfWriter writer(&file.Device());
        writer.setCreator(QStringLiteral("Velmora"));
        APaint(writer);
    }
    if (!file.Commit())
        fail();
}
