#pragma once
// The result grid of the query lists: columns whose widths follow the size
// of their data, whose titles wrap onto two lines, and whose share of the
// width is kept for scaling; and the export of the visible columns and all
// rows to a new spreadsheet.
#include "foundation/ZDBGrid.h"
#include <QHeaderView>
#include <QStringList>
#include <functional>

class QFontMetrics;

using TZArrayOfString = QStringList;

// The scaling data of one grid column.
struct TZColumn
{
    bool ZScaleEnabled = false;
    qint32 ZDefaultWidth = 0;
    qint32 ZDataSize = 0; // width of the data in characters; 0 = none given
    qint32 ZMinWidth = 0;
    qint32 ZMaxWidth = 0;
    double ZScaleRate = 0;       // share of the total width of the scaled columns
    qint32 ZAbsoluteIndex = -1;  // index in the caller's field catalogue
    qint32 ZCalcWidth = 0;       // computed from the data size and the title
    TZArrayOfString ZTitleParts; // the title's lines
    // Its texts that read as whole numbers are figures (an age "61"), written
    // to a workbook as numbers; its other texts stay texts.
    bool ZFigures = false;

    void Load_SuppInfo(bool AZScaleEnabled, qint32 AZDataSize, qint32 AZDefaultWidth, qint32 AZMinWidth,
                       qint32 AZMaxWidth, double AZScaleRate, qint32 AZAbsoluteIndex);
    void Load_CalcWidth(qint32 ACalcWidth, const TZArrayOfString &ATitleParts);
};

// A caption split into two lines of about equal length at its word
// separators (the separators are dropped); a single word stays one line.
TZArrayOfString ZSplitTitle(const QString &caption);

// The width and title lines of a column of dataSize characters: data and
// title measured with the given metrics (the title's in bold).
struct TZColumnLayout
{
    qint32 Width = 0;
    TZArrayOfString TitleParts;
};
TZColumnLayout ZLayoutColumn(qint32 dataSize, const QString &caption, bool titlesShown, const QFontMetrics &dataMetrics,
                             const QFontMetrics &titleMetrics);

class TZDBGrid_Ext : public TDBGrid
{
    Q_OBJECT
public:
    using TZDrawTitleCellEvent =
        std::function<void(TZDBGrid_Ext *sender, int dataCol, const TZColumn &column, const QRect &rect)>;

    explicit TZDBGrid_Ext(QWidget *parent = nullptr);

    TZColumn &Column(int index);
    const TZColumn &Column(int index) const;

    qint32 TitleLines() const { return FTitleLines; }
    void SetTitleLines(qint32 lines);
    qint32 TotalWidth() const { return FTotalWidth; }
    // The grid's current row, -1 for none.
    int ZRow() const { return currentIndex().row(); }
    // No caller in this program; kept as part of the unit's named interface.
    void SetOnDrawTitleCell(TZDrawTitleCellEvent handler) { FOnDrawTitleCell = std::move(handler); }

    void Load_ColWidths();
    void Load_SaleRetes();
    virtual void ZSetTitleHeight();

    // Writes the visible columns and all rows to a new workbook in the temp
    // folder and opens it on the desktop, or says where it lies
    // (ZShowWrittenDocument). A file that cannot be written raises
    // EZOutputError with its reason (ZWriteFailure.h).
    void ExportToExcel();
    // Writes the workbook only: titles, values, fill, borders, frozen title row.
    void WriteWorkbook(const QString &filePath);

private:
    friend class TZTitleHeader;
    void SyncColumns();
    QList<int> VisibleColumns() const;
    void DrawTitle(QPainter *painter, const QRect &rect, int column) const;

    QList<TZColumn> FColumns;
    qint32 FTitleLines = 1;
    qint32 FTotalWidth = 0;
    TZDrawTitleCellEvent FOnDrawTitleCell;
};
