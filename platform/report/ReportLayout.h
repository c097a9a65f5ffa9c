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
// The height a memo needs for the text, gaps included.
double ZMemoTextHeight(const TZMemo &memo, const QString &text);
// Memo texts may carry CR LF line breaks.
QString ZMemoDisplayText(const QString &text);
// A rich text laid out at the width on the measuring device.
std::unique_ptr<QTextDocument> ZRichDocument(const QString &html, double width);
// The bottoms of its lines, in order; the last is the document's height.
QList<double> ZRichLineBottoms(const QString &html, double width);
QString ZRichPlainText(const QString &html);
