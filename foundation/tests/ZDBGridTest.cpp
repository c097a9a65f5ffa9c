/*
 * Tests TZDBGrid_Ext and TDBGrid over a TClientDataSet shown through TDataSetTableModel. It covers
 * how titles split into two lines and set column widths and scale rates, and how a filling column
 * takes the spare width. It also covers how the visible columns go into an .xlsx workbook that is
 * passed to the document opener, how the grid row and the dataset cursor follow each other, and
 * how cells are drawn. Export tests swap the document opener or TMPDIR and restore them before
 * asserting. Workbook contents are read back through XlsxCells and Unzip.
 */
#include "codec/ZSystem.h"
#include "foundation/ZDBGrid_Ext.h"
#include "foundation/ZDesktopOpen.h"
#include "foundation/ZDialogs.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/DataSetTableModel.h"
#include "testing/SmallDisk.h"
#include "testing/WorkbookReader.h"
#include <QFile>
#include <QFontMetrics>
#include <QHeaderView>
#include <QImage>
#include <QMap>
#include <QPixmap>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A patients' dataset with a hidden column and a number column.
struct TFixture
{
    // Column 2, Code, is hidden and column 3, Dose, is right-aligned. The second family name holds
    // <, & and quotes so the workbook test can check that they survive.
    TFixture()
    {
        ds.AddField(QStringLiteral("CD"), ftInteger);
        ds.AddField(QStringLiteral("Family"), ftString, 40)->SetDisplayLabel(QStringLiteral("Фамилия"));
        ds.AddField(QStringLiteral("Code"), ftString, 10);
        ds.AddField(QStringLiteral("Dose"), ftFloat)->SetDisplayLabel(QStringLiteral("Доза"));
        ds.CreateDataSet();
        AddRow(1, QStringLiteral("Иванов"), QStringLiteral("001"), 2.5);
        AddRow(2, QStringLiteral("Петрова <и> & \"Ко\""), QStringLiteral("002"), 10);
        model = new TDataSetTableModel(&ds, &grid);
        grid.setModel(model);
        grid.setColumnHidden(2, true);
        grid.SetColumnAlignment(3, Qt::AlignRight);
    }
    void AddRow(int cd, const QString &family, const QString &code, double dose)
    {
        ds.Append();
        ds.FieldByName(QStringLiteral("CD"))->SetAsInteger(cd);
        ds.FieldByName(QStringLiteral("Family"))->SetAsString(family);
        ds.FieldByName(QStringLiteral("Code"))->SetAsString(code);
        ds.FieldByName(QStringLiteral("Dose"))->SetAsFloat(dose);
        ds.Post();
    }
    TClientDataSet ds;
    TZDBGrid_Ext grid;
    TDataSetTableModel *model = nullptr;
};

} // namespace

TEST(ZDBGrid, SplitsTitlesIntoTwoLines)
{
    struct Case
    {
        const char *caption;
        QStringList lines;
    } cases[] = {
        {"Дата рождения пациента", {"Дата рождения", "пациента"}}, // 4, 8, 8 letters: 13 + 8
        {"Абвгдеёжзий", {"Абвгдеёжзий"}},                          // one word stays whole
        {"Дата(рождения).", {"Дата", "рождения"}},                 // punctuation is dropped
        {"А Б В Г", {"А Б", "В Г"}},
        {"Код \"МКБ\"", {"Код", "\"МКБ\""}}, // quotes are ordinary characters
        {"", {"", ""}},
        {" ,.", {"", ""}},
    };
    // Empty and punctuation-only captions still give two empty lines.
    for (const Case &c : cases)
        EXPECT_EQ(ZSplitTitle(QString::fromUtf8(c.caption)), c.lines) << c.caption;
}

TEST(ZDBGrid, ColumnWidthsFollowDataAndTitles)
{
    TZDBGrid_Ext grid;
    QStandardItemModel model(0, 3);
    model.setHorizontalHeaderLabels(
        {QStringLiteral("Дата рождения пациента"), QStringLiteral("Местожительство"), QStringLiteral("Примечание")});
    grid.setModel(&model);
    grid.setColumnWidth(2, 77);
    grid.Column(0).Load_SuppInfo(true, 2, 0, 0, 0, 0, 5);
    grid.Column(1).Load_SuppInfo(true, 1, 0, 0, 0, 0, 6);
    grid.Column(2).Load_SuppInfo(false, 0, 0, 0, 0, 0, 7);
    // The single-line header height is taken before Load_ColWidths, which doubles it for two-line
    // titles.
    const int singleHeight = grid.horizontalHeader()->height();
    grid.Load_ColWidths();

    const QFontMetrics bold([&] {
        QFont f = grid.horizontalHeader()->font();
        f.setBold(true);
        return f;
    }());
    EXPECT_EQ(grid.Column(0).ZTitleParts, QStringList({QStringLiteral("Дата рождения"), QStringLiteral("пациента")}));
    // The width is the wider title line in the header's bold font plus 4 pixels.
    EXPECT_EQ(grid.columnWidth(0), bold.horizontalAdvance(QStringLiteral("Дата рождения")) + 4);
    // A one-word title that does not fit stays whole and widens the column.
    EXPECT_EQ(grid.Column(1).ZTitleParts, QStringList({QStringLiteral("Местожительство")}));
    EXPECT_EQ(grid.columnWidth(1), bold.horizontalAdvance(QStringLiteral("Местожительство")) + 4);
    // No data size: the column keeps its own width.
    EXPECT_EQ(grid.columnWidth(2), 77);
    EXPECT_EQ(grid.TitleLines(), 2);
    EXPECT_EQ(grid.horizontalHeader()->height(), 2 * singleHeight);

    // Load_SaleRetes shares the scale between columns 0 and 1, which make up TotalWidth and whose
    // rates sum to 1; column 2 gets 0.
    grid.Load_SaleRetes();
    EXPECT_EQ(grid.TotalWidth(), grid.columnWidth(0) + grid.columnWidth(1));
    EXPECT_DOUBLE_EQ(grid.Column(0).ZScaleRate + grid.Column(1).ZScaleRate, 1.0);
    EXPECT_DOUBLE_EQ(grid.Column(2).ZScaleRate, 0.0);

    grid.setColumnHidden(0, true);
    grid.setColumnHidden(1, true);
    grid.Load_SaleRetes(); // nothing to share: no division by zero
    EXPECT_EQ(grid.TotalWidth(), 0);
}

TEST(ZDBGrid, FullColumnWidthFillsTheGrid)
{
    TDBGrid grid;
    grid.resize(400, 200);
    grid.show();
    grid.ZSetFullColWidth(-1, false); // no columns: nothing happens
    QStandardItemModel model(1, 3);
    grid.setModel(&model);
    for (int c = 0; c < 3; ++c)
        grid.setColumnWidth(c, 60);
    // The out-of-range indexes 3 and -2 change no width.
    grid.ZSetFullColWidth(3, false);
    grid.ZSetFullColWidth(-2, false);
    EXPECT_EQ(grid.columnWidth(2), 60);
    grid.setColumnHidden(1, true);
    // With -1 and column 1 hidden, the visible columns 0 and 2 together fill the viewport exactly.
    grid.ZSetFullColWidth(-1, true);
    EXPECT_EQ(grid.columnWidth(0) + grid.columnWidth(2), grid.viewport()->width());
    // Loaded records the widths as they stand. Column 0 still reads 60, so the spare width went to
    // column 2, and an index past the columns gives 0.
    grid.Loaded();
    EXPECT_EQ(grid.ZGetIniColWidths(0), 60);
    EXPECT_EQ(grid.ZGetIniColWidths(5), 0);

    // A grid narrower than its columns keeps the filling column's caption
    // whole rather than narrowing it away.
    model.setHorizontalHeaderLabels({QStringLiteral("№"), QString(), QStringLiteral("Клиническая значимость")});
    grid.resize(90, 200);
    // At 90 pixels the fill would shrink column 2 below its caption, so it stays at least at the
    // header's size hint, which the long caption pushes above 60.
    grid.ZSetFullColWidth(-1, true);
    EXPECT_GE(grid.columnWidth(2), grid.horizontalHeader()->sectionSizeHint(2));
    EXPECT_GT(grid.horizontalHeader()->sectionSizeHint(2), 60);
}

TEST(ZDBGrid, WorkbookHoldsTheVisibleColumnsAndAllRows)
{
    TFixture f;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("grid.xlsx"));
    // Moving Dose to the front makes it column A, and the hidden Code column is left out.
    f.grid.horizontalHeader()->moveSection(3, 0); // the grid's column order counts
    f.grid.WriteWorkbook(path);

    const QMap<QString, QString> cells = XlsxCells(path, 1);
    // The titles are the display labels, and CD, which has none, keeps its field name. The numbers
    // come out as 2.5 and 10, and the name with <, & and quotes reads back unchanged.
    const QMap<QString, QString> expected = {
        {"A1", "Доза"}, {"B1", "CD"}, {"C1", "Фамилия"},
        {"A2", "2.5"},  {"B2", "1"},  {"C2", "Иванов"},
        {"A3", "10"},   {"B3", "2"},  {"C3", "Петрова <и> & \"Ко\""},
    };
    EXPECT_EQ(cells, expected);

    EXPECT_TRUE(Unzip(path, QStringLiteral("xl/workbook.xml")).contains(QStringLiteral("name=\"Лист1\"")));
    const QString sheet = Unzip(path, QStringLiteral("xl/worksheets/sheet1.xml"));
    // The title row is frozen as a split below row 1.
    EXPECT_TRUE(sheet.contains("ySplit=\"1\"") && sheet.contains("state=\"frozen\"")) << sheet.toStdString();
    const QString styles = Unzip(path, QStringLiteral("xl/styles.xml"));
    EXPECT_TRUE(styles.contains("FFFFFFCD")); // the light yellow title fill
    EXPECT_TRUE(styles.contains("<left style=\"thin\"")) << styles.toStdString();
    EXPECT_TRUE(styles.contains("horizontal=\"right\""));
}

TEST(ZDBGrid, ExportOpensTheWorkbookOrKeepsItAndSaysWhereItLies)
{
    TFixture f;
    QString opened;
    bool hasProgram = true;
    // The test opener records the path and answers whether a program took the file; the previous
    // opener is kept so it can be put back.
    const TZDocumentOpener previous = ZSetDocumentOpener([&](const QString &path) {
        opened = path;
        return hasProgram;
    });
    // With a program present, the export writes a temporary workbook and opens it.
    f.grid.ExportToExcel();
    ASSERT_FALSE(opened.isEmpty());
    EXPECT_TRUE(opened.endsWith(QStringLiteral(".xlsx")));
    EXPECT_EQ(XlsxCells(opened, 1).value(QStringLiteral("B1")), QStringLiteral("Фамилия"));
    QFile::remove(opened);

    TZRecordingMessageSink sink;
    hasProgram = false;
    // Without a program, the workbook stays where it was written and a message gives its path,
    // with a save-as button and an OK button.
    f.grid.ExportToExcel();
    // The opener is restored before the ASSERT, so a failed check cannot leave it installed.
    ZSetDocumentOpener(previous);
    ASSERT_EQ(sink.Shown().size(), 1);
    EXPECT_TRUE(sink.Shown().first().Text.startsWith(QStringLiteral("Файл сохранен: ") + opened))
        << sink.Shown().first().Text.toStdString();
    EXPECT_FALSE(sink.Shown().first().Text.contains(QStringLiteral("MS ")));
    EXPECT_EQ(sink.Shown().first().Buttons, QStringList({QStringLiteral("Сохранить как..."), QStringLiteral("OK")}));
    EXPECT_EQ(XlsxCells(opened, 1).value(QStringLiteral("B1")), QStringLiteral("Фамилия"));
    QFile::remove(opened);
}

// A workbook the temporary folder's disk refuses midway is told with the
// disk's reason, and nothing of it stays in the temporary folder.
TEST(ZDBGrid, AnExportTheTemporaryFolderRefusesLeavesNothingThere)
{
    TFixture f;
    TSmallDisk disk;
    disk.Fill(1024);
    const QByteArray temp = qgetenv("TMPDIR");
    // Pointing TMPDIR at the small disk's folder makes the export write there.
    qputenv("TMPDIR", QFile::encodeName(disk.Folder()));
    QString told;
    try {
        f.grid.ExportToExcel();
    } catch (const EZOutputError &e) {
        told = e.Message();
    }
    // TMPDIR is restored before any check, so a failure cannot leave later tests writing to the
    // small disk.
    qputenv("TMPDIR", temp);
    EXPECT_TRUE(told.startsWith(QStringLiteral("Не удалось записать файл ") + disk.Folder())) << told.toStdString();
    EXPECT_TRUE(told.endsWith(QStringLiteral("\r\nОшибка записи на диск: возможно, на нем нет места")))
        << told.toStdString();
    // Files() must come back empty, so the partly written workbook is deleted on failure.
    EXPECT_EQ(disk.Files(), QStringList());
}

TEST(ZDBGrid, AnEmptyGridExportsItsTitles)
{
    TClientDataSet ds;
    ds.AddField(QStringLiteral("Name"), ftString, 20)->SetDisplayLabel(QStringLiteral("Название"));
    ds.CreateDataSet();
    TDataSetTableModel model(&ds);
    TZDBGrid_Ext grid;
    grid.setModel(&model);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("empty.xlsx"));
    // A dataset with no records still writes its title row.
    ASSERT_NO_THROW(grid.WriteWorkbook(path));
    EXPECT_EQ(XlsxCells(path, 1), (QMap<QString, QString>{{"A1", "Название"}}));

    TZDBGrid_Ext bare; // no model, no columns
    const QString barePath = dir.filePath(QStringLiteral("bare.xlsx"));
    // A grid with no model writes a workbook with no cells instead of failing.
    ASSERT_NO_THROW(bare.WriteWorkbook(barePath));
    EXPECT_TRUE(XlsxCells(barePath, 1).isEmpty());
}

TEST(ZDBGrid, TheCurrentRowFollowsTheDatasetCursorBothWays)
{
    TFixture f;
    f.ds.Last(); // a hidden grid follows when it shows
    f.grid.show();
    // ZRow counts from 0 and RecNo from 1, so the last of two records is row 1.
    EXPECT_EQ(f.grid.ZRow(), 1);
    f.ds.First();
    EXPECT_EQ(f.grid.ZRow(), 0);
    // Selecting a cell in the grid moves the dataset cursor to record 1.
    f.grid.setCurrentIndex(f.model->index(0, 1));
    EXPECT_EQ(f.ds.RecNo(), 1);
    EXPECT_EQ(f.ds.FieldByName(QStringLiteral("CD"))->AsInteger(), 1);
    // A third record is posted while the grid is shown, and ZRow must still match the dataset's
    // RecNo.
    f.AddRow(3, QStringLiteral("Сидоров"), QStringLiteral("003"), 1);
    EXPECT_EQ(f.grid.ZRow(), f.ds.RecNo() - 1); // still on the dataset's row after a reload
    EXPECT_EQ(f.model->rowCount(), 3);
}

// Cells are drawn in their column's alignment and weight: the same text
// lies at the left, middle or right of equally wide columns, and a bold
// column's text takes more ink than the same text regular.
TEST(ZDBGrid, CellsAreDrawnInTheirColumnsAlignmentAndWeight)
{
    TClientDataSet ds;
    for (const char *name : {"Left", "Centre", "Right", "CentreBold"})
        ds.AddField(QLatin1String(name), ftString, 10);
    ds.CreateDataSet();
    const QString text = QStringLiteral("8888");
    // The second row, which is not the current one, shows the texts.
    ds.InsertRecord({text, text, text, text});
    ds.InsertRecord({text, text, text, text});
    // First makes row 0 current, so row 1 is drawn without the current-row highlight.
    ds.First();
    TDBGrid grid;
    grid.setModel(new TDataSetTableModel(&ds, &grid));
    grid.SetColumnAlignment(1, Qt::AlignHCenter | Qt::AlignVCenter);
    grid.SetColumnAlignment(2, Qt::AlignRight);
    grid.SetColumnAlignment(3, Qt::AlignHCenter);
    grid.SetColumnBold(3, true);
    for (int c = 0; c < 4; ++c)
        grid.setColumnWidth(c, 150);
    grid.resize(700, 200);
    grid.show();
    // The viewport's pixels are grabbed once and then measured per cell below.
    const QImage image = grid.viewport()->grab().toImage();

    struct TInk
    {
        int Left = -1, Right = -1, Count = 0; // within the cell
    };
    // Scans the cell, shrunk by 2 pixels, for dark pixels. Left is the first dark column's offset
    // from the cell's left edge, and Right is the last one's distance from the right edge, since x
    // rises and each hit overwrites Right. Count is the number of dark pixels.
    const auto ink = [&](int column) {
        TInk found;
        const QRect cell = grid.visualRect(grid.model()->index(1, column)).adjusted(2, 2, -2, -2);
        for (int x = cell.left(); x <= cell.right(); ++x)
            for (int y = cell.top(); y <= cell.bottom(); ++y)
                if (qGray(image.pixel(x, y)) < 128) {
                    found.Left = found.Left < 0 ? x - cell.left() : found.Left;
                    found.Right = cell.right() - x;
                    ++found.Count;
                }
        return found;
    };
    const TInk left = ink(0), centre = ink(1), right = ink(2), bold = ink(3);
    ASSERT_GT(left.Count, 0);
    EXPECT_LT(left.Left, 10);
    EXPECT_GT(left.Right, 60);
    // A centred text leaves about the same margin on both sides, within 4 pixels.
    EXPECT_NEAR(centre.Left, centre.Right, 4);
    EXPECT_LT(right.Right, 10);
    EXPECT_GT(right.Left, 60);
    // Bold text leaves more dark pixels than the same centred regular text.
    EXPECT_GT(bold.Count, centre.Count);
}
