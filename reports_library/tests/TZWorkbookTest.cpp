// Workbooks of the Excel loads: templates read from their description,
// rows and sheets deleted with everything below moving up, borders and
// fonts on ranges, and the .xlsx file written from it, its figures numbers.
#include "reports_library/TZWorkbook.h"
#include "codec/ZSystem.h"
#include "testing/WorkbookReader.h"
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Each broken template must throw EZRuntimeError whose message starts with the file name and ends
// with the specific fault; a template that loads is reported with its XML.
TEST(TZWorkbook, BrokenTemplatesAreRefusedWithTheFileAndTheFault)
{
    struct TCase
    {
        const char *xml;
        const char *fault;
    };
    // The empty string and a wrong root element both lack a workbook; 1A puts the row before the
    // column, XFE1 is rejected as an address, C3:A1 runs backwards, column indexes start at 1, and
    // an unclosed cell passes the XML parser's own message through.
    const TCase cases[] = {
        {"", "нет элемента workbook"},
        {"<book/>", "нет элемента workbook"},
        {"<workbook/>", "нет ни одного листа"},
        {"<workbook><sheet><cell ref=\"1A\">x</cell></sheet></workbook>", "неверный адрес ячейки"},
        {"<workbook><sheet><cell ref=\"XFE1\">x</cell></sheet></workbook>", "неверный адрес ячейки"},
        {"<workbook><sheet><merge ref=\"C3:A1\"/></sheet></workbook>", "неверный диапазон"},
        {"<workbook><sheet><col index=\"0\" width=\"5\"/></sheet></workbook>", "неверное значение index"},
        {"<workbook><sheet><row index=\"2\" height=\"-1\"/></sheet></workbook>", "неверное значение height"},
        {"<workbook><sheet><picture/></sheet></workbook>", "неизвестный элемент picture"},
        {"<workbook><sheet><cell ref=\"A1\">x</sheet></workbook>", "Opening and ending tag mismatch."},
    };
    for (const TCase &c : cases) {
        try {
            TZWorkbook::FromXml(c.xml, QStringLiteral("F7_.vmd"));
            ADD_FAILURE() << c.xml;
        } catch (const EZRuntimeError &e) {
            EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Ошибка в шаблоне книги F7_.vmd"))) << c.xml;
            EXPECT_TRUE(e.Message().endsWith(QString::fromUtf8(c.fault))) << e.Message().toStdString();
        }
    }
}

TEST(TZWorkbook, DeletingARowMovesEverythingBelowUp)
{
    const auto workbook = TZWorkbook::FromXml(R"(<workbook><sheet name="Таблица">
        <row index="3" height="30"/><row index="5" height="40"/>
        <cell ref="A2">два</cell><cell ref="B4" bold="1">четыре</cell><cell ref="C4">удалить</cell>
        <cell ref="A6">шесть</cell>
        <merge ref="A1:C1"/><merge ref="A3:B5"/><merge ref="A4:C4"/><merge ref="A7:A8"/><merge ref="B4:B5"/>
        <break after="2"/><break after="4"/><break after="6"/>
      </sheet></workbook>)",
                                              QStringLiteral("test"));
    TZWorksheet &sheet = workbook->WorkSheets(1);
    // Row 4 holds B4 (bold) and C4; after deletion row 4 takes old row 5 (height 40, empty), A6
    // becomes A5, and the last row drops from 6 to 5.
    sheet.DeleteRow(4);

    EXPECT_EQ(sheet.Cell(2, 1), QStringLiteral("два"));
    EXPECT_EQ(sheet.Cell(4, 2), QString());
    EXPECT_EQ(sheet.Cell(5, 1), QStringLiteral("шесть"));
    EXPECT_FALSE(sheet.Style(4, 2).Bold);
    EXPECT_EQ(sheet.LastRow(), 5);
    EXPECT_EQ(sheet.RowHeight(3), 30);
    EXPECT_EQ(sheet.RowHeight(4), 40);
    EXPECT_EQ(sheet.RowHeight(5), 0);
    // Above stays, spanning shrinks, the deleted row's own merge and one
    // shrunk to a single cell go, below moves up.
    EXPECT_EQ(sheet.Merges(), QList<TZCellRange>({{1, 1, 1, 3}, {3, 1, 4, 2}, {6, 1, 7, 1}}));
    // The break after row 2 stays, the break after the deleted row 4 moves to after 3, and the
    // break after 6 moves to after 5.
    EXPECT_EQ(sheet.PageBreaks(), QList<int>({2, 3, 5}));
}

TEST(TZWorkbook, BordersOfARangeByEdge)
{
    struct TCase
    {
        TZXlBorder edge;
        // Borders of the cells of B2:C3 in the order B2, C2, B3, C3.
        quint8 b2, c2, b3, c3;
    };
    using S = TZCellStyle;
    // Borders are bit flags per cell; an inside line is stored once, as the Right of the left
    // column or the Bottom of the top row, never on both neighbouring cells.
    const TCase cases[] = {
        {xlEdgeLeft, S::Left, 0, S::Left, 0},         {xlEdgeTop, S::Top, S::Top, 0, 0},
        {xlEdgeBottom, 0, 0, S::Bottom, S::Bottom},   {xlEdgeRight, 0, S::Right, 0, S::Right},
        {xlInsideVertical, S::Right, 0, S::Right, 0}, {xlInsideHorizontal, S::Bottom, S::Bottom, 0, 0},
    };
    for (const TCase &c : cases) {
        TZWorksheet sheet;
        sheet.SetBorder({2, 2, 3, 3}, c.edge, true);
        EXPECT_EQ(sheet.Style(2, 2).Borders, c.b2) << c.edge;
        EXPECT_EQ(sheet.Style(2, 3).Borders, c.c2) << c.edge;
        EXPECT_EQ(sheet.Style(3, 2).Borders, c.b3) << c.edge;
        EXPECT_EQ(sheet.Style(3, 3).Borders, c.c3) << c.edge;
    }
    TZWorksheet sheet;
    sheet.SetBorder({1, 1, 1, 2}, xlEdgeBottom, true);
    sheet.SetBorder({1, 1, 1, 2}, xlEdgeLeft, true);
    // A1:B1 gets bottom then left; clearing bottom must leave A1's left flag and empty B1, which
    // never had a left edge.
    sheet.SetBorder({1, 1, 1, 2}, xlEdgeBottom, false);
    EXPECT_EQ(sheet.Style(1, 1).Borders, TZCellStyle::Left) << "clearing one edge keeps the others";
    EXPECT_EQ(sheet.Style(1, 2).Borders, 0);
}

TEST(TZWorkbook, WrittenFileHoldsTheSheetsCellsAndLooks)
{
    const auto workbook = TZWorkbook::FromXml(R"(<workbook>
        <sheet name="Таблица 2000" orientation="landscape"><col index="2" width="20"/>
          <cell ref="A1">Форма №7</cell><merge ref="A1:X1"/></sheet>
        <sheet name="Таблица 2100"><cell ref="A1">лишний лист</cell></sheet>
        <sheet name="Таблица 2010"><cell ref="A1">Таблица 2010</cell></sheet>
      </workbook>)",
                                              QStringLiteral("test"));
    ASSERT_EQ(workbook->Count(), 3);
    // Deleting the second sheet leaves two, so sheet 3 no longer exists and must throw.
    workbook->DeleteSheet(2);
    EXPECT_THROW(workbook->DeleteSheet(3), EZRuntimeError);
    TZWorksheet &sheet = workbook->WorkSheets(1);
    sheet.SetCell(13, 5, QStringLiteral("1234"));
    sheet.SetFont({13, 5, 13, 6}, QStringLiteral("Times New Roman"), 8);
    sheet.SetBorder({13, 5, 13, 6}, xlEdgeBottom, true);
    // The template's width of 20 is expected as 145 times 0.75, that is 108.75 points.
    EXPECT_NEAR(sheet.ColumnWidthPoints(2), 145 * 0.75, 1e-9);

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("book.xlsx"));
    // The written file is read back part by part: the deleted sheet must be absent from
    // workbook.xml, and the font and bottom border set above must appear in styles.xml.
    workbook->SaveToFile(file);

    const QString book = Unzip(file, QStringLiteral("xl/workbook.xml"));
    EXPECT_TRUE(book.contains(QStringLiteral("name=\"Таблица 2000\"")));
    EXPECT_TRUE(book.contains(QStringLiteral("name=\"Таблица 2010\"")));
    EXPECT_FALSE(book.contains(QStringLiteral("Таблица 2100")));
    const QString strings = Unzip(file, QStringLiteral("xl/sharedStrings.xml"));
    EXPECT_TRUE(strings.contains(QStringLiteral("Форма №7")));
    const QString first = Unzip(file, QStringLiteral("xl/worksheets/sheet1.xml"));
    EXPECT_TRUE(first.contains(QStringLiteral("<mergeCell ref=\"A1:X1\"/>")));
    EXPECT_TRUE(first.contains(QStringLiteral("orientation=\"landscape\"")));
    const QString styles = Unzip(file, QStringLiteral("xl/styles.xml"));
    EXPECT_TRUE(styles.contains(QStringLiteral("<name val=\"Times New Roman\"/>")));
    EXPECT_TRUE(styles.contains(QStringLiteral("<bottom style=\"thin\">")));

    // A folder that does not exist must raise EZRuntimeError rather than fail silently.
    EXPECT_THROW(workbook->SaveToFile(dir.filePath(QStringLiteral("no/such/folder/book.xlsx"))), EZRuntimeError);
}

// A load's text that reads as a figure is a number the spreadsheet sums,
// shown with its decimals; codes, dates, dashes and the template's own
// texts stay texts.
TEST(TZWorkbook, FiguresAreWrittenAsNumbersAndOtherTextsAsTexts)
{
    // A1 and B1 read as figures but come from the template, so they must stay texts.
    const auto workbook = TZWorkbook::FromXml(R"(<workbook><sheet name="Лист">
          <cell ref="A1">5</cell><cell ref="B1">2024</cell></sheet></workbook>)",
                                              QStringLiteral("test"));
    struct TCase
    {
        const char *text;
        bool number;
        const char *shown; // as the spreadsheet shows it
    };
    // A decimal comma is a figure and a point is not; 15 digits pass and 16 do not; a leading
    // zero, space, inner space or trailing comma keeps the text.
    const TCase cases[] = {
        {"12", true, "12"},
        {"0", true, "0"},
        {"3,5", true, "3,5"},
        {"100,00", true, "100,00"},
        {"-2,40", true, "-2,40"},
        {"123456789012345", true, "123456789012345"},
        {"1234567890123456", false, "1234567890123456"}, // more digits than a number keeps
        {"007", false, "007"},
        {"C00-C97", false, "C00-C97"},
        {"01.02.2025", false, "01.02.2025"},
        {"1.5", false, "1.5"},
        {"-", false, "-"},
        {"3,", false, "3,"},
        {" 12", false, " 12"},
        {"1 234", false, "1 234"},
        {"весь регион", false, "весь регион"},
    };
    TZWorksheet &sheet = workbook->WorkSheets(1);
    int row = 2;
    // The cases fill A2 to A17 in order, leaving row at 18 for the two extra cells.
    for (const TCase &c : cases)
        sheet.SetCell(row++, 1, QString::fromUtf8(c.text));
    // A figure in a merged range; a label that reads as one.
    sheet.SetCell(row, 1, QStringLiteral("7"));
    // A18 holds 7 merged over A18:C18 and must still be written as a number.
    sheet.MergeCells({row, 1, row, 3});
    // SetLabel marks A19 as a label, so 15 stays a text although it reads as a figure.
    sheet.SetLabel(row + 1, 1, QStringLiteral("15"));

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("book.xlsx"));
    workbook->SaveToFile(file);
    // Read back with each cell's type, so IsNumber shows how the value was stored.
    const QMap<QString, TXlsxCell> cells = XlsxTypedCells(file, 1);
    row = 2;
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.text);
        const TXlsxCell cell = cells.value(QStringLiteral("A%1").arg(row++));
        EXPECT_EQ(cell.IsNumber, c.number);
        EXPECT_EQ(cell.Shown(), QString::fromUtf8(c.shown));
    }
    EXPECT_TRUE(cells.value(QStringLiteral("A%1").arg(row)).IsNumber) << "the merged range's figure";
    EXPECT_EQ(cells.value(QStringLiteral("A%1").arg(row)).Value, QStringLiteral("7"));
    EXPECT_FALSE(cells.value(QStringLiteral("A%1").arg(row + 1)).IsNumber) << "a label";
    EXPECT_FALSE(cells.value(QStringLiteral("A1")).IsNumber) << "the template's column number";
    EXPECT_FALSE(cells.value(QStringLiteral("B1")).IsNumber);
}

} // namespace
