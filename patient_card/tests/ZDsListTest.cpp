// The diagnosis list over an in-memory diagnosis table: slots follow the
// rows, a reloaded row updates its own slot, numbers and main diagnosis
// count only the table's rows, and more than sixteen diagnoses lose none.
#include "patient_card/ZDsList.h"
#include "patient_card/_DM_PI_FB.h"
#include "session/TZCDSInfo.h"
#include <gtest/gtest.h>

namespace {

class DsListTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dm.CDS_Ds->CreateDataSet();
        dm.CDS_Ds->SetIndexFieldNames(QStringLiteral("DsSDate"));
        dsi.Load(dm.CDS_Ds, nullptr, QString(), QStringLiteral("DsCD"), QString(), QString(), nullptr, false, QString(),
                 false);
    }
    // Diagnosis rows: code, date, main, topography.
    void AddRow(qint32 ADsCD, SDate ADate, bool AMain, qint32 ATop)
    {
        dm.CDS_Ds->InsertRecord({1, 10, ADsCD, ADate, AMain, ATop});
    }

    T_dmPI dm;
    TZCDSInfo dsi{true};
    TZDsList list{&dsi};
};

TEST_F(DsListTest, SlotsFollowTheRowsAndAnswerNumbersAndTheMainDiagnosis)
{
    AddRow(5, 300, false, 41);
    AddRow(9, 200, true, 77);
    AddRow(7, 100, true, 12);
    list.AddDsInfo(99); // left over from an earlier card: cleared by the load
    list.LoadDsList();
    ASSERT_EQ(list.Count(), TZDsList::SlotCount);
    // Slots in date order.
    EXPECT_EQ(list.Slot(1).DsCD, 7);
    EXPECT_EQ(list.Slot(2).DsSDate, 200);
    EXPECT_TRUE(list.Slot(2).Main);
    EXPECT_EQ(list.Slot(3).Top, 41);
    EXPECT_EQ(list.Slot(4).DsCD, 0);
    EXPECT_EQ(list.GetDsNumber(5), 3);
    EXPECT_EQ(list.GetDsNumber(99), 0);
    EXPECT_TRUE(list.GetIsDsMain());
    EXPECT_EQ(list.GetDsMain(), 12);
    EXPECT_EQ(list.TopOfNumber(2), 77);
    EXPECT_EQ(list.TopOfNumber(0), 0);

    // An edited row reloads its own slot; a new one takes the first free
    // slot but counts only once the table has its row.
    ASSERT_TRUE(dm.CDS_Ds->Locate(QStringLiteral("DsCD"), 7));
    dm.CDS_Ds->Edit();
    dm.CDS_Ds->FieldByName(QStringLiteral("Main"))->SetAsBoolean(false);
    dm.CDS_Ds->Post();
    list.LoadDsInfo();
    EXPECT_EQ(list.GetDsMain(), 77);
    list.AddDsInfo(11);
    EXPECT_EQ(list.Slot(4).DsCD, 11);
    EXPECT_EQ(list.GetDsNumber(11), 0);
    AddRow(11, 400, false, 50);
    EXPECT_EQ(list.GetDsNumber(11), 4);
}

TEST_F(DsListTest, MoreThanSixteenDiagnosesKeepEverySlot)
{
    for (qint32 i = 1; i <= 17; ++i)
        AddRow(i, SDate(i), false, 100 + i);
    list.LoadDsList();
    EXPECT_EQ(list.Count(), 17);
    EXPECT_EQ(list.GetDsNumber(17), 17);
    EXPECT_EQ(list.TopOfNumber(16), 116);
    list.AddDsInfo(18);
    EXPECT_EQ(list.Slot(16).DsCD, 16);
    EXPECT_EQ(list.Slot(18).DsCD, 18);
    EXPECT_FALSE(list.GetIsDsMain());
    EXPECT_EQ(list.GetDsMain(), 0);
}

} // namespace
