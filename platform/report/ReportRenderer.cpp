#include "platform/report/ReportRenderer.h"
#include "platform/report/ReportLayout.h"
#include "platform/report/ReportTemplate.h"
#include <QAbstractTextDocumentLayout>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QTextDocument>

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

// Draws pages on a paged device, switching the paper before each page.
void PaintPages(QPagedPaintDevice &device, const TZPreparedPages &pages, int from, int to, const QString &what)
{
    device.setPageLayout(pages.Page(from).PageLayout());
    QPainter painter;
    if (!painter.begin(&device))
        throw EReportError(what);
    for (int i = from; i <= to; ++i) {
        const TZPreparedPage &page = pages.Page(i);
        if (i > from) {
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
    painter.end();
}

} // namespace

void ZPrintPages(QPrinter &printer, const TZPreparedPages &pages, int from, int to)
{
    if (pages.Count() == 0)
        return;
    from = qBound(0, from, pages.Count() - 1);
    to = qBound(from, to, pages.Count() - 1);
    printer.setFullPage(true);
    PaintPages(printer, pages, from, to, QStringLiteral("Не удалось начать печать отчета"));
}

namespace {

// Why no file can be written at the path, in the user's words (a folder
// typed wrong, a folder closed to writing); empty when nothing stands in
// the way that can be told before writing.
QString WriteObstacle(const QString &fileName)
{
    const QFileInfo folder(QFileInfo(fileName).absolutePath());
    const QString folderName = QDir::toNativeSeparators(folder.filePath());
    if (!folder.isDir())
        return QStringLiteral("Папка %1 не найдена").arg(folderName);
    if (!folder.isWritable())
        return QStringLiteral("Нет права записи в папку %1").arg(folderName);
    return {};
}

} // namespace

void ZExportToPdf(const TZPreparedPages &pages, const QString &fileName)
{
    if (pages.Count() == 0)
        throw EReportError(QStringLiteral("Отчет не содержит страниц"));
    const QString failure = QStringLiteral("Не удалось создать файл PDF %1").arg(QDir::toNativeSeparators(fileName));
    if (const QString obstacle = WriteObstacle(fileName); !obstacle.isEmpty())
        throw EReportError(failure + QStringLiteral("\r\n") + obstacle);
    {
        QPdfWriter writer(fileName);
        writer.setResolution(300);
        writer.setCreator(QStringLiteral("Velmora"));
        PaintPages(writer, pages, 0, pages.Count() - 1, failure);
    }
    if (!QFile::exists(fileName))
        throw EReportError(failure);
}
