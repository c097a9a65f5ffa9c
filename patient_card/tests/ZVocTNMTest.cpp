/*
 * Tests TZID_TNM and TZVocTNM. TZID_TNM is the staging data of one vocabulary item: topography
 * codes, morphology codes, and stage groups, each a stage with bit sets of allowed T, N and M
 * values. TZVocTNM indexes such items by topography and finds the stage for a T/N/M combination.
 * tnmData produces the stored bytes through TZID_TNM itself. The fixture adds all items first and
 * builds the index with Load_HashTable afterwards, and every lookup depends on that index. The
 * tests cover the stored form, damaged data, stage lookup, an index build stopped by a damaged
 * item, and an item's display text.
 */
#include "patient_card/ZVocTNM.h"
#include "codec/ZSystem.h"
#include "foundation/TZSVoc.h"
#include "testing/VocTestHelpers.h"
#include <gtest/gtest.h>

namespace {

// Sets bit n for each code n, so bits({2, 3}) is 0xC and bits({0, 1, 2, 3}) is 0xF.
constexpr quint32 bits(std::initializer_list<int> codes)
{
    quint32 set = 0;
    for (int code : codes)
        set |= 1u << code;
    return set;
}

// Built without vocabularies. Each group is passed as a stage followed by its T, N and M sets.
QByteArray tnmData(const QList<qint32> &tops, const QList<qint32> &morphs, const QList<std::array<quint32, 4>> &groups)
{
    TZID_TNM data(nullptr, nullptr);
    data.Tops = tops;
    data.Morphs = morphs;
    for (const auto &g : groups)
        data.Add_Group(qint32(g[0]), g[1], g[2], g[3]);
    return data.GetDataAsString();
}

// Breast and a second site share one staging item without morphologies;
// the prostate has two items that differ by morphology.
struct TNMFixture
{
    // Breast groups, in order: stage 1 for T1 N0 M0; stage 2 for T2–3, N0–1, M0; stage 4 for T0–4,
    // N0–3, M1. Both prostate items have topography 61 and differ only by morphology, 8140 against
    // 8041.
    TNMFixture()
    {
        TZVocNode *root = addItem(voc, nullptr, 1, "Опухоли", "", false);
        breast = addItem(voc, root, 2, "Молочная железа", "1", true,
                         tnmData({50, 51}, {},
                                 {{1, bits({1}), bits({0}), bits({0})},
                                  {2, bits({2, 3}), bits({0, 1}), bits({0})},
                                  {4, bits({0, 1, 2, 3, 4}), bits({0, 1, 2, 3}), bits({1})}}));
        adeno = addItem(voc, root, 3, "Предстательная железа", "2", true,
                        tnmData({61}, {8140}, {{1, bits({1}), bits({0}), bits({0})}}));
        neuro = addItem(voc, root, 4, "Предстательная железа, НЭО", "3", true,
                        tnmData({61}, {8041}, {{3, bits({1}), bits({0}), bits({0})}}));
        voc.Load_HashTable();
    }

    TZVocTNM voc;
    TZVocNode *breast;
    TZVocNode *adeno;
    TZVocNode *neuro;
};

} // namespace

TEST(TZID_TNM, StoredFormByteForByte)
{
    // The second group, stage -1 with empty sets, stays in the group list, but its own stored form
    // is empty.
    const QByteArray vl = tnmData({50}, {}, {{2, 0x2, 0x1, 0x1}, {quint32(-1), 0, 0, 0}});
    EXPECT_EQ(vl, hexBytes("08000000 01000000 32000000"
                           "04000000 00000000"
                           "18000000 02000000"
                           "1000 02000000 02000000 01000000 01000000"
                           "0000"));

    TZID_TNM data(nullptr, nullptr);
    data.LoadFromString(vl);
    EXPECT_EQ(data.Tops, QList<qint32>{50});
    EXPECT_TRUE(data.Morphs.isEmpty());
    ASSERT_EQ(data.Groups.size(), 2);
    EXPECT_EQ(data.Groups[0].Stage, 2);
    EXPECT_EQ(data.Groups[0].Set_TNM_T, 0x2u);
    EXPECT_TRUE(data.Groups[1].IsEmpty());
    EXPECT_EQ(data.Groups[1].GetDataAsString(), QByteArray());
    // Writing the data back after reading it gives the same bytes.
    EXPECT_EQ(data.GetDataAsString(), vl);

    // Cleared data has an empty stored form, and loading an empty string gives empty data.
    data.Clear();
    EXPECT_EQ(data.GetDataAsString(), QByteArray());
    data.LoadFromString(QByteArray());
    EXPECT_TRUE(data.IsEmpty());
}

TEST(TZID_TNM, DamagedDataRaiseAndChangeNothing)
{
    const QByteArray good = tnmData({50, 51}, {8140}, {{2, 0x2, 0x1, 0x1}});
    TZID_TNM data(nullptr, nullptr);
    data.LoadFromString(good);
    const struct
    {
        const char *Name;
        QByteArray Data;
    } cases[] = {
        {"short length", hexBytes("08 00")},
        {"cut inside a part", good.left(10)},
        {"morphologies and groups missing", good.left(16)},
        {"one byte too many", good + '\0'},
        {"list count beyond its part", hexBytes("08000000 03000000 32000000 00000000 00000000")},
        {"list part longer than its count", hexBytes("0C000000 01000000 32000000 33000000 00000000 00000000")},
        {"group string of 15 bytes",
         hexBytes("04000000 00000000 00000000 15000000 01000000 0F00 020000000200000001000000010000")},
        {"group count beyond its part", hexBytes("04000000 00000000 00000000 04000000 05000000")},
    };
    // All damaged inputs raise the same message. The data read from good stays unchanged, so
    // LoadFromString checks the whole input before it replaces anything.
    for (const auto &c : cases) {
        try {
            data.LoadFromString(c.Data);
            ADD_FAILURE() << c.Name << ": no error";
        } catch (const EZRuntimeError &e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Данные элемента справочника повреждены!")) << c.Name;
        }
        EXPECT_EQ(data.GetDataAsString(), good) << c.Name;
    }
}

// Morphology 8500 still finds the breast item, so an item without morphologies accepts any
// morphology. Top 51 finds the breast item through its second topography.
TEST(TZVocTNM, StageOfCombinations)
{
    TNMFixture f;
    const struct
    {
        const char *Name;
        quint16 Top, Morph;
        qint16 T, N, M;
        qint16 Stage;
    } cases[] = {
        {"first group", 50, 8500, 1, 0, 0, 1},
        {"second site of the item", 51, 8500, 3, 1, 0, 2},
        {"metastases", 50, 8500, 2, 3, 1, 4},
        {"groups tried in order", 50, 8500, 1, 0, 1, 4},
        {"no group holds it", 50, 8500, 1, 2, 0, -1},
        {"unknown topography", 18, 8500, 1, 0, 0, -1},
        {"morphology of the first item", 61, 8140, 1, 0, 0, 1},
        {"morphology of the second item", 61, 8041, 1, 0, 0, 3},
        {"morphology of no item", 61, 9999, 1, 0, 0, -1},
        {"T beyond the set", 50, 8500, 33, 0, 0, -1},
        {"T not chosen", 50, 8500, -1, 0, 0, -1},
        {"M beyond the set", 50, 8500, 2, 0, 32, -1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(f.voc.GetStageFromTNM(c.Top, c.Morph, c.T, c.N, c.M), c.Stage) << c.Name;

    // GetNodeOfTop returns the first item added for a topography. GetNodesOfTop returns all of
    // them in the order they were added. An unknown topography gives nullptr.
    EXPECT_EQ(f.voc.GetNodeOfTop(51), f.breast);
    EXPECT_EQ(f.voc.GetNodeOfTop(61), f.adeno);
    EXPECT_EQ(f.voc.GetNodesOfTop(61), (QList<TZVocNode *>{f.adeno, f.neuro}));
    EXPECT_EQ(f.voc.GetNodeOfTop(18), nullptr);
}

TEST(TZVocTNM, DamagedItemStopsTheIndexBuildAndNamesTheItem)
{
    TNMFixture f;
    f.neuro->Data()->VL = hexBytes("01");
    try {
        // The rebuild raises and names the damaged item by its code "3".
        f.voc.Load_HashTable();
        ADD_FAILURE() << "no error";
    } catch (const EZRuntimeError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Данные элемента справочника \"3\" повреждены!"));
    }
    // The index in place still answers; the damaged item is reported when reached.
    EXPECT_EQ(f.voc.GetStageFromTNM(50, 8500, 1, 0, 0), 1);
    EXPECT_EQ(f.voc.GetStageFromTNM(61, 8140, 1, 0, 0), 1);
    // The breast item and the first prostate item still resolve through the old index. Only a
    // lookup that reaches the damaged item raises.
    EXPECT_THROW(f.voc.GetStageFromTNM(61, 8041, 1, 0, 0), EZRuntimeError);
}

TEST(TZID_TNM, DataTextOfAnItem)
{
    TZCheckedVocTree sick, morph, stvoc;
    addItem(sick, nullptr, 50, "Молочная железа", "C50");
    addItem(sick, nullptr, 51, "Вульва", "C51");
    sick.MakeQuickItems();
    addItem(morph, nullptr, 8140, "Аденокарцинома", "8140/3");
    morph.MakeQuickItems();
    // Builds a TZSVoc from code/text pairs. In the expected text it turns stage 2 into "IIA" and T
    // codes into their names.
    const auto svoc = [](const QList<QPair<quint16, const char *>> &items) {
        auto voc = std::make_unique<TZSVoc>(false, siDash, false, zstNone, false);
        QList<TZVocItemDataAsRec> records;
        for (const auto &[cd, text] : items) {
            TZVocItemDataAsRec record;
            record.Load(cd, QString::fromUtf8(text), QString());
            records.append(record);
        }
        voc->LoadFromArrOfVocItemDataAsRec(records);
        voc->LoadItems(tvNone);
        return voc;
    };
    const auto stages = svoc({{1, "I"}, {2, "IIA"}});
    const auto t = svoc({{0, "0"}, {1, "1"}, {2, "2"}});
    const auto n = svoc({{0, "0"}, {1, "1"}});
    const auto m = svoc({{0, "0"}, {1, "1"}});
    const TZVocs_TNM vocs(&sick, &morph, &stvoc, stages.get(), t.get(), n.get(), m.get());

    TZVocTNM voc;
    TZVocNode *node = addItem(voc, nullptr, 1, "Молочная железа", "1", true,
                              tnmData({50, 51}, {8140}, {{2, bits({1, 2}), bits({0}), bits({0})}}));
    TZID_TNM data(nullptr, &vocs);
    // Topographies appear by their quick-item codes, morphology as "8140/3", and the group as its
    // stage name followed by the T, N and M values its bits allow.
    EXPECT_EQ(data.GetDataText(node),
              QStringLiteral("    { C50, C51 } { 8140/3 }  { IIA <->  ( T: 1, 2 ),   ( N: 0 ),   ( M: 0 ) }"));

    node->Data()->VL = tnmData({}, {}, {{2, bits({1}), bits({0}), bits({0})}});
    // With no topographies the text is empty. Damaged data also gives an empty text instead of
    // raising.
    EXPECT_EQ(data.GetDataText(node), QString());
    node->Data()->VL = hexBytes("01");
    EXPECT_EQ(data.GetDataText(node), QString());
}
