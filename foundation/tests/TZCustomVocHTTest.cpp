/*
 * Tests building the region-unit vocabulary as a tree, with units from a dataset hung under the
 * territories of a separate vocabulary tree, and finding nodes by a mixed code. The fixture fills
 * a territory tree and a units dataset, and build() runs the load. Each test then checks the tree
 * shape and lookups, the round trip of checked items, or the failure path. The expected values
 * show a unit's mixed code as territory times 65536 plus unit, and a bare territory as territory
 * shifted left by 16.
 */
#include "foundation/TZCustomVocHT.h"
#include "platform/dataset/ClientDataSet.h"
#include "testing/VocTestHelpers.h"
#include <gtest/gtest.h>

namespace {

// Fixture shared by the vocabulary tests; every test gets fresh territories, a fresh units dataset
// and a fresh vocabulary.
class TZVocRUTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        addItem(territories, nullptr, 77, "Moscow", "77");
        addItem(territories, nullptr, 50, "Oblast", "50");
        territories.MakeQuickItems();
        dbcd = units.AddField("DBCD", ftInteger);
        cd = units.AddField("CD", ftInteger);
        name = units.AddField("Name", ftString, 40);
        units.CreateDataSet();
        addUnit(50, 7, "Klin");
        addUnit(50, 9, "Dmitrov");
        addUnit(12, 1, "Nowhere"); // territory 12 is not in the vocabulary
        addUnit(50, 4, "Istra");
    }

    void addUnit(qint32 territory, qint32 unit, const char *text)
    {
        units.Append();
        // The territory code goes into the top byte of DBCD through a shift by 24, with a fixed
        // low part. The quint32 cast keeps the shift unsigned before the value is stored as signed
        // 32-bit.
        dbcd->SetAsInteger(qint32(quint32(territory) << 24 | 0x000123));
        cd->SetAsInteger(unit);
        name->SetAsString(QString::fromLatin1(text));
        units.Post();
    }

    // Reads units by the DBCD, CD and Name columns and puts each unit's ID at the beginning of its
    // caption, followed by a point and a space, as the expected captions show.
    void build() { voc.LoadFromRUDataSet_As_Tree(&units, territories, "DBCD", "CD", "Name", tvBegin, siPointAndSpace); }

    TZVocTree territories;
    TClientDataSet units;
    TField *dbcd = nullptr;
    TField *cd = nullptr;
    TField *name = nullptr;
    TZVocRU voc;
};

} // namespace

TEST_F(TZVocRUTest, UnitsHangUnderTheirTerritoryAndAreFoundByMixedCode)
{
    build();
    // Units are numbered 3 to 5 after the two territories, in dataset order. The unit of the
    // absent territory 12 is left out, and the dataset is closed once the build ends.
    EXPECT_EQ(shapeOf(voc), "Moscow:1\nOblast:2\n  Klin:3\n  Dmitrov:4\n  Istra:5");
    EXPECT_FALSE(units.Active());

    // A territory is found by its code shifted left by 16 with unit 0. Its MI flag is false, while
    // every unit node's MI flag is true.
    const TZVocNode *oblast = voc.GetNodeFromMixCd(50u << 16);
    ASSERT_NE(oblast, nullptr);
    EXPECT_EQ(oblast->Data()->CD, 2);
    EXPECT_FALSE(oblast->Data()->MI);
    const struct
    {
        quint16 unit;
        const char *text;
        const char *id;
    } cases[] = {{7, "Klin", "50. 01"}, {9, "Dmitrov", "50. 02"}, {4, "Istra", "50. 03"}};
    for (const auto &c : cases) {
        const TZVocNode *node = voc.GetNodeFromMixCd(ZRegionUnitMixCd(50, c.unit));
        ASSERT_NE(node, nullptr) << c.text;
        EXPECT_EQ(node->Data()->Text, c.text);
        EXPECT_EQ(node->Data()->ID, c.id);
        EXPECT_TRUE(node->Data()->MI);
        EXPECT_EQ(node->Caption(), QString::fromLatin1(c.id) + ". " + c.text);
    }
    // Unit 8 does not exist and territory 12 is absent, so both lookups fail.
    EXPECT_EQ(voc.GetNodeFromMixCd(ZRegionUnitMixCd(50, 8)), nullptr);
    EXPECT_EQ(voc.GetNodeFromMixCd(ZRegionUnitMixCd(12, 1)), nullptr);
    // tvEnd puts the ID in brackets after the text, and the underscore variant gives the caption
    // form. An unknown territory gives an empty string.
    EXPECT_EQ(voc.GetNodeTextFromMixCd(50, 9, tvEnd), "Dmitrov (50. 02)");
    EXPECT_EQ(voc.GetNodeTextFromMixCd_(50, 9), "50. 02. Dmitrov");
    EXPECT_EQ(voc.GetNodeTextFromMixCd(51, 9, tvEnd), "");
    // The territory items carry nothing of the build.
    EXPECT_EQ(territories.FirstNode()->Data()->Info(), nullptr);

    voc.Clear();
    // Clear drops the hash table as well, so both unit and territory lookups fail afterwards.
    EXPECT_FALSE(voc.IsHashTableLoaded());
    EXPECT_EQ(voc.GetNodeFromMixCd(ZRegionUnitMixCd(50, 7)), nullptr);
    EXPECT_EQ(voc.GetNodeFromMixCd(50u << 16), nullptr);
}

TEST_F(TZVocRUTest, CheckedItemsTravelAsMixedCodes)
{
    build();
    voc.SetZVocMode(vmChoice);
    // Of the three codes, unit 5 does not exist and is skipped, which leaves two checked. Dmitrov,
    // the first found in the list, becomes the selected node.
    voc.LoadCheckedObjectsFromList(
        {qint32(ZRegionUnitMixCd(50, 9)), qint32(ZRegionUnitMixCd(50, 5)), qint32(ZRegionUnitMixCd(50, 7))});
    EXPECT_EQ(voc.CheckedObjects().size(), 2);
    EXPECT_EQ(voc.Selected(), voc.GetNodeFromMixCd(ZRegionUnitMixCd(50, 9)));

    QList<qint32> list;
    // Codes come back as mixed codes in tree order, Klin before Dmitrov, not in the order they
    // were given.
    voc.LoadCheckedObjectsToList(list, zstCD);
    EXPECT_EQ(list, QList<qint32>({50 * 65536 + 7, 50 * 65536 + 9}));

    // Getting the text of a code list is expected to leave no item checked afterwards.
    EXPECT_EQ(voc.GetTextOfCodes({qint32(ZRegionUnitMixCd(50, 4))}, tvNone, true, false, 0, false), "Istra");
    EXPECT_TRUE(voc.CheckedObjects().isEmpty());

    // An empty list makes the first node the selected one.
    voc.LoadCheckedObjectsFromList({});
    EXPECT_EQ(voc.Selected(), voc.FirstNode());
}

TEST_F(TZVocRUTest, FailedBuildClosesTheDatasetAndLeavesNoHalfTree)
{
    // No CD column is named "Code", so the build throws. The dataset must still end closed, and no
    // territory may be left half built.
    EXPECT_THROW(voc.LoadFromRUDataSet_As_Tree(&units, territories, "DBCD", "Code", "Name", tvBegin, siPointAndSpace),
                 std::exception);
    EXPECT_FALSE(units.Active());
    EXPECT_TRUE(voc.IsEmpty());
    EXPECT_EQ(voc.GetNodeFromMixCd(50u << 16), nullptr);
}

TEST(TZVocRU, EmptyBuildGivesAnEmptyTable)
{
    TZVocTree territories;
    TClientDataSet units;
    units.AddField("DBCD", ftInteger);
    units.AddField("CD", ftInteger);
    units.AddField("Name", ftString, 40);
    units.CreateDataSet();
    TZVocRU voc;
    voc.LoadFromRUDataSet_As_Tree(&units, territories, "DBCD", "CD", "Name", tvBegin, siPointAndSpace);
    // With no units and no territories, the table still counts as loaded, although every lookup
    // fails.
    EXPECT_TRUE(voc.IsHashTableLoaded());
    EXPECT_EQ(voc.GetNodeFromMixCd(0), nullptr);
}
