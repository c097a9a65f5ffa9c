/*
 * Checks the code set that selects analytic fields and what rate types add to it. The set holds
 * codes 0 to 159 as 20 bytes, code n in bit n mod 8 of byte n / 8, and drops codes outside that
 * range. Tree ticks and rate codes are added to what the set already holds, and sets of rate types
 * give a bit mask and captions.
 */
#include "olap/ZOLAP_Const.h"
#include "foundation/TZCheckedVocTree.h"
#include <gtest/gtest.h>

TEST(ZOLAP_FS_SETTest, CodeNIsBitNMod8OfByteNDiv8)
{
    struct
    {
        int Code, Byte;
        quint8 Bit;
    } const cases[] = {{0, 0, 0x01}, {7, 0, 0x80}, {8, 1, 0x01}, {65, 8, 0x02}, {67, 8, 0x08}, {159, 19, 0x80}};
    for (const auto &c : cases) {
        TZOLAP_FS_SET fs;
        fs.Include(c.Code);
        const QByteArray bytes = fs.ToBytes();
        ASSERT_EQ(bytes.size(), 20);
        for (int i = 0; i < 20; ++i)
            EXPECT_EQ(quint8(bytes[i]), i == c.Byte ? c.Bit : 0) << "code " << c.Code << " byte " << i;
        EXPECT_TRUE(TZOLAP_FS_SET::FromBytes(bytes).Contains(c.Code));
        EXPECT_EQ(TZOLAP_FS_SET::FromBytes(bytes), fs);
    }
}

TEST(ZOLAP_FS_SETTest, CodesOutsideTheSetAreIgnored)
{
    TZOLAP_FS_SET fs;
    // 258 would land on 2 if taken modulo 256. Include returns the set, so calls chain.
    fs.Include(160).Include(-1).Include(256 + 2);
    EXPECT_TRUE(fs.IsEmpty());
    EXPECT_FALSE(fs.Contains(160));
    fs.Include(2).Exclude(2);
    EXPECT_TRUE(fs.IsEmpty());
}

TEST(ZOLAP_FS_SETTest, TickedTreeItemsAreAddedWithoutAliasingLargeCodes)
{
    TZCheckedVocTree tree;
    for (quint16 code : {quint16(2), quint16(33), quint16(257), quint16(160)}) {
        TZVocNode *node = tree.AddChild(nullptr);
        node->Data()->CD = code;
        tree.AppendChecked(node);
    }
    // Unchecked, so Load_OLAP_FS_FromZVoc skips it.
    tree.AddChild(nullptr)->Data()->CD = 5; // not ticked
    TZOLAP_FS_SET fs;
    fs.Include(40); // kept: the set is not cleared first
    Load_OLAP_FS_FromZVoc(tree, fs);
    EXPECT_EQ(fs, TZOLAP_FS_SET().Include(2).Include(33).Include(40));
}

TEST(ZOLAP_RateTest, EachRateAddsItsMeasureCodes)
{
    struct
    {
        TZOLAP_RateTp Rate;
        QList<int> Codes;
    } const cases[] = {
        {rtNone, {}},
        {rtDsCount, {65}},
        {rtPatientCount, {66}},
        {rtPatientCount_DsCount, {65, 66}},
        {rtDsCount_StatRate, {65, 67}},
        {rtDsCount_StatRate_Death, {65, 67}},
        {rtVPK, {65, 66}},
        {TZOLAP_RateTp(7), {}},
    };
    // Ordinal 7 lies past the last rate and, like rtNone, adds nothing.
    for (const auto &c : cases) {
        TZOLAP_FS_SET fs;
        Add_OLAP_FS_OfRateTp(c.Rate, fs);
        TZOLAP_FS_SET expected;
        for (int code : c.Codes)
            expected.Include(code);
        EXPECT_EQ(fs, expected) << "rate " << int(c.Rate);
    }
}

TEST(ZOLAP_RateTest, RateSetBitsAndCaptions)
{
    const TZRateEnumSet patients = TZRateEnumSet().Include(rtPatientCount).Include(rtPatientCount_DsCount);
    // Each rate sets bit 1 << its ordinal: ordinals 2 and 3 give 4 + 8 = 12, and rtVPK at 6 gives
    // 64.
    EXPECT_EQ(patients.ToByte(), 12);
    EXPECT_EQ(TZRateEnumSet().Include(rtVPK).ToByte(), 64);

    QString caption = "old";
    ZGet_RateEnumSetCaption(TZRateEnumSet(), false, caption);
    EXPECT_TRUE(caption.isEmpty());

    // rtNone adds no part, and parts follow rate order, not Include order. With true, a line break
    // follows each comma.
    const TZRateEnumSet rates = TZRateEnumSet().Include(rtVPK).Include(rtNone).Include(rtDsCount);
    ZGet_RateEnumSetCaption(rates, false, caption);
    EXPECT_EQ(caption, "Количество диагнозов, Выживаемость");
    ZGet_RateEnumSetCaption(rates, true, caption);
    EXPECT_EQ(caption, "Количество диагнозов,\r\nВыживаемость");
    ZGet_RateEnumSetCaption(TZRateEnumSet().Include(rtDsCount_StatRate_Death), false, caption);
    EXPECT_EQ(caption, "Количество диагнозов и статистические показатели (смертность)");

    EXPECT_EQ(ZGet_RateTpCaption(rtVPK), "Выживаемость пациентов");
    EXPECT_TRUE(ZGet_RateTpCaption(rtNone).isEmpty());
}
