/*
 * Tests the OLAP field list against a fake server that returns one fixed packet. The fixture wires
 * a client data set to that server, sets a cube over the data set and allows the codes 5, 33 and
 * 65. Add drops definitions whose code is outside the set. Load binds the definitions to the
 * server's columns, sorts them and adds caption and parent fields. Open and Cube_Open make the
 * data and the cube active, and Cube_Close and Close undo this. The definitions' callbacks fill
 * the captions during calc-field events.
 */
#include "olap/ZOLAP.h"
#include "foundation/TZVocTree.h"
#include "olap/ZOLAP_Func.h"
#include "platform/core/SysUtils.h"
#include "platform/cube/TfcCube.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/remote/IAppServer.h"
#include <gtest/gtest.h>

namespace {

// Answers every provider with one packet; a request for no records gets
// the columns alone.
class TOlapServer : public IAppServer
{
public:
    QVariant Call(qint32, QVariantList &) override { return {}; }
    // Works on a copy, so the fixed packet keeps its rows for later requests; a limit of zero
    // yields the columns alone.
    QByteArray GetRecords(const QString &, qint32 maxRecords, bool) override
    {
        TDataPacket p = Packet;
        if (maxRecords == 0) {
            p.Rows.clear();
            p.MetadataOnly = true;
        }
        return p.Encode();
    }
    TDataPacket Packet;
};

// The flag letters C, P, H and R set HasCalc, HasParent, IsHide and IsRate; every definition gets
// the prefix Z_2. and size 12.
TZOLAP_FieldDef Def(int code, const QString &name, qint32 sortNum, const QString &flags, quint16 tables)
{
    TZOLAP_FieldDef def;
    def.Code = code;
    def.FieldName = name;
    def.FullFieldName = "Z_2." + name;
    def.FieldLabel = "label " + name;
    def.SortNum = sortNum;
    def.HasCalc = flags.contains('C');
    def.HasParent = flags.contains('P');
    def.IsHide = flags.contains('H');
    def.IsRate = flags.contains('R');
    def.TableEnumSet = tables;
    def.Size = 12;
    return def;
}

struct TOlapFixture : ::testing::Test
{
    TOlapFixture()
    {
        // SEX is upper case while the definition says Sex, so binding must ignore case; the Top
        // values 11 and 12 both give parent 1 under v / 10.
        server.Packet.Fields = {{"SEX", ftInteger, 0, 0}, {"Top", ftInteger, 0, 0}, {"Value_1", ftString, 30, 0}};
        server.Packet.Rows = {{2, 11, QString("1-5-1")}, {1, 12, QString("1-6-2")}};
        cds.SetRemoteServer(&server);
        cds.SetProviderName("DSP_OLAP");
        cube.SetDataSet(&cds);
        // Each test widens this set only where it needs another code.
        fs.Include(5).Include(33).Include(65);
    }

    // Sex (caption), a value field and Top (caption and parent fields), in
    // an order that the sort puts right.
    void AddFields()
    {
        // Top and Value_1 share sort number 3 and Sex, with 1, is added last, so Load must reorder
        // the three to Sex, Top, Value_1.
        TZOLAP_FieldDef top = Def(33, "Top", 3, "CPH", 8);
        top.Func_CalcField = [](qint32 v, QString &s) { s = "top " + QString::number(v); };
        // For the two rows the parent of 11 and 12 is 1, shown by the next callback as "group 1".
        top.Func_GetParent = [](qint32 v) { return v / 10; };
        top.Func_GetCalcParent = [](qint32 v, QString &s) { s = "group " + QString::number(v / 10); };
        top.CalcParentLabel = "[Топография]";
        TZOLAP_FieldDef sex = Def(5, "Sex", 1, "CH", 4);
        sex.Func_CalcField = ZCalc_Sex;
        TZOLAP_FieldDef value = Def(65, "Value_1", 3, "R", 0);
        ASSERT_NE(olap.Add(fs, top), nullptr);
        ASSERT_NE(olap.Add(fs, value), nullptr);
        ASSERT_NE(olap.Add(fs, sex), nullptr);
    }

    TOlapServer server;
    TClientDataSet cds;
    TfcCube cube;
    // Declared after the data set and the cube, so both exist when the list is constructed with
    // their addresses.
    TZOLAP olap{&cds, &cube};
    TZOLAP_FS_SET fs;
};

QStringList Names(const TZOLAP &olap)
{
    QStringList names;
    for (int i = 0; i < olap.Count(); ++i)
        names << olap.Fields(i)->FieldName();
    return names;
}

} // namespace

TEST_F(TOlapFixture, AddKeepsOnlyCodesOfTheSet)
{
    // Code 6 is not in the set, so nothing is added.
    EXPECT_EQ(olap.Add(fs, Def(6, "EthnicGroupCD", 3, "CH", 4)), nullptr);
    // A set that holds only 159 still refuses code 160.
    EXPECT_EQ(olap.Add(TZOLAP_FS_SET().Include(159), Def(160, "Big", 3, "", 4)), nullptr);
    EXPECT_EQ(olap.Count(), 0);
    EXPECT_FALSE(olap.DsFieldsIsSelected());

    // Two rows may share a code: both are added.
    fs.Include(67);
    EXPECT_NE(olap.Add(fs, Def(67, "Value_3", 3, "R", 0)), nullptr);
    EXPECT_NE(olap.Add(fs, Def(67, "Value_4", 3, "R", 0)), nullptr);
    // The two rate fields alone do not count as selected data-set fields; adding Top makes the
    // check true.
    EXPECT_FALSE(olap.DsFieldsIsSelected());
    EXPECT_NE(olap.Add(fs, Def(33, "Top", 3, "CPH", 8)), nullptr);
    EXPECT_TRUE(olap.DsFieldsIsSelected());
    EXPECT_EQ(olap.Count(), 3);
    EXPECT_EQ(olap.Fields(2)->OLAP_FS(), 33);
    EXPECT_EQ(olap.Fields(2)->ZAbsoluteIndex(), 0); // no tree bound

    olap.Clear();
    EXPECT_EQ(olap.Count(), 0);
    EXPECT_FALSE(olap.DsFieldsIsSelected());
}

TEST_F(TOlapFixture, AddTakesTheTreePositionWhenAsked)
{
    TZVocTree tree;
    // Codes 1 and 4 at the top with 33 under 4; after MakeQuickItems, 33 has absolute position 2.
    tree.AddChild(nullptr)->Data()->CD = 1;
    TZVocNode *section = tree.AddChild(nullptr);
    section->Data()->CD = 4;
    tree.AddChild(section)->Data()->CD = 33;
    tree.MakeQuickItems();

    olap.Load_ZVoc_Src(&tree, true);
    EXPECT_EQ(olap.Add(fs, Def(33, "Top", 3, "", 8))->ZAbsoluteIndex(), 2);
    // With the tree bound and its positions wanted, a code missing from the tree gets -1; once
    // positions are no longer wanted the same code gets 0.
    EXPECT_EQ(olap.Add(fs, Def(5, "Sex", 3, "", 4))->ZAbsoluteIndex(), -1);
    olap.Load_ZVoc_Src(&tree, false);
    EXPECT_EQ(olap.Add(fs, Def(5, "Sex", 3, "", 4))->ZAbsoluteIndex(), 0);
}

TEST_F(TOlapFixture, LoadBindsSortsAndAddsCaptionAndParentFields)
{
    AddFields();
    olap.Load(false);

    // Source fields come first in sort order, then the captions of Sex and Top, then Top's parent
    // field and its caption.
    EXPECT_EQ(Names(olap), QStringList({"Sex", "Top", "Value_1", "Z_Sex", "Z_Top", "P_Top", "Z_P_Top"}));
    const TZOLAP_Info *parent = olap.Fields(olap.Find_Name("P_Top"));
    EXPECT_TRUE(parent->IsHide());
    EXPECT_TRUE(parent->IsParent());
    EXPECT_EQ(parent->Field()->DataType(), ftInteger);
    EXPECT_EQ(parent->Field()->FieldKind(), fkCalculated);
    const TZOLAP_Info *calcParent = olap.Fields(olap.Find_Name("Z_P_Top"));
    EXPECT_TRUE(calcParent->IsCalcParent());
    EXPECT_FALSE(calcParent->IsHide());
    EXPECT_EQ(calcParent->Field()->DisplayLabel(), "[Топография]");
    EXPECT_EQ(calcParent->Field()->Size(), 12);
    const TZOLAP_Info *caption = olap.Fields(olap.Find_Name("Z_Sex"));
    EXPECT_TRUE(caption->IsCalc());
    EXPECT_FALSE(caption->IsHide());
    // The caption field points back to its source, the first field of the list.
    EXPECT_EQ(caption->CalcSrcInfo(), olap.Fields(0));
    EXPECT_EQ(caption->Field()->DisplayLabel(), "label Sex");
    EXPECT_EQ(olap.Fields(0)->Field()->FieldName(), "SEX"); // bound without regard to case

    EXPECT_EQ(olap.Find_Name("z_top"), 4);
    EXPECT_EQ(olap.Find_Name("Absent"), -1);

    // The cube maps each caption field to its base field; the hidden parent field P_Top has none.
    EXPECT_EQ(cube.BaseField("Z_Sex"), "Sex");
    EXPECT_EQ(cube.BaseField("Z_Top"), "Top");
    EXPECT_EQ(cube.BaseField("Z_P_Top"), "P_Top");
    EXPECT_TRUE(cube.BaseField("P_Top").isEmpty());

    TZFieldsAA exportFields;
    olap.Load_ExportFields(exportFields);
    ASSERT_EQ(exportFields.size(), 2);
    EXPECT_EQ(exportFields[0].Name, "Sex");
    EXPECT_EQ(exportFields[0].FullName, "Z_2.Sex");
    EXPECT_EQ(exportFields[1].Name, "Top");
}

TEST_F(TOlapFixture, OpenedTableShowsCaptionsOfTheCurrentRow)
{
    // Calculated fields only get values through this handler, which runs DoOnCalcFields for the
    // current row.
    cds.OnCalcFields = [this](TClientDataSet *) { olap.DoOnCalcFields(); };
    AddFields();
    olap.Load(false);
    olap.Open();
    olap.Cube_Open();
    ASSERT_TRUE(cube.Active());
    EXPECT_EQ(cube.FieldByName("Z_P_Top")->Caption, "[Топография]");

    // ZCalc_Sex turns the rows' SEX values 2 and 1 into the two captions checked here.
    EXPECT_EQ(cds.FieldByName("Z_Sex")->AsString(), "женский");
    EXPECT_EQ(cds.FieldByName("Z_Top")->AsString(), "top 11");
    EXPECT_EQ(cds.FieldByName("P_Top")->AsInteger(), 1);
    EXPECT_EQ(cds.FieldByName("Z_P_Top")->AsString(), "group 1");
    cds.Next();
    EXPECT_EQ(cds.FieldByName("Z_Sex")->AsString(), "мужской");

    // Closing the cube also closes the data set and turns automatic calculation off; Close then
    // clears the list and removes every field from the data set.
    olap.Cube_Close();
    EXPECT_FALSE(cube.Active());
    EXPECT_FALSE(cds.Active());
    EXPECT_FALSE(cds.AutoCalcFields());
    olap.Close();
    EXPECT_EQ(olap.Count(), 0);
    EXPECT_EQ(cds.FieldCount(), 0);
}

TEST_F(TOlapFixture, DestroyedListTakesItsFieldsFromTheDataSet)
{
    cds.OnCalcFields = [](TClientDataSet *) {};
    {
        // A second list on the same data set with no cube; leaving this scope must close the data
        // set and take its fields off it.
        TZOLAP other(&cds, nullptr);
        other.Add(fs, Def(5, "Sex", 1, "CH", 4));
        other.Load(false);
        other.Open();
        ASSERT_NE(cds.FindField("Z_Sex"), nullptr);
    }
    EXPECT_FALSE(cds.Active());
    EXPECT_EQ(cds.FieldCount(), 0);
}

TEST_F(TOlapFixture, BooleanSourceIsReadAsAnIntegerWhenTypesAreChecked)
{
    // A Boolean column, read as an integer because Load is called with true, so ZCalc_Main gets a
    // number for each row.
    server.Packet.Fields = {{"Main", ftBoolean, 0, 0}};
    server.Packet.Rows = {{true}, {false}};
    cds.OnCalcFields = [this](TClientDataSet *) { olap.DoOnCalcFields(); };
    TZOLAP_FieldDef main = Def(36, "Main", 3, "CH", 8);
    main.Func_CalcField = ZCalc_Main;
    ASSERT_NE(olap.Add(TZOLAP_FS_SET().Include(36), main), nullptr);
    olap.Load(true);
    olap.Open();
    olap.Cube_Open();
    EXPECT_EQ(cds.FieldByName("Z_Main")->AsString(), "Основная опухоль");
    cds.Next();
    EXPECT_EQ(cds.FieldByName("Z_Main")->AsString(), "Неосновная опухоль");
}

TEST_F(TOlapFixture, ColumnMissingFromTheServerResultRaises)
{
    AddFields();
    fs.Include(6);
    // Code 6 is now allowed, but the server's packet has no such column, so Load throws.
    olap.Add(fs, Def(6, "EthnicGroupCD", 3, "CH", 4));
    EXPECT_THROW(olap.Load(false), EDatabaseError);
}

TEST_F(TOlapFixture, WithoutCubeOpeningOnlyTurnsCalculationOn)
{
    TZOLAP plain(&cds, nullptr);
    TZOLAP_FieldDef sex = Def(5, "Sex", 1, "CH", 4);
    plain.Add(fs, sex);
    plain.Load(false);
    plain.Open();
    plain.Cube_Open();
    EXPECT_TRUE(cds.AutoCalcFields());
    // No cube is bound, so Cube_Open registers no base field for the caption.
    EXPECT_TRUE(cube.BaseField("Z_Sex").isEmpty());
}

TEST(ZOLAP_InfoTest, AssignCopiesNamesFlagsAndCallbacksOnly)
{
    TZOLAP olap(nullptr, nullptr);
    TZOLAP_FieldDef def = Def(33, "Top", 7, "CPHR", 8);
    def.CalcParentLabel = "[Топография]";
    def.Func_CalcField = ZCalc_Sex;
    // This width information is set on the source only; the copy's default width stays -1.
    def.FSInfo.Load(taLeftJustify, true, 1, 2, 3);
    const TZOLAP_Info *source = olap.Add(TZOLAP_FS_SET().Include(33), def);
    ASSERT_NE(source, nullptr);

    TZOLAP_Info copy;
    copy.Assign(*source);
    EXPECT_EQ(copy.FieldName(), "Top");
    EXPECT_EQ(copy.FullFieldName(), "Z_2.Top");
    EXPECT_EQ(copy.SortNum(), 7);
    EXPECT_TRUE(copy.HasCalc() && copy.HasParent() && copy.IsHide() && copy.IsRate());
    EXPECT_EQ(copy.CalcParentLabel(), "[Топография]");
    EXPECT_TRUE(bool(copy.Func_CalcField()));
    // Assign leaves size, table set, width information and code at their defaults, while the
    // source keeps the data size 12 from Def.
    EXPECT_EQ(copy.ZSize(), 0);
    EXPECT_EQ(copy.TableEnumSet(), 0);
    EXPECT_EQ(copy.FSInfo().DefaultWidth, -1);
    EXPECT_EQ(copy.OLAP_FS(), 0);
    EXPECT_EQ(copy.ZDataSize(), 0);
    EXPECT_EQ(source->ZDataSize(), 12);

    copy.SetIsParent(true);
    // Clear empties the name and the parent mark but leaves HasCalc set.
    copy.Clear();
    EXPECT_TRUE(copy.FieldName().isEmpty());
    EXPECT_FALSE(copy.IsParent());
    EXPECT_TRUE(copy.HasCalc());
}
