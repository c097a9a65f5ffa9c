#include "platform/report/ReportLayout.h"
#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QImage>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

QPaintDevice *ZReportMeasureDevice()
{
    static QImage device = [] {
        QImage image(1, 1, QImage::Format_RGB32);
        const int dotsPerMeter = qRound(ZReportDpi / 0.0254);
        image.setDotsPerMeterX(dotsPerMeter);
        image.setDotsPerMeterY(dotsPerMeter);
        return image;
    }();
    return &device;
}

int ZMemoFlags(const TZMemo &memo)
{
    return int(memo.HAlign | memo.VAlign) | (memo.WordWrap ? int(Qt::TextWordWrap) : 0);
}

QString ZMemoDisplayText(const QString &text)
{
    return QString(text)
        .replace(QLatin1String("\r\n"), QLatin1String("\n"))
        .replace(QLatin1Char('\r'), QLatin1Char('\n'));
}

double ZMemoTextHeight(const TZMemo &memo, const QString &text)
{
    const QFontMetricsF metrics(memo.Font, ZReportMeasureDevice());
    const QString shown = ZMemoDisplayText(text);
    if (shown.isEmpty())
        return 0;
    const double width = qMax(1.0, memo.Width - 2 * memo.GapX);
    const QRectF bounds = metrics.boundingRect(QRectF(0, 0, width, 1e6), ZMemoFlags(memo), shown);
    return bounds.height() + 2 * memo.GapY;
}

std::unique_ptr<QTextDocument> ZRichDocument(const QString &html, double width)
{
    auto document = std::make_unique<QTextDocument>();
    document->documentLayout()->setPaintDevice(ZReportMeasureDevice());
    document->setDocumentMargin(0);
    document->setHtml(html);
    document->setTextWidth(qMax(1.0, width));
    return document;
}

QList<double> ZRichLineBottoms(const QString &html, double width)
{
    const auto document = ZRichDocument(html, width);
    QList<double> bottoms;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        const QTextLayout *layout = block.layout();
        const QRectF blockRect = document->documentLayout()->blockBoundingRect(block);
        for (int i = 0; i < layout->lineCount(); ++i)
            bottoms.append(blockRect.top() + layout->lineAt(i).rect().bottom());
    }
    const double height = document->size().height();
    if (bottoms.isEmpty() || bottoms.last() < height)
        bottoms.append(height);
    return bottoms;
}

QString ZRichPlainText(const QString &html)
{
    QTextDocument document;
    document.setHtml(html);
    return document.toPlainText();
}
