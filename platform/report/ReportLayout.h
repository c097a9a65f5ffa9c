#pragma once
// Text measuring shared by preparing and drawing: every size is taken on
// one 96 dpi device, so a layout does not depend on the screen or printer.
#include "platform/report/ReportObjects.h"
#include <QList>
#include <memory>

class QPaintDevice;
class QTextDocument;

QPaintDevice *ZReportMeasureDevice();
int ZMemoFlags(const TZMemo &memo);
// The font a memo's text is drawn in: the memo's own, made smaller where a
// word of a wrapped text is wider than the memo, or where its lines are
// taller than `height` (none given: the memo grows with its text), so that
// a heading narrower than its words shows whole instead of cut at both
// edges. One line is never made smaller for its height.
// Words too wide even at the smallest size are hyphenated.
QFont ZMemoFont(const TZMemo &memo, const QString &text, double height = 0);
// The text as a memo of this inner width draws it in the font: its line
// breaks, and a wrapped memo's words wider than the width hyphenated.
QString ZMemoDrawnText(const QString &text, const QFont &font, double width, bool wordWrap);
// The height a memo needs for the text, gaps included.
double ZMemoTextHeight(const TZMemo &memo, const QString &text);
// Memo texts may carry CR LF line breaks.
QString ZMemoDisplayText(const QString &text);
// A rich text laid out at the width on the measuring device.
std::unique_ptr<QTextDocument> ZRichDocument(const QString &html, double width);
// The bottoms of its lines, in order; the last is the document's height.
QList<double> ZRichLineBottoms(const QString &html, double width);
QString ZRichPlainText(const QString &html);
