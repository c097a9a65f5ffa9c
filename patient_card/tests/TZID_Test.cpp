/*
 * Tests the validators that vocabulary trees carry for a patient card: how each stores its
 * settings in a node's byte data, what text it shows for that data and whether it lets a choice
 * through. TopsFixture builds a topography tree and a morphology tree. Most tests write bytes into
 * the morphology item's VL and load them into a validator. They then pass the patient's value
 * through Load_ChoiceCheckInfo and compare the Ok flag and notes that AllowChoice or ValidateTop
 * return. The last test checks that ZClearSickIDs resets the values those checks read across
 * several trees.
 */
#include "patient_card/TZID_.h"
#include "codec/ZSystem.h"
#include "foundation/TZCheckedVocTree.h"
#include "foundation/TZLVoc.h"
#include "patient_card/ZSickIDs.h"
#include "platform/core/AnsiText.h"
#include "testing/VocTestHelpers.h"
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

// Passed to every topography validator and expected back as the text of the info note for an
// unlikely pair, while ErrorText is the text of the error note.
const QString RareText = QStringLiteral("Внимание! Маловероятное сочетание морфологического типа и топографии!");
const QString ErrorText = QStringLiteral("Выбранный морфологический тип не соответствует топографии пациента!");

// An item whose text is given in UTF-8 and stored in the 8-bit form.
TZVocNode *addAnsiItem(TZVocTree &tree, TZVocNode *parent, quint16 cd, const char *text, const char *id)
{
    TZVocNode *node = addItem(tree, parent, cd, "", id);
    node->Data()->Text = AnsiFromUnicode(QString::fromUtf8(text));
    return node;
}

// A topography tree (C18, C50 with C50.4, C61) and a morphology tree whose
// item 2 has a child without data of its own.
struct TopsFixture
{
    // C50.4 (CD 504) sits under C50, which lets the checks tell a listed topography from its
    // descendants; the morphology child starts with empty data.
    TopsFixture()
    {
        addAnsiItem(sick, nullptr, 18, "Ободочная кишка", "C18");
        TZVocNode *c50 = addAnsiItem(sick, nullptr, 50, "Молочная железа", "C50");
        addAnsiItem(sick, c50, 504, "Верхненаружный квадрант", "C50.4");
        addAnsiItem(sick, nullptr, 61, "Предстательная железа", "C61");
        sick.MakeQuickItems();
        item = addAnsiItem(morph, nullptr, 2, "Протоковая карцинома", "8500/3");
        child = addAnsiItem(morph, item, 3, "Внутрипротоковая", "8500/2");
        // In radio-choice mode a child without data takes its parent's list; the checks test
        // switches to edit mode to change that.
        morph.SetZVocMode(vmRadioChoice);
    }

    // Builds the extended stored form: a two-byte little-endian count, then for each element its
    // two-byte CD and one state byte, so {{50, 1}} gives 01 00 32 00 01. An empty list gives no
    // bytes at all rather than a zero count, which matches the empty case of the stored form.
    static QByteArray extList(const QList<QPair<quint16, quint8>> &elements)
    {
        QByteArray vl;
        if (elements.isEmpty())
            return vl;
        ZAppendValueBytes(vl, quint32(elements.size()), 2);
        for (const auto &[cd, state] : elements) {
            ZAppendValueBytes(vl, cd, 2);
            vl += char(state);
        }
        return vl;
    }

    TZCheckedVocTree sick;
    TZCheckedVocTree morph;
    TZVocNode *item;
    TZVocNode *child;
};

} // namespace

TEST(TZID_ExtTops, StoredFormAndDataTexts)
{
    TopsFixture f;
    // State 0 adds no mark, 1 adds "?", 2 adds "!" and a state such as 7 adds none; a CD missing
    // from the topography tree (999, stored as E7 03) keeps its mark but shows no ID.
    const struct
    {
        QList<QPair<quint16, quint8>> Elements;
        const char *Hex;
        const char *Text;
    } cases[] = {
        {{}, "", ""},
        {{{50, 0}}, "01 00 32 00 00", " {C50}"},
        {{{50, 0}, {18, 1}, {504, 2}}, "03 00 32 00 00 12 00 01 F8 01 02", " {C50,C18?,C50.4!}"},
        {{{61, 7}, {999, 1}}, "02 00 3D 00 07 E7 03 01", " {C61,?}"},
    };
    for (const auto &c : cases) {
        // A new writer each round starts from an empty list, and the elements are appended in the
        // given order, so 504 is written last as F8 01.
        TZID_ExtTops ext(nullptr, &f.morph, &f.sick, nullptr, ErrorText, RareText);
        for (const auto &[cd, state] : c.Elements)
            ext.Tops.append(TZID_Tops_Item{cd, state, 0}.AsInteger());
        const QByteArray vl = ext.GetDataAsString();
        EXPECT_EQ(vl, hexBytes(c.Hex)) << c.Hex;

        // A separate reader takes the text from the node's data alone, so it shows the bytes just
        // written.
        f.item->Data()->VL = vl;
        TZID_ExtTops reader(nullptr, &f.morph, &f.sick, nullptr, ErrorText, RareText);
        EXPECT_EQ(reader.GetDataText(f.item), QString::fromUtf8(c.Text)) << c.Hex;
        reader.LoadFromString(vl);
        // Reading the bytes back must give the same packed items that were appended.
        EXPECT_EQ(reader.Tops, ext.Tops) << c.Hex;
    }

    // The plain list keeps two bytes per element.
    TZID_Tops tops(nullptr, &f.morph, &f.sick, nullptr, ErrorText, RareText);
    tops.Tops = {50, 18};
    // The count comes first as in the extended form, then 32 00 for C50 and 12 00 for C18, with no
    // state byte.
    EXPECT_EQ(tops.GetDataAsString(), hexBytes("02 00 32 00 12 00"));
}

TEST(TZID_ExtTops, TopographyChecks)
{
    using E = QList<QPair<quint16, quint8>>;
    const TZNote error{TZNote::nkError, ErrorText};
    const TZNote rare{TZNote::nkInfo, RareText};
    // A listed topography admits itself and its descendants, and the nearest listed node on the
    // way up from TopCD decides, so with {50, 2} and {504, 0} the choice for 504 passes. State 0
    // allows silently, 1 allows with the info note, 2 refuses with the error note, and an unknown
    // state such as 3 refuses with no note. RareOff and ErrorOff drop the notes without changing
    // Ok. TopCD 0 skips the check, and a CD such as 999 that is not in the tree is refused.
    const struct
    {
        const char *Name;
        E Elements;
        qint32 TopCD;
        bool OnChild, Edit, ErrorOff, RareOff;
        bool Allowed;
        QList<TZNote> Notes;
    } cases[] = {
        {"no list accepts any", {}, 18, false, false, false, false, true, {}},
        {"other topography refused", {{50, 0}}, 18, false, false, false, false, false, {error}},
        {"child topography accepted", {{50, 0}}, 504, false, false, false, false, true, {}},
        {"same topography accepted", {{50, 0}}, 50, false, false, false, false, true, {}},
        {"unlikely accepted after message", {{50, 1}}, 504, false, false, false, false, true, {rare}},
        {"unlikely silenced", {{50, 1}}, 504, false, false, false, true, true, {}},
        {"impossible refused", {{50, 2}}, 50, false, false, false, false, false, {error}},
        {"impossible silenced", {{50, 2}}, 504, false, false, true, false, false, {}},
        {"refusal silenced", {{18, 0}}, 50, false, false, true, false, false, {}},
        {"nearest listed node decides", {{50, 2}, {504, 0}}, 504, false, false, false, false, true, {}},
        {"nearest listed node refuses", {{50, 0}, {504, 2}}, 504, false, false, false, false, false, {error}},
        {"no topography set", {{50, 2}}, 0, false, false, false, false, true, {}},
        {"unknown topography refused", {{50, 0}}, 999, false, false, false, false, false, {error}},
        {"unknown state refused silently", {{50, 3}}, 50, false, false, false, false, false, {}},
        {"child inherits the list", {{50, 2}}, 50, true, false, false, false, false, {error}},
        {"child in edit mode has its own data", {{50, 2}}, 50, true, true, false, false, true, {}},
    };
    for (const auto &c : cases) {
        // Each row gets a fresh fixture, since it rewrites the item's data and the tree mode.
        TopsFixture f;
        f.item->Data()->VL = TopsFixture::extList(c.Elements);
        f.morph.SetZVocMode(c.Edit ? vmEdit : vmRadioChoice);
        TZID_ExtTops ext(nullptr, &f.morph, &f.sick, nullptr, ErrorText, RareText);
        ext.ErrorMessageOff = c.ErrorOff;
        ext.RareMessageOff = c.RareOff;
        // In radio-choice mode, loading the child reads its parent item's list, so the child is
        // refused like the item; in edit mode the child's own empty data is used and the choice
        // passes.
        ext.Load(c.OnChild ? f.child : f.item);
        ext.Load_ChoiceCheckInfo(c.TopCD);
        const TZResult allowed = ext.AllowChoice(f.morph);
        EXPECT_EQ(allowed.Ok, c.Allowed) << c.Name;
        EXPECT_EQ(allowed.Notes, c.Notes) << c.Name;
    }
}

// Space on a morphology: an unlikely pair is chosen with its notice, an
// impossible one is refused.
TEST(TZID_ExtTops, SpaceTakesAnUnlikelyPairWithItsNoticeAndRefusesAnImpossibleOne)
{
    TopsFixture f;
    TZID_ExtTops ext(nullptr, &f.morph, &f.sick, nullptr, ErrorText, RareText);
    // Once the validator is attached to the morphology tree, ChooseSelected runs its check before
    // checking the item.
    f.morph.SetZID(&ext);
    ext.Load_ChoiceCheckInfo(504);
    f.morph.SetSelected(f.item);

    // The data is changed after selection, and each ChooseSelected result follows the current
    // data, so the list is read when the choice is made.
    f.item->Data()->VL = TopsFixture::extList({{50, 2}});
    const TZResult refused = f.morph.ChooseSelected();
    EXPECT_FALSE(refused.Ok);
    EXPECT_EQ(refused.Notes, (QList<TZNote>{{TZNote::nkError, ErrorText}}));
    // A refused choice leaves nothing checked.
    EXPECT_EQ(f.morph.Checked(), nullptr);

    f.item->Data()->VL = TopsFixture::extList({{50, 1}});
    const TZResult chosen = f.morph.ChooseSelected();
    EXPECT_TRUE(chosen.Ok);
    EXPECT_EQ(chosen.Notes, (QList<TZNote>{{TZNote::nkInfo, RareText}}));
    EXPECT_EQ(f.morph.Checked(), f.item);
}

TEST(TZID_Tops, PlainListAcceptsEveryListedTopography)
{
    TopsFixture f;
    // Count 1, then CD 50 as 32 00, with no state byte.
    f.item->Data()->VL = hexBytes("01 00 32 00");
    TZID_Tops tops(nullptr, &f.morph, &f.sick, nullptr, ErrorText, RareText);
    // The child has no data, so loading it finds the list on the parent, and TreeNode then reports
    // the item that owns the list.
    tops.Load(f.child);
    EXPECT_EQ(tops.TreeNode(), f.item);
    // C50.4 descends from the listed C50, so it passes without notes; C18 is not under any listed
    // node.
    const TZResult listed = tops.ValidateTop(504);
    EXPECT_TRUE(listed.Ok && listed.Notes.isEmpty());
    const TZResult other = tops.ValidateTop(18);
    EXPECT_FALSE(other.Ok);
    EXPECT_EQ(other.Notes, (QList<TZNote>{{TZNote::nkError, ErrorText}}));
}

TEST(TZID_ExtTops, StatesTravelThroughTheCheckedSource)
{
    TopsFixture f;
    TZID_ExtTops ext(nullptr, &f.morph, &f.sick, nullptr, ErrorText, RareText);
    ext.LoadFromString(hexBytes("03 00 32 00 00 12 00 01 F8 01 02"));
    f.sick.SetZID_Ext(&ext);
    f.sick.SetZVocMode(vmExtFullChoice);
    // With the validator attached as the tree's extended validator in full-choice mode,
    // LoadToCheckedObjects checks the listed nodes. SetImage then draws each node by its state: 8
    // for state 0, 13 for state 1 and 14 for state 2.
    ext.LoadToCheckedObjects();
    for (TZVocNode *node : f.sick.CheckedObjects())
        f.sick.SetImage(node);
    EXPECT_EQ(f.sick.GetNodeOfCd(50)->ImageIndex(), 8);
    EXPECT_EQ(f.sick.GetNodeOfCd(18)->ImageIndex(), 13);
    EXPECT_EQ(f.sick.GetNodeOfCd(504)->ImageIndex(), 14);

    int image = 1, selected = 1;
    // A node outside the list that has its own choice info leaves both indexes as they were passed
    // in.
    f.sick.GetNodeOfCd(61)->Data()->SetInfo(new TZVocChoiceTypeInfo(5));
    ext.GetCheckedImageIndex(f.sick.GetNodeOfCd(61), image, selected);
    EXPECT_EQ(image, 1);
    EXPECT_EQ(selected, 1);

    // Taken back in the order of the IDs, each with its state.
    ext.LoadFromCheckedObjects();
    // C18 now comes first, then C50 and C50.4, each keeping the state it had.
    EXPECT_EQ(ext.GetDataAsString(), hexBytes("03 00 12 00 01 32 00 00 F8 01 02"));
}

TEST(TZID_ExtTops, ListViewLinesFollowTheList)
{
    TopsFixture f;
    QTreeWidget view;
    // The first column holds the ID and text, the second the state word.
    view.setColumnCount(2);
    TZID_ExtTops ext(nullptr, &f.morph, &f.sick, &view, ErrorText, RareText);
    ext.LoadFromString(hexBytes("03 00 32 00 00 12 00 01 F8 01 02"));
    // One line is made per element, in list order; state 0 leaves the second column empty.
    ext.LoadListView();
    ASSERT_EQ(view.topLevelItemCount(), 3);
    EXPECT_EQ(view.topLevelItem(0)->text(0), QStringLiteral("C50. Молочная железа"));
    EXPECT_EQ(view.topLevelItem(0)->text(1), QString());
    EXPECT_EQ(view.topLevelItem(1)->text(1), QStringLiteral("маловероятно"));
    EXPECT_EQ(view.topLevelItem(2)->text(1), QStringLiteral("невозможно"));

    view.setCurrentItem(view.topLevelItem(1));
    // Removing the current line also removes C18 from Tops, so the count drops to 2; a line stays
    // current and selected afterwards.
    ext.DeleteListItem();
    EXPECT_EQ(ext.GetDataAsString(), hexBytes("02 00 32 00 00 F8 01 02"));
    ASSERT_EQ(view.topLevelItemCount(), 2);
    ASSERT_NE(view.currentItem(), nullptr);
    EXPECT_TRUE(view.currentItem()->isSelected());

    ext.Clear();
    EXPECT_EQ(view.topLevelItemCount(), 0);
    EXPECT_TRUE(ext.Tops.isEmpty());
}

TEST(TZID_ExtTops, DamagedListRaisesAndKeepsTheList)
{
    TopsFixture f;
    TZID_ExtTops ext(nullptr, &f.morph, &f.sick, nullptr, ErrorText, RareText);
    // A valid list is loaded first so each failing load can be compared with it.
    ext.LoadFromString(hexBytes("01 00 32 00 02"));
    const QList<quint32> before = ext.Tops;
    // Each sample is damaged in its own way: a lone byte where the two-byte count belongs, an
    // element without its state byte, a count larger than the elements given, and a trailing byte
    // after the last element. Each one throws and leaves Tops as it was.
    for (const char *hex : {"01", "01 00 32 00", "02 00 32 00 00", "01 00 32 00 00 FF"}) {
        EXPECT_THROW(ext.LoadFromString(hexBytes(hex)), EZRuntimeError) << hex;
        EXPECT_EQ(ext.Tops, before) << hex;
    }

    // Through a node the error names the item; a plain list does not read
    // the extended layout.
    f.item->Data()->VL = hexBytes("01 00 32 00");
    try {
        // The child has no data, so the bytes come from the parent and the message names the
        // parent's ID 8500/3; the four bytes lack the state byte the extended form needs.
        ext.Load(f.child);
        ADD_FAILURE() << "no error";
    } catch (const EZRuntimeError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Данные элемента справочника \"8500/3\" повреждены!"));
    }
    EXPECT_EQ(ext.Tops, before);
    TZID_Tops tops(nullptr, &f.morph, &f.sick, nullptr, ErrorText, RareText);
    // The five bytes of the extended form are not a valid plain list.
    EXPECT_THROW(tops.LoadFromString(hexBytes("01 00 32 00 00")), EZRuntimeError);
}

TEST(TZID_Region, RegionAndTerritoryCode)
{
    // Data is stored as the region ID, a comma and the territory code. Only the first comma
    // splits, so "45,12,34" keeps "12,34" as the territory, and an empty territory is written
    // without its comma, so "45," becomes "45".
    const struct
    {
        const char *Stored, *RegionID, *TerrCd, *Written;
    } cases[] = {
        {"", "", "", ""},
        {"45", "45", "", "45"},
        {"45,1234", "45", "1234", "45,1234"},
        {"45,", "45", "", "45"},
        {"45,12,34", "45", "12,34", "45,12,34"},
    };
    TZCheckedVocTree voc;
    TZVocNode *node = addAnsiItem(voc, nullptr, 1, "Курганская область", "45");
    for (const auto &c : cases) {
        TZID_Region region;
        region.LoadFromString(c.Stored);
        EXPECT_EQ(region.RegionID, QString::fromUtf8(c.RegionID)) << c.Stored;
        EXPECT_EQ(region.TerrCdAsStr, QString::fromUtf8(c.TerrCd)) << c.Stored;
        EXPECT_EQ(region.GetDataAsString(), QByteArray(c.Written)) << c.Stored;

        // The static getters read the same split directly from a node's data.
        node->Data()->VL = c.Stored;
        EXPECT_EQ(TZID_Region::GetRegionID(node), QString::fromUtf8(c.RegionID)) << c.Stored;
        EXPECT_EQ(TZID_Region::GetTerrCdAsStr(node), QString::fromUtf8(c.TerrCd)) << c.Stored;
        // The display text wraps the stored string in braces after a space, and empty data gives
        // empty text.
        EXPECT_EQ(region.GetDataText(node), *c.Stored ? QStringLiteral(" {%1}").arg(c.Stored) : QString());
    }
    // With no node, the region ID is empty.
    EXPECT_EQ(TZID_Region::GetRegionID(nullptr), QString());
}

TEST(TZID_SVoc, ListStringRoundTripAndDamage)
{
    // One line: CD 1, text "A", no ID, out code 5, no flags; then the caption "Cap".
    const QByteArray stored = hexBytes("01 00 01 00 01 41 00 05 00 00 03 43 61 70");
    TZLVocRefCB list;
    // The validator fills the given list when it loads and writes from that list when it saves.
    TZID_SVoc svoc(nullptr, &list);
    svoc.LoadFromString(stored);
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.Item(0)->Data()->Text, QByteArray("A"));
    EXPECT_EQ(svoc.GetDataAsString(), stored);

    // The count claims two lines but the bytes stop inside the first; the load throws, and both
    // the list and the stored form stay as they were.
    EXPECT_THROW(svoc.LoadFromString(hexBytes("02 00 01 00 01 41")), EZRuntimeError);
    EXPECT_EQ(list.Count(), 1);
    EXPECT_EQ(svoc.GetDataAsString(), stored);

    // Empty bytes are accepted and clear the list, and an empty list writes no bytes.
    svoc.LoadFromString(QByteArray());
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(svoc.GetDataAsString(), QByteArray());
}

TEST(TZID_Prep, FlagsStoredFormAndTexts)
{
    // Bit 01 sets OnlyCourse to 3 and bit 02 sets it to 4, and 01 wins when both are set. Bits 04,
    // 08 and 10 choose the chem, horm or other root part, and the lowest one set wins, so 18 gives
    // rupHorm and 1F gives rupChem. Flags of zero are stored as no bytes.
    const struct
    {
        quint8 Flags;
        const char *Hex, *Text;
        qint32 OnlyCourse;
        TZRootUPart RootUPart;
    } cases[] = {
        {0x00, "", "", 0, rupNone},          {0x01, "01", " {Х}", 3, rupNone},
        {0x02, "02", " {Г}", 4, rupNone},    {0x03, "03", " {ХГ}", 3, rupNone},
        {0x04, "04", " {<X>}", 0, rupChem},  {0x18, "18", " {<Г><О>}", 0, rupHorm},
        {0x10, "10", " {<О>}", 0, rupOther}, {0x1F, "1F", " {ХГ<X><Г><О>}", 3, rupChem},
    };
    TZCheckedVocTree voc;
    TZVocNode *node = addAnsiItem(voc, nullptr, 1, "Цисплатин", "");
    for (const auto &c : cases) {
        TZID_Prep prep(nullptr, QString(), QString());
        prep.LoadFromString(QByteArray(1, char(c.Flags)));
        EXPECT_EQ(prep.GetDataAsString(), hexBytes(c.Hex)) << c.Hex;
        EXPECT_EQ(prep.OnlyCourse(), c.OnlyCourse) << c.Hex;
        EXPECT_EQ(prep.RootUPart(), c.RootUPart) << c.Hex;

        node->Data()->VL = hexBytes(c.Hex);
        TZID_Prep reader(nullptr, QString(), QString());
        // A fresh reader takes the text and both values from the node's data, and they must match
        // what the loaded validator reports.
        EXPECT_EQ(reader.GetDataText(node), QString::fromUtf8(c.Text)) << c.Hex;
        EXPECT_EQ(reader.GetNode_OnlyCourse(node), c.OnlyCourse) << c.Hex;
        EXPECT_EQ(reader.GetNode_RootUPart(node), c.RootUPart) << c.Hex;
    }
}

TEST(TZID_Prep, CourseChecks)
{
    const QString chem = QStringLiteral("Данный препарат не применяется при химиотерапии!");
    const QString horm = QStringLiteral("Данный препарат не применяется при гормоноиммунотерапии!");
    // A drug limited to one course is refused for the other, with the message of the course tried:
    // flags 02 (course 4 only) with course 3 give the chem text, and flags 03 count as course 3
    // only. Courses 0 and 5 pass, as do flags without course bits, and ErrorOff keeps the refusal
    // but drops the note.
    const struct
    {
        quint8 Flags;
        qint32 CourseTp;
        bool ErrorOff;
        bool Allowed;
        QString Message;
    } cases[] = {
        {0x00, 3, false, true, {}},    {0x02, 3, false, false, chem}, {0x01, 4, false, false, horm},
        {0x01, 3, false, true, {}},    {0x02, 4, false, true, {}},    {0x03, 3, false, true, {}},
        {0x03, 4, false, false, horm}, {0x02, 0, false, true, {}},    {0x02, 5, false, true, {}},
        {0x02, 3, true, false, {}},    {0x1C, 4, false, true, {}},
    };
    TZCheckedVocTree voc;
    for (const auto &c : cases) {
        TZID_Prep prep(nullptr, chem, horm);
        prep.ErrorMessageOff = c.ErrorOff;
        prep.LoadFromString(QByteArray(1, char(c.Flags)));
        prep.Load_ChoiceCheckInfo(c.CourseTp);
        const TZResult allowed = prep.AllowChoice(voc);
        EXPECT_EQ(allowed.Ok, c.Allowed) << int(c.Flags) << ' ' << c.CourseTp;
        const QList<TZNote> expected =
            c.Message.isEmpty() ? QList<TZNote>() : QList<TZNote>{{TZNote::nkError, c.Message}};
        EXPECT_EQ(allowed.Notes, expected) << int(c.Flags) << ' ' << c.CourseTp;
    }
}

TEST(TZID_Prep, KindsOfUserDrugsAndFixedCodes)
{
    TZID_Prep prep(nullptr, QString(), QString());
    // The codes map the validator's values to CDs: the output row groups for drug kinds, then the
    // courses and the root parts.
    prep.Codes.PrepChem = 1;
    prep.Codes.PrepHorm = 2;
    prep.Codes.PrepDrugTherapy = 3;
    prep.Codes.CourseChem = 11;
    prep.Codes.CourseHorm = 12;
    prep.Codes.RootChem = 21;
    prep.Codes.RootHorm = 22;
    prep.Codes.RootOther = 23;
    const struct
    {
        qint32 Group;
        quint8 Flags;
        qint32 CourseCD;
    } cases[] = {{1, 0x01, 11}, {2, 0x02, 12}, {3, 0x01, 11}, {4, 0x00, -1}};
    for (const auto &c : cases) {
        prep.LoadFromString(hexBytes("1C"));
        TZVocOutRow row;
        row.Group = c.Group;
        // LoadFromOut sets the course bits from the row's group: PrepChem and PrepDrugTherapy give
        // 01, PrepHorm gives 02 and another group, such as 4, gives none. The root bits preloaded
        // as 1C are cleared each time.
        prep.LoadFromOut(&row);
        EXPECT_EQ(prep.BoolValues(), c.Flags) << c.Group;
        // The course bit maps to CourseChem or CourseHorm, and no bit gives -1; with no root bit,
        // RootUPartAsCD is -1 as well.
        EXPECT_EQ(prep.OnlyCourseAsCD(), c.CourseCD) << c.Group;
        EXPECT_EQ(prep.RootUPartAsCD(), -1) << c.Group;
    }
    // Each root bit maps to RootChem, RootHorm or RootOther; 0C sets both 04 and 08, chem wins,
    // and the result is 21.
    for (const auto &[hex, cd] : {std::pair{"04", 21}, {"08", 22}, {"10", 23}, {"0C", 21}}) {
        prep.LoadFromString(hexBytes(hex));
        EXPECT_EQ(prep.RootUPartAsCD(), cd) << hex;
    }
}

// What a card left in the validators (the patient's sex and age, the
// diagnosis' topography, the course) no longer limits a later choice.
TEST(ZClearSickIDs, ResetsTheChoiceChecksOfEveryValidator)
{
    TopsFixture f;
    TZID_Sick sick(nullptr, QStringLiteral("пол"), QStringLiteral("возраст"));
    TZID_Tops tops(nullptr, &f.morph, &f.sick, nullptr, ErrorText, RareText);
    TZID_Prep prep(nullptr, QStringLiteral("химиотерапия"), QStringLiteral("гормоноиммунотерапия"));
    TZCheckedVocTree drugs, plain;
    f.sick.SetZID(&sick);
    f.morph.SetZID(&tops);
    drugs.SetZID(&prep);
    // Non-zero sex, age, topography and course values, so each reset below can be seen.
    sick.Load_ChoiceCheckInfo(2, 64);
    tops.Load_ChoiceCheckInfo(504);
    prep.Load_ChoiceCheckInfo(TZID_Prep::CourseTp_Chem);

    // The list may hold a tree with no validator and a null entry; both are passed over, and every
    // attached validator's check values go back to 0.
    ZClearSickIDs({&f.sick, &f.morph, &drugs, &plain, nullptr});

    EXPECT_EQ(sick.CheckInfo_SexCD, 0);
    EXPECT_EQ(sick.CheckInfo_Age, 0);
    EXPECT_EQ(tops.CheckInfo_TopCD(), 0);
    EXPECT_EQ(prep.CheckInfo_CourseTp, 0);
    // f is destroyed after sick and tops, so its trees are detached before those validators go out
    // of scope; drugs is detached the same way.
    f.sick.SetZID(nullptr);
    f.morph.SetZID(nullptr);
    drugs.SetZID(nullptr);
}
