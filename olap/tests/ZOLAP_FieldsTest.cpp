/*
 * Checks the catalogue that turns chosen field codes into analytic rows: each row's name, SQL,
 * flags, sort number, alignment, width and caption rules. The fixture builds a two-item age-group
 * vocabulary and a two-level tree for vocs.Sick and passes them in TZOLAP_Vocs. Its SmallVoc
 * lookup resolves one id only, so rows needing any other vocabulary get empty captions. Rows are
 * loaded by Load_ZOLAP_Fields and then Load_ZOLAP_Fields_Supp into a TZOLAP over a client data
 * set, and they are looked up by name.
 */
#include "olap/ZOLAP_Fields.h"
#include "foundation/TZSVoc.h"
#include "foundation/TZVocTree.h"
#include "olap/OLAP_SQL.h"
#include "platform/core/AnsiText.h"
#include "platform/dataset/ClientDataSet.h"
#include "queries_reports/ZQueries.h"
#include <gtest/gtest.h>

namespace {

// Every code the set can hold, so the loaders add every row they know.
TZOLAP_FS_SET AllCodes()
{
    TZOLAP_FS_SET fs;
    for (int code = 0; code < TZOLAP_FS_SET::CodeCount; ++code)
        fs.Include(code);
    return fs;
}

struct TCatalogueFixture : ::testing::Test
{
    TCatalogueFixture()
    {
        TZVocItemDataAsRec g1, g18;
        g1.Load(1, "0-4", "1");
        g18.Load(18, "85 и старше", "18");
        ageGroups.LoadFromArrOfVocItemDataAsRec({g1, g18});
        // Group 1 with child 5. Captions join ID and text, and the parent of 5 is 1.
        TZVocNode *group = sick.AddChild(nullptr);
        group->Data()->CD = 1;
        group->Data()->ID = "C50";
        group->Data()->Text = AnsiFromUnicode("Грудь");
        TZVocNode *top = sick.AddChild(group);
        top->Data()->CD = 5;
        top->Data()->ID = "C50.1";
        top->Data()->Text = AnsiFromUnicode("Центральная часть");
        sick.MakeQuickItems();
        vocs.Sick = &sick;
        // Only id "18/2" resolves; any other small vocabulary comes back null, which the caption
        // test relies on.
        vocs.SmallVoc = [this](const QByteArray &id) { return id == "18/2" ? &ageGroups : nullptr; };
    }

    void LoadAll(const TZOLAP_FS_SET &fs)
    {
        // The 127 rows are counted over both loaders.
        Load_ZOLAP_Fields(olap, fs, vocs);
        Load_ZOLAP_Fields_Supp(olap, fs, vocs);
    }
    const TZOLAP_Info *Field(const QString &name) const
    {
        // A negative index means no such row and gives nullptr.
        const int i = olap.Find_Name(name);
        return i < 0 ? nullptr : olap.Fields(i);
    }
    static QString Caption(const TZFunc_CalcField &func, qint32 v)
    {
        // Starts as "old" so a rule that writes nothing shows; with no rule, "old" comes back.
        QString caption = "old";
        if (func)
            func(v, caption);
        return caption;
    }

    TZSVoc ageGroups{false, siPointAndSpace, false, zstNone, false};
    TZVocTree sick;
    TZOLAP_Vocs vocs;
    TClientDataSet cds;
    TZOLAP olap{&cds, nullptr};
};

} // namespace

TEST_F(TCatalogueFixture, EveryRowOnceInCatalogueOrder)
{
    LoadAll(AllCodes());
    QSet<QString> names;
    QSet<int> codes;
    for (int i = 0; i < olap.Count(); ++i) {
        names.insert(olap.Fields(i)->FieldName().toLower());
        codes.insert(olap.Fields(i)->OLAP_FS());
    }
    EXPECT_EQ(olap.Count(), 127);
    // Names are compared lowercased, so no two rows differ only in case.
    EXPECT_EQ(names.size(), olap.Count()); // no name twice
    EXPECT_EQ(olap.Fields(0)->FieldName(), "RegionCD");
    // The value rows end at 12, right before the birth year.
    EXPECT_EQ(olap.Fields(12)->FieldName(), "Value_4");
    EXPECT_EQ(olap.Fields(13)->FieldName(), "BirthDate_Y");
    EXPECT_EQ(olap.Fields(olap.Count() - 1)->FieldName(), "DsDate_To_Met");
    // These codes add no row; 0, 1 and 27 are root sections of the field tree.
    for (int code : {0, 1, 27, 58, 62, 64, 68, 74, 75, 81, 82, 86, 94, 95, 99, 105, 106, 110, 116, 137, 140, 147})
        EXPECT_FALSE(codes.contains(code)) << code;
}

TEST_F(TCatalogueFixture, OnlyCodesOfTheSetAreAdded)
{
    // 0 and 140 add nothing, and rows come in catalogue order, not Include order.
    LoadAll(TZOLAP_FS_SET().Include(3).Include(2).Include(65).Include(0).Include(140));
    ASSERT_EQ(olap.Count(), 3);
    EXPECT_EQ(olap.Fields(0)->FieldName(), "RegionCD");
    EXPECT_EQ(olap.Fields(1)->FieldName(), "Value_1");
    EXPECT_EQ(olap.Fields(2)->FieldName(), "BirthDate_Y");
    // None of these rows marks diagnosis fields as selected; 148, DsDate_To_Met, does.
    EXPECT_FALSE(olap.DsFieldsIsSelected());

    olap.Clear();
    LoadAll(TZOLAP_FS_SET().Include(148));
    EXPECT_TRUE(olap.DsFieldsIsSelected());
}

TEST_F(TCatalogueFixture, RowsCarryTheirSqlFlagsPresentationAndWidth)
{
    LoadAll(AllCodes());
    struct
    {
        const char *Name;
        QString Sql;
        const char *Flags;
        qint32 Sort;
        TAlignment Alignment;
        bool Scaled;
        qint32 Width;
    } const rows[] = {
        {"RegionCD", "Z_2.RegionCD", "CH", 1, taLeftJustify, true, 30},
        {"DS_Year", ZGetSQL_SDate_Year("Z_3.DsSDate"), "CH", 1, taCenter, false, 10},
        {"DS_Year_5", ZGetSQL_SDate_Year5("Z_3.DsSDate"), "CH", 1, taCenter, false, 30},
        {"Top", "Z_3.Top", "CPH", 3, taLeftJustify, true, 100},
        {"AgeGroup", GetSQL_AgeGroup("Z_2.BirthSDate", "Z_3.DsSDate"), "C", 2, taCenter, false, 11 + 10},
        {"Value_3", "Value_3", "R", 3, taRightJustify, false, 20},
        {"BirthDate_Y", "EXTRACT(YEAR FROM Z_2.BirthSDate + CAST('15.04.1960' AS DATE))", "", 3, taCenter, false, 10},
        {"RegDate_Age", GetSQL_Age("Z_2.BirthSDate", "Z_2.RegSDate"), "C", 3, taCenter, false, 10},
        {"DeathDate_AgeGroup", GetSQL_AgeGroup("Z_2.BirthSDate", "Z_2.DeathSDate"), "C", 2, taCenter, false, 21},
        {"Disablement", "Z_2.Disablement", "CH", 3, taCenter, true, 10},
        {"Main", "Main", "CH", 3, taCenter, true, 18},
        {"Ds_Death_Y", GetSQL_Age("Z_3.DsSDate", "Z_2.DeathSDate"), "CH", 3, taCenter, false, 5},
        {"Ds_Alive", "IIF(Z_2.DeathSDate=-32767, 1, 0)", "CH", 3, taCenter, false, 7},
        // no registration-type vocabulary loaded: no type is one in life
        {"TreatDays", QString::fromLatin1(ZGet_TreatDaysSQL({})), "C", 0, taCenter, false, 10},
        {"Id_FIO", "Z_0.Family || IIF(Name IS NULL, '', ' ' || Name) || IIF(Patronymic IS NULL, '', ' ' || Patronymic)",
         "", 3, taLeftJustify, true, 60},
        {"Id_MapNumber", "Z_0.MapNumber", "", 3, taCenter, false, 0},
        {"Patient_BirthDate", ZGetSQL_SDate_PartExt("Z_2.BirthSDate", 0), "CH", 3, taCenter, false, 10},
        {"Oper_OperSDate_Q", ZGetSQL_SDate_PartExt("Z_41.OperSDate", 2), "CH", 3, taCenter, false, 14},
        {"Ray_RayAim", ZGetSQL_IsNull("Z_42.RayAim", "-32767"), "CH", 3, taCenter, true, 10},
        {"DsDate_SpecTreatDate_W", GetSQL_Weeks("Z_3.DsSDate", "Z_3.BegSpecTreatSDate"), "C", 3, taCenter, false, 10},
        {"DsDate_To_OperDate", GetSQL_Days("Z_3.DsSDate", "Z_41.OperSDate"), "C", 3, taCenter, false, 10},
        {"Horm_EndHormDate", ZGetSQL_SDate_PartExt("Z_44.HormEndSDate", 0), "CH", 1, taCenter, false, 10},
    };
    // AgeGroup's width is its longest caption, "85 и старше" at 11 characters, plus 10, which
    // matches what ZWidthOf_SmallVoc gives. DeathDate_AgeGroup has the same width.
    for (const auto &r : rows) {
        const TZOLAP_Info *f = Field(r.Name);
        ASSERT_NE(f, nullptr) << r.Name;
        const QByteArray flags(r.Flags);
        EXPECT_EQ(f->FullFieldName(), r.Sql) << r.Name;
        EXPECT_EQ(f->HasCalc(), flags.contains('C')) << r.Name;
        EXPECT_EQ(f->HasParent(), flags.contains('P')) << r.Name;
        EXPECT_EQ(f->IsHide(), flags.contains('H')) << r.Name;
        EXPECT_EQ(f->IsRate(), flags.contains('R')) << r.Name;
        EXPECT_EQ(f->SortNum(), r.Sort) << r.Name;
        EXPECT_EQ(f->FSInfo().Alignment, r.Alignment) << r.Name;
        EXPECT_EQ(f->FSInfo().ScaleEnabled, r.Scaled) << r.Name;
        // DefaultWidth stays -1 in every row; widths differ only in ZSize.
        EXPECT_EQ(f->FSInfo().DefaultWidth, -1) << r.Name;
        EXPECT_EQ(f->ZSize(), r.Width) << r.Name;
    }
    EXPECT_EQ(Field("Ds_Eq_Death")->FieldLabel(), "Причина смерти совпадает с дигнозом");
    EXPECT_EQ(Field("Value_1")->FieldLabel(), "<Количество диагнозов>");
    EXPECT_EQ(Field("Value_4")->FieldLabel(), "<Население>");
    EXPECT_EQ(Field("DsDate_To_Met")->TableEnumSet(), 2076);
}

TEST_F(TCatalogueFixture, DeathsAt85AndOverFallIntoTheLastAgeGroup)
{
    LoadAll(TZOLAP_FS_SET().Include(23).Include(32));
    // The group is age / 5 + 1 with 18 as its bound. Age 85 gives 85 / 5 + 1 = 18, the "85 и
    // старше" group, where higher ages stay.
    EXPECT_TRUE(Field("DeathDate_AgeGroup")->FullFieldName().endsWith(") / 5) + 1, 18)"));
    EXPECT_TRUE(Field("AgeGroup")->FullFieldName().endsWith(") / 5) + 1, 18)"));
}

TEST_F(TCatalogueFixture, MetastasisIntervalReadsTheFirstObservationWithMetastases)
{
    LoadAll(TZOLAP_FS_SET().Include(148));
    const QString sql = Field("DsDate_To_Met")->FullFieldName();
    const QString sub = sql.mid(sql.indexOf("(SELECT FIRST 1"));
    // FIRST 1 with ORDER BY OBSSDATE takes the earliest matching observation, which is compared
    // against the diagnosis date.
    EXPECT_TRUE(sql.startsWith("IIF(Z_3.DsSDate < (SELECT FIRST 1 Z_XX.OBSSDATE")) << sql.toStdString();
    EXPECT_TRUE(sub.contains("(Z_YY.OBSDSCD = Z_3.DSCD)"));
    EXPECT_TRUE(sub.contains("(Z_YY.OBSDSSTATE IN (5, 6, 7))"));
    EXPECT_TRUE(sub.contains("(Z_XX.CD = Z_YY.OBSCD)"));
    EXPECT_TRUE(sub.contains("ORDER BY Z_XX.OBSSDATE)"));
}

TEST_F(TCatalogueFixture, CaptionRulesOfRows)
{
    LoadAll(AllCodes());
    // Top reads the fixture tree: node 5 as ID and text, its parent 1 and that group's caption.
    EXPECT_EQ(Caption(Field("Top")->Func_CalcField(), 5), "C50.1. Центральная часть");
    EXPECT_EQ(Field("Top")->Func_GetParent()(5), 1);
    EXPECT_EQ(Caption(Field("Top")->Func_GetCalcParent(), 5), "C50. Грудь");
    EXPECT_EQ(Field("Top")->CalcParentLabel(), "Топография (группа)");
    EXPECT_EQ(Field("DeathCauseCD")->CalcParentLabel(), "Причина смерти (группа)");
    EXPECT_EQ(Caption(Field("AgeGroup")->Func_CalcField(), 18), "85 и старше");
    EXPECT_EQ(Caption(Field("AgeGroup")->Func_CalcField(), -1), "не введено");
    EXPECT_EQ(Field("Stage")->Func_GetParent()(6), 2);
    EXPECT_EQ(Caption(Field("Stage")->Func_GetCalcParent(), 6), "II стадия");
    EXPECT_EQ(Field("Stage")->CalcParentLabel(), "Стадия (группа)");
    EXPECT_EQ(Caption(Field("Method")->Func_GetCalcParent(), 4), "другой");
    // A five-year period runs from the stored year to four years on.
    EXPECT_EQ(Caption(Field("DS_Year_5")->Func_CalcField(), 2010), "2010-2014");
    // -32768 reads as not done and -32767 as not entered.
    EXPECT_EQ(Caption(Field("Oper_OperSDate_M")->Func_CalcField(), -32768), "не проводилось");
    EXPECT_EQ(Caption(Field("Oper_OperSDate_M")->Func_CalcField(), -32767), "не введено");
    EXPECT_EQ(Caption(Field("AliveInfo")->Func_CalcField(), 1), "Умер от основного заболевания");
    // Register code: the top byte gives two digits, and the low part gives 5.
    EXPECT_EQ(Caption(Field("Id_CD")->Func_CalcField(), 0x01000005), "01-5");
    // Vocabularies that are not loaded give empty captions, not a failure.
    EXPECT_EQ(Caption(Field("RegTP")->Func_CalcField(), 1), "");
    EXPECT_EQ(Caption(Field("Oper_OperWhere")->Func_CalcField(), 1), "");
    EXPECT_EQ(Caption(Field("Patient_AreaCD")->Func_CalcField(), 1), "");
    // With no vocabulary the width falls back to 10, the same as ZWidthOf_SmallVoc(nullptr) gives.
    EXPECT_EQ(Field("RegTP")->ZSize(), 10);
    // Value rows carry no caption rule.
    EXPECT_FALSE(bool(Field("Value_2")->Func_CalcField()));
}

TEST_F(TCatalogueFixture, ValueFieldsStayOutOfTheExport)
{
    LoadAll(TZOLAP_FS_SET().Include(5).Include(65).Include(66).Include(67));
    TZFieldsAA exportFields;
    olap.Load_ExportFields(exportFields);
    // Only Sex goes out; 65, 66 and 67 are value codes.
    ASSERT_EQ(exportFields.size(), 1);
    EXPECT_EQ(exportFields[0].Name, "Sex");

    olap.Clear();
    LoadAll(TZOLAP_FS_SET().Include(65).Include(67));
    olap.Load_ExportFields(exportFields);
    // The second call leaves the list empty, so Load_ExportFields replaces the list rather than
    // appending to it.
    EXPECT_TRUE(exportFields.isEmpty());
}
