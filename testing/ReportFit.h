#pragma once
// The memos of prepared report pages whose text their box cuts: a word
// wider than the box, or wrapped lines taller than it. Measured on the
// report's own 96 dpi device with the text, font and flags each memo is
// drawn with, as the preview, the printer and the PDF draw it.
#include "platform/report/PreparedPages.h"
#include "platform/report/ReportLayout.h"
#include <QFontMetricsF>
#include <QStringList>

// "text (page n)" of every cut memo, in print order.
inline QStringList ZCutMemoTexts(const TZPreparedPages &pages)
{
    QStringList cut;
    for (int p = 0; p < pages.Count(); ++p)
        for (const TZPreparedItem &item : pages.Page(p).Items) {
            if (item.Kind != TZReportObject::okMemo || item.Text.trimmed().isEmpty())
                continue;
            const QRectF box = item.Rect.adjusted(item.GapX, item.GapY, -item.GapX, -item.GapY);
            const QString text = ZMemoDrawnText(item.Text, item.Font, box.width(), item.Flags & Qt::TextWordWrap);
            const QFontMetricsF metrics(item.Font, ZReportMeasureDevice());
            const QRectF needed = metrics.boundingRect(QRectF(0, 0, box.width(), 1e6), item.Flags, text);
            // One line counts as fitting however low the box: its height is
            // the template's.
            const bool tooTall = needed.height() > qMax(box.height(), metrics.height()) + 0.01;
            if (needed.width() > box.width() + 0.01 || tooTall)
                cut << QStringLiteral("%1 (page %2)").arg(item.Text).arg(p + 1);
        }
    return cut;
}
