#pragma once
// The workbooks of the Excel loads. A workbook template ("<base>.vmd" in the
// templates folder) is our own small XML description of the sheets: column
// widths, row heights, cells with their text and look, merged ranges,
// page breaks and the page's orientation. A load opens a new workbook from
// it, writes cells, sets borders and fonts on ranges, deletes rows and
// sheets, and saves the result as an .xlsx file for the spreadsheet program.
//
//   <workbook>
//     <sheet name="Форма" orientation="landscape">
//       <col index="1" width="30"/>                  width in characters
//       <row index="2" height="24"/>                 height in points
//       <cell ref="A1" font="Times New Roman" size="9" bold="1" italic="0"
//             wrap="1" halign="center" valign="center" borders="ltrb">Текст</cell>
//       <merge ref="A1:X1"/>
//       <break after="44"/>                          a page ends after row 44
//     </sheet>
//   </workbook>
//
// Rows and columns are numbered from 1, as in the loads' cell addresses.
//
// A text a load writes that reads as a figure (a whole number, or one with
// the decimal comma: "12", "-3,50") is written as a number, shown with the
// decimals it had; codes, dates, dashes and numbers with leading zeros stay
// texts. The template's own texts (captions, column numbers) stay texts.
#include <QList>
#include <QMap>
#include <QString>
#include <memory>
#include <vector>

// The edges of a range as the loads name them.
enum TZXlBorder {
    xlEdgeLeft = 7,
    xlEdgeTop = 8,
    xlEdgeBottom = 9,
    xlEdgeRight = 10,
    xlInsideVertical = 11,
    xlInsideHorizontal = 12,
};

struct TZCellStyle
{
    enum TEdge : quint8 { Left = 1, Top = 2, Right = 4, Bottom = 8 };

    QString FontName;    // empty: the sheet's default
    double FontSize = 0; // points; 0: the default
    bool Bold = false;
    bool Italic = false;
    bool WrapText = false;
    Qt::Alignment HAlign = {}; // empty: general
    Qt::Alignment VAlign = {};
    quint8 Borders = 0; // TEdge bits

    bool operator==(const TZCellStyle &other) const = default;
};

struct TZCellRange
{
    int Row1 = 0;
    int Col1 = 0;
    int Row2 = 0;
    int Col2 = 0;

    bool Contains(int row, int col) const { return row >= Row1 && row <= Row2 && col >= Col1 && col <= Col2; }
    bool operator==(const TZCellRange &other) const = default;
};

class TZWorksheet
{
public:
    QString Name;
    bool Landscape = false;

    QString Cell(int row, int col) const;
    // A load's text: a figure is written as a number.
    void SetCell(int row, int col, const QString &text);
    // A text written as it stands, whatever it reads as.
    void SetLabel(int row, int col, const QString &text);
    TZCellStyle Style(int row, int col) const;
    void SetStyle(int row, int col, const TZCellStyle &style);

    // Sets or clears one edge kind of a range.
    void SetBorder(const TZCellRange &range, TZXlBorder edge, bool on);
    void SetFont(const TZCellRange &range, const QString &name, double size);
    void SetWrapText(const TZCellRange &range, bool wrap);
    void MergeCells(const TZCellRange &range);
    const QList<TZCellRange> &Merges() const { return FMerges; }

    // Removes the row; the rows below, their merges, heights and page
    // breaks move up by one.
    void DeleteRow(int row);

    double ColumnWidth(int col) const; // characters
    void SetColumnWidth(int col, double width);
    // The width as the spreadsheet shows it, in points.
    double ColumnWidthPoints(int col) const;
    double RowHeight(int row) const; // points; 0: the default
    void SetRowHeight(int row, double height);
    const QList<int> &PageBreaks() const { return FBreaks; }
    void AddPageBreak(int afterRow);

    // The last row that holds a cell; 0 for an empty sheet.
    int LastRow() const;

    struct TCell
    {
        QString Text;
        TZCellStyle Style;
        bool Label = false; // the text is never read as a figure
    };
    // Cells by (row, column).
    const QMap<QPair<int, int>, TCell> &Cells() const { return FCells; }
    const QMap<int, double> &ColumnWidths() const { return FColWidths; }
    const QMap<int, double> &RowHeights() const { return FRowHeights; }

private:
    template <class TChange>
    void ChangeStyles(const TZCellRange &range, TChange change);

    QMap<QPair<int, int>, TCell> FCells;
    QMap<int, double> FColWidths;
    QMap<int, double> FRowHeights;
    QList<TZCellRange> FMerges;
    QList<int> FBreaks;
};

class TZWorkbook
{
public:
    // Reads a workbook template; raises EZRuntimeError naming the file and
    // what is wrong.
    static std::unique_ptr<TZWorkbook> Open(const QString &templatePath);
    static std::unique_ptr<TZWorkbook> FromXml(const QByteArray &xml, const QString &source);

    // Sheets are numbered from 1.
    int Count() const { return int(FSheets.size()); }
    TZWorksheet &WorkSheets(int index);
    const TZWorksheet &WorkSheets(int index) const;
    TZWorksheet &Add(const QString &name);
    void DeleteSheet(int index);

    // Writes the workbook as .xlsx, whole or not at all; raises EZOutputError
    // with the reason when the file cannot be written (ZWriteFailure.h).
    void SaveToFile(const QString &fileName) const;

private:
    std::vector<std::unique_ptr<TZWorksheet>> FSheets;
};

// "B7" to (7, 2); "A1:X3" to a range. False for a text that is no address.
bool ZParseCellRef(const QString &ref, int &row, int &col);
bool ZParseRangeRef(const QString &ref, TZCellRange &range);
