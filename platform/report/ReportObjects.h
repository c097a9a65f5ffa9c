#pragma once
// Objects of a report template: pages hold bands, bands hold memos, lines
// and rich texts. Positions and sizes of bands and objects are screen pixels
// at 96 dpi (left and top relative to the band); paper and margins are
// millimetres. Report classes find objects by name and change them between
// preparations or from a band's before-print hook.
#include <QColor>
#include <QFont>
#include <QList>
#include <QPageLayout>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class TZBand;
class TZReportPage;

// Pixels per inch of every template coordinate.
constexpr double ZReportDpi = 96.0;
double ZMmToPixels(double mm);

class TZReportComponent
{
public:
    virtual ~TZReportComponent();
    QString Name;
};

struct TZFrame
{
    bool Left = false;
    bool Top = false;
    bool Right = false;
    bool Bottom = false;
    double Width = 1.0;
    QColor Color = Qt::black;

    bool Any() const { return Left || Top || Right || Bottom; }
};

class TZReportObject : public TZReportComponent
{
public:
    enum TKind { okMemo, okLine, okRich };
    virtual TKind Kind() const = 0;

    double Left = 0;
    double Top = 0;
    double Width = 0;
    double Height = 0;
    bool Visible = true;
    // The object's bottom follows the band's bottom when the band grows.
    bool StretchToBand = false;
    TZBand *Band = nullptr;

    double Right() const { return Left + Width; }
};

class TZMemo : public TZReportObject
{
public:
    TKind Kind() const override { return okMemo; }

    // "[Page#]" and "[TotalPages#]" are replaced by the page number and the
    // page count of the prepared report.
    QString Text;
    QFont Font;
    QColor FontColor = Qt::black;
    QColor FillColor; // invalid: transparent
    Qt::Alignment HAlign = Qt::AlignLeft;
    Qt::Alignment VAlign = Qt::AlignTop;
    bool WordWrap = true;
    // The memo grows to its text, and the band with it when the band stretches.
    bool StretchToText = false;
    TZFrame Frame;
    double GapX = 2;
    double GapY = 1;
};

class TZLine : public TZReportObject
{
public:
    TKind Kind() const override { return okLine; }
    // A line runs from (Left, Top) to (Left + Width, Top + Height): a zero
    // width gives a vertical line, a zero height a horizontal one.
    QColor Color = Qt::black;
    double LineWidth = 1;
};

// Formatted text (HTML as Qt reads it) that grows to its content and is
// split over pages at line boundaries.
class TZRichText : public TZReportObject
{
public:
    TKind Kind() const override { return okRich; }
    QString Html;
};

enum class TZBandKind { ReportTitle, PageHeader, MasterData, Child, ReportSummary };

class TZBand : public TZReportComponent
{
public:
    TZBandKind Kind = TZBandKind::MasterData;
    double Height = 0;
    bool Visible = true;
    // The band grows to its tallest stretching object.
    bool Stretch = false;
    // A data band without a data source prints this many times.
    int RowCount = 1;
    QString ChildName;
    TZBand *Child = nullptr;
    TZReportPage *Page = nullptr;
    // Called each time before the band is laid out; may change the band, its
    // objects and the bands of its child chain.
    std::function<void(TZBand &)> OnBeforePrint;

    std::vector<std::unique_ptr<TZReportObject>> Objects;
};

class TZReportPage : public TZReportComponent
{
public:
    // The sides of the paper in millimetres, in either order: templates
    // give them as for portrait or as laid out.
    double PaperWidth = 210;
    double PaperHeight = 297;
    QPageLayout::Orientation Orientation = QPageLayout::Portrait;
    double LeftMargin = 10;
    double TopMargin = 10;
    double RightMargin = 10;
    double BottomMargin = 10;

    std::vector<std::unique_ptr<TZBand>> Bands;

    // Paper size in millimetres as laid out: the longer side runs across a
    // landscape page and down a portrait one.
    double LayoutWidth() const;
    double LayoutHeight() const;
    TZBand *FindBand(TZBandKind kind) const;
};
