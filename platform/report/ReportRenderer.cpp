#include "platform/report/ReportRenderer.h"
#include "platform/report/PdfFile.h"
#include "platform/report/ReportLayout.h"
#include "platform/report/ReportTemplate.h"
#include <QAbstractTextDocumentLayout>
#include <QDir>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QTextDocument>
#include <algorithm>

namespace {

// A pen of the template's width as a cosmetic pen of the same width in
// device pixels: a PDF strokes it natively, where a scaled pen is outlined
// into a filled shape line by line (four times the output and the time).
QPen LinePen(const QPainter &painter, const QColor &color, double width)
{
    QPen pen(color, width * painter.worldTransform().m11());
    pen.setCosmetic(true);
    return pen;
}

void DrawFrame(QPainter &painter, const QRectF &rect, const TZFrame &frame)
{
    if (!frame.Any())
        return;
    painter.setPen(LinePen(painter, frame.Color, frame.Width));
    if (frame.Left)
        painter.drawLine(rect.topLeft(), rect.bottomLeft());
    if (frame.Top)
        painter.drawLine(rect.topLeft(), rect.topRight());
    if (frame.Right)
        painter.drawLine(rect.topRight(), rect.bottomRight());
    if (frame.Bottom)
        painter.drawLine(rect.bottomLeft(), rect.bottomRight());
}

void DrawMemo(QPainter &painter, const TZPreparedItem &item)
{
    if (item.FillColor.isValid())
        painter.fillRect(item.Rect, item.FillColor);
    // The painter is scaled to template pixels, so the font is sized as on
    // a 96 dpi device and the scale brings it to the device's resolution.
    QFont font = item.Font;
    font.setPointSizeF(item.Font.pointSizeF() * ZReportDpi / painter.device()->logicalDpiY());
    painter.setFont(font);
    painter.setPen(item.FontColor);
    const QRectF textRect = item.Rect.adjusted(item.GapX, item.GapY, -item.GapX, -item.GapY);
    painter.drawText(textRect, item.Flags,
                     ZMemoDrawnText(item.Text, item.Font, textRect.width(), item.Flags & Qt::TextWordWrap));
    DrawFrame(painter, item.Rect, item.Frame);
}

void DrawRich(QPainter &painter, const TZPreparedItem &item)
{
    const auto document = ZRichDocument(item.Html, item.Rect.width());
    painter.save();
    painter.translate(item.Rect.topLeft());
    painter.setClipRect(QRectF(0, 0, item.Rect.width(), item.Rect.height()));
    painter.translate(0, -item.RichOffset);
    QAbstractTextDocumentLayout::PaintContext context;
    context.clip = QRectF(0, item.RichOffset, item.Rect.width(), item.Rect.height());
    document->documentLayout()->draw(&painter, context);
    painter.restore();
}

} // namespace

void ZRenderPage(QPainter &painter, const TZPreparedPage &page, double scale)
{
    painter.save();
    painter.scale(scale, scale);
    painter.setRenderHint(QPainter::Antialiasing);
    for (const TZPreparedItem &item : page.Items) {
        switch (item.Kind) {
        case TZReportObject::okMemo:
            DrawMemo(painter, item);
            break;
        case TZReportObject::okLine:
            painter.setPen(LinePen(painter, item.FontColor, item.LineWidth));
            painter.drawLine(item.Rect.topLeft(), item.Rect.bottomRight());
            break;
        case TZReportObject::okRich:
            DrawRich(painter, item);
            break;
        }
    }
    painter.restore();
}

namespace {

// Draws the pages (indexes, in the order given) on a paged device,
// switching the paper before each page.
void PaintPages(QPagedPaintDevice &device, const TZPreparedPages &pages, const QList<int> &order, const QString &what)
{
    device.setPageLayout(pages.Page(order.first()).PageLayout());
    QPainter painter;
    if (!painter.begin(&device))
        throw EReportError(what);
    for (qsizetype n = 0; n < order.size(); ++n) {
        const TZPreparedPage &page = pages.Page(order[n]);
        if (n > 0) {
            device.setPageLayout(page.PageLayout());
            device.newPage();
        }
        // Paper is laid out without printer margins: the template's own
        // margins are part of the page.
        const QRect paper = device.pageLayout().fullRectPixels(device.logicalDpiX());
        const double scale = paper.width() / page.SizePixels().width();
        painter.save();
        painter.translate(-device.pageLayout().paintRectPixels(device.logicalDpiX()).topLeft());
        ZRenderPage(painter, page, scale);
        painter.restore();
    }
    if (!painter.end())
        throw EReportError(what);
}

QList<int> PageRange(int from, int to)
{
    QList<int> order;
    for (int i = from; i <= to; ++i)
        order << i;
    return order;
}

// The pages from..to as the printer's settings ask for them: the last
// first when so ordered, and each of its copies, whole copy after whole
// copy when collated, else each page's copies together.
QList<int> PrintedOrder(const QPrinter &printer, int from, int to)
{
    QList<int> range = PageRange(from, to);
    if (printer.pageOrder() == QPrinter::LastPageFirst)
        std::reverse(range.begin(), range.end());
    const int copies = std::max(1, printer.copyCount());
    QList<int> order;
    if (printer.collateCopies())
        for (int copy = 0; copy < copies; ++copy)
            order += range;
    else
        for (int page : range)
            order += QList<int>(copies, page);
    return order;
}

} // namespace

void ZPrintPages(QPrinter &printer, const TZPreparedPages &pages, int from, int to)
{
    if (pages.Count() == 0)
        return;
    from = qBound(0, from, pages.Count() - 1);
    to = qBound(from, to, pages.Count() - 1);
    printer.setFullPage(true);
    // A print system makes the copies and orders the pages; a file has
    // none behind it, so they are drawn into it.
    const QString fileName = printer.outputFormat() == QPrinter::PdfFormat ? printer.outputFileName() : QString();
    if (fileName.isEmpty()) {
        PaintPages(printer, pages, PageRange(from, to), QStringLiteral("Не удалось начать печать отчета"));
        return;
    }
    const QString failure =
        QStringLiteral("Не удалось начать печать отчета в файл %1").arg(QDir::toNativeSeparators(fileName));
    ZWritePdfFile(fileName, failure, [&](QPdfWriter &writer) {
        writer.setResolution(printer.resolution());
        writer.setTitle(printer.docName());
        PaintPages(writer, pages, PrintedOrder(printer, from, to), failure);
    });
}

void ZExportToPdf(const TZPreparedPages &pages, const QString &fileName)
{
    if (pages.Count() == 0)
        throw EReportError(QStringLiteral("Отчет не содержит страниц"));
    const QString failure = QStringLiteral("Не удалось создать файл PDF %1").arg(QDir::toNativeSeparators(fileName));
    ZWritePdfFile(fileName, failure, [&](QPdfWriter &writer) {
        writer.setResolution(300);
        PaintPages(writer, pages, PageRange(0, pages.Count() - 1), failure);
    });
}
