/*
 * Tests TZFileVer, a four-part version: parsing from text, its text forms, comparison with and
 * without the build part, and two packed integer layouts. The version is checked against the
 * running executable. After LoadFromString, Loaded() is true even when the text fails; a failed
 * text leaves IsVer false and every text form empty. The static CompareVer and the free
 * ZCompareVersion must agree, given a record from AsRec() and a TZFileVer.
 */
#include "foundation/ZVerCompare.h"
#include "codec/ZSystem.h"
#include <gtest/gtest.h>

TEST(ZVerCompare, LoadsTextsAndTellsASetVersion)
{
    const struct
    {
        const char *text;
        bool isVer;
        const char *fileVersion;
        const char *productVersion;
        const char *updateVersion;
    } cases[] = {
        {"6.0.3.117", true, "6.0.3.117", "6.0", "6_0_3_117"},
        {"6.0.3", false, "", "", ""},
        {"6.0.3.x", false, "", "", ""},
        {"6.0.3.", false, "", "", ""},
        {"6..3.1", false, "", "", ""},
        {"6.0.3.1.2", false, "", "", ""},
        {"0.0.5.0", false, "", "", ""},
        {"0.0.5.1", true, "0.0.5.1", "0.0", "0_0_5_1"},
    };
    for (const auto &c : cases) {
        TZFileVer v;
        EXPECT_FALSE(v.Loaded());
        v.LoadFromString(QString::fromLatin1(c.text));
        EXPECT_TRUE(v.Loaded()) << c.text;
        EXPECT_EQ(v.IsVer(), c.isVer) << c.text;
        EXPECT_EQ(v.FileVersion(), QString::fromLatin1(c.fileVersion)) << c.text;
        EXPECT_EQ(v.ProductVersion(), QString::fromLatin1(c.productVersion)) << c.text;
        EXPECT_EQ(v.UpdateVersion(), QString::fromLatin1(c.updateVersion)) << c.text;
    }
    TZFileVer copy;
    TZFileVer source;
    source.Load(6, 1, 2, 3);
    copy.Assign(source);
    EXPECT_EQ(copy.FileVersion(), QStringLiteral("6.1.2.3"));
}

// Results are -1, 0 or 1. With ignoreBuild the fourth part is skipped, so 117 and 118 compare
// equal.
TEST(ZVerCompare, ComparesByPartsWithOrWithoutTheBuild)
{
    const struct
    {
        const char *a;
        const char *b;
        bool ignoreBuild;
        int result;
    } cases[] = {
        {"6.0.3.117", "6.0.3.118", false, -1}, {"6.0.3.117", "6.0.3.118", true, 0},  {"6.1.0.0", "6.0.9.9", false, 1},
        {"6.0.9.9", "6.1.0.0", true, -1},      {"6.0.3.117", "6.0.3.117", false, 0}, {"5.9.9.9", "6.0.0.0", false, -1},
    };
    for (const auto &c : cases) {
        TZFileVer a;
        TZFileVer b;
        a.LoadFromString(QString::fromLatin1(c.a));
        b.LoadFromString(QString::fromLatin1(c.b));
        EXPECT_EQ(TZFileVer::CompareVer(a, b, c.ignoreBuild), c.result) << c.a << " " << c.b;
        EXPECT_EQ(ZCompareVersion(a.AsRec(), b, c.ignoreBuild), c.result) << c.a << " " << c.b;
    }
}

TEST(ZVerCompare, PacksAndUnpacksBothLayouts)
{
    TZFileVer v;
    EXPECT_EQ(v.Ver_As_Int(), 0u);
    EXPECT_EQ(v.Ver_As_Int_6_6_6_14(), 0u);
    v.LoadFromString(QStringLiteral("6.0.3.117"));
    EXPECT_EQ(v.Ver_As_Int(), 0x06000375u);
    EXPECT_EQ(v.Ver_As_Int_6_6_6_14(), (6u << 26) | (3u << 14) | 117u);
    TZFileVer back;
    back.Load_From_Int(v.Ver_As_Int());
    EXPECT_EQ(back.FileVersion(), QStringLiteral("6.0.3.117"));
    back.Load_From_Int_6_6_6_14((63u << 26) | (63u << 20) | (63u << 14) | 16383u);
    EXPECT_EQ(back.FileVersion(), QStringLiteral("63.63.63.16383"));

    TZFileVer wide;
    wide.Load(6, 0, 3, 300);
    EXPECT_FALSE(wide.Check_Ver_As_Int());
    try {
        wide.Ver_As_Int();
        ADD_FAILURE();
    } catch (const EZRuntimeError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Некорректное преобразование версии файла: 6.0.3.300"));
    }
    EXPECT_EQ(wide.Ver_As_Int_6_6_6_14(), (6u << 26) | (3u << 14) | 300u);
    wide.Load(64, 0, 0, 1);
    EXPECT_THROW(wide.Ver_As_Int_6_6_6_14(), EZRuntimeError);
    // Called with false, the record's packing returns 0 where the member function throws.
    EXPECT_EQ(wide.AsRec().Get_As_Int_6_6_6_14(false), 0u);
    // A negative build also fails the packing check.
    wide.Load(1, 2, 3, -1);
    EXPECT_FALSE(wide.Check_Ver_As_Int_6_6_6_14());
}

TEST(ZVerCompare, TheRunningProgramHasTheBuildsVersion)
{
    // The build's version macros must match the version info read from the running executable.
    const TZValueResult<TZExeVersionInfo> info = ZGetExeVersionInfo();
    ASSERT_TRUE(info.HasValue());
    TZFileVer v;
    v.LoadFromString(info.Value().FileVersion);
    EXPECT_EQ(v.Major(), VM_VERSION_MAJOR);
    EXPECT_EQ(v.Build(), VM_VERSION_BUILD);
    EXPECT_EQ(info.Value().ProductVersion, v.ProductVersion());
}
