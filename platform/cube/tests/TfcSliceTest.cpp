/*
 * Tests cell evaluation over a three-row dataset whose caption field Z_Sex has base field Sex. It
 * checks detail rows, captions and filters, and the order, cross-reading and failure handling of
 * calculated facts.
 */
#include "platform/cube/TfcSlice.h"
#include "platform/core/SysUtils.h"
#include "platform/cube/TfcCube.h"
#include "platform/dataset/ClientDataSet.h"
#include <gtest/gtest.h>

namespace {

struct SliceFixture
{
    TClientDataSet Cds;
    TfcCube Cube;
    TfcSlice Slice{&Cube};

    SliceFixture()
    {
        Cds.AddField("Sex", ftInteger);
        Cds.AddField("Z_Sex", ftString, 10);
        Cds.AddField("Days", ftInteger);
        Cds.CreateDataSet();
        // The columns are Sex, Z_Sex and Days: Sex 1 has Days 30 and 20, and Sex 2 has Days 10.
        for (const QVariantList &row :
             {QVariantList{1, "муж.", 30}, QVariantList{2, "жен.", 10}, QVariantList{1, "муж.", 20}}) {
            Cds.Append();
            for (int i = 0; i < row.size(); ++i)
                Cds.Fields(i)->SetValue(row[i]);
            Cds.Post();
        }
        Cube.SetDataSet(&Cds);
        Cube.SetBaseField("Z_Sex", "Sex");
        Cube.Open();
    }
};

// The detail rows of a cell, in dataset order, as one text.
QVariant DaysOfRows(const TfcCellContext &cell)
{
    QStringList days;
    for (int i = 0; i < cell.RecordCount(); ++i)
        days << cell.DetailValue(i, "Days").toString();
    return days.join(',');
}

} // namespace

TEST(TfcSliceTest, CellsTakeTheirDetailRowsInDataSetOrder)
{
    SliceFixture f;
    // DaysOfRows joins each detail row's Days, so its result shows which rows fell into the cell
    // and in what order.
    f.Slice.AddCalculatedFact({"DAYS", "Дни", 1, "", DaysOfRows});
    f.Slice.AddCalculatedFact({"SEX", "", 2, "", [](const TfcCellContext &cell) {
                                   return QVariant(cell.DetailValue(0, "Z_Sex").toString() + '|'
                                                   + cell.CurrentCaption("Z_Sex"));
                               }});

    EXPECT_EQ(f.Slice.EvaluateCell({})["DAYS"].toString(), "30,10,20");
    // A caption field splits by its base field and gives its code to formulas.
    const QVariantMap men = f.Slice.EvaluateCell({{"Z_Sex", 1}});
    EXPECT_EQ(men["DAYS"].toString(), "30,20");
    EXPECT_EQ(men["SEX"].toString(), "1|муж.");
    EXPECT_EQ(f.Slice.EvaluateCell({})["SEX"].toString(), "1|"); // not split: no caption
    // No row has Sex 3, so the cell has no detail rows and the join is empty.
    EXPECT_EQ(f.Slice.EvaluateCell({{"Z_Sex", 3}})["DAYS"].toString(), "");

    f.Slice.SetFilter("Days", {10, 20});
    EXPECT_TRUE(f.Slice.IsFiltered("days"));
    // Only the rows with Days 10 or 20 pass, still in dataset order.
    EXPECT_EQ(f.Slice.EvaluateCell({})["DAYS"].toString(), "10,20");
    f.Slice.ClearFilter("Days");
    EXPECT_FALSE(f.Slice.IsFiltered("Days"));
}

TEST(TfcSliceTest, FactsRunByCalculatedOrderAndReadEachOther)
{
    SliceFixture f;
    // TWICE is added before COUNT but has the higher order, so it still runs after COUNT.
    EXPECT_TRUE(f.Slice.AddCalculatedFact({"TWICE", "", 20, "", [](const TfcCellContext &cell) {
                                               return QVariant(cell.CurrentValue("COUNT").toInt() * 2);
                                           }}));
    EXPECT_TRUE(f.Slice.AddCalculatedFact(
        {"COUNT", "", 10, "", [](const TfcCellContext &cell) { return QVariant(cell.RecordCount()); }}));
    // Rejected, because order 10 is already taken by COUNT.
    EXPECT_FALSE(f.Slice.AddCalculatedFact({"OTHER", "", 10, "", {}}));
    EXPECT_TRUE(f.Slice.AddCalculatedFact(
        {"FAILS", "", 5, "", [](const TfcCellContext &) -> QVariant { throw Exception("деление на ноль"); }}));

    const QVariantMap cell = f.Slice.EvaluateCell({});
    EXPECT_EQ(cell["COUNT"], QVariant(3));
    EXPECT_EQ(cell["TWICE"], QVariant(6));
    // The throwing fact is left null, and the other facts still run.
    EXPECT_FALSE(cell["FAILS"].isValid());
    // Name lookup ignores letter case.
    EXPECT_EQ(f.Slice.FindCalculatedFact("twice")->CalculatedOrder, 20);

    f.Slice.Clear();
    EXPECT_TRUE(f.Slice.CalculatedFacts().isEmpty());
}
