// The query item catalogue over a main tree shaped as the vocabulary data
// delivers it: the special items, each item's criterion kind, column and
// vocabulary, the start-up errors, and a template built from catalogue
// items down to its stored string and SQL.
#include "queries_reports/ZQLoader.h"
#include "QueryFixtures.h"
#include "codec/ZSystem.h"
#include "foundation/CommDX.h"
#include "foundation/TZCustomVocHT.h"
#include "queries_reports/TZID_QT_CustomInterval.h"
#include "queries_reports/TZQueryTmp.h"
#include <QHash>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <typeinfo>

namespace {

// The main tree of sections A to K and their items, as loaded from the
// vocabulary data (without the special items); every vocabulary the
// catalogue asks for is made on demand and remembered.
struct TCatalogueFixture
{
    // Builds the main tree from the catalogue's own item list, so every ordinary item exists
    // before the load. It leaves out B.20 and the L items, because load() adds those through the
    // special-item routines. Each letter's first item creates its section node. That node's code
    // is 200 plus the letter's character value, so 'A' (65) gives 265. Items get running codes
    // from 1 in list order, so their codes never collide with section codes.
    TCatalogueFixture()
    {
        QHash<char, TZVocNode *> sections;
        quint16 cd = 1;
        for (const QByteArray &id : TZQLoader::ItemIds()) {
            if (id == "B.20" || id.startsWith('L'))
                continue;
            const char letter = id[0];
            if (!sections.contains(letter))
                sections[letter] =
                    main.AddItem(nullptr, quint16(200 + letter), QByteArray(1, letter), QByteArray(1, letter), false);
            // The node id is the catalogue id itself, so FindNodeID and GetCdOfId in the tests
            // resolve by the same strings the loader uses.
            main.AddItem(sections[letter], cd++, "item " + id, id, true);
        }
        main.MakeQuickItems();
        // The editor's tree comes with the same vocabulary data.
        copy.LoadZVocFromZVoc(main);
        sources.FormVoc = &host;
        sources.FormVocSupp = &hostSupp;
        sources.ZVocSTVoc = &choice.voc;
        // Each source prefixes its key differently ("svoc ", the provider name as is, "igx ").
        // Every request then lands in one cache, and the tests can check both the pointer handed
        // out and whether a name was asked for at all.
        sources.SVoc = [this](const QByteArray &id) { return svoc("svoc " + id); };
        sources.RefUser = [this](const QString &provider) { return svoc(provider.toLatin1()); };
        sources.IGXVoc = [this](int n) { return svoc("igx " + QByteArray::number(n)); };
        // Trees are made on first request and kept by name, so repeated requests share one object.
        // A test can compare an item's vocabulary with trees["ZVocSick"].get().
        sources.Tree = [this](const QString &name) {
            auto &tree = trees[name];
            if (!tree)
                tree = std::make_unique<TZCheckedVocTree>();
            return tree.get();
        };
        obsDoc.Load_ZRefInfo(1, 0);
        sources.ZVocObsDoc = &obsDoc;
    }

    // Returns the same two-line vocabulary for a repeated key and makes a new one only for an
    // unseen key. Every call, repeats included, is appended to requested.
    TZSVoc *svoc(const QByteArray &key)
    {
        auto &holder = svocs[key];
        if (!holder)
            holder = std::make_unique<TSVocHolder>(QList<TLine>{{"один", "1", 1}, {"два", "2", 2}});
        requested.append(key);
        return &holder->svoc;
    }

    // The special items must be in both trees before Load, because Load stops with an error when
    // an item such as B.20 is not in the main tree.
    void load()
    {
        Load_SpecialNodes_ZDoc(main, copy);
        Load_SpecialNodes_RPG(main, copy);
        loader.Load(&tmp, sources);
    }

    TScriptedHost host;
    TScriptedHost hostSupp;
    TChoiceTree choice;
    TZVoc_RU_ZRef obsDoc;
    std::map<QByteArray, std::unique_ptr<TSVocHolder>> svocs;
    std::map<QString, std::unique_ptr<TZCheckedVocTree>> trees;
    QList<QByteArray> requested;
    TZQLoaderSources sources;
    TZCheckedVocTree main;
    TZCheckedVocTree copy;
    TZCheckedVocTree voc;
    // Declared after main and voc because it is built from their addresses.
    TZQueryTmp tmp{&main, &voc, nullptr, nullptr, 13};
    TZQLoader loader; // freed before the template that refers to its criteria
};

class ZQLoaderTest : public ::testing::Test
{
protected:
    TCatalogueFixture f;
};

// 102 is the length of ItemIds, from A.1 to L.4. The loop over it below checks that each position
// has a criterion.
TEST_F(ZQLoaderTest, SpecialItemsJoinBothTreesAndEveryItemGetsItsCriterion)
{
    f.load();
    EXPECT_EQ(f.loader.Count(), 102);
    EXPECT_EQ(TZQLoader::ItemIds().first(), "A.1");
    EXPECT_EQ(TZQLoader::ItemIds().last(), "L.4");

    const struct
    {
        const char *id;
        quint16 cd;
        const char *text;
        const char *parent;
    } special[] = {
        {"B.20", 112, "Лечащий врач", "B"},      {"L", 118, "Патоморфология", nullptr},
        {"L.1", 119, "Дата исследования", "L"},  {"L.2", 120, "Материал исследования", "L"},
        {"L.3", 121, "Забор материала из", "L"}, {"L.4", 122, "Биологический тип опухоли ", "L"},
    };
    // The same six special items, codes and texts must appear in the main tree and in its copy,
    // since the loader's tree and the editor's tree come from the same data.
    for (TZCheckedVocTree *tree : {&f.main, &f.copy})
        for (const auto &s : special) {
            SCOPED_TRACE(s.id);
            TZVocNode *node = tree->FindNodeID(s.id);
            ASSERT_NE(node, nullptr);
            EXPECT_EQ(node->Data()->CD, s.cd);
            EXPECT_EQ(UnicodeFromAnsi(node->Data()->Text), QString::fromUtf8(s.text));
            EXPECT_EQ(tree->GetNodeOfCd(s.cd), node);
            // A root node has no parent, and a null parent string becomes an empty QByteArray, so
            // the L section compares equal to it.
            EXPECT_EQ(node->Parent() ? TZVocTree::GetNodeId(node->Parent()) : QByteArray(), QByteArray(s.parent));
        }
    EXPECT_FALSE(f.main.FindNodeID("L")->Data()->MI);
    EXPECT_EQ(f.main.FindNodeID("L")->Count(), 4);

    // Every item of the main tree carries the catalogue's criterion.
    for (int i = 0; i < f.loader.Count(); ++i) {
        const QByteArray id = TZQLoader::ItemIds()[i];
        EXPECT_EQ(TZCustomTmp::Criterion(f.main.FindNodeID(id)), f.loader.Item(i)) << id.constData();
        EXPECT_EQ(f.loader.ItemOfId(id), f.loader.Item(i));
    }
    // Every small vocabulary and reference was asked for by name.
    for (const char *name :
         {"svoc 01/08", "svoc 02/09_T", "svoc 09/9", "Provider_ObsOrg", "Provider_Section", "igx 2", "igx 4"})
        EXPECT_TRUE(f.requested.contains(name)) << name;
    // No item asks for igx 1, so that vocabulary is never made even though igx 2 to 4 are.
    EXPECT_FALSE(f.requested.contains("igx 1"));
}

TEST_F(ZQLoaderTest, ItemsAreBoundToTheirKindColumnAndVocabulary)
{
    f.load();
    const struct
    {
        const char *id;
        const char *field;
        const std::type_info &kind;
        const char *column;
        qint64 nullValue;
    } cases[] = {
        {"A.1", "FZID_QT_Interval_Number_PatientCd", typeid(TZID_QT_Interval_Number), "A.CD", -2147483647},
        {"A.2", "FZID_QT_Interval_MapNumberAuto", typeid(TZID_QT_Interval_MapNumberAuto), "A.MapNumberAuto", 0},
        {"A.5", "FZID_QT_String_BegFamily", typeid(TZID_QT_String), "A.Family", 0},
        {"A.6", "FZID_QT_Interval_SDate_Birth", typeid(TZID_QT_Interval_SDate_Long), "A.BirthSDate", ZNullSDate},
        {"B.03", "FZID_QT_ZVocabulary_SubArea", typeid(TZID_QT_TZVocabulary), "B.SubAreaCD", 0},
        {"B.08", "FZID_QT_Interval_Number_DsCount_ZNO", typeid(TZID_QT_Interval_Number), "B.DsCount", -1},
        {"B.15", "FZID_QT_Interval_Lifetime", typeid(TZID_QT_Interval_Age), "B.DeathSDate", 0},
        {"B.20", "FZID_QT_ZVoc_RU_ZRef_ObsDoc", typeid(TZID_QT_TZVoc_RU_ZRef), "Z.ZVALUE", -1},
        {"C.06", "FZID_QT_Boolean_Main", typeid(TZID_QT_Boolean), "C.Main", -1},
        {"C.09", "FZID_QT_ZSVoc_TNM_T", typeid(TZID_QT_TZSVoc), "C.TNM_T", -1},
        {"C.15", "FZID_QT_ZSTVoc_LocMet", typeid(TZID_QT_TZSTVoc), "C.LocMet", 0},
        {"C.23", "FZID_QT_Interval_Age_1_Lethality_Ds", typeid(TZID_QT_Interval_Age_1), "B.DeathSDate", 0},
        {"E.08", "FZID_QT_Interval_Float_RayDsDose", typeid(TZID_QT_Interval_Float), "E.RayDsDose", 0},
        {"H.1", "FZID_QT_ZVocabulary_Prep", typeid(TZID_QT_TZVocabulary), "H.PrepCD", 0},
        {"K.03", "FZID_QT_Interval_HospDuration", typeid(TZID_QT_Interval_Duration), "K.EndSDate", 0},
        {"L.1", "FZID_QT_Interval_SDate_IGX_TestSDate", typeid(TZID_QT_Interval_SDate), "L.TestSDate", ZNullSDate},
        {"L.4", "FZID_QT_ZSVoc_IGX_TestRes", typeid(TZID_QT_TZSVoc), "L.Testres", -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.id);
        TZID_QT *criterion = f.loader.ItemOfId(c.id);
        ASSERT_NE(criterion, nullptr);
        EXPECT_EQ(TZQLoader::FieldNameOfId(c.id), QString::fromLatin1(c.field));
        // typeid gives the exact dynamic type, so an item built as a subclass of the expected kind
        // fails this check.
        EXPECT_TRUE(typeid(*criterion) == c.kind) << typeid(*criterion).name();
        EXPECT_EQ(criterion->ZFieldName(), QString::fromLatin1(c.column));
        EXPECT_EQ(criterion->ZNullValue().toLongLong(), c.nullValue);
        // Every criterion refers back to the fixture's template, the one passed to Load.
        EXPECT_EQ(criterion->ZCustomTmp(), &f.tmp);
    }
    // Start columns, widths and units of the computed and decimal items.
    EXPECT_EQ(static_cast<TZID_QT_Interval_Age *>(f.loader.ItemOfId("C.23"))->ZFieldName_Beg(), "C.DsSDate");
    EXPECT_EQ(static_cast<TZID_QT_Interval_Age *>(f.loader.ItemOfId("C.23"))->ZMaxLength(), 2);
    EXPECT_EQ(static_cast<TZID_QT_Interval_Duration *>(f.loader.ItemOfId("K.03"))->ZFieldName_Beg(), "K.BegSDate");
    auto *dose = static_cast<TZID_QT_Interval_Float *>(f.loader.ItemOfId("E.09"));
    EXPECT_EQ(dose->GetFormat(), "##.#");
    EXPECT_EQ(dose->ZUnit(), "Гр");
    auto *family = static_cast<TZID_QT_String *>(f.loader.ItemOfId("A.5"));
    EXPECT_TRUE(family->IsUpperCase());
    EXPECT_FALSE(family->IsContaining());
    EXPECT_EQ(family->ZMaxLength(), 6);
    // Code lists: the small vocabulary, its tree host and the modes.
    auto *tnm = static_cast<TZID_QT_TZSVoc *>(f.loader.ItemOfId("C.09"));
    EXPECT_EQ(tnm->SVoc(), &f.svocs["svoc 02/09_T"]->svoc);
    EXPECT_EQ(tnm->ZVocSTVoc(), &f.choice.voc);
    EXPECT_EQ(tnm->ZVocMode(), vmFullChoiceNoChildren);
    // The loader asked the Tree source for these names, so the map already holds the tree it
    // received.
    EXPECT_EQ(static_cast<TZID_QT_TZVocabulary *>(f.loader.ItemOfId("K.07"))->Voc(), f.trees["ZVocSick"].get());
    EXPECT_EQ(static_cast<TZID_QT_TZVocabulary *>(f.loader.ItemOfId("D.6"))->Voc(), f.trees["ZVocComp"].get());
    EXPECT_EQ(static_cast<TZID_QT_TZSVoc *>(f.loader.ItemOfId("L.3"))->SVoc(), &f.svocs["igx 3"]->svoc);
}

TEST_F(ZQLoaderTest, ExtendedCodesCompareTheRunningNumberOnly)
{
    // Must be set before load, because the kind of criterion for A.1 is chosen at load time;
    // otherwise the dynamic_cast yields null.
    f.sources.IsExtCD = true;
    f.load();
    auto *cd = dynamic_cast<TZID_QT_Interval_Number_Ignore_First_Byte *>(f.loader.ItemOfId("A.1"));
    ASSERT_NE(cd, nullptr);
    cd->Load(true, false, 15, 15);
    // 16777216 is 2^24, so A.CD minus its whole multiples of 2^24 leaves the low 24 bits. A range
    // of 15 to 15 gives a single equality.
    EXPECT_EQ(cd->GetSQL_WHERE(), "((A.CD - (A.CD / 16777216) * 16777216)=15)");
}

TEST_F(ZQLoaderTest, MissingItemsAndVocabulariesStopTheLoad)
{
    // Without the special items, B.20 is missing from the main tree.
    try {
        // No load() call here, so the tree lacks B.20 and the first missing id is reported.
        f.loader.Load(&f.tmp, f.sources);
        FAIL() << "no error";
    } catch (const EZRuntimeError &e) {
        EXPECT_EQ(e.Message(), "Не найден пункт запроса с идентификатором \"B.20\"");
    }
    // A failed load leaves an empty catalogue. It also takes the criteria back off the nodes it
    // had already bound.
    EXPECT_EQ(f.loader.Count(), 0);
    // No item is left pointing at a freed criterion.
    for (TZVocNode *n = f.main.FirstNode(); n; n = f.main.NextNode(n))
        EXPECT_EQ(TZCustomTmp::Criterion(n), nullptr);

    TZCheckedVocTree bare, bareCopy;
    // B.20 hangs under section B, so trees without that section make the special-item step itself
    // fail.
    EXPECT_THROW(Load_SpecialNodes_ZDoc(bare, bareCopy), EZRuntimeError); // no section B

    // With references unavailable, the load now passes the missing-item check. It stops at the
    // first provider it asks for, Provider_PolicyCompany.
    f.sources.RefUser = [](const QString &) -> TZSVoc * { return nullptr; };
    Load_SpecialNodes_ZDoc(f.main, f.copy);
    Load_SpecialNodes_RPG(f.main, f.copy);
    try {
        f.loader.Load(&f.tmp, f.sources);
        FAIL() << "no error";
    } catch (const EZRuntimeError &e) {
        EXPECT_EQ(e.Message(), "Ошибка в процедуре TZQLoader.Load: не загружен справочник \"Provider_PolicyCompany\"!");
    }
    EXPECT_EQ(f.loader.Count(), 0);
}

TEST_F(ZQLoaderTest, ClearTakesTheCriteriaBackFromTheItems)
{
    f.load();
    // Clear empties the catalogue and unbinds every node, the same end state as a failed load.
    f.loader.Clear();
    EXPECT_EQ(f.loader.Count(), 0);
    for (TZVocNode *n = f.main.FirstNode(); n; n = f.main.NextNode(n))
        EXPECT_EQ(TZCustomTmp::Criterion(n), nullptr);
}

TEST_F(ZQLoaderTest, TemplateOfCatalogueItemsStoresAndSelects)
{
    f.load();
    f.tmp.LoadZVocFromMainZVoc();
    static_cast<TZID_QT_String *>(f.loader.ItemOfId("A.5"))->Load(true, false, AnsiFromUnicode("ив"));
    static_cast<TZID_QT_TZSVoc *>(f.loader.ItemOfId("A.7"))->LoadFromCodes({2});
    static_cast<TZID_QT_Boolean *>(f.loader.ItemOfId("C.06"))->Load(true, false, 1);
    static_cast<TZID_QT_Interval_SDate *>(f.loader.ItemOfId("L.1"))->Load(true, false, 14505, 14870);
    // Each value is set before the checked objects are gathered, so the template sees all four
    // items as chosen.
    f.tmp.LoadCheckedObjects(true);

    const QByteArray stored = f.tmp.GetDataAsString();
    const quint16 a5 = f.main.GetCdOfId("A.5");
    const quint16 a7 = f.main.GetCdOfId("A.7");
    const quint16 c06 = f.main.GetCdOfId("C.06");
    // Records in tree order: length, node code, the criterion's part.
    QByteArray expected;
    // Each record is a length byte counting the two code bytes plus the part, then the node code
    // low byte first, then the part. A five-byte part gives a length of 7.
    auto record = [&expected](quint16 cd, const QByteArray &part) {
        expected += char(2 + part.size());
        expected += char(cd & 0xFF);
        expected += char(cd >> 8);
        expected += part;
    };
    record(a5, bytesOf("01 00 02 e8 e2"));
    record(a7, bytesOf("01 00 01 00 02 00"));
    record(c06, bytesOf("01 00 01 00"));
    // 119 is the code the special items give L.1, so this record comes from an item added after
    // the main tree was built.
    record(119, bytesOf("01 00 a9 38 16 3a 00"));
    EXPECT_EQ(hexOf(stored), hexOf(expected));

    QString sql;
    // The SQL is rebuilt from the stored string alone. L.1's column brings in the join on ZIGX.
    f.tmp.GetSQL_JOIN_WHERE(stored, TZQueryTmp::AllTables, sql, false);
    EXPECT_TRUE(sql.contains("JOIN ZIGX AS L")) << sql.toStdString();
    EXPECT_TRUE(sql.endsWith("WHERE (UPPER(A.Family) LIKE 'ИВ%')AND(A.Sex=2)AND(C.Main= 1)"
                             "AND(L.TestSDate>=14505)AND(L.TestSDate<=14870)"))
        << sql.toStdString();
}

} // namespace
