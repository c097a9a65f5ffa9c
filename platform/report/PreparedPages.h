#pragma once
// The prepared report: pages with their paper and the positioned pieces the
// bands left on them. The preview, the printer and the PDF writer draw from
// it, and the text search runs over it.
#include "platform/report/ReportObjects.h"
#include <QList>
#include <QPageLayout>
#include <QRectF>

struct TZPreparedItem
{
    TZReportObject::TKind Kind = TZReportObject::okMemo;
    QString Name;          // the template object
    QRectF Rect;           // page pixels at 96 dpi, margins included
    QString Text;          // memo text with page macros resolved; plain text of rich text
    QString Html;          // rich text
    double RichOffset = 0; // rich text: first document pixel shown
    QFont Font;
    QColor FontColor = Qt::black;
    QColor FillColor;
    int Flags = 0; // Qt alignment and word-wrap flags
    TZFrame Frame;
    double GapX = 0; // memo padding inside the rect
    double GapY = 0;
    double LineWidth = 1; // lines run from the rect's top left to its bottom right
    bool HasTotalPages = false;
    QString TextTemplate; // the memo text before page macros were replaced
};

struct TZPreparedBand
{
    QString Name;
    double Top = 0; // page pixels
    double Height = 0;
};

struct TZPreparedPage
{
    double PaperWidth = 210; // millimetres as laid out
    double PaperHeight = 297;
    QPageLayout::Orientation Orientation = QPageLayout::Portrait;
    QList<TZPreparedBand> Bands;
    QList<TZPreparedItem> Items;

    QPageLayout PageLayout() const;
    QSizeF SizePixels() const;
    QStringList BandNames() const;
    // The texts of the page's memos in page order.
    QStringList Texts() const;
};

// A memo on a prepared page.
struct TZPagePosition
{
    int Page = -1;
    int Item = -1;
    bool Valid() const { return Page >= 0; }
};

class TZPreparedPages
{
public:
    int Count() const { return FPages.size(); }
    const TZPreparedPage &Page(int index) const { return FPages.at(index); }
    TZPreparedPage &Page(int index) { return FPages[index]; }
    TZPreparedPage &Add(const TZPreparedPage &page);
    void Clear() { FPages.clear(); }
    // Replaces "[TotalPages#]" in every memo that carries it.
    void ResolveTotalPages();

    // The first memo after `after` (or from the start) whose text contains
    // `text`, ignoring case; an invalid position when there is none.
    TZPagePosition Find(const QString &text, TZPagePosition after = TZPagePosition()) const;

private:
    QList<TZPreparedPage> FPages;
};
