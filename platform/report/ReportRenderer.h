#pragma once
// Draws prepared pages on any painter: the preview's page widgets, a
// printer and the PDF writer. Each page keeps its own paper and orientation.
#include "platform/report/PreparedPages.h"

class QPainter;
class QPagedPaintDevice;
class QPrinter;

// Draws the page with its top left at the painter's origin; `scale` is
// device pixels per template pixel.
void ZRenderPage(QPainter &painter, const TZPreparedPage &page, double scale);
// Prints the pages from..to (zero-based, inclusive), each on paper of its
// own layout. Into a PDF file the printer's copies, collation and page order
// are drawn, as no print system makes them, and the file is written whole or
// not at all (ZWritePdfFile). Raises EReportError when the printer cannot
// start or the file cannot be written, naming the file and why.
void ZPrintPages(QPrinter &printer, const TZPreparedPages &pages, int from, int to);
// Writes all pages into a PDF file, whole or not at all (ZWritePdfFile).
// Raises EReportError on failure, naming the file and why.
void ZExportToPdf(const TZPreparedPages &pages, const QString &fileName);
