/*
 * Tests TZSVoc, a flat list read from a data string, from a master tree node found by its
 * identifier, from a tree or from records. Loading has two steps: LoadFromDataVL or Load fills the
 * items and caption, then LoadItems builds the display Strings and Objects with the chosen
 * identifier visibility and sort settings. Lookups go by out code, and set texts join item texts
 * by bit or code. A damaged string raises and keeps the earlier items, strings and caption. Bound
 * combo boxes are refilled from the list and keep the code they showed.
 */
#include "foundation/TZSVoc.h"
#include "codec/ZStringProc.h"
#include "codec/ZSystem.h"
#include "foundation/TZComboBox.h"
#include "foundation/TZLVoc.h"
#include "platform/core/AnsiText.h"
#include "testing/VocTestHelpers.h"
#include <gtest/gtest.h>

namespace {

// Sets the data string and parses it; the display strings are left for LoadItems.
void loadFrom(TZSVoc &svoc, const QByteArray &data)
{
    svoc.SetDataVL(data);
    svoc.LoadFromDataVL();
}

QStringList utf8List(std::initializer_list<const char *> texts)
{
    QStringList list;
    for (const char *text : texts)
        list.append(QString::fromUtf8(text));
    return list;
}

} // namespace

TEST(TZSVocLoad, ReadsTheListOfTheMasterNodeNamedByItsId)
{
    TZVocTree master;
    TZVocNode *group = addItem(master, nullptr, 1, "Group", "01", false);
    addItem(master, group, 2, "Sex", "01/08", true, svocString({{"Муж", "1", 1}, {"Жен", "2", 2, true}}, "Пол"));
    master.MakeQuickItems();

    // The constructor's third to fifth arguments are the sorted flag, the default sort and the
    // zero-last flag, as the sort cases below name them; the separator kind shows between
    // identifier and text.
    TZSVoc svoc(false, siPointAndSpace, false, zstNone, false);
    EXPECT_TRUE(svoc.Load(master, "01/08"));
    ASSERT_EQ(svoc.ItemCount(), 2);
    EXPECT_EQ(svoc.ZCaption, AnsiFromUnicode(QStringLiteral("Пол")));
    EXPECT_EQ(svoc.ZVocNode(), master.FindNodeID("01/08"));
    EXPECT_TRUE(svoc.Strings().isEmpty()); // until LoadItems
    // The second item was written with its last flag set and loads as a radio item.
    EXPECT_TRUE(ZRefCBInfo(svoc.Item(1))->RadioItem());

    // An unknown identifier empties the items and returns an error note naming that identifier.
    const TZResult missing = svoc.Load(master, "02/10");
    EXPECT_EQ(svoc.ItemCount(), 0);
    EXPECT_FALSE(missing.Ok);
    EXPECT_EQ(missing.Notes,
              (QList<TZNote>{{TZNote::nkError, QStringLiteral("Не найден справочник с идентификатором 02/10!")}}));
}

TEST(TZSVocLoad, CaptionIsReadOnlyFromBytesBehindTheItems)
{
    TZSVoc svoc(false, siPointAndSpace, false, zstNone, false);
    const QByteArray withCaption = svocString({{"A", "1", 1}, {"B", "2", 2}}, "Ab");
    EXPECT_EQ(withCaption.right(3), hexBytes("02 41 62"));
    loadFrom(svoc, withCaption);
    EXPECT_EQ(svoc.ZCaption, "Ab");
    // Dropping the trailing caption bytes leaves the caption empty but keeps both items.
    loadFrom(svoc, withCaption.chopped(3));
    EXPECT_EQ(svoc.ZCaption, "");
    EXPECT_EQ(svoc.ItemCount(), 2);
}

TEST(TZSVocLoad, DamagedStringRaisesAndChangesNothing)
{
    const QByteArray good = svocString({{"A", "1", 1}, {"B", "2", 2}}, "Ab");
    // Damage: a short prefix, the first two bytes replaced, a stray trailing byte, and the caption
    // cut by one byte.
    const QByteArray cases[] = {good.left(5), hexBytes("09 00") + good.mid(2), good + "z", good.chopped(1)};
    for (const QByteArray &data : cases) {
        TZSVoc svoc(false, siPointAndSpace, false, zstNone, false);
        loadFrom(svoc, good);
        // The good string is loaded and displayed first, so the checks below can show that a
        // failed load leaves items, strings and caption unchanged.
        svoc.LoadItems(tvNone);
        svoc.SetDataVL(data);
        EXPECT_THROW(svoc.LoadFromDataVL(), EZRuntimeError) << data.toHex(' ').constData();
        EXPECT_EQ(svoc.ItemCount(), 2);
        EXPECT_EQ(svoc.Strings(), QStringList({"A", "B"}));
        EXPECT_EQ(svoc.ZCaption, "Ab");
    }

    // Through the master node the error names the list and nothing changes.
    TZVocTree master;
    addItem(master, nullptr, 1, "Broken", "01/09", true, good.left(5));
    TZSVoc svoc(false, siPointAndSpace, false, zstNone, false);
    loadFrom(svoc, good);
    try {
        // Loading through the master node names the list by its identifier; the data string stays
        // the good one and no master node is recorded.
        svoc.Load(master, "01/09");
        ADD_FAILURE();
    } catch (const EZRuntimeError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Строка данных справочника с идентификатором 01/09 повреждена!"));
    }
    EXPECT_EQ(svoc.ItemCount(), 2);
    EXPECT_EQ(svoc.DataVL(), good);
    EXPECT_EQ(svoc.ZVocNode(), nullptr);
}

TEST(TZSVocOutCodes, IndexKeepsTheLastDuplicateWhileSearchesFindTheFirst)
{
    TZSVoc svoc(false, siPointAndSpace, false, zstNone, false);
    // Code 5 appears twice, at indexes 1 and 2.
    loadFrom(svoc, svocString({{"Two", "b", 2}, {"Five", "e", 5}, {"Other five", "f", 5}}));
    EXPECT_EQ(svoc.GetItemCaption(2, true), "Two");
    // An unknown code gives a placeholder text when asked for one and an empty text otherwise.
    EXPECT_EQ(svoc.GetItemCaption(3, true), QStringLiteral("не введено"));
    EXPECT_EQ(svoc.GetItemCaption(9, false), "");
    EXPECT_EQ(svoc.GetItemCaption(-1, false), "");
    // The OLAP captions give their own texts for -32767 and -1; other negative codes give an empty
    // text.
    EXPECT_EQ(svoc.GetItemCaption_OLAP(-32767, true), QStringLiteral("не проводилось"));
    EXPECT_EQ(svoc.GetItemCaption_OLAP(-1, true), QStringLiteral("не введено"));
    EXPECT_EQ(svoc.GetItemCaption_OLAP(-5, true), "");
    // GetItemCaption and GetItemID return the later duplicate of code 5, while the underscore
    // lookups and CdToIndex find the first one at index 1.
    EXPECT_EQ(svoc.GetItemCaption(5, false), "Other five");
    EXPECT_EQ(svoc.GetItemID(5), "f");
    EXPECT_EQ(svoc.GetItemCaption_(5), "Five");
    EXPECT_EQ(svoc.GetItemID_(5), "e");
    EXPECT_EQ(svoc.CdToIndex(5), 1);
    EXPECT_EQ(svoc.CdToIndex(4), -1);
    EXPECT_EQ(svoc.IndexToCd(2), 5);
    // Index 3 is past the three items, so -1.
    EXPECT_EQ(svoc.IndexToCd(3), -1);
}

TEST(TZSVocItems, SortOrdersAndDisplayTexts)
{
    // Four items with out codes 3, 0, 1, 2; Gamma has an empty identifier.
    const QList<TLine> lines = {{"Beta", "10", 3}, {"Alpha", "9", 0}, {"Gamma", "", 1}, {"Alpha", "2", 2}};
    const struct
    {
        bool sorted;
        TZSortType defaultSort;
        bool zeroLast;
        TZTypeVisibleId visibility;
        QStringList strings;
        QList<qint32> objects;
    } cases[] = {
        // By ID then text; an empty ID shows only the text.
        {true, zstNone, false, tvBegin, {"Gamma", "10. Beta", "2. Alpha", "9. Alpha"}, {1, 3, 2, 0}},
        {true, zstNone, true, tvBegin, {"Gamma", "10. Beta", "2. Alpha", "9. Alpha"}, {1, 3, 2, 0}},
        {true, zstNone, false, tvEnd, {"Alpha <2>", "Alpha <9>", "Beta <10>", "Gamma <>"}, {2, 0, 3, 1}},
        {true, zstNone, true, tvNone, {"Alpha", "Beta", "Gamma", "Alpha"}, {2, 3, 1, 0}},
        {true, zstNone, false, tvDefault, {"Beta", "Alpha", "Gamma", "Alpha"}, {3, 0, 1, 2}},
        {false, zstText, false, tvNone, {"Alpha", "Alpha", "Beta", "Gamma"}, {2, 0, 3, 1}},
        {false, zstID, false, tvNone, {"Gamma", "Beta", "Alpha", "Alpha"}, {1, 3, 2, 0}},
        {false, zstCD, false, tvNone, {"Beta", "Alpha", "Gamma", "Alpha"}, {3, 0, 1, 2}},
    };
    for (const auto &c : cases) {
        TZSVoc svoc(false, siPointAndSpace, c.sorted, c.defaultSort, c.zeroLast);
        loadFrom(svoc, svocString(lines));
        svoc.LoadItems(c.visibility);
        EXPECT_EQ(svoc.Strings(), c.strings) << int(c.visibility) << " sorted " << c.sorted;
        EXPECT_EQ(svoc.Objects(), c.objects) << int(c.visibility) << " sorted " << c.sorted;
    }
}

// Codes that are numbers, some with a leading "0", listed with the codes in
// front: by the numbers, not as texts (119, 12, 120, ...); a text code after
// them, no code first. Beside an equal name the smaller number goes first.
TEST(TZSVocItems, IdsByNumberGoInTheOrderOfTheirNumbers)
{
    TZSVoc svoc(false, siPointAndSpace, true, zstNone, false);
    svoc.ZIdsByNumber = true;
    loadFrom(svoc, svocString({{"K", "119", 119},
                               {"L", "12", 12},
                               {"M", "120", 120},
                               {"N", "2", 2},
                               {"O", "04", 4},
                               {"P", "A1", 7},
                               {"Q", "1", 1},
                               {"R", "", 9}}));
    svoc.LoadItems(tvBegin);
    // Traced: no code first (9), then 1, 2, 4 from "04", 12, 119, 120, and the text code A1 last
    // (7).
    EXPECT_EQ(svoc.Objects(), QList<qint32>({9, 1, 2, 4, 12, 119, 120, 7})) << svoc.Strings().join(" | ").toStdString();

    // With equal names the smaller number goes first: 9 before 10.
    loadFrom(svoc, svocString({{"Z", "10", 10}, {"Z", "9", 9}}));
    svoc.LoadItems(tvEnd);
    EXPECT_EQ(svoc.Objects(), QList<qint32>({9, 10}));
}

TEST(TZSVocItems, NumericIdOrderRaisesOnATextIdAndKeepsTheOrder)
{
    TZSVoc svoc(false, siPointAndSpace, true, zstNone, false);
    loadFrom(svoc, svocString({{"B", "10", 1}, {"A", "9", 2}}));
    // Identifiers compared as numbers put 9 before 10, so A precedes B.
    svoc.LoadItems(tvBegin_Id_As_Number);
    EXPECT_EQ(svoc.Strings(), QStringList({"A", "B"}));

    loadFrom(svoc, svocString({{"B", "10", 1}, {"A", "x9", 2}}));
    // A text identifier makes the numeric order raise, and the items keep their loaded order.
    EXPECT_THROW(svoc.LoadItems(tvBegin_Id_As_Number), EZRuntimeError);
    EXPECT_EQ(svoc.Item(0)->Text, "B");
}

TEST(TZSVocTexts, SetsAndCodeListsJoinTheItemTexts)
{
    TZSVoc svoc(false, siPointAndSpace, false, zstNone, false);
    loadFrom(svoc, svocString({{"Zero", "z", 0}, {"One", "o", 1}, {"Three", "", 3}, {"Twenty", "t", 20}}));
    svoc.LoadItems(tvEnd);
    // Bit n selects out code n: 0b1011 sets bits 0, 1 and 3, giving Zero, One and Three in list
    // order.
    EXPECT_EQ(svoc.GetTextOfWValue(0b1011, tvNone, true, false), "Zero, One, Three");
    // The third argument adds the comma separator and the fourth a line break between texts.
    EXPECT_EQ(svoc.GetTextOfWValue(0b1010, tvDefault, false, true), "One (o)\r\nThree");
    EXPECT_EQ(svoc.GetTextOfWValue(0b0011, tvBegin, true, true), "z. Zero, \r\no. One");
    EXPECT_EQ(svoc.GetTextOfLValue(1 << 20, tvNone, true, false), "Twenty");
    EXPECT_EQ(svoc.GetTextOfWValue(0, tvNone, true, false), "");

    // The last argument is an indent of that many spaces before each text, and texts follow list
    // order, not the order of the codes given.
    EXPECT_EQ(svoc.GetTextOfCodes({3, 1}, tvNone, true, false, 2), "  One, Three");
    EXPECT_EQ(svoc.GetTextOfCodes({3, 1}, tvNone, false, false, 1), " OneThree");
    EXPECT_EQ(svoc.GetTextOfCodes({3, 1, 0}, tvNone, true, true, 2), "  Zero, \r\n  One, \r\n  Three");
    // A code the list lacks adds nothing.
    EXPECT_EQ(svoc.GetTextOfCodes({7}, tvNone, true, true, 2), "");

    EXPECT_EQ(svoc.GetItemTextOfOutCd(1), "One <o>");
    EXPECT_EQ(svoc.GetItemTextOfOutCd(1, tvBegin), "o. One");
    // The display text of an item without identifier is its text alone; in
    // the texts of a set the separator stands before it all the same.
    EXPECT_EQ(svoc.GetItemTextOfOutCd(3, tvBegin), "Three");
    EXPECT_EQ(svoc.GetTextOfWValue(0b1001, tvBegin, true, false), "z. Zero, . Three");
    EXPECT_EQ(svoc.GetItemTextOfOutCd(9), "");
    // Both maximum sizes are reported for this four-item list.
    EXPECT_EQ(svoc.Get_MaxDataSize(), 6);
    EXPECT_EQ(svoc.Get_MaxDataSize_OLAP(), 16);
}

TEST(TZSVocTexts, TextToCdNamesTheListWhenTheTextIsMissing)
{
    TZVocTree master;
    addItem(master, nullptr, 1, "Sex", "01/08", true, svocString({{"Муж", "1", 1}, {"Жен", "2", 2}}));
    master.SetZTypeVisibleId(tvNone);
    master.FullUpdate();
    TZSVoc svoc(false, siPointAndSpace, false, zstNone, false);
    ASSERT_TRUE(svoc.Load(master, "01/08"));
    // A matching text gives its out code.
    EXPECT_EQ(svoc.TextToCd(QStringLiteral("Жен")).Value(), 2);

    // The match is case-sensitive; a miss names the list by its master node's text.
    const TZValueResult<qint32> missing = svoc.TextToCd(QStringLiteral("жен"));
    EXPECT_FALSE(missing.HasValue());
    EXPECT_EQ(missing.Notes,
              (QList<TZNote>{{TZNote::nkError, QStringLiteral("Не найдена строка \"жен\" справочника Sex!")}}));
}

TEST(TZSVocTexts, OtherSourcesGiveOutCodesFromTheirCodes)
{
    TZVocTree voc;
    voc.SetZVocName("Districts");
    TZVocNode *root = addItem(voc, nullptr, 4, "North", "N");
    addItem(voc, root, 7, "Port", "P");
    TZSVoc svoc(false, siPointAndSpace, false, zstNone, false);
    // Loading from a tree takes the vocabulary name as caption and includes nested nodes by their
    // out codes.
    svoc.LoadFromZVoc(voc);
    EXPECT_EQ(svoc.ZCaption, "Districts");
    EXPECT_EQ(svoc.GetItemCaption(7, false), "Port");
    EXPECT_EQ(svoc.CdToIndex(4), 0);

    TZVocItemDataAsRec rec;
    rec.Load(12, QStringLiteral("Другое"), QStringLiteral("99"));
    // Loading from records clears the caption; the item's out code is 12 while its CD is 0.
    svoc.LoadFromArrOfVocItemDataAsRec({rec});
    EXPECT_EQ(svoc.ZCaption, "");
    EXPECT_EQ(svoc.GetItemCaption(12, false), QStringLiteral("Другое"));
    EXPECT_EQ(svoc.Item(0)->CD, 0);
}

TEST(TZSVocComboBoxes, BoundBoxesGetTheTextsWithTheirOutCodes)
{
    TZSVoc svoc(false, siDash, true, zstNone, false);
    loadFrom(svoc, svocString({{"Жен", "2", 2}, {"Муж", "1", 1}}));
    svoc.LoadItems(tvBegin);
    TZComboBox first, second;
    // The first box gets the items now and is bound; the second is only bound.
    svoc.LoadComboBoxsAndTheirItems({&first});
    svoc.LoadComboBoxs({&first, &second});
    // Unbinding leaves the first box with the texts it has, so the reload below only refills the
    // second.
    svoc.UnLoadComboBoxs({&first});
    loadFrom(svoc, svocString({{"Да", "", 1}}));
    svoc.LoadItems(tvNone);
    svoc.LoadItemsToComboBoxs();
    // The sorted dash-separated texts put code 1 before code 2.
    EXPECT_EQ(first.ItemTexts(), utf8List({"1-Муж", "2-Жен"}));
    EXPECT_EQ(first.ZItemTextOfCD(2), QString::fromUtf8("2-Жен"));
    EXPECT_EQ(second.ItemTexts(), utf8List({"Да"}));
    EXPECT_EQ(second.ZItemTextOfCD(1), QString::fromUtf8("Да"));
}

// A reload refills the bound boxes while forms show them: each keeps the
// code it showed wherever the code now stands, shows none when the list lost
// it, and a box that showed none stays so.
TEST(TZSVocComboBoxes, ARefilledBoxKeepsTheCodeItShowed)
{
    TZSVoc svoc(false, siDash, true, zstNone, false);
    loadFrom(svoc, svocString({{"Один", "1", 1}, {"Два", "2", 2}, {"Три", "3", 3}}));
    svoc.LoadItems(tvNone);
    TZComboBox kept, lost, none;
    // All three boxes are bound and filled; each is then given a different current code or none.
    svoc.LoadComboBoxsAndTheirItems({&kept, &lost, &none});
    kept.ZSetIndexFromCD(3);
    lost.ZSetIndexFromCD(2);
    none.setCurrentIndex(-1);

    // The reload drops code 2 and moves code 3 from index 2 to index 1.
    loadFrom(svoc, svocString({{"Четыре", "4", 4}, {"Три", "3", 3}, {"Один", "1", 1}}));
    svoc.LoadItems(tvNone);
    svoc.LoadItemsToComboBoxs();
    // The first box follows code 3 to its new place; the box that showed code 2 shows nothing; the
    // empty box stays empty.
    EXPECT_EQ(kept.ZItemObject(), 3);
    EXPECT_EQ(kept.currentText(), kept.ZItemTextOfCD(3));
    EXPECT_EQ(lost.currentIndex(), -1);
    EXPECT_EQ(none.currentIndex(), -1);
}
