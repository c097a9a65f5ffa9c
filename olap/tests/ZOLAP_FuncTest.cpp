/*
 * Checks the SQL builders and caption rules behind the analytic rows. Dates are day numbers from a
 * base day that the SQL adds back with CAST. -32767 marks not entered, and in the extended forms
 * NULL becomes -32768, shown as not done. Caption rules write into a caption string and leave it
 * empty for values they do not know. Vocabulary rules are built from a tree or small-vocabulary
 * pointer and give empty captions or parent 0 when it is null.
 */
#include "olap/ZOLAP_Func.h"
#include "foundation/TZSVoc.h"
#include "foundation/TZVocTree.h"
#include <gtest/gtest.h>

TEST(ZOLAP_FuncTest, SqlFormsOverDayNumbers)
{
    const QString c = "Z_3.DsSDate";
    // Year, month and quarter send values at or below -32767 and NULL to -1; the five-year form
    // tests -32767 only by equality. Part 0 is the raw day number, 1 the year, 2 the quarter and 3
    // the month, and anything else is empty. Quarter is (month - 1) / 3 + 1 in integer division,
    // so May gives 4 / 3 + 1 = 2.
    struct
    {
        QString Actual;
        const char *Expected;
    } const cases[] = {
        {ZGetSQL_SDate_Year(c), "IIF((Z_3.DsSDate<= -32767)OR(Z_3.DsSDate IS NULL),-1,"
                                "EXTRACT(YEAR FROM Z_3.DsSDate + CAST('15.04.1960' AS DATE)))"},
        {ZGetSQL_SDate_Month(c), "IIF((Z_3.DsSDate<= -32767)OR(Z_3.DsSDate IS NULL),-1,"
                                 "EXTRACT(MONTH FROM Z_3.DsSDate + CAST('15.04.1960' AS DATE)))"},
        {ZGetSQL_SDate_Quarter(c), "IIF((Z_3.DsSDate<= -32767)OR(Z_3.DsSDate IS NULL),-1,"
                                   "(EXTRACT(MONTH FROM Z_3.DsSDate + CAST('15.04.1960' AS DATE)) - 1) / 3 + 1)"},
        {ZGetSQL_SDate_Year5(c), "IIF((Z_3.DsSDate=-32767)OR(Z_3.DsSDate IS NULL),-1,"
                                 "(EXTRACT(YEAR FROM Z_3.DsSDate + CAST('15.04.1960' AS DATE)) / 5) * 5)"},
        {ZGetSQL_SDate_Part(c, 0), "Z_3.DsSDate"},
        {ZGetSQL_SDate_Part(c, 1), "EXTRACT(YEAR FROM Z_3.DsSDate + CAST('15.04.1960' AS DATE))"},
        {ZGetSQL_SDate_Part(c, 2), "(EXTRACT(MONTH FROM Z_3.DsSDate + CAST('15.04.1960' AS DATE)) - 1) / 3 + 1"},
        {ZGetSQL_SDate_Part(c, 3), "EXTRACT(MONTH FROM Z_3.DsSDate + CAST('15.04.1960' AS DATE))"},
        {ZGetSQL_SDate_Part(c, 4), ""},
        {ZGetSQL_SDate_PartExt("Z_41.OperSDate", 1),
         "IIF(Z_41.OperSDate IS NULL, -32768, IIF(Z_41.OperSDate<= -32767,-32767, "
         "EXTRACT(YEAR FROM Z_41.OperSDate + CAST('15.04.1960' AS DATE))))"},
        {ZGetSQL_SDate_PartExt("Z_2.BirthSDate", 0),
         "IIF(Z_2.BirthSDate IS NULL, -32768, IIF(Z_2.BirthSDate<= -32767,-32767, Z_2.BirthSDate))"},
        {ZGetSQL_IsNull("Z_42.RayKind", "-32767"), "IIF(Z_42.RayKind IS NULL ,-32767, Z_42.RayKind)"},
    };
    // In the extended form NULL becomes -32768 first, then values at or below -32767 become
    // -32767. IsNull substitutes the given text for NULL.
    for (const auto &x : cases)
        EXPECT_EQ(x.Actual, QString::fromUtf8(x.Expected));
}

// Each rule overwrites "old", so an empty expected caption means it was cleared. Unknown values
// such as sex 3 give no caption.
TEST(ZOLAP_FuncTest, CaptionRules)
{
    using TRule = void (*)(qint32, QString &);
    struct
    {
        const char *Rule;
        TRule Func;
        qint32 Value;
        const char *Caption;
    } const cases[] = {
        {"sex", ZCalc_Sex, 0, "неизвестно"},
        {"sex", ZCalc_Sex, 1, "мужской"},
        {"sex", ZCalc_Sex, 2, "женский"},
        {"sex", ZCalc_Sex, 3, ""},
        {"date", ZCalc_Date, -32767, "не введено"},
        {"date", ZCalc_Date, -32766, "30.07.1870"},
        {"date", ZCalc_Date, 0, "15.04.1960"},
        {"date", ZCalc_Date, 30, "15.05.1960"},
        {"date0", ZCalc_Date0, -32767, ""},
        {"date0", ZCalc_Date0, -1, "14.04.1960"},
        {"year", ZCalc_Year, -1, "не введено"},
        {"year", ZCalc_Year, 2010, "2010"},
        {"quarter", ZCalc_Quarter, 1, "I квартал"},
        {"quarter", ZCalc_Quarter, 4, "IV квартал"},
        {"quarter", ZCalc_Quarter, -1, "не введено"},
        {"quarter", ZCalc_Quarter, 5, "не введено"},
        {"month", ZCalc_Month, 1, "январь"},
        {"month", ZCalc_Month, 12, "декабрь"},
        {"month", ZCalc_Month, 0, "не введено"},
        {"period", ZCalc_Period, 2010, "2010-2014"},
        {"period", ZCalc_Period, -1, "не введено"},
        {"number", ZCalc_Number, -32767, "не введено"},
        {"number", ZCalc_Number, 0, "0"},
        {"spectreat", ZCalc_SpecTreatDays, 12, "12"},
        {"spectreat", ZCalc_SpecTreatDays, -1, "не введено"},
        {"spectreat", ZCalc_SpecTreatDays, -2, "не закончено"},
        {"spectreat", ZCalc_SpecTreatDays, -3, "неверные данные"},
        {"spectreat", ZCalc_SpecTreatDays, -4, ""},
        {"tyear", ZCalc_TYear, -32768, "не проводилось"},
        {"tyear", ZCalc_TYear, -32767, "не введено"},
        {"tyear", ZCalc_TYear, 2001, "2001"},
        {"tquarter", ZCalc_TQuarter, 3, "III квартал"},
        {"tquarter", ZCalc_TQuarter, -32768, "не проводилось"},
        {"tquarter", ZCalc_TQuarter, -32767, "не введено"},
        {"tquarter", ZCalc_TQuarter, 0, ""},
        {"tmonth", ZCalc_TMonth, 5, "май"},
        {"tmonth", ZCalc_TMonth, -32768, "не проводилось"},
        {"tmonth", ZCalc_TMonth, -32767, "не введено"},
        {"tmonth", ZCalc_TMonth, 13, ""},
        {"main", ZCalc_Main, 1, "Основная опухоль"},
        {"main", ZCalc_Main, -1, "Основная опухоль"},
        {"main", ZCalc_Main, 0, "Неосновная опухоль"},
        {"same", ZCalc_Same, 0, "не введено"},
        {"same", ZCalc_Same, 1, "совпадает"},
        {"same", ZCalc_Same, 2, "не совпадает"},
        {"same", ZCalc_Same, 3, ""},
        {"alive", ZCalc_Alive, 1, "Живой"},
        {"alive", ZCalc_Alive, 0, "Мертвый"},
        {"status", ZCalc_Status, 0, "Жив"},
        {"status", ZCalc_Status, 1, "Умер от основного заболевания"},
        {"status", ZCalc_Status, 2, "Умер по причинам не связанным с основным заболеванием"},
        {"years", ZCalc_Years, -32767, "Живой"},
        {"years", ZCalc_Years, 7, "7"},
        {"regno", ZCalc_RegNo, 0x05000123, "05-291"},
    };
    // Date 0 is the base day and 30 is a month on. Date0 shows -32767 as empty, where Date says
    // not entered. Quarter 5 reads as not entered but TQuarter 0 as empty, Main takes any non-zero
    // value as the main tumour, and RegNo splits 0x05000123 into 05 from the top byte and 0x123 =
    // 291.
    for (const auto &c : cases) {
        QString caption = "old";
        c.Func(c.Value, caption);
        EXPECT_EQ(caption, QString::fromUtf8(c.Caption)) << c.Rule << " " << c.Value;
    }
}

TEST(ZOLAP_FuncTest, StageAndMethodGroups)
{
    struct
    {
        qint32 Stage, Group;
        const char *Caption;
    } const stages[] = {{-1, -1, "невведено"},  {0, 0, "неизвестно"},  {1, 1, "I стадия"},   {4, 1, "I стадия"},
                        {5, 2, "II стадия"},    {12, 3, "III стадия"}, {16, 4, "IV стадия"}, {17, 5, "In situ"},
                        {18, 6, "неприменимо"}, {19, 7, ""},           {-5, 7, ""}};
    // Stages 1 to 4 give group 1, 5 gives group 2, 12 group 3 and 16 group 4, while 17 and 18 give
    // groups 5 and 6. -1 stays -1 as not entered, and the other tested values fall to 7 with no
    // caption.
    for (const auto &s : stages) {
        QString caption = "old";
        ZCalc_StageGroup(s.Stage, caption);
        EXPECT_EQ(ZGetParent_StageGroup(s.Stage), s.Group) << s.Stage;
        EXPECT_EQ(caption, QString::fromUtf8(s.Caption)) << s.Stage;
    }
    struct
    {
        qint32 Method, Group;
        const char *Caption;
    } const methods[] = {{1, 1, "гистологический"}, {2, 1, "гистологический"}, {3, 2, "другой"},
                         {5, 2, "другой"},          {6, 2, "другой"},          {8, 2, "другой"},
                         {9, 3, "нет сведений"},    {0, 3, "нет сведений"},    {-1, 3, "нет сведений"}};
    // Methods 1 and 2 form group 1, and 3, 5, 6 and 8 group 2. 9, 0 and -1 form group 3.
    for (const auto &m : methods) {
        QString caption;
        ZCalc_MethodGroup(m.Method, caption);
        EXPECT_EQ(ZGetParent_MethodGroup(m.Method), m.Group) << m.Method;
        EXPECT_EQ(caption, QString::fromUtf8(m.Caption)) << m.Method;
    }
}

TEST(ZOLAP_FuncTest, TreeVocabularyCaptionsAndParents)
{
    TZVocTree tree;
    TZVocNode *group = tree.AddChild(nullptr);
    group->Data()->CD = 1;
    group->Data()->ID = "C50";
    group->Data()->Text = "Breast";
    TZVocNode *leaf = tree.AddChild(group);
    leaf->Data()->CD = 7;
    leaf->Data()->ID = "C50.1";
    leaf->Data()->Text = "Central";
    // MakeQuickItems runs after the nodes are filled and before any lookup by code.
    tree.MakeQuickItems();

    QString caption;
    // Captions join ID and text with a point and a space.
    ZCalcOf_TreeVoc (&tree)(7, caption);
    EXPECT_EQ(caption, "C50.1. Central");
    ZCalcOf_TreeVocText (&tree)(7, caption);
    EXPECT_EQ(caption, "Central");
    // The same caption is reused, so empty here means an unknown code cleared it.
    ZCalcOf_TreeVoc (&tree)(99, caption);
    EXPECT_TRUE(caption.isEmpty());

    EXPECT_EQ(ZGetParentOf_TreeVoc(&tree)(7), 1);
    // Parent is 0 both for a root and for an unknown code.
    EXPECT_EQ(ZGetParentOf_TreeVoc(&tree)(1), 0); // a root has no parent
    EXPECT_EQ(ZGetParentOf_TreeVoc(&tree)(99), 0);
    ZCalcParentOf_TreeVoc (&tree)(7, caption);
    EXPECT_EQ(caption, "C50. Breast");
    ZCalcParentOf_TreeVoc (&tree)(1, caption);
    EXPECT_TRUE(caption.isEmpty());

    // Without the vocabulary the captions stay empty.
    ZCalcOf_TreeVoc(nullptr)(7, caption);
    EXPECT_TRUE(caption.isEmpty());
    EXPECT_EQ(ZGetParentOf_TreeVoc(nullptr)(7), 0);
}

TEST(ZOLAP_FuncTest, SmallVocabularyCaptionsBitsAndWidth)
{
    TZSVoc voc(false, siPointAndSpace, false, zstNone, false);
    TZVocItemDataAsRec first, second;
    first.Load(1, "печень", "1");
    second.Load(3, "легкие и плевра", "3");
    voc.LoadFromArrOfVocItemDataAsRec({first, second});

    const struct
    {
        qint32 Value;
        const char *Caption;
    } cases[] = {{1, "печень"}, {3, "легкие и плевра"}, {-1, "не введено"}, {-32767, "не проводилось"}, {2, ""}};
    // -1 reads as not entered, -32767 as not done, and the missing code 2 as empty.
    for (const auto &c : cases) {
        QString caption = "old";
        ZCalcOf_SmallVoc (&voc)(c.Value, caption);
        EXPECT_EQ(caption, QString::fromUtf8(c.Caption)) << c.Value;
    }
    QString bits;
    // Bit n stands for code n: bits 1 and 3 give both captions, while bit 2 has no item, so the
    // result is empty.
    ZCalcOf_Bits (&voc)((1 << 1) | (1 << 3), bits);
    EXPECT_TRUE(bits.contains("печень") && bits.contains("легкие и плевра")) << bits.toStdString();
    ZCalcOf_Bits (&voc)(1 << 2, bits);
    EXPECT_TRUE(bits.isEmpty());

    // Width is the longest caption, 15 characters, plus 10; with no vocabulary it is only the 10.
    EXPECT_EQ(ZWidthOf_SmallVoc(&voc), 15 + 10);
    EXPECT_EQ(ZWidthOf_SmallVoc(nullptr), 10);
}
