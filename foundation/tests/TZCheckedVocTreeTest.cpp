/*
 * Tests a vocabulary tree whose nodes can be checked. The tests cover how Space toggles checks
 * under each TZVocMode, and how the checked set is written as binary strings, filter texts, bit
 * sets and captions. They also cover how pasted text and tree strings become nodes, how searches
 * move the selection, and how the tree loads from other trees, datasets, data lists and small
 * vocabularies (TZSVoc). CheckFixture builds a five-node tree whose TFakeVocHost counts check
 * changes. SVocFixture builds a four-item small vocabulary and an empty tree whose host plays a
 * user pressing keys while the form is open. Each test or table row builds its fixture fresh, so
 * checks and codes from one case do not reach the next.
 */
#include "foundation/TZCheckedVocTree.h"
#include "codec/ZSystem.h"
#include "foundation/TZID.h"
#include "foundation/TZSVoc.h"
#include "foundation/ZDataArray.h"
#include "foundation/ZDataList.h"
#include "foundation/ZDialogs.h"
#include "platform/dataset/ClientDataSet.h"
#include "testing/VocTestHelpers.h"
#include <gtest/gtest.h>

namespace {

// Reduces a node list to each node's data CD, in list order, so expectations compare plain code
// lists. Every node and its Data() are dereferenced, so the list must hold no null entries.
QList<quint16> codesOf(const QList<TZVocNode *> &nodes)
{
    QList<quint16> codes;
    for (const TZVocNode *node : nodes)
        codes.append(node->Data()->CD);
    return codes;
}

// Roots P (children C1, C2 with child C21) and Q; every node an item.
struct CheckFixture
{
    // Codes 1 to 5 follow insertion order. MakeQuickItems runs once every node exists, and the
    // tests call it again after changing a CD, before they look codes up. SetFormOwner wires the
    // host that counts CheckedChanges.
    CheckFixture()
    {
        p = addItem(voc, nullptr, 1, "P", "1");
        c1 = addItem(voc, p, 2, "C1", "2");
        c2 = addItem(voc, p, 3, "C2", "3");
        c21 = addItem(voc, c2, 4, "C21", "4");
        q = addItem(voc, nullptr, 5, "Q", "5");
        voc.MakeQuickItems();
        voc.SetFormOwner(&host);
    }

    // Keeps the order CheckedObjects gives, which the tests show to be check order: checking Q and
    // then C1 yields {5, 2}.
    QList<quint16> checkedCodes() const { return codesOf(voc.CheckedObjects()); }

    // Selects a node and presses Space.
    TZResult space(TZVocNode *node)
    {
        // ChooseSelected acts on the selection, so selecting first aims the press at the given
        // node; a refusal comes back in the TZResult.
        voc.SetSelected(node);
        return voc.ChooseSelected();
    }

    TZCheckedVocTree voc;
    TFakeVocHost host;
    // Owned by voc; the delete test removes c2 and c21 and does not use them afterwards.
    TZVocNode *p, *c1, *c2, *c21, *q;
};

} // namespace

// Each row sets a mode, presses Space on its codes in order and expects the checked codes in check
// order, with C2 (code 3) turned into a heading first.
TEST(TZCheckedVocRules, SpaceChecksByTheRulesOfEachMode)
{
    const struct
    {
        const char *Name;
        TZVocMode Mode;
        QList<quint16> Presses;
        QList<quint16> Checked;
    } cases[] = {
        {"choice toggles items", vmChoice, {2, 5, 2}, {5}},
        {"choice ignores headings", vmChoice, {3}, {}},
        {"full choice takes headings", vmFullChoice, {3, 1}, {3, 1}},
        {"no children: parent after child", vmFullChoiceNoChildren, {4, 2, 3}, {2, 3}},
        {"no children: child after parent", vmFullChoiceNoChildren, {1, 4}, {4}},
        {"first is radio: first clears others", vmFullChoiceAndFirstIsRadioItem, {2, 5, 1}, {1}},
        {"first is radio: another clears first", vmFullChoiceAndFirstIsRadioItem, {1, 5}, {5}},
    };
    // Traces: in vmChoice, pressing 2, 5, 2 checks C1, checks Q, then unchecks C1, leaving {5}. In
    // vmFullChoiceNoChildren, checking a node drops its checked descendants and ancestors: 4, 2, 3
    // leaves {2, 3} as C2 drops C21, and 1 then 4 leaves {4} as C21 drops P. With the
    // first-is-radio mode, P (code 1) and any other check exclude each other.
    for (const auto &c : cases) {
        CheckFixture f;
        f.c2->Data()->MI = false; // a heading
        f.voc.SetZVocMode(c.Mode);
        for (quint16 cd : c.Presses)
            f.space(f.voc.GetNodeOfCd(cd));
        EXPECT_EQ(f.checkedCodes(), c.Checked) << c.Name;
    }
}

// In vmRadioChoice at most one node is Checked(). Pressing another node moves the check, and
// pressing the checked node clears it. Image 9 marks the radio check and 1 an unchecked item. Each
// of the three presses counts one change, and CheckedObjects stays empty because this mode keeps
// its check in Checked().
TEST(TZCheckedVocRules, RadioChoiceMovesAndClearsTheSingleCheck)
{
    CheckFixture f;
    f.voc.SetZVocMode(vmRadioChoice);
    f.space(f.c1);
    EXPECT_EQ(f.voc.Checked(), f.c1);
    EXPECT_EQ(f.c1->ImageIndex(), 9);
    f.space(f.q);
    EXPECT_EQ(f.voc.Checked(), f.q);
    EXPECT_EQ(f.c1->ImageIndex(), 1);
    EXPECT_EQ(f.voc.GetFirstCheckedCD(), 5);
    f.space(f.q);
    EXPECT_EQ(f.voc.Checked(), nullptr);
    EXPECT_EQ(f.voc.GetFirstCheckedCD(), 0);
    EXPECT_EQ(f.host.CheckedChanges, 3);
    EXPECT_TRUE(f.voc.CheckedObjects().isEmpty());
}

// The descriptor reads C21's VL as a radio item. Checking C21 drops C1, checking Q then drops C21,
// and a later C1 joins Q as an ordinary check, giving {5, 2} in check order.
TEST(TZCheckedVocRules, RadioItemExcludesEveryOtherCheck)
{
    CheckFixture f;
    TZID_STVoc zid;
    f.voc.SetZID(&zid);
    f.c21->Data()->VL = QByteArray("\x01\x00\x01", 3); // R: a radio item
    f.voc.SetZVocMode(vmChoiceAndRadioItem);
    f.space(f.c1);
    f.space(f.c21);
    EXPECT_EQ(f.checkedCodes(), (QList<quint16>{4}));
    f.space(f.q);
    EXPECT_EQ(f.checkedCodes(), (QList<quint16>{5}));
    f.space(f.c1);
    EXPECT_EQ(f.checkedCodes(), (QList<quint16>{5, 2}));
}

// A choice can be refused in two ways. The handler can set choice to 0, in which case the press
// returns with no notes. The descriptor's check can fail, giving Ok false and one error note. In
// neither case is the node checked or a change counted.
TEST(TZCheckedVocRules, RefusalsOfTheHandlerAndTheDescriptor)
{
    CheckFixture f;
    f.voc.SetZVocMode(vmChoice);
    // choice is an out-parameter the tree reads after the call; only C1 is refused.
    f.voc.OnZBefore_TreeNodeChoice = [&f](TZVocNode *node, int &choice) {
        if (node == f.c1)
            choice = 0;
    };
    EXPECT_TRUE(f.space(f.c1).Notes.isEmpty()) << "the handler tells by itself";
    EXPECT_TRUE(f.voc.CheckedObjects().isEmpty());

    // The descriptor carries the two messages it may report; the refusal below expects the first.
    TZID_Sick sick(nullptr, QStringLiteral("Пол не тот"), QStringLiteral("Возраст не тот"));
    f.voc.SetZID(&sick);
    f.q->Data()->VL = QByteArray("\x00\x02", 2); // women only
    // Sets the values the descriptor compares Q's data against; with these the press on Q is
    // refused.
    sick.Load_ChoiceCheckInfo(1, 0);
    const TZResult refused = f.space(f.q);
    EXPECT_FALSE(refused.Ok);
    EXPECT_EQ(refused.Notes, (QList<TZNote>{{TZNote::nkError, QStringLiteral("Пол не тот")}}));
    EXPECT_TRUE(f.voc.CheckedObjects().isEmpty());
    EXPECT_EQ(f.host.CheckedChanges, 0);

    // Full choice asks neither.
    f.voc.SetZVocMode(vmFullChoice);
    // The handler from above is still installed, so success for C1 shows that vmFullChoice does
    // not call it.
    EXPECT_TRUE(f.space(f.c1));
    EXPECT_TRUE(f.space(f.q));
    EXPECT_EQ(f.checkedCodes(), (QList<quint16>{2, 5}));
}

// Each row gives the image of a heading (P), an unchecked item (C1) and a checked item (Q). vmNone
// shows none (-1). Edit and view show 0 and 1 and ignore the check. The choice modes mark a check
// with 8, or 9 for radio. The full-choice modes, where headings can be checked, give headings the
// item image 1.
TEST(TZCheckedVocRules, ImagesShowTheCheckStatePerMode)
{
    const struct
    {
        TZVocMode Mode;
        int Heading, Unchecked, Checked;
    } cases[] = {
        {vmNone, -1, -1, -1},     {vmEdit, 0, 1, 1},       {vmView, 0, 1, 1},
        {vmChoice, 0, 1, 8},      {vmFullChoice, 1, 1, 8}, {vmFullChoiceNoChildren, 1, 1, 8},
        {vmRadioChoice, 0, 1, 9},
    };
    for (const auto &c : cases) {
        CheckFixture f;
        f.p->Data()->MI = false;
        f.voc.SetZVocMode(c.Mode);
        // Radio choice holds its check through SetChecked, the other modes through the checked
        // list.
        if (c.Mode == vmRadioChoice)
            f.voc.SetChecked(5);
        else
            f.voc.AddCodeToCheckedObjects(5);
        // Images are recomputed only here, after the mode and the check are set.
        f.voc.FullUpdate();
        EXPECT_EQ(f.p->ImageIndex(), c.Heading) << int(c.Mode);
        EXPECT_EQ(f.c1->ImageIndex(), c.Unchecked) << int(c.Mode);
        EXPECT_EQ(f.q->ImageIndex(), c.Checked) << int(c.Mode);
    }
}

// The binary form is ordered by node ID, so the test gives C1 the ID B and Q the ID A. Renumbering
// the codes and rebuilding the quick items changes the bytes, showing that the form stores codes
// rather than IDs.
TEST(TZCheckedVocForms, BinaryFormSortsByIdAndReadsBack)
{
    CheckFixture f;
    f.c1->Data()->ID = "B";
    f.q->Data()->ID = "A";
    f.voc.AddCodeToCheckedObjects({2, 5});
    EXPECT_EQ(f.voc.LoadCheckedObjectsToString(), hexBytes("0200 0500 0200"));

    f.c1->Data()->CD = 7;
    f.q->Data()->CD = 3;
    f.voc.MakeQuickItems();
    const QByteArray data = f.voc.LoadCheckedObjectsToString();
    EXPECT_EQ(data, hexBytes("0200 0300 0700"));

    f.voc.ClearChecked_();
    // Reading the bytes back after ClearChecked_ restores both checks, in the stored order.
    f.voc.LoadCheckedObjectsFromString(data + QByteArray());
    EXPECT_EQ(f.checkedCodes(), (QList<quint16>{3, 7}));
    // A code no longer in the vocabulary is skipped; empty data check nothing.
    f.voc.LoadCheckedObjectsFromString(hexBytes("0200 6300 0700"));
    EXPECT_EQ(f.checkedCodes(), (QList<quint16>{7}));
    f.voc.LoadCheckedObjectsFromString(QByteArray());
    EXPECT_TRUE(f.voc.CheckedObjects().isEmpty());
    // A tree with no checks still writes two bytes, so that form and empty data both load as no
    // checks.
    EXPECT_EQ(TZCheckedVocTree().LoadCheckedObjectsToString(), hexBytes("0000"));
    // A truncated list raises and leaves the checks.
    f.voc.AddCodeToCheckedObjects(3);
    EXPECT_THROW(f.voc.LoadCheckedObjectsFromString(hexBytes("0300 0300")), EZRuntimeError);
    EXPECT_EQ(f.checkedCodes(), (QList<quint16>{3}));
}

// The filter joins one term per checked code with OR, after shifting each code left by the second
// argument. With no checks it is empty. Shift 16 gives 5<<16 = 327680 and 6<<16 = 393216. Shift 31
// gives 10737418240 and 12884901888, values beyond 32 bits.
TEST(TZCheckedVocForms, FilterTextsAndBitSets)
{
    CheckFixture f;
    EXPECT_EQ(f.voc.GetCodesOfCheckedObjectsAsFilter(QStringLiteral("CD"), 0), QString());
    f.c1->Data()->CD = 6;
    f.voc.MakeQuickItems();
    f.voc.AddCodeToCheckedObjects({5, 6});
    EXPECT_EQ(f.voc.GetCodesOfCheckedObjectsAsFilter(QStringLiteral("CD"), 0), QStringLiteral("((CD=5))OR(CD=6)"));
    EXPECT_EQ(f.voc.GetCodesOfCheckedObjectsAsFilter(QStringLiteral("X"), 16),
              QStringLiteral("((X=327680))OR(X=393216)"));
    // Adding 5 again still yields two terms, so an already checked code is not listed twice.
    f.voc.AddCodeToCheckedObjects(5);
    EXPECT_EQ(f.voc.GetCodesOfCheckedObjectsAsFilter(QStringLiteral("CD"), 31),
              QStringLiteral("((CD=10737418240))OR(CD=12884901888)"))
        << "no 32-bit wrap";

    // Sets bit n for each code n, so {0, 3} gives 1 + 8 = 9. Codes up to 31 fit, and 32 throws.
    EXPECT_EQ(f.voc.GetWValueOfCodes({0, 3}), 9u);
    EXPECT_EQ(f.voc.GetWValueOfCodes({20}), 1u << 20) << "codes 16 to 31 are kept";
    // try/catch rather than EXPECT_THROW so the message text can be compared; ADD_FAILURE fires if
    // nothing is thrown.
    try {
        f.voc.GetWValueOfCodes({1, 32});
        ADD_FAILURE();
    } catch (const EZRuntimeError &e) {
        EXPECT_EQ(
            e.Message(),
            QStringLiteral("Ошибка в процедуре TVocabulary.GetWValueOfCodes - внешний код пункта превосходит 31!"));
    }

    EXPECT_EQ(f.voc.GetCodesOfCheckedObjectsAsString(true, QStringLiteral(";")), QStringLiteral("5;6"));
    // IDs follow check order: Q's 5, then C1's 2, since C1's CD became 6 while its ID stayed 2.
    EXPECT_EQ(f.voc.GetIdsOfCheckedObjectsAsString(false, QStringLiteral("|")), QStringLiteral("5|2"));
}

// With tvBegin set on the tree, texts are sorted by ID and read "ID. Text"; tvEnd puts the ID in
// brackets after the text; tvNone gives the text alone.
TEST(TZCheckedVocForms, TextsOfTheCheckedItems)
{
    CheckFixture f;
    f.voc.SetZTypeVisibleId(tvBegin);
    f.voc.AddCodeToCheckedObjects({5, 2});
    // tvDefault takes the tree's own tvBegin set above.
    EXPECT_EQ(f.voc.GetTextOfCheckedObjects(tvDefault, true, false, 0, false), QStringLiteral("2. C1, 5. Q"))
        << "tvBegin sorts by ID";
    // Two spaces of indent per item and a line break after each comma.
    EXPECT_EQ(f.voc.GetTextOfCheckedObjects(tvEnd, true, true, 2, false), QStringLiteral("  C1 (2), \r\n  Q (5)"));
    EXPECT_EQ(f.voc.GetTextOfCheckedObjects(tvNone, false, false, 0, false), QStringLiteral("C1Q"));
    EXPECT_EQ(f.voc.GetIdTextOfCheckedObjects(), QStringLiteral("2, 5"));
    // Codes with no node, such as 99, are skipped; the result keeps the order of the given codes.
    EXPECT_EQ(f.voc.GetIdTextOfCodes({1, 99, 4}), QStringLiteral("1, 4"));
    // Given {4, 1}, the result keeps that order: C21, then P.
    EXPECT_EQ(f.voc.GetTextOfCodes({4, 1}, tvNone, false, true, 0, false), QStringLiteral("C21\r\nP"));
    EXPECT_TRUE(f.voc.CheckedObjects().isEmpty());

    TZID_STVoc zid;
    f.voc.SetZID(&zid);
    f.c1->Data()->VL = QByteArray("\x01\x00", 2);
    f.q->Data()->VL = QByteArray("\x03\x00", 2);
    f.voc.FullUpdate();
    // 0xA is bits 1 and 3 (2 + 8); the descriptor reads out codes from VL, and the expected result
    // is the two items that were given VL.
    EXPECT_EQ(f.voc.GetTextOfWValue(0xA, tvNone, true, false, 0), QStringLiteral("C1, Q"));
    EXPECT_EQ(f.voc.GetTextOfWValue(0x1, tvNone, true, false, 0), QStringLiteral("P, C2, C21"))
        << "items without data stand for code 0";
    EXPECT_EQ(f.voc.GetTextOfWValue_(0x10, tvNone, true, false, 0), QStringLiteral("Q"));
}

// zstText orders C21 (A), Q, then P (Z); zstParent_Text_ID puts P before its descendant; zstCD
// orders by code.
TEST(TZCheckedVocForms, SortOrdersOfTheCheckedList)
{
    CheckFixture f;
    f.p->Data()->Text = "Z";
    f.c21->Data()->Text = "A";
    f.voc.AddCodeToCheckedObjects({4, 5, 1});
    QList<qint32> list;
    f.voc.LoadCheckedObjectsToList(list, zstText);
    EXPECT_EQ(list, (QList<qint32>{4, 5, 1}));
    f.voc.LoadCheckedObjectsToList(list, zstParent_Text_ID);
    EXPECT_EQ(list, (QList<qint32>{1, 4, 5})) << "P before its descendant C21";
    f.voc.LoadCheckedObjectsToList(list, zstCD);
    EXPECT_EQ(list, (QList<qint32>{1, 4, 5}));

    f.q->Data()->ID = "10";
    // IDs are compared as numbers, so Q's 10 comes after 1 and 4 instead of between them as text
    // order would place it.
    f.voc.SortCheckedObjects_Id_As_Number();
    EXPECT_EQ(f.checkedCodes(), (QList<quint16>{1, 4, 5}));
    f.c21->Data()->ID = "x";
    // A non-numeric ID throws, and the checked order is left as it was.
    EXPECT_THROW(f.voc.SortCheckedObjects_Id_As_Number(), EZRuntimeError);
    EXPECT_EQ(f.checkedCodes(), (QList<quint16>{1, 4, 5}));
}

// Each non-empty line becomes a root node, and the algorithm decides how an ID is cut from the
// line. The ID can come from the start before a space or tab, with a trailing point dropped (01.
// becomes 01), or from the end after a tab, with whitespace trimmed. gaNone keeps the whole line
// as text. The blank line in the second row is skipped, and a line without a tab gets an empty ID.
TEST(TZCheckedVocPaste, TextLinesSplitIntoIdAndText)
{
    const struct
    {
        TZGetAlgId Alg;
        const char *Text;
        QStringList Items; // "ID|Text"
    } cases[] = {
        {gaFromBeginBeforeSpace, "01. First\r\n02 Second", {"01|First", "02|Second"}},
        {gaFromBeginBeforeTab, "7.\tSeven days\n\nplain", {"7|Seven days", "|plain"}},
        {gaFromEndAfterTab, " Text \t ID1 ", {"ID1|Text"}},
        {gaNone, "01. First", {"|01. First"}},
    };
    for (const auto &c : cases) {
        TZCheckedVocTree voc;
        voc.SetZGetAlgId(c.Alg);
        voc.PasteText(QString::fromLatin1(c.Text));
        QStringList items;
        for (TZVocNode *n : voc.Nodes())
            items.append(QString::fromLatin1(n->Data()->ID + '|' + n->Data()->Text));
        EXPECT_EQ(items, c.Items) << c.Text;
        EXPECT_TRUE(voc.ZModified);
    }

    // New codes fill gaps; the parent becomes a heading.
    CheckFixture f;
    // With Q selected, amLastOut adds the pasted lines as Q's last children.
    f.voc.ZAddMode = amLastOut;
    f.voc.SetSelected(f.q);
    // Renumbering C1 to 9 frees code 2, so the first new node takes 2 and the second the next free
    // code, 6.
    f.voc.GetNodeOfCd(2)->Data()->CD = 9;
    f.voc.MakeQuickItems();
    f.voc.PasteText(QStringLiteral("a\r\nb"));
    EXPECT_EQ(shapeOf(f.voc), QStringLiteral("P:1\n  C1:9\n  C2:3\n    C21:4\nQ:5\n  a:2\n  b:6"));
    EXPECT_FALSE(f.q->Data()->MI);
    EXPECT_EQ(f.voc.GetNodeOfCd(6)->Data()->Text, "b");
    f.voc.ZModified = false;
    // Lines holding only whitespace add nothing, and ZModified stays false.
    f.voc.PasteText(QStringLiteral("\r\n  \r\n"));
    EXPECT_FALSE(f.voc.ZModified);
}

// PasteTreeString inserts a copied subtree with fresh codes and keeps its inner parent links. With
// C1 selected and amLast, it lands as P's last child, C1's sibling, and takes codes 6 and 7, after
// the highest code 5.
TEST(TZCheckedVocPaste, TreeStringGetsFreshCodesWhereTheAddModeSays)
{
    CheckFixture f;
    const QByteArray copied = f.voc.CopyToTreeString(f.c2);
    f.voc.SetSelected(f.c1);
    f.voc.ZAddMode = amLast;
    f.voc.PasteTreeString(copied);
    EXPECT_EQ(shapeOf(f.voc), QStringLiteral("P:1\n  C1:2\n  C2:3\n    C21:4\n  C2:6\n    C21:7\nQ:5"));
    EXPECT_EQ(f.voc.GetNodeOfCd(7)->Parent(), f.voc.GetNodeOfCd(6));

    f.voc.ZAddMode = amNone;
    // With amNone, the whole tree (null root) is pasted at root level: 7 nodes become 14, 2 roots
    // become 4, and the copy of Q takes the last code, 14.
    f.voc.PasteTreeString(f.voc.CopyToTreeString(nullptr));
    EXPECT_EQ(f.voc.Count(), 14);
    EXPECT_EQ(f.voc.RootCount(), 4);
    EXPECT_EQ(f.voc.GetNodeOfCd(14)->Data()->Text, "Q");

    const int count = f.voc.Count();
    // A tree string one byte short throws, and the unchanged count shows that nothing was added.
    EXPECT_THROW(f.voc.PasteTreeString(copied.left(copied.size() - 1)), EZRuntimeError);
    EXPECT_EQ(f.voc.Count(), count);
}

// By default the search ignores case and selects the hit. IsNextSearch continues past the
// selection (C2 to C21), and IsUpDirection searches backwards (back to C2). A miss returns Ok
// false with one info note and keeps the selection, and empty text is refused with a note of its
// own.
TEST(TZCheckedVocSearch, FindByParamsAndByNameAndId)
{
    // Asserts failure and returns the text of a single info note; any other note shape returns an
    // empty string, so the comparison fails.
    const auto refused = [](const TZResult &AResult) {
        EXPECT_FALSE(AResult.Ok);
        return AResult.Notes.size() == 1 && AResult.Notes[0].Kind == TZNote::nkInfo ? AResult.Notes[0].Text : QString();
    };
    CheckFixture f;
    TZFindParams params;
    params.Load("c2", false, false, false);
    EXPECT_TRUE(f.voc.ZFindByParams(params));
    EXPECT_EQ(f.voc.Selected(), f.c2);
    params.IsNextSearch = true;
    EXPECT_TRUE(f.voc.ZFindByParams(params));
    EXPECT_EQ(f.voc.Selected(), f.c21);
    params.IsUpDirection = true;
    EXPECT_TRUE(f.voc.ZFindByParams(params));
    EXPECT_EQ(f.voc.Selected(), f.c2);
    // Case-sensitive, the lowercase text matches neither C2 nor C21.
    params.IsCaseSensitive = true;
    EXPECT_EQ(refused(f.voc.ZFindByParams(params)), QStringLiteral("Строка \"c2\" не найдена!"));
    EXPECT_EQ(f.voc.Selected(), f.c2);
    params.Text.clear();
    EXPECT_EQ(refused(f.voc.ZFindByParams(params)), QStringLiteral("Не заданы параметры поиска!"));

    // Both fields must match: a name containing c with ID 4 is C21.
    f.voc.FindName = "c";
    f.voc.FindID = "4";
    EXPECT_TRUE(f.voc.ZFindByNameId(0));
    EXPECT_EQ(f.voc.Selected(), f.c21);
    EXPECT_EQ(refused(f.voc.ZFindByNameId(1)), QStringLiteral("Пункт не найден!"));
    EXPECT_EQ(f.voc.Selected(), f.c21);
    f.voc.FindName.clear();
    f.voc.FindID.clear();
    EXPECT_EQ(refused(f.voc.ZFindByNameId(0)), QStringLiteral("Не заданы параметры поиска!"));
}

// The find host's OnActivate fills FindParams as a user would. On Cancel, ZShowFind returns
// success without searching or selecting. On OK it searches with those params, selects Q and
// returns no notes.
TEST(TZCheckedVocSearch, FindFormSearchesOnlyWhenConfirmed)
{
    CheckFixture f;
    TFakeVocHost find;
    // The tree is saved to a string, Load wires the hosts (the find host is its seventh argument),
    // and the string is then loaded back.
    const QByteArray data = f.voc.WriteTreeString(nullptr);
    f.voc.Load(0, 0, gaNone, false, &f.host, nullptr, &find, nullptr, nullptr, nullptr, nullptr);
    f.voc.SetDataVL(data);
    f.voc.LoadFromString();
    find.OnActivate = [](TZVocTree &voc) { voc.FindParams.Load("Q", false, false, false); };
    find.Result = mrCancel;
    EXPECT_TRUE(f.voc.ZShowFind());
    EXPECT_EQ(f.voc.Selected(), nullptr);
    find.Result = mrOk;
    const TZResult found = f.voc.ZShowFind();
    EXPECT_TRUE(found.Ok && found.Notes.isEmpty());
    EXPECT_EQ(TZVocTree::GetCdOfNode(f.voc.Selected()), 5);
}

// The copy has the same shape and shares the item data objects (equal Data() pointers), and it
// still reads them after the source fixture is destroyed.
TEST(TZCheckedVocLoaders, CopiesShareItemsAndSurviveTheSource)
{
    auto source = std::make_unique<CheckFixture>();
    TZCheckedVocTree copy;
    copy.LoadZVocFromZVoc(source->voc);
    EXPECT_EQ(shapeOf(copy), shapeOf(source->voc));
    EXPECT_EQ(copy.GetNodeOfCd(3)->Data(), source->c2->Data());

    TZCheckedVocTree part;
    // Takes the listed codes as roots with their subtrees, in list order: Q, then P with its
    // children.
    part.LoadZVocFromZVocExt(source->voc, {5, 1});
    EXPECT_EQ(shapeOf(part), QStringLiteral("Q:5\nP:1\n  C1:2\n  C2:3\n    C21:4"));
    // This call throws, and part keeps the five nodes of the previous load.
    EXPECT_THROW(part.LoadZVocFromZVocExt(source->voc, {1, 2}), EZRuntimeError);
    EXPECT_EQ(part.Count(), 5) << "a refused call loads nothing";

    source.reset();
    EXPECT_EQ(copy.GetNodeOfCd(4)->Data()->Text, "C21");
}

// The bag's earlier key 77 is gone after the call, and each checked code maps to true.
TEST(TZCheckedVocLoaders, CheckedCodesAsValueBag)
{
    CheckFixture f;
    f.voc.AddCodeToCheckedObjects({5, 2});
    TZDataArray bag;
    bag.AddData_Integer(77);
    f.voc.Load_CheckedCds_To_ZDataArray(bag);
    EXPECT_FALSE(bag.FindKey(77));
    EXPECT_TRUE(bag.GetData_Boolean(5));
    EXPECT_TRUE(bag.GetData_Boolean(2));
}

// Deleting C2 also removes C21, drops C21's check, clears the selection that pointed into the
// removed subtree and frees code 4, leaving 3 of the 5 nodes.
TEST(TZCheckedVocLoaders, DeletingANodeDropsItsChecks)
{
    CheckFixture f;
    f.voc.SetZVocMode(vmFullChoice);
    f.voc.AddCodeToCheckedObjects({4, 5});
    f.voc.SetSelected(f.c21);
    f.voc.Delete(f.c2);
    EXPECT_EQ(f.checkedCodes(), (QList<quint16>{5}));
    EXPECT_EQ(f.voc.Selected(), nullptr);
    EXPECT_EQ(f.voc.GetNodeOfCd(4), nullptr);
    EXPECT_EQ(f.voc.Count(), 3);
}

// Each row becomes a root item built from the named code and name fields. The dataset is closed
// again afterwards, also when a wrong field name makes the load throw, and a throwing load leaves
// the tree as it was.
TEST(TZCheckedVocLoaders, RowsOfDatasetsAndRecordsOfDataLists)
{
    TClientDataSet units;
    units.AddField(QStringLiteral("CD"), ftInteger);
    units.AddField(QStringLiteral("Name"), ftString, 40);
    units.AddField(QStringLiteral("Num"), ftString, 10);
    units.AddField(QStringLiteral("Grp"), ftInteger);
    units.CreateDataSet();
    units.InsertRecord({3, QStringLiteral("Район"), QStringLiteral("03"), 1});
    units.InsertRecord({1, QStringLiteral("Город"), QStringLiteral("01"), 2});

    TZCheckedVocTree voc;
    voc.LoadFromRUDataSet(units, {QStringLiteral("CD"), QStringLiteral("Name")}, tvEnd, siSpace);
    EXPECT_FALSE(units.Active()) << "closed again";
    EXPECT_EQ(voc.RootCount(), 2);
    EXPECT_EQ(voc.GetNodeTextOfCD_(3), QStringLiteral("Район"));
    EXPECT_TRUE(voc.GetNodeOfCd(1)->Data()->MI);
    EXPECT_THROW(voc.LoadFromRUDataSet(units, {QStringLiteral("CD"), QStringLiteral("Nope")}, tvEnd, siSpace),
                 Exception);
    EXPECT_EQ(voc.RootCount(), 2) << "a failing dataset leaves the tree";
    EXPECT_FALSE(units.Active());

    // User items under the parents of their groups; other groups skipped.
    voc.GetNodeOfCd(3)->Data()->ID = "R";
    // The user rows below use codes from 1000, the value given here.
    voc.SetZStartOutCD(1000);
    units.CreateDataSet();
    units.InsertRecord({1000, QStringLiteral("Свой"), QStringLiteral("u1"), 1});
    units.InsertRecord({1001, QStringLiteral("Корень"), QStringLiteral("u2"), 2});
    units.InsertRecord({1002, QStringLiteral("Чужой"), QStringLiteral("u3"), 7});
    TZID_STVoc zid;
    voc.SetZID(&zid);
    // Group 1 pairs with the ID R and lands under code 3, whose ID was set to R. Group 2 has no ID
    // in the list and lands at root level. Group 7 is not listed, so its row is skipped.
    voc.LoadRUDataSetToZVoc(
        units, {QStringLiteral("CD"), QStringLiteral("Name"), QStringLiteral("Num"), QStringLiteral("Grp")}, {1, 2},
        {"R"});
    EXPECT_TRUE(voc.ZIsOutLoaded());
    EXPECT_EQ(voc.GetNodeOfCd(1000)->Parent(), voc.GetNodeOfCd(3));
    EXPECT_EQ(voc.GetNodeOfCd(1001)->Parent(), nullptr);
    EXPECT_EQ(voc.GetNodeOfCd(1002), nullptr);
    EXPECT_TRUE(voc.GetNodeOfCd(1001)->Data()->OutLoaded);
    EXPECT_EQ(voc.GetNodeIdOfCD(1000), "u1");

    // The records of a data list: codes by position, Info refers to the record.
    TZDataList list([] { return std::make_unique<TZData>(); });
    for (const char *caption : {"Первый", "Второй"}) {
        auto record = std::make_unique<TZData>();
        record->SetCaption(QString::fromUtf8(caption));
        list.Add(std::move(record));
    }
    voc.LoadFromZDataList(list);
    EXPECT_EQ(voc.GetNodeTextOfCD_(2), QStringLiteral("Второй"));
    auto *ref = dynamic_cast<TZVocDataRef *>(voc.GetNodeOfCd(1)->Data()->Info());
    ASSERT_NE(ref, nullptr);
    EXPECT_EQ(ref->Data, list.Items(0));
}

namespace {

// A small vocabulary of four items (codes 1 to 4) with the out codes 0, 5,
// 12 (a radio item) and 3, its IDs shown behind the texts.
struct SVocFixture
{
    // Loads the small vocabulary with IDs shown at the end, then wires the descriptor and host
    // into the tree that each test fills.
    SVocFixture()
    {
        svoc.SetDataVL(svocString({{"Нет", "0", 0}, {"Лёгкие", "1", 5}, {"Печень", "2", 12, true}, {"Кости", "3", 3}},
                                  "Метастазы"));
        svoc.LoadFromDataVL();
        svoc.LoadItems(tvEnd);
        voc.SetZID(&zid);
        voc.SetFormOwner(&host);
    }

    QList<quint16> checkedCodes() const { return codesOf(voc.CheckedObjects()); }

    // The host's user: notes what was checked when the host opened, then
    // presses Space on the items of these codes and closes with a result.
    void userPresses(TZVocMode mode, QList<qint32> codes, TModalResult result)
    {
        // What the host returns when the form closes.
        host.Result = result;
        // Runs when the tree activates the host, after loading and the initial checks, so
        // checkedOnOpen and radioOnOpen record the starting state before the presses.
        host.OnActivate = [this, mode, codes](TZVocTree &) {
            checkedOnOpen = checkedCodes();
            radioOnOpen = TZVocTree::GetCdOfNode(voc.Checked());
            voc.SetZVocMode(mode);
            for (qint32 cd : codes) {
                voc.SetSelected(voc.GetNodeOfCd(cd));
                voc.ChooseSelected();
            }
        };
    }

    TZSVoc svoc{false, siPointAndSpace, false, zstNone, false};
    TZID_STVoc zid;
    TZCheckedVocTree voc;
    TFakeVocHost host;
    // Filled by the host callback; radioOnOpen is 0 when nothing is checked.
    QList<quint16> checkedOnOpen;
    quint16 radioOnOpen = 0;
};

// An empty info subclass; the tests find it with dynamic_cast to show the factory was used.
class TTagInfo : public TZVocItemInfo
{};

} // namespace

// Without out codes, each item becomes a root numbered by position from 1, and the factory gives
// each node an info object. tvDefault takes tvEnd from the small vocabulary, so captions read the
// text, then the ID in brackets.
TEST(TZCheckedVocSVoc, ItemsBecomeRootsWithTheirCodesTextsAndInfo)
{
    SVocFixture f;
    f.voc.LoadZSVocToZVoc(f.svoc, tvDefault, false, {}, [] { return std::make_unique<TTagInfo>(); });
    EXPECT_EQ(shapeOf(f.voc), QStringLiteral("Нет:1\nЛёгкие:2\nПечень:3\nКости:4"));
    EXPECT_EQ(f.voc.ZVocName(), AnsiFromUnicode(QStringLiteral("Метастазы")));
    EXPECT_EQ(f.voc.ZTypeVisibleId(), tvEnd) << "tvDefault takes the small vocabulary's";
    const TZVocNode *lungs = f.voc.GetNodeOfCd(2);
    EXPECT_EQ(lungs->Caption(), QStringLiteral("Лёгкие (1)"));
    EXPECT_EQ(lungs->Data()->ID, "1");
    EXPECT_TRUE(lungs->Data()->MI);
    EXPECT_FALSE(lungs->Data()->OutLoaded);
    EXPECT_TRUE(lungs->Data()->VL.isEmpty());
    EXPECT_NE(dynamic_cast<TTagInfo *>(lungs->Data()->Info()), nullptr);

    // Out codes as codes, only the listed ones, in list order.
    f.voc.LoadZSVocToZVoc(f.svoc, tvNone, true, {3, 5, 99});
    EXPECT_EQ(shapeOf(f.voc), QStringLiteral("Лёгкие:5\nКости:3"));
    EXPECT_EQ(f.voc.GetNodeOfCd(3)->Caption(), QStringLiteral("Кости"));
    EXPECT_EQ(f.voc.GetNodeOfCd(5)->Data()->Info(), nullptr);

    // With true, the items are wrapped under a new item root that has the given name and ID; false
    // leaves them at root level.
    f.voc.LoadZSVocToZVocAndAddRoot(f.svoc, tvBegin, true, {0, 12}, {}, AnsiFromUnicode(QStringLiteral("Все")), "00",
                                    true);
    EXPECT_EQ(shapeOf(f.voc), QStringLiteral("Все:0\n  Нет:0\n  Печень:12"));
    EXPECT_TRUE(f.voc.FirstNode()->Data()->MI);
    EXPECT_EQ(f.voc.FirstNode()->Caption(), QStringLiteral("00. Все"));
    EXPECT_EQ(f.voc.GetNodeOfCd(12)->Parent(), f.voc.FirstNode());
    f.voc.LoadZSVocToZVocAndAddRoot(f.svoc, tvBegin, true, {0, 12}, {}, "", "", false);
    EXPECT_EQ(shapeOf(f.voc), QStringLiteral("Нет:0\nПечень:12"));

    // A failing item-info class leaves the tree as it was.
    EXPECT_THROW(f.voc.LoadZSVocToZVoc(f.svoc, tvNone, false, {},
                                       []() -> std::unique_ptr<TZVocItemInfo> { throw EZRuntimeError("no info"); }),
                 EZRuntimeError);
    EXPECT_EQ(shapeOf(f.voc), QStringLiteral("Нет:0\nПечень:12"));
}

// Each item's out code and radio flag are stored in its VL and read back through the descriptor;
// out code 0 is stored as an empty VL.
TEST(TZCheckedVocSVoc, SubVocabularyTreeCarriesOutCodesAndRadioFlags)
{
    SVocFixture f;
    f.voc.LoadZSVocToZSTVoc(f.svoc, tvNone);
    EXPECT_EQ(shapeOf(f.voc), QStringLiteral("Нет:1\nЛёгкие:2\nПечень:3\nКости:4"));
    const struct
    {
        quint16 CD;
        QByteArray VL;
        quint16 OutCD;
        bool Radio;
    } cases[] = {
        {1, "", 0, false},
        {2, hexBytes("05 00"), 5, false},
        {3, hexBytes("0c 00 01"), 12, true},
        {4, hexBytes("03 00"), 3, false},
    };
    for (const auto &c : cases) {
        const TZVocNode *node = f.voc.GetNodeOfCd(c.CD);
        EXPECT_EQ(node->Data()->VL, c.VL) << c.CD;
        EXPECT_EQ(f.zid.GetSVocCD(node), c.OutCD) << c.CD;
        EXPECT_EQ(f.zid.IsRadioItem(node), c.Radio) << c.CD;
    }
}

// The choice loads the small vocabulary, checks the items whose out-code bits are set in the value
// and opens the host. On OK it hands the new set to the callback and clears the tree. Here
// (1<<3)|(1<<5)|(1<<9) checks the items of out codes 5 and 3 (codes 2 and 4); bit 9 has no item.
// The user unchecks 4, so 1<<5 is given back.
TEST(TZCheckedVocSVoc, ChoiceReadsAndGivesSetsOfOutCodes)
{
    SVocFixture f;
    QList<qint32> given;
    const auto take = [&given](qint32 value) { given.append(value); };

    // Bits 3 and 5 check the items of those out codes; bits of no item are
    // ignored. The user unchecks out code 3.
    f.userPresses(vmChoiceAndRadioItem, {4}, mrOk);
    EXPECT_EQ(f.voc.DoActivateZSVocAsZSTVocForChoice(f.svoc, vmChoiceAndRadioItem, (1 << 3) | (1 << 5) | (1 << 9), take,
                                                     false, svkWordSet, true),
              mrOk);
    EXPECT_EQ(f.checkedOnOpen, (QList<quint16>{2, 4}));
    EXPECT_EQ(given, QList<qint32>({1 << 5}));
    EXPECT_EQ(f.host.Calls, QStringList({QStringLiteral("activate %1").arg(int(vmChoiceAndRadioItem))}));
    EXPECT_TRUE(f.voc.IsEmpty()) << "cleared after the choice";
    EXPECT_EQ(f.voc.ZTypeVisibleId(), tvNone);

    // A 32-bit set; the radio item excludes the others.
    given.clear();
    f.userPresses(vmChoiceAndRadioItem, {3}, mrOk);
    // 1<<5 checks code 2; pressing the radio item code 3 (out code 12) clears it, giving 1<<12.
    f.voc.DoActivateZSVocAsZSTVocForChoice(f.svoc, vmChoiceAndRadioItem, 1 << 5, take, false, svkLongSet, false);
    EXPECT_EQ(f.checkedOnOpen, (QList<quint16>{2}));
    EXPECT_EQ(given, QList<qint32>({1 << 12}));

    // Radio choice: the value and the result are codes.
    given.clear();
    f.userPresses(vmRadioChoice, {2}, mrOk);
    // With the true flag, the value and the result are node codes rather than bits: 3 is checked
    // on open, and pressing 2 gives 2.
    f.voc.DoActivateZSVocAsZSTVocForChoice(f.svoc, vmRadioChoice, 3, take, true, svkNone, false);
    EXPECT_EQ(f.radioOnOpen, 3);
    EXPECT_EQ(given, QList<qint32>({2}));
    EXPECT_EQ(f.voc.ZTypeVisibleId(), tvEnd) << "the small vocabulary's own";

    // Cancel gives nothing back; an empty small vocabulary gives 0 even on OK.
    given.clear();
    f.userPresses(vmChoice, {2}, mrCancel);
    EXPECT_EQ(f.voc.DoActivateZSVocAsZSTVocForChoice(f.svoc, vmChoice, 0, take, false, svkWordSet, false), mrCancel);
    TZSVoc empty(false, siPointAndSpace, false, zstNone, false);
    f.userPresses(vmChoice, {}, mrOk);
    // An empty small vocabulary returns mrNone and calls nothing back, even though the host would
    // answer OK.
    EXPECT_EQ(f.voc.DoActivateZSVocAsZSTVocForChoice(empty, vmChoice, 0xFFFF, take, false, svkWordSet, false), mrNone);
    EXPECT_TRUE(given.isEmpty());
}

// Each listed mode throws, as does a tree without the descriptor; neither touches the loaded tree
// or activates the host.
TEST(TZCheckedVocSVoc, RefusedChoicesChangeNothing)
{
    SVocFixture f;
    f.voc.LoadZSVocToZVoc(f.svoc, tvNone, true, {5});
    int calls = 0;
    const auto take = [&calls](qint32) { ++calls; };
    for (TZVocMode mode : {vmNone, vmFullChoice, vmEdit, vmView, vmExtFullChoice, vmFullChoiceAndFirstIsRadioItem})
        EXPECT_THROW(f.voc.DoActivateZSVocAsZSTVocForChoice(f.svoc, mode, 1, take, false, svkWordSet, false),
                     EZRuntimeError)
            << int(mode);
    TZCheckedVocTree bare; // without a sub-vocabulary descriptor
    EXPECT_THROW(bare.DoActivateZSVocAsZSTVocForChoice(f.svoc, vmChoice, 1, take, false, svkWordSet, false),
                 EZRuntimeError);
    EXPECT_EQ(shapeOf(f.voc), QStringLiteral("Лёгкие:5"));
    EXPECT_TRUE(f.host.Calls.isEmpty());

    // Out code 16 does not fit a 16-bit set: an error, not a silently lost choice.
    f.svoc.SetDataVL(svocString({{"A", "1", 16}, {"B", "2", 31}}));
    f.svoc.LoadFromDataVL();
    f.userPresses(vmChoice, {1}, mrOk);
    EXPECT_THROW(f.voc.DoActivateZSVocAsZSTVocForChoice(f.svoc, vmChoice, 0, take, false, svkWordSet, false),
                 EZRuntimeError);
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(f.voc.IsEmpty());
    qint32 value = 0;
    f.userPresses(vmChoice, {2}, mrOk);
    // A long set holds the bit: 1<<16 checks A on open, and pressing B adds out code 31, giving
    // bits 16 and 31. The quint32 cast reads bit 31 as unsigned.
    f.voc.DoActivateZSVocAsZSTVocForChoice(
        f.svoc, vmChoice, 1 << 16, [&value](qint32 v) { value = v; }, false, svkLongSet, false);
    EXPECT_EQ(quint32(value), (1u << 16) | (1u << 31));
}
