#include "platform/report/ReportLayout.h"
#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QImage>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <algorithm>
#include <functional>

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

namespace {

// How far a memo's font may shrink, and by how much at a time: words stay
// whole down to a share of the template's size, hyphenated ones may go on
// to the smallest size.
constexpr double WholeWordsShare = 0.75;
constexpr double MinFitPoints = 4;
constexpr double FitStep = 0.25;
// Room kept beside the text: a printer's or PDF's glyphs are a little
// wider or narrower than those measured here.
constexpr double FitSlack = 1;

double InnerWidth(const TZMemo &memo)
{
    return qMax(1.0, memo.Width - 2 * memo.GapX);
}

bool IsVowel(QChar c)
{
    static const QString vowels = QStringLiteral("аеёиоуыэюяaeiouy");
    return vowels.contains(c.toLower());
}

bool HasVowel(QStringView text)
{
    return std::any_of(text.begin(), text.end(), IsVowel);
}

// A word may be broken where a syllable ends: after a vowel that a
// consonant and a vowel follow ("со-вер"), between two consonants
// ("вер-шен"), or after a sign ("боль-шой"); each piece keeps a vowel and
// no piece starts with a sign.
bool IsBreakAfter(const QString &word, qsizetype n)
{
    static const QString signs = QStringLiteral("йьъ");
    const QChar before = word.at(n - 1).toLower();
    const QChar after = word.at(n).toLower();
    if (!after.isLetter() || !before.isLetter() || signs.contains(after) || IsVowel(after))
        return false;
    if (!HasVowel(QStringView(word).left(n)) || !HasVowel(QStringView(word).mid(n)))
        return false;
    if (IsVowel(before))
        return n + 1 < word.size() && IsVowel(word.at(n + 1));
    return true;
}

// A word wider than the width in pieces, each but the last with a hyphen,
// cut only where a syllable ends: a figure, a date or a code has no
// syllables and stays whole, so the memo shrinks for it instead.
QStringList Hyphenated(const QString &word, const QFontMetricsF &metrics, double width)
{
    QStringList pieces;
    QString rest = word;
    while (rest.size() > 3 && metrics.horizontalAdvance(rest) > width) {
        qsizetype syllable = 0;
        for (qsizetype n = 2; n <= rest.size() - 2; ++n) {
            if (metrics.horizontalAdvance(rest.left(n) + QLatin1Char('-')) > width)
                break;
            if (IsBreakAfter(rest, n))
                syllable = n;
        }
        if (syllable == 0)
            break;
        pieces << rest.left(syllable) + QLatin1Char('-');
        rest = rest.mid(syllable);
    }
    pieces << rest;
    return pieces;
}

// The lines of a wrapped text, broken here rather than by the painter so
// that a break falls only between words or at a hyphenated syllable, never
// inside a code at its hyphen ("C00-C97"): words go on a line while it
// fits, and with `hyphenate` a word wider than the width is hyphenated.
QString DrawnText(const QString &shown, const QFont &font, double width, bool hyphenate)
{
    const QFontMetricsF metrics(font, ZReportMeasureDevice());
    const double room = width - FitSlack;
    QStringList lines;
    for (const QString &paragraph : shown.split(QLatin1Char('\n'))) {
        QString line;
        bool open = false; // the line has a word
        for (const QString &word : paragraph.split(QLatin1Char(' '))) {
            const QStringList pieces = hyphenate && metrics.horizontalAdvance(word) > room
                                           ? Hyphenated(word, metrics, room)
                                           : QStringList{word};
            for (qsizetype i = 0; i < pieces.size(); ++i) {
                const QString joined = line + QLatin1Char(' ') + pieces[i];
                if (open && i == 0 && metrics.horizontalAdvance(joined) <= room) {
                    line = joined;
                    continue;
                }
                if (open)
                    lines << line;
                line = pieces[i];
                open = true;
            }
        }
        lines << line;
    }
    return lines.join(QLatin1Char('\n'));
}

bool TextFits(const TZMemo &memo, const QFont &font, const QString &drawn, double room)
{
    const QFontMetricsF metrics(font, ZReportMeasureDevice());
    const double width = InnerWidth(memo) - FitSlack;
    if (!drawn.contains(QLatin1Char('\n')))
        return metrics.horizontalAdvance(drawn) <= width;
    // The lines as they are drawn: none may be wider than the memo.
    const int flags = ZMemoFlags(memo) & ~int(Qt::TextWordWrap);
    const QRectF bounds = metrics.boundingRect(QRectF(0, 0, width, 1e6), flags, drawn);
    return bounds.width() <= width && (room <= 0 || bounds.height() <= qMax(room, metrics.height()));
}

// The largest font down to `smallest` points that lets the text fit; that
// smallest when none does.
QFont Shrunk(const TZMemo &memo, const std::function<QString(const QFont &)> &drawn, double room, double smallest)
{
    QFont font = memo.Font;
    while (font.pointSizeF() > smallest && !TextFits(memo, font, drawn(font), room))
        font.setPointSizeF(qMax(smallest, font.pointSizeF() - FitStep));
    return font;
}

} // namespace

QString ZMemoDrawnText(const QString &text, const QFont &font, double width, bool wordWrap)
{
    const QString shown = ZMemoDisplayText(text);
    return wordWrap ? DrawnText(shown, font, width, true) : shown;
}

QFont ZMemoFont(const TZMemo &memo, const QString &text, double height)
{
    const QString shown = ZMemoDisplayText(text);
    if (!memo.WordWrap || shown.trimmed().isEmpty() || memo.Font.pointSizeF() <= 0)
        return memo.Font;
    const double room = height > 0 ? height - 2 * memo.GapY : 0;
    // Whole words first; a word too wide even then is hyphenated, and one
    // that has no syllable to break at shrinks the font on.
    const auto drawn = [&](bool hyphenate) {
        return [&, hyphenate](const QFont &font) { return DrawnText(shown, font, InnerWidth(memo), hyphenate); };
    };
    const double wholeSmallest = qMax(MinFitPoints, WholeWordsShare * memo.Font.pointSizeF());
    const QFont whole = Shrunk(memo, drawn(false), room, wholeSmallest);
    if (TextFits(memo, whole, drawn(false)(whole), room))
        return whole;
    return Shrunk(memo, drawn(true), room, MinFitPoints);
}

double ZMemoTextHeight(const TZMemo &memo, const QString &text)
{
    const QFont font = ZMemoFont(memo, text);
    const QString drawn = ZMemoDrawnText(text, font, InnerWidth(memo), memo.WordWrap);
    if (drawn.isEmpty())
        return 0;
    const QFontMetricsF metrics(font, ZReportMeasureDevice());
    const QRectF bounds = metrics.boundingRect(QRectF(0, 0, InnerWidth(memo), 1e6), ZMemoFlags(memo), drawn);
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
