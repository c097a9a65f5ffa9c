// The pivot of an analytic table: members and totals of both areas with
// sums and counts of unique keys as counted by hand, the grid's rows as
// members collapse, and a stored layout that comes back the same.
#include "codec/ZSystem.h"
#include "olap/ZOLAP_Func.h"
#include "olap/ZOLAP_Table.h"
#include "olap/ZPivotExport.h"
#include "olap/ZPivotModel.h"
#include "platform/dataset/ClientDataSet.h"
#include "testing/WorkbookReader.h"
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Diagnoses of five patients: sex, diagnosis year, the diagnosis key, the
// patient key and a count.
struct TPivotFixture : ::testing::Test
{
    // The fixture's seven rows hold seven distinct diagnosis keys and five distinct patient keys;
    // by sex, N sums to 1+2+3=6 for men and 4+5+6+7=22 for women, 28 in all, which are the totals
    // the tests expect.
    TPivotFixture()
    {
        cds.AddField("Sex", ftInteger);
        cds.AddField("Z_Sex", ftString, 10)->SetDisplayLabel("Пол");
        cds.AddField("DS_Year", ftInteger);
        cds.AddField("Value_1", ftString, 20)->SetDisplayLabel("Диагнозы");
        cds.AddField("Value_2", ftString, 20)->SetDisplayLabel("Пациенты");
        cds.AddField("N", ftInteger);
        cds.CreateDataSet();
        const QVariantList rows[] = {
            {1, "мужской", 2001, "1-1-1", "1-1", 1}, {1, "мужской", 2001, "1-1-2", "1-1", 2},
            {1, "мужской", 2002, "1-2-1", "1-2", 3}, {2, "женский", 2001, "1-3-1", "1-3", 4},
            {2, "женский", 2002, "1-4-1", "1-4", 5}, {2, "женский", 2002, "1-5-1", "1-5", 6},
            {2, "женский", 2002, "1-5-2", "1-5", 7},
        };
        for (const QVariantList &row : rows)
            cds.InsertRecord(row);
        // Tying the caption field Z_Sex to its integer base Sex is what lets the tests expect
        // members ordered by 1 and 2 and report Z_Sex as 2 rather than as its caption; it is set
        // before Open.
        table.Cube().SetBaseField("Z_Sex", "Sex");
        table.Cube().Open();
    }

    TZPivotLayout SexByYear() const
    {
        TZPivotLayout layout;
        layout.RowFields = {"Z_Sex"};
        layout.ColumnFields = {"DS_Year"};
        // The order of Facts fixes the fact index later passed to Value: 0 is distinct diagnoses,
        // 1 distinct patients and 2 the sum of N.
        layout.Facts = {{"Value_1", TZPivotAggregate::DistinctCount},
                        {"Value_2", TZPivotAggregate::DistinctCount},
                        {"N", TZPivotAggregate::Sum}};
        return layout;
    }
    // The node of a member path under the total, by captions.
    static int Node(const QList<TZPivotNode> &nodes, const QStringList &path)
    {
        // Node 0 is the grand total, so an empty path returns 0, and each caption steps into the
        // matching child of the current node.
        int node = 0;
        for (const QString &caption : path) {
            const QList<int> &children = nodes.at(node).Children;
            const auto it = std::find_if(children.cbegin(), children.cend(),
                                         [&](int child) { return nodes.at(child).Caption == caption; });
            // A caption missing at any depth ends the walk with -1, which the callers treat as not
            // found.
            if (it == children.cend())
                return -1;
            node = *it;
        }
        return node;
    }

    TClientDataSet cds;
    TZOLAP_Vocs vocs;
    TZOLAP_Table table{&cds, vocs};
};

} // namespace

TEST_F(TPivotFixture, CellsAndTotalsAreTheCountsOfTheirRows)
{
    table.Apply(SexByYear());
    const TZPivot &pivot = table.Pivot();
    const int men = Node(pivot.RowNodes(), {"мужской"});
    const int women = Node(pivot.RowNodes(), {"женский"});
    const int y2001 = Node(pivot.ColumnNodes(), {"2001"});
    const int y2002 = Node(pivot.ColumnNodes(), {"2002"});
    // Requiring every index above 0 checks both that each member was found and that none of them
    // is the total node.
    ASSERT_TRUE(men > 0 && women > 0 && y2001 > 0 && y2002 > 0);
    // Members sort by the base value: men (1) before women (2).
    EXPECT_EQ(pivot.RowNodes().at(0).Children, (QList<int>{men, women}));

    // Row or column 0 is the total, so the last five entries check margins; for example women in
    // 2002 cover rows 1-4-1, 1-5-1 and 1-5-2, giving 3 diagnoses, 2 patients and 5+6+7=18.
    const struct
    {
        int Row, Column;
        qint64 Diagnoses, Patients;
        double Sum;
    } cells[] = {
        {men, y2001, 2, 1, 3},    {men, y2002, 1, 1, 3}, {women, y2001, 1, 1, 4},
        {women, y2002, 3, 2, 18}, {men, 0, 3, 2, 6},     {women, 0, 4, 3, 22},
        {0, y2001, 3, 2, 7},      {0, y2002, 4, 3, 21},  {0, 0, 7, 5, 28},
    };
    for (const auto &c : cells) {
        EXPECT_EQ(pivot.Value(c.Row, c.Column, 0).toLongLong(), c.Diagnoses) << c.Row << "," << c.Column;
        EXPECT_EQ(pivot.Value(c.Row, c.Column, 1).toLongLong(), c.Patients) << c.Row << "," << c.Column;
        EXPECT_EQ(pivot.Value(c.Row, c.Column, 2).toDouble(), c.Sum) << c.Row << "," << c.Column;
    }
    // Members names each axis field with the base value of the cell's member, so women come back
    // as 2 and not as their caption.
    EXPECT_EQ(pivot.Members(women, y2002), (QList<QPair<QString, QVariant>>{{"Z_Sex", 2}, {"DS_Year", 2002}}));

    // A filter keeps the rows of its values only, totals included.
    TZPivotLayout filtered = SexByYear();
    // Only the 2002 rows remain, so the grand sum is 3+5+6+7=21.
    filtered.Filters.insert("DS_Year", {2002});
    table.Apply(filtered);
    EXPECT_EQ(table.Pivot().Value(0, 0, 2).toDouble(), 21);
    EXPECT_EQ(table.Pivot().RowCount(), 4);

    TZPivotLayout unknown = SexByYear();
    unknown.RowFields = {"NoSuchField"};
    // A layout naming a field the table lacks makes Apply throw.
    EXPECT_THROW(table.Apply(unknown), EZRuntimeError);
}

TEST_F(TPivotFixture, GridRowsFollowCollapsedMembers)
{
    TZPivotLayout layout = SexByYear();
    // With both fields on rows and no column field, the grid has a single fact column and each sex
    // carries its years as child rows.
    layout.RowFields = {"Z_Sex", "DS_Year"};
    layout.ColumnFields = {};
    layout.Facts = {{"N", TZPivotAggregate::Sum}};
    table.Apply(layout);
    TZPivotModel model(&table.Pivot(), &table.Slice());
    // men, 2001, 2002, women, 2001, 2002, total
    ASSERT_EQ(model.rowCount(), 7);
    EXPECT_EQ(model.columnCount(), 1);
    EXPECT_EQ(model.headerData(6, Qt::Vertical).toString(), "Итого");
    EXPECT_EQ(model.data(model.index(6, 0)).toLongLong(), 28);
    // Row 3 is the women's member row, whose sum is 4+5+6+7=22.
    EXPECT_EQ(model.data(model.index(3, 0)).toLongLong(), 22);
    // Collapsing men hides their two year rows, so 7 rows drop to 5 while the men's row still
    // shows its subtotal of 6 and women move up to row 1.
    model.ToggleRow(0);
    ASSERT_EQ(model.rowCount(), 5);
    EXPECT_FALSE(model.RowExpanded(0));
    EXPECT_EQ(model.data(model.index(0, 0)).toLongLong(), 6);
    EXPECT_TRUE(model.headerData(1, Qt::Vertical).toString().contains("женский"));
    model.ToggleRow(0);
    EXPECT_EQ(model.rowCount(), 7);
}

TEST_F(TPivotFixture, StoredSliceComesBackAndForeignBytesAreRefused)
{
    TZPivotLayout layout = SexByYear();
    // The stored slice carries a page field and a filter as well, so the round trip checks more
    // than the row and column fields.
    layout.PageFields = {"Value_2"};
    layout.Filters.insert("Sex", {2});
    table.Apply(layout);
    const QByteArray stored = table.Get_Slice_As_String();

    // The second table is built over the same dataset with the same base field, so only the stored
    // bytes carry the layout across.
    TZOLAP_Table other(&cds, vocs);
    other.Cube().SetBaseField("Z_Sex", "Sex");
    other.Cube().Open();
    ASSERT_TRUE(other.Load_Slice(stored));
    EXPECT_EQ(other.Pivot().Layout(), layout);
    // With the women's filter restored, the grand sum is the women's 22.
    EXPECT_EQ(other.Pivot().Value(0, 0, 2).toDouble(), 22);

    // None of these byte arrays came from Get_Slice_As_String, so each must be refused.
    for (const QByteArray &foreign : {QByteArray(), QByteArray("TPF0\x0bTfcSlice"), QByteArray("VMSL1\n{not json")})
        EXPECT_FALSE(other.Load_Slice(foreign)) << foreign.toStdString();
    QByteArray missingField = stored;
    // Renaming the field inside the stored bytes makes the slice refer to a field the cube lacks.
    missingField.replace("Z_Sex", "Z_Xyz");
    EXPECT_FALSE(other.Load_Slice(missingField));
    // A refused load leaves the layout that was last loaded in place.
    EXPECT_EQ(other.Pivot().Layout(), layout);
}

// The standardised rate as a column of the grid, by sex: cases over the
// population of each age group weighted by the world standard (groups 13,
// 14 and 15 weigh 4000, 3000 and 2000 of 100000).
TEST(ZPivotMeasures, StandardisedRateColumnMatchesTheHandComputation)
{
    TClientDataSet cds;
    for (const char *name : {"Z_RegionCD", "DS_Year", "Z_Sex", "AgeGroup", "Value_1", "Value_3", "Value_4"})
        cds.AddField(name, ftInteger);
    cds.AddField("Z_AgeGroup", ftString, 10);
    cds.CreateDataSet();
    const QVariantList rows[] = {
        {1, 2020, 1, 13, 10, 20000, 500000, "60-64"}, {1, 2020, 1, 14, 30, 17000, 500000, "65-69"},
        {1, 2020, 1, 15, 20, 30000, 500000, "70-74"}, {1, 2020, 2, 13, 20, 20000, 600000, "60-64"},
        {1, 2020, 2, 14, 20, 18000, 600000, "65-69"},
    };
    for (const QVariantList &row : rows)
        cds.InsertRecord(row);
    const TZOLAP_Vocs vocs;
    TZOLAP_Table table(&cds, vocs);
    table.Cube().SetBaseField("Z_AgeGroup", "AgeGroup");
    table.Cube().Open();
    table.LoadSTDFields("DS_Year", "Z_AgeGroup");
    auto population = std::make_shared<TZOLAP_Population>();
    for (const QVariantList &row : rows)
        population->Set(1, 0, 2020, row[2].toInt(), row[3].toInt(), row[5].toDouble());
    table.LoadPopulation(population);
    TZPivotLayout layout;
    layout.RowFields = {"Z_Sex"};
    layout.Facts = {{"Value_1", TZPivotAggregate::Sum}};
    table.Apply(layout);
    // Measure 4 is the standardised rate, added as a second column after the sum.
    table.AddMeasure(4);
    TZPivotModel model(&table.Pivot(), &table.Slice());
    ASSERT_EQ(model.columnCount(), 2);
    EXPECT_EQ(model.FactCaption(1), "Стандартизованный");
    // rows: men, women, total
    const double men = 10. / 20000 * 4000 + 30. / 17000 * 3000 + 20. / 30000 * 2000;
    const double women = 20. / 20000 * 4000 + 20. / 18000 * 3000;
    EXPECT_NEAR(model.data(model.index(0, 1), Qt::EditRole).toDouble(), men, 1e-9);
    EXPECT_NEAR(model.data(model.index(1, 1), Qt::EditRole).toDouble(), women, 1e-9);
    // Column 0 is the plain sum of cases, 10+30+20 for men.
    EXPECT_EQ(model.data(model.index(0, 0), Qt::EditRole).toDouble(), 60);

    // The workbook keeps the full rates and shows them as the grid does.
    QTemporaryDir dir;
    const QString book = dir.filePath("rates.xlsx");
    ZExportPivotXlsx(model, book);
    const QMap<QString, TXlsxCell> cells = XlsxTypedCells(book, 1);
    // Column A holds the row headers and row 1 the column headers, so B2 is grid row 0, column 0.
    for (const auto &[ref, row, column] : {std::tuple{"B2", 0, 0}, {"C2", 0, 1}, {"C3", 1, 1}}) {
        const TXlsxCell cell = cells.value(ref);
        EXPECT_TRUE(cell.IsNumber) << ref;
        EXPECT_DOUBLE_EQ(cell.Value.toDouble(), model.data(model.index(row, column), Qt::EditRole).toDouble()) << ref;
        // The text shown in the workbook uses a comma as the decimal separator while the model's
        // text uses a point, so the point is swapped before comparing.
        EXPECT_EQ(cell.Shown(), model.data(model.index(row, column)).toString().replace('.', ',')) << ref;
    }
    // The rate is stored unrounded but displayed with two decimals.
    EXPECT_EQ(cells.value("C2").Decimals, 2);
}
