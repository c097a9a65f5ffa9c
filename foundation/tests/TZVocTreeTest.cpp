/*
 * Exercises TZVocTree, built through the helper addItem. It covers the byte string form, where
 * LoadToString writes DataVL and LoadFromString rebuilds the nodes from it, and the stored form
 * that Save and Load pass to the server callbacks. It also covers the code index behind
 * GetNodeOfCd and GetNewVocItemCD, and the editing, caption, move, activation, mode and dump
 * operations built on top. Most tests reuse the five-node shape from buildShape and compare trees
 * with shapeOf. Every lookup by code here follows a MakeQuickItems call or a string load.
 */
#include "codec/ZStringProc.h"
#include "codec/ZVocStoredForm.h"
#include "foundation/TZID.h"
#include "testing/VocTestHelpers.h"
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Roots A (children A1, A2 with child A21) and B.
void buildShape(TZVocTree &tree)
{
    // A and A2 are passed MI false, which makes them headings; A21 carries two VL bytes so that
    // the round trip also covers the data field.
    TZVocNode *a = addItem(tree, nullptr, 1, "A", "01", false);
    addItem(tree, a, 2, "A1");
    TZVocNode *a2 = addItem(tree, a, 3, "A2", "", false);
    addItem(tree, a2, 4, "A21", "", true, QByteArray("\x05\x00", 2));
    addItem(tree, nullptr, 5, "B");
}

// Walks a tree string and keeps only each item's level byte. The item count comes from the two
// bytes before the first item, and position is kept one ahead of the byte index, so the level byte
// is data[position - 1]. ZReadZNString is called only to move position past each string; the
// values it reads are dropped.
QList<int> levelsUpBytes(const QByteArray &data)
{
    QList<int> levels;
    qint32 position = 3;
    for (quint32 i = 0; i < ZGetNBytes(data, 1, 2); ++i) {
        levels.append(quint8(data[position - 1]));
        ++position;
        ZReadZNString(data, position, 1);
        // Skips the three fixed bytes that lie between the text and the next string.
        position += 3;
        ZReadZNString(data, position, 1);
        ZReadZNString(data, position, 2);
    }
    return levels;
}

} // namespace

TEST(TZVocTreeString, ShapeWritesLevelsUpAndReadsBackTheSameTree)
{
    TZVocTree tree;
    buildShape(tree);
    tree.LoadToString();
    // Each value counts how many levels the item lies above a child of the item before it. A1 is a
    // child of A (0), A2 is A1's sibling (1), and root B follows A21, which is three levels deep,
    // so B gets 3.
    EXPECT_EQ(levelsUpBytes(tree.DataVL()), (QList<int>{0, 0, 1, 0, 3}));

    TZVocTree copy;
    copy.SetDataVL(tree.DataVL());
    copy.LoadFromString();
    EXPECT_EQ(shapeOf(copy), shapeOf(tree));
    EXPECT_EQ(copy.GetNodeOfCd(4)->Data()->VL, QByteArray("\x05\x00", 2));
    EXPECT_EQ(copy.GetNodeOfCd(1)->Data()->ID, "01");
    EXPECT_FALSE(copy.GetNodeOfCd(1)->Data()->MI);
    // Writing the loaded copy out again gives the same bytes, so a read followed by a write keeps
    // this shape exact.
    copy.LoadToString();
    EXPECT_EQ(copy.DataVL(), tree.DataVL());
}

TEST(TZVocTreeString, ItemLayoutIsByteExact)
{
    TZVocTree tree;
    TZVocNode *a = addItem(tree, nullptr, 1, "A", "01", false);
    addItem(tree, a, 2, "B", "", true, QByteArray("\x05\x00", 2));
    addItem(tree, nullptr, 3, "C");
    tree.LoadToString();
    EXPECT_EQ(
        tree.DataVL().toHex(' '),
        hexBytes("0300 00 0141 0100 00 023031 0000 00 0142 0200 01 00 0200 0500 02 0143 0300 01 00 0000").toHex(' '));

    // Any non-zero MI byte reads as an item.
    QByteArray data = tree.DataVL();
    data[7] = char(7);
    // The edited string is loaded into the same tree and replaces its nodes.
    tree.SetDataVL(data);
    tree.LoadFromString();
    EXPECT_TRUE(tree.GetNodeOfCd(1)->Data()->MI);
}

TEST(TZVocTreeString, EmptyTreeIsTheEmptyString)
{
    TZVocTree tree;
    tree.LoadToString();
    EXPECT_TRUE(tree.DataVL().isEmpty());
    buildShape(tree);
    tree.SetDataVL(QByteArray());
    tree.LoadFromString();
    EXPECT_EQ(tree.Count(), 0);
    EXPECT_EQ(tree.GetNodeOfCd(0), nullptr);
    EXPECT_EQ(tree.GetNodeOfCd(1), nullptr);
}

TEST(TZVocTreeString, DamagedStringRaisesAndLeavesTheTree)
{
    TZVocTree source;
    buildShape(source);
    source.LoadToString();
    const QByteArray good = source.DataVL();

    QList<QByteArray> damaged;
    // Tries every strict prefix of a valid string, from one byte up to one byte short of the
    // whole.
    for (qsizetype n = 1; n < good.size(); ++n)
        damaged.append(good.left(n)); // cut anywhere
    damaged.append(good + '\0');      // a byte behind the last item
    QByteArray tooMany = good;
    tooMany[0] = char(6); // announces one item more
    damaged.append(tooMany);
    damaged.append(QByteArray("\xFF\xFF", 2)); // a count with nothing behind it

    // The tree gets a name and one indexed node X before any load. Each failure can then be
    // checked for naming the tree and for leaving X in place.
    TZVocTree tree;
    tree.SetName(QStringLiteral("Справочник"));
    TZVocNode *x = addItem(tree, nullptr, 9, "X");
    tree.MakeQuickItems();
    for (const QByteArray &data : damaged) {
        tree.SetDataVL(data);
        try {
            tree.LoadFromString();
            ADD_FAILURE() << "accepted " << data.toHex().constData();
        } catch (const EZRuntimeError &e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Строка данных справочника \"Справочник\" повреждена!"));
        }
        // ASSERT stops the loop at the first string that changes the tree, since all later checks
        // would then fail for the same reason.
        ASSERT_EQ(tree.Count(), 1);
        EXPECT_EQ(tree.GetNodeOfCd(9), x);
    }
}

TEST(TZVocTreeString, TooManyNodesAreRefusedAndTheStringKept)
{
    TZVocTree tree;
    // 65536 nodes is one more than a two-byte count can hold; the quint16 cast gives them codes 0
    // to 65535.
    for (int i = 0; i < 0x10000; ++i)
        addItem(tree, nullptr, quint16(i), "");
    tree.SetDataVL("old");
    // A refused write must leave the previous string in DataVL, not a partial one.
    EXPECT_THROW(tree.LoadToString(), EZRuntimeError);
    EXPECT_EQ(tree.DataVL(), "old");
}

TEST(TZVocTreeString, StoredFormKeepsLengthChangesBytesAndRoundTrips)
{
    // A 600-byte input spans more than two 256-byte blocks and repeats with period 7.
    QByteArray plain(600, '\0');
    for (int i = 0; i < plain.size(); ++i)
        plain[i] = char(i % 7);
    const QByteArray stored = ZVocDataToStoredForm(plain);
    EXPECT_EQ(stored.size(), plain.size());
    int same = 0;
    for (int i = 0; i < plain.size(); ++i)
        same += stored[i] == plain[i];
    EXPECT_LT(same, 10);
    EXPECT_NE(stored.left(256), stored.mid(256, 256)) << "equal blocks must differ";
    EXPECT_EQ(ZVocDataFromStoredForm(stored), plain);
    // An empty input gives an empty stored form, so an empty tree string is stored as nothing.
    EXPECT_TRUE(ZVocDataToStoredForm(QByteArray()).isEmpty());
}

TEST(TZVocTreeLoad, SaveAndLoadGoThroughTheCallbacksInStoredForm)
{
    QByteArray server;
    TZVocTree tree;
    // Save before any Load has no callback to call and raises this message. The inner catch checks
    // the text and rethrows so that EXPECT_THROW still sees the error.
    EXPECT_THROW(
        {
            try {
                tree.Save();
            } catch (const EZRuntimeError &e) {
                EXPECT_EQ(e.Message(), QStringLiteral("Ошибка в процедуре TZTreeVoc.Save!"));
                throw;
            }
        },
        EZRuntimeError);

    // Arguments 7 and 8 come back in the save callback as dtcd and cd. The lambda in last place
    // receives the saved bytes, and the nullptr arguments leave the other callbacks unset.
    tree.Load(7, 8, gaNone, false, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
              [&server](qint32 dtcd, qint32 cd, const QByteArray &data) {
                  EXPECT_EQ(dtcd, 7);
                  EXPECT_EQ(cd, 8);
                  server = data;
              });
    buildShape(tree);
    tree.ZModified = true;
    // Save writes the tree string, passes its stored form to the callback and clears ZModified.
    tree.Save();
    EXPECT_FALSE(tree.ZModified);
    EXPECT_EQ(server, ZVocDataToStoredForm(tree.DataVL()));

    TZVocTree other;
    // Here the tenth argument is the load callback. Load turns the server bytes it returns back
    // into nodes, which rebuilds the saved shape.
    other.Load(
        7, 8, gaNone, false, nullptr, nullptr, nullptr, nullptr, nullptr, [&server](qint32, qint32) { return server; },
        nullptr);
    EXPECT_EQ(shapeOf(other), shapeOf(tree));
}

TEST(TZVocTreeIndex, UserPartFollowsTheBaseCodes)
{
    TZVocTree tree;
    // Codes from 1000 upward form the user part; codes below 1000 are base codes.
    tree.SetZStartOutCD(1000);
    for (quint16 cd = 1; cd <= 5; ++cd)
        addItem(tree, nullptr, cd, "base");
    TZVocNode *u1000 = addItem(tree, nullptr, 1000, "user");
    TZVocNode *u1001 = addItem(tree, nullptr, 1001, "user");
    // OutLoaded marks the user items, and ZIsOutLoaded reports this below.
    u1000->Data()->OutLoaded = true;
    u1001->Data()->OutLoaded = true;
    tree.MakeQuickItems();

    // Seven nodes give a count of 8, so QuickItemsCount counts index slots, not nodes.
    EXPECT_EQ(tree.QuickItemsCount(), 8);
    EXPECT_TRUE(tree.ZIsOutLoaded());
    EXPECT_EQ(tree.GetNodeOfCd(1000), u1000);
    EXPECT_EQ(tree.GetNodeOfCd(1001), u1001);
    EXPECT_EQ(tree.GetNodeOfCd(3)->Data()->CD, 3);
    EXPECT_EQ(tree.GetNodeOfCd(1002), nullptr);
    EXPECT_EQ(tree.GetNodeOfCd(999), nullptr);
    EXPECT_EQ(tree.GetNodeOfCd(-1), nullptr);
    // A code between the base part and the user part is no code at all; it
    // must not read a user item's slot.
    EXPECT_EQ(tree.GetNodeOfCd(6), nullptr);
    // OutCD is the largest user code, 1001.
    EXPECT_EQ(tree.GetMaxCodes().OutCD, 1001);

    // A user code below the user part cannot be placed.
    u1000->Data()->CD = 3;
    // SetName supplies the name that the integrity message ends with.
    tree.SetName(QStringLiteral("ZVoc"));
    try {
        tree.MakeQuickItems();
        ADD_FAILURE();
    } catch (const EZRuntimeError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Нарушение целостности справочника: ZVoc"));
    }
}

TEST(TZVocTreeIndex, NewCodeTakesTheFirstGapOrFollowsTheLargest)
{
    const struct
    {
        QList<quint16> Codes;
        quint16 Expected;
    } cases[] = {{{1, 2, 4}, 3}, {{1, 2, 3}, 4}, {{}, 1}, {{5}, 1}};
    for (const auto &c : cases) {
        TZVocTree tree;
        for (quint16 cd : c.Codes)
            addItem(tree, nullptr, cd, "x");
        tree.MakeQuickItems();
        EXPECT_EQ(tree.GetNewVocItemCD(), c.Expected);
    }

    // Base codes never run into the user part or past 16 bits.
    TZVocTree full;
    full.SetZStartOutCD(3);
    addItem(full, nullptr, 1, "x");
    addItem(full, nullptr, 2, "x");
    full.MakeQuickItems();
    // Codes 1 and 2 are taken and 3 starts the user part, so no base code is left.
    EXPECT_THROW(full.GetNewVocItemCD(), EZRuntimeError);
    TZVocTree top;
    addItem(top, nullptr, 1, "x");
    addItem(top, nullptr, 0xFFFF, "x");
    top.MakeQuickItems();
    // 0xFFFF is the top 16-bit code, but the gap at 2 comes first.
    EXPECT_EQ(top.GetNewVocItemCD(), 2);
}

TEST(TZVocTreeIndex, ChildrenCodesAsConditionText)
{
    TZVocTree tree;
    TZVocNode *root = addItem(tree, nullptr, 3, "root", "", false);
    addItem(tree, root, 9, "a");
    TZVocNode *group = addItem(tree, root, 5, "g", "", false);
    addItem(tree, group, 4, "b");
    tree.MakeQuickItems();

    // With the last argument true, a run of consecutive codes becomes a range test and a single
    // code becomes an equality: 3, 4 and 5 give (CD>=3)AND(CD<=5), and 9 gives CD=9. With false,
    // the codes come as a sorted list.
    EXPECT_EQ(TZVocTree::GetChildrenCdOfNode(root, false, QStringLiteral("CD"), true),
              QStringLiteral("((CD>=3)AND(CD<=5)OR(CD=9))"));
    EXPECT_EQ(TZVocTree::GetChildrenCdOfNode(root, false, QStringLiteral("CD"), false), QStringLiteral("(3,4,5,9)"));
    // With the second argument true, only items are kept. This drops root 3 and group 5, both
    // headings, and leaves 4 and 9.
    EXPECT_EQ(TZVocTree::GetChildrenCdOfNode(root, true, QStringLiteral("CD"), true),
              QStringLiteral("((CD=4)OR(CD=9))"));
    // A node with no children gives an empty string, even when the node is itself an item.
    EXPECT_EQ(TZVocTree::GetChildrenCdOfNode(tree.GetNodeOfCd(9), true, QStringLiteral("CD"), true), QString());
}

TEST(TZVocTreeChanges, SpecialNodesTextsAndIds)
{
    TZVocTree tree;
    addItem(tree, nullptr, 1, "Root", "R");
    addItem(tree, nullptr, 12, "Other", "O");
    tree.MakeQuickItems();

    // Code 0 asks for a new code, which is the first gap, 2. The parent is found by its ID R and
    // becomes a heading.
    TZVocNode *added = tree.AddSpecialNode("R", QStringLiteral("Особый"), "S", 0);
    EXPECT_EQ(added->Data()->CD, 2);
    EXPECT_EQ(added->Parent(), tree.GetNodeOfCd(1));
    EXPECT_FALSE(tree.GetNodeOfCd(1)->Data()->MI);
    EXPECT_TRUE(added->Data()->MI);
    EXPECT_EQ(added->Caption(), QStringLiteral("Особый"));
    EXPECT_EQ(tree.GetNodeOfCd(2), added);
    // An empty parent ID puts the node at root level, and a non-zero code is used as given.
    EXPECT_EQ(tree.AddSpecialNode("", QStringLiteral("Корень"), "K", 40)->Parent(), nullptr);
    EXPECT_EQ(tree.GetNodeIdOfCD(40), "K");

    // Each call with an unknown ID must raise an error and add no node.
    for (auto call : {std::function<void()>([&] { tree.AddSpecialNode("??", QStringLiteral("x"), "x", 0); }),
                      std::function<void()>([&] { tree.ReplaceNodeText("??", "x"); })}) {
        const int count = tree.Count();
        try {
            call();
            ADD_FAILURE();
        } catch (const EZRuntimeError &e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Не найден пункт справочника с кодом \"??\""));
        }
        EXPECT_EQ(tree.Count(), count);
    }
    tree.ReplaceNodeText("O", "New");
    EXPECT_EQ(tree.GetNodeOfCd(12)->Data()->Text, "New");

    // With true, the IDs become the codes padded to two digits; with false, they are the bare
    // codes.
    tree.LoadIdFromCD(true);
    EXPECT_EQ(tree.GetNodeIdOfCD(1), "01");
    EXPECT_EQ(tree.GetNodeIdOfCD(40), "40");
    tree.LoadIdFromCD(false);
    EXPECT_EQ(tree.GetNodeIdOfCD(2), "2");
}

TEST(TZVocTreeChanges, CaptionsByVisibilityOfTheIdWithTheSeparatorAlsoBeforeAnEmptyId)
{
    TZVocTree tree;
    TZVocNode *withId = addItem(tree, nullptr, 1, "Text", "01");
    TZVocNode *noId = addItem(tree, nullptr, 2, "Text");
    const struct
    {
        TZTypeVisibleId Visible;
        TZVocNode *Node;
        const char *Expected;
    } cases[] = {
        {tvBegin, withId, "01. Text"}, {tvBegin, noId, ". Text"}, {tvEnd, withId, "Text (01)"},
        {tvEnd, noId, "Text"},         {tvNone, withId, "Text"},  {tvBegin_Id_As_Number, withId, "Text"},
    };
    // tvBegin writes the separator even when the ID is empty, while tvEnd leaves the brackets out
    // in that case.
    for (const auto &c : cases) {
        tree.SetZTypeVisibleId(c.Visible);
        EXPECT_EQ(tree.GetNodeText(c.Node), QString::fromLatin1(c.Expected)) << int(c.Visible);
    }
    tree.SetZTypeVisibleId(tvBegin);
    tree.SetZSeparatorId(siDash);
    // siDash replaces the dot and space with a dash.
    EXPECT_EQ(tree.GetNodeText(withId), QStringLiteral("01-Text"));

    // A descriptor's data text follows the caption in vmEdit.
    TZID_STVoc zid;
    tree.SetZID(&zid);
    tree.SetZTypeVisibleId(tvNone);
    withId->Data()->VL = QByteArray("\x0C\x00\x01", 3);
    // Outside vmEdit, the descriptor's text for VL stays out of the caption.
    EXPECT_EQ(tree.GetNodeText(withId), QStringLiteral("Text"));
    tree.SetZVocMode(vmEdit);
    EXPECT_EQ(tree.GetNodeText(withId), QStringLiteral("Text {12!}"));
    EXPECT_EQ(withId->Caption(), QStringLiteral("Text {12!}")) << "the mode change recaptions";
}

TEST(TZVocTreeChanges, MovesByDragAndDrop)
{
    const struct
    {
        const char *Name;
        quint16 Node, Target;
        bool Moved;
        const char *Shape;
    } cases[] = {
        {"before the target goes behind it", 2, 3, true, "A:1\n  A2:3\n    A21:4\n  A1:2\nB:5"},
        {"after the target goes before it", 3, 2, true, "A:1\n  A2:3\n    A21:4\n  A1:2\nB:5"},
        {"a root before the target", 1, 5, true, "B:5\nA:1\n  A1:2\n  A2:3\n    A21:4"},
        {"roots too", 5, 1, true, "B:5\nA:1\n  A1:2\n  A2:3\n    A21:4"},
        {"into another parent", 2, 5, true, "A:1\n  A2:3\n    A21:4\nB:5\n  A1:2"},
        {"onto its own parent", 4, 3, false, "A:1\n  A1:2\n  A2:3\n    A21:4\nB:5"},
        {"into its own subtree", 1, 4, false, "A:1\n  A1:2\n  A2:3\n    A21:4\nB:5"},
        {"onto itself", 2, 2, false, "A:1\n  A1:2\n  A2:3\n    A21:4\nB:5"},
    };
    for (const auto &c : cases) {
        TZVocTree tree;
        buildShape(tree);
        tree.MakeQuickItems();
        EXPECT_EQ(tree.ZMoveNode(tree.GetNodeOfCd(c.Node), tree.GetNodeOfCd(c.Target)), c.Moved) << c.Name;
        EXPECT_EQ(shapeOf(tree), QString::fromLatin1(c.Shape)) << c.Name;
    }

    // A heading that loses its last child becomes an item; the target a heading.
    TZVocTree tree;
    buildShape(tree);
    tree.MakeQuickItems();
    tree.ZMoveNode(tree.GetNodeOfCd(4), tree.GetNodeOfCd(5));
    EXPECT_TRUE(tree.GetNodeOfCd(3)->Data()->MI);
    EXPECT_FALSE(tree.GetNodeOfCd(5)->Data()->MI);
    tree.ZMoveNode(tree.GetNodeOfCd(2), tree.GetNodeOfCd(5));
    EXPECT_FALSE(tree.GetNodeOfCd(1)->Data()->MI) << "A still has A2";
}

TEST(TZVocTreeActivation, HostGetsTheModeOrTheWordAndAnswers)
{
    TFakeVocHost host;
    TZVocTree tree;
    tree.SetFormOwner(&host);

    EXPECT_EQ(tree.DoActivate(vmChoice), mrNone) << "empty tree in a choice mode";
    EXPECT_EQ(tree.DoActivate(vmView), mrOk);
    EXPECT_EQ(tree.DoActivate(vmNone), mrNone);
    EXPECT_EQ(host.Calls, (QStringList{QStringLiteral("activate 1"), QStringLiteral("activate 4")}));

    // The host may fill the tree while it is shown.
    host.OnActivate = [](TZVocTree &voc) { addItem(voc, nullptr, 1, "x"); };
    // A tree that the host fills during the call counts as non-empty for the result, so the
    // emptiness check comes after the host call.
    EXPECT_EQ(tree.DoActivate(vmChoice), mrOk);
    host.OnActivate = nullptr;

    host.Calls.clear();
    host.Result = mrCancel;
    // With the second argument true, the same mode reaches the host as a whole activation word
    // through activateExt. DoActivate_Ext passes its word through unchanged.
    EXPECT_EQ(tree.DoActivate(vmFullChoice, false, false), mrCancel);
    EXPECT_EQ(tree.DoActivate(vmFullChoice, true, false), mrCancel);
    EXPECT_EQ(tree.DoActivate_Ext(vmRadioChoice, 0x12345678), mrCancel);
    EXPECT_EQ(host.Calls, (QStringList{QStringLiteral("activate 2"), QStringLiteral("activateExt 00020040"),
                                       QStringLiteral("activateExt 12345678")}));
}

TEST(TZVocTreeActivation, ActivationWordLayout)
{
    using S = TZID_QT_SuppInfo;
    // The mode sits in the upper 16 bits of the word and the flags in the lower 16: vmFullChoice
    // gives 0002 above, and vmRadioChoice is read back from 0005.
    EXPECT_EQ(S::GetSuppInfo(true, false, true, false, true), 0x25u);
    EXPECT_EQ(S::GetSuppInfo(false, true, false, true, true, vmFullChoice, false), 0x000200DAu);
    EXPECT_EQ(S::GetSuppInfo(true, true, true, true, true, vmEdit, true, false, true), 0x000300BFu);
    const S word = S::FromInteger(0x000500C1u);
    EXPECT_EQ(word.Mode(), vmRadioChoice);
    EXPECT_TRUE(word.Flag(S::IsChecked));
    EXPECT_TRUE(word.Flag(S::CheckNontypeClose));
    EXPECT_FALSE(word.Flag(S::NotValue));
}

TEST(TZVocTreeModes, UnsupportedModeForTheDescriptorIsRefusedBeforeItIsTaken)
{
    TZVocTree tree;
    TZID_Sick sick(nullptr, QString(), QString());
    tree.SetZID(&sick);
    tree.SetZVocMode(vmChoice);
    // The descriptor refuses this mode, and the previous mode stays in effect.
    EXPECT_THROW(tree.SetZVocMode(vmChoiceAndRadioItem), EZRuntimeError);
    EXPECT_EQ(tree.ZVocMode(), vmChoice);
    TZID_STVoc st;
    tree.SetZID(&st);
    tree.SetZVocMode(vmChoiceAndRadioItem);
    EXPECT_EQ(tree.ZVocMode(), vmChoiceAndRadioItem);
}

TEST(TZVocTreeDump, WritesUtf16LinesWithoutBom)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("dump.txt"));
    TZVocTree tree;
    tree.LoadToFile(path);
    EXPECT_FALSE(QFile::exists(path)) << "nothing for an empty tree";

    TZVocNode *root = addItem(tree, nullptr, 7, "\xC0", "01");
    addItem(tree, root, 12, "B", "02");
    // Each row holds the running number, the right-aligned code, a run of plus signs for a node
    // with children, and the caption as ID, dot and text with no space. Lines end in CRLF.
    tree.LoadToFile(path);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // The bytes are read back as UTF-16 code units; since there is no BOM, the first unit is
    // already the header's bar.
    const QString text = QString::fromUtf16(reinterpret_cast<const char16_t *>(bytes.constData()), bytes.size() / 2);
    EXPECT_EQ(text, QStringLiteral("|Номер| Код |Раздел| Название\r\n"
                                   "|    1|    7|++++++|01.А\r\n"
                                   "|    2|   12|      |02.B\r\n"));
}
