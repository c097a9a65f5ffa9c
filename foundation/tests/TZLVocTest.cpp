/*
 * Tests the list vocabularies and their report-template and sub-vocabulary kinds through the byte
 * string they keep in DataVL. LoadToString writes a two-byte item count, the items and, for the
 * sub-vocabulary kind, a caption; LoadFromString parses these back into items with Caption and
 * SubItems and must leave the list untouched when the bytes are damaged. Further tests drive
 * moving, adding, deleting, searching and dataset loading, with fake hosts recording every form
 * activation.
 */
#include "foundation/TZLVoc.h"
#include "codec/ZStringProc.h"
#include "codec/ZSystem.h"
#include "foundation/ZDialogs.h"
#include "platform/core/AnsiText.h"
#include "platform/dataset/ClientDataSet.h"
#include "testing/VocTestHelpers.h"
#include <gtest/gtest.h>

namespace {

// Converts UTF-8 source text into the ANSI bytes the lists store, so expected values compare byte
// for byte.
QByteArray ansi(const char *utf8)
{
    return AnsiFromUnicode(QString::fromUtf8(utf8));
}

// "Всего", ID "1", sex "М", C00-C96 / 140-208 / C00-C96, codes "1", male,
// into the total, calculated, ages 18 to 75.
const char *const totalLineHex = "01 00 05 C2 F1 E5 E3 EE 01 31 01 CC 07 43 30 30 2D 43 39 36"
                                 " 07 31 34 30 2D 32 30 38 07 43 30 30 2D 43 39 36 01 31 01 01 00 12 4B";

// ("Муж", "1", out 1) and ("Жен", "2", out 2, radio), caption "Пол".
const char *const sexItemsHex = "02 00 01 00 03 CC F3 E6 01 31 01 00 00 02 00 03 C6 E5 ED 01 32 02 00 01";
const char *const sexCaptionHex = "03 CF EE EB";

// Lists each item's CD in list order, for comparing codes after moves and deletes.
QStringList codesOf(const TZLVoc &list)
{
    QStringList codes;
    for (int i = 0; i < list.Count(); ++i)
        codes.append(QString::number(list.Item(i)->Data()->CD));
    return codes;
}

QStringList textsOf(const TZLVoc &list)
{
    QStringList texts;
    for (int i = 0; i < list.Count(); ++i)
        texts.append(QString::fromLatin1(list.Item(i)->Data()->Text));
    return texts;
}

// Report-template lines with the given Codes texts, coded 1, 2, 3, ...
void fillRTmp(TZLVocRTmp &list, const QList<QByteArray> &codes)
{
    // Lines are appended at the end so list order matches the order of codes; the texts L1, L2,
    // ... only tell the lines apart.
    list.ZAddMode = amLast;
    for (int i = 0; i < codes.size(); ++i) {
        TZLVocItem *item = list.ZAdd();
        item->Data()->Text = QByteArray("L") + QByteArray::number(i + 1);
        ZRTmpInfo(item->Data())->Codes = codes[i];
    }
}

void fillTexts(TZLVoc &list, const QList<QByteArray> &texts)
{
    list.ZAddMode = amLast;
    for (const QByteArray &text : texts)
        list.ZAdd()->Data()->Text = text;
}

class TFakeLVocHost : public IZLVocHost
{
public:
    // Records the view mode, the list's form mode and its add mode as integers, so a test sees
    // exactly how the list opened its form, then answers with Result.
    TModalResult ZActivate(TZLVoc &voc, TZLVocMode mode) override
    {
        Calls.append(QStringLiteral("%1 form %2 add %3").arg(int(mode)).arg(int(voc.ZFormMode)).arg(int(voc.ZAddMode)));
        return Result;
    }
    TModalResult Result = mrOk;
    QStringList Calls;
};

} // namespace

TEST(TZLVocString, ReportTemplateLineIsWrittenAndReadByteForByte)
{
    TZLVocRTmp list;
    list.ZAddMode = amLast;
    TZLVocItem *item = list.ZAdd();
    item->Data()->Text = ansi("Всего");
    item->Data()->ID = "1";
    TZLVocRTmpItemInfo *info = ZRTmpInfo(item->Data());
    info->SexID = ansi("М");
    info->Top = "C00-C96";
    info->MKB_9 = "140-208";
    info->MKB_10 = "C00-C96";
    info->Codes = "1";
    info->Sex = 1;
    info->IsInall = 1;
    info->AgeBeg = 18;
    info->AgeEnd = 75;

    // The string starts with the two-byte item count, 01 00 for one line, followed by the line
    // itself.
    list.LoadToString();
    EXPECT_EQ(list.DataVL().toHex(' '), hexBytes("01 00").toHex(' ') + ' ' + hexBytes(totalLineHex).toHex(' '));

    TZLVocRTmp read;
    // With tvEnd the ID follows the text in angle brackets; SubItems hold sex, topography, both
    // MKB ranges, the age range, an empty column and the block number.
    read.SetZTypeVisibleId(tvEnd);
    read.SetDataVL(list.DataVL());
    read.LoadFromString();
    ASSERT_EQ(read.Count(), 1);
    const TZLVocItem *line = read.Item(0);
    EXPECT_EQ(line->Caption, QString::fromUtf8("Всего <1>"));
    EXPECT_EQ(line->SubItems, QStringList({"М", "C00-C96", "140-208", "C00-C96", "18 - 75", "", "1"}));
    EXPECT_EQ(read.GetItemOfCd(1), line);
    EXPECT_FALSE(read.ZModified);
}

TEST(TZLVocString, SubVocabularyCaptionFollowsTheItemsOnlyWhenThereAreItems)
{
    TZLVocRefCB list;
    list.SetDataVL(hexBytes(sexItemsHex) + hexBytes(sexCaptionHex));
    list.LoadFromString();
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.ZCaption, ansi("Пол"));
    EXPECT_EQ(list.Item(1)->SubItems, QStringList({"2", "2", "!"}));
    EXPECT_EQ(ZRefCBInfo(list.Item(0)->Data())->OutCD(), 1);

    list.LoadToString();
    EXPECT_EQ(list.DataVL(), hexBytes(sexItemsHex) + hexBytes(sexCaptionHex));

    // Without bytes behind the items the caption is emptied.
    list.SetDataVL(hexBytes(sexItemsHex));
    list.LoadFromString();
    EXPECT_TRUE(list.ZCaption.isEmpty());
    EXPECT_EQ(list.Count(), 2);

    // An empty list is the empty string: its caption is not written.
    list.Clear();
    list.ZCaption = ansi("Пол");
    list.LoadToString();
    EXPECT_TRUE(list.DataVL().isEmpty());
}

TEST(TZLVocString, DamagedStringRaisesAndLeavesTheListAsItWas)
{
    const QByteArray items = hexBytes(sexItemsHex);
    const QByteArray cases[] = {
        items.left(1),                         // half a count
        items.left(items.size() - 1),          // last item cut short
        hexBytes("03 00") + items.mid(2),      // a third item announced
        items + hexBytes("05 41"),             // caption longer than what remains
        items + hexBytes(sexCaptionHex) + "x", // bytes behind the caption
    };
    for (const QByteArray &data : cases) {
        TZLVocRefCB list;
        list.SetDataVL(items + hexBytes(sexCaptionHex));
        list.LoadFromString();
        // Each round starts from a good list flagged as modified, so the checks below show that a
        // failed parse changes neither items, caption nor the flag.
        list.ZModified = true;
        list.SetDataVL(data);
        try {
            list.LoadFromString();
            ADD_FAILURE() << data.toHex(' ').constData();
        } catch (const EZRuntimeError &e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Строка данных списка повреждена!"));
        }
        EXPECT_EQ(list.Count(), 2);
        EXPECT_EQ(list.ZCaption, ansi("Пол"));
        EXPECT_TRUE(list.ZModified);
    }

    // A report-template list has nothing behind its items.
    TZLVocRTmp rtmp;
    rtmp.SetZVocName(ansi("Форма 7"));
    // A byte after the only line is refused, and the message names the list by its ZVocName.
    rtmp.SetDataVL(hexBytes("01 00") + hexBytes(totalLineHex) + "x");
    try {
        rtmp.LoadFromString();
        ADD_FAILURE();
    } catch (const EZRuntimeError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Строка данных списка \"Форма 7\" повреждена!"));
    }
    EXPECT_EQ(rtmp.Count(), 0);
}

TEST(TZLVocString, TextOverZ1LimitRaisesAndKeepsTheString)
{
    TZLVocRefCB list;
    list.SetDataVL(hexBytes(sexItemsHex));
    list.LoadFromString();
    // A 256-byte ID is over the limit for such texts, so writing raises and DataVL keeps its last
    // good value.
    list.Item(0)->Data()->ID = QByteArray(256, 'x');
    EXPECT_THROW(list.LoadToString(), EZRuntimeError);
    EXPECT_EQ(list.DataVL(), hexBytes(sexItemsHex));
}

TEST(TZLVocRTmp, BlocksHoldAtMostFiveConsecutiveLinesWithEqualCodes)
{
    // Lines with the same Codes in a row share a block, up to five; a change of Codes or a sixth
    // equal line starts the next block, and empty Codes at the very start stay in block 0. For A,
    // A, B, empty, empty the blocks are 1, 1, 2, 3, 3.
    const struct
    {
        QList<QByteArray> codes;
        QList<qint16> blocks;
    } cases[] = {
        {{"A", "A", "B", "", ""}, {1, 1, 2, 3, 3}},
        {{"A", "A", "A", "A", "A", "A"}, {1, 1, 1, 1, 1, 2}},
        {{"", "", "A"}, {0, 0, 1}},
        // The run counter starts at 1 before the first line: block 0 takes four.
        {{"", "", "", "", "", ""}, {0, 0, 0, 0, 1, 1}},
    };
    for (const auto &c : cases) {
        TZLVocRTmp list;
        fillRTmp(list, c.codes);
        list.LoadToString();
        TZLVocRTmp read;
        read.SetDataVL(list.DataVL());
        read.LoadFromString();
        QList<qint16> blocks;
        for (int i = 0; i < read.Count(); ++i) {
            blocks.append(TZLVocRTmp::GetBlockNumber(read.Item(i)));
            EXPECT_EQ(read.Item(i)->SubItems.value(6), QString::number(blocks.last()));
        }
        EXPECT_EQ(blocks, c.blocks);
    }
}

TEST(TZLVocRTmp, AgeRangeText)
{
    const struct
    {
        quint8 beg, end;
        const char *text;
    } cases[] = {{0, 0, ""}, {0, 5, " 0 -  5"}, {18, 0, "18 -  0"}, {5, 75, " 5 - 75"}, {100, 120, "100 - 120"}};
    for (const auto &c : cases) {
        TZLVocRTmpItemInfo info;
        info.AgeBeg = c.beg;
        info.AgeEnd = c.end;
        EXPECT_EQ(info.AgeRange(), QString::fromLatin1(c.text)) << int(c.beg) << "-" << int(c.end);
    }
}

TEST(TZLVocRTmp, MoveRenumbersTheBlocks)
{
    TZLVocRTmp list;
    fillRTmp(list, {"A", "B", "A"});
    // LoadBlockNumbers numbers A, B, A as 1, 2, 3; moving the last A in front of the first gives
    // A, A, B, which ZMoveListItem renumbers to 1, 1, 2.
    list.LoadBlockNumbers();
    ASSERT_TRUE(list.ZMoveListItem(list.Item(2), list.Item(0)));
    EXPECT_EQ(TZLVocRTmp::GetBlockNumber(list.Item(0)), 1);
    EXPECT_EQ(TZLVocRTmp::GetBlockNumber(list.Item(1)), 1);
    EXPECT_EQ(TZLVocRTmp::GetBlockNumber(list.Item(2)), 2);
    EXPECT_TRUE(list.IsFirstItem(3));
    EXPECT_TRUE(list.IsLastItem(2));
    EXPECT_FALSE(list.IsLastItem(9));
}

TEST(TZLVocMove, ItemGoesBehindALaterTargetAndBeforeAnEarlierOne)
{
    TZLVocRefCB list;
    fillTexts(list, {"A", "B", "C"});
    list.SetZVocMode(lvmEdit);
    EXPECT_EQ(list.GetPrev(list.Item(1)), list.Item(0));
    EXPECT_EQ(list.GetPrev(list.Item(0)), nullptr);
    EXPECT_EQ(list.GetNext(list.Item(2)), nullptr);

    list.ZModified = false;
    // Moving onto a later item puts the item behind it, here A after C, selects the moved item and
    // flags the list modified.
    ASSERT_TRUE(list.ZMoveListItem(list.Item(0), list.Item(2)));
    EXPECT_EQ(textsOf(list), QStringList({"B", "C", "A"}));
    EXPECT_EQ(list.Selected(), list.Item(2));
    EXPECT_TRUE(list.ZModified);

    // Moving onto an earlier item puts it in front, restoring A, B, C; a move onto itself or onto
    // null is refused.
    ASSERT_TRUE(list.ZMoveListItem(list.Item(2), list.Item(0)));
    EXPECT_EQ(textsOf(list), QStringList({"A", "B", "C"}));
    EXPECT_FALSE(list.ZMoveListItem(list.Item(1), list.Item(1)));
    EXPECT_FALSE(list.ZMoveListItem(list.Item(1), nullptr));

    // A drop onto the dragged item itself moves nothing and keeps the
    // earlier change flagged.
    list.SetSelected(list.Item(1));
    EXPECT_FALSE(list.ZDropOn(list.Item(1)));
    EXPECT_TRUE(list.ZModified);
    // A drop moves the selected item onto the target, so B dropped on C ends behind it.
    EXPECT_TRUE(list.ZDropOn(list.Item(2)));
    EXPECT_EQ(textsOf(list), QStringList({"A", "C", "B"}));

    // In lvmView a drop is refused and the order kept.
    list.SetZVocMode(lvmView);
    list.SetSelected(list.Item(0));
    EXPECT_FALSE(list.ZDropOn(list.Item(2)));
    EXPECT_EQ(textsOf(list), QStringList({"A", "C", "B"}));
}

TEST(TZLVocAdd, NewItemsGoWhereTheAddModeSaysWithFreshCodes)
{
    TZLVocRefCB list;
    fillTexts(list, {"A", "B", "C"});
    EXPECT_EQ(codesOf(list), QStringList({"1", "2", "3"}));

    list.SetSelected(list.Item(1));
    // amPrev inserts in front of the selection at its index, here 1, with the caption ... and
    // three SubItems; the new item is selected and takes the next code, 4.
    list.ZAddMode = amPrev;
    TZLVocItem *prev = list.ZAdd();
    EXPECT_EQ(prev->Index(), 1);
    EXPECT_EQ(prev->Caption, QStringLiteral("..."));
    EXPECT_EQ(prev->SubItems.size(), 3);
    EXPECT_EQ(list.Selected(), prev);

    list.SetSelected(list.GetLastItem());
    // amNext from the last item adds at index 4 with code 5, giving codes 1, 4, 2, 3, 5.
    list.ZAddMode = amNext;
    EXPECT_EQ(list.ZAdd()->Index(), 4);
    EXPECT_EQ(codesOf(list), QStringList({"1", "4", "2", "3", "5"}));

    // Deleting frees a code for the next item; the previous item is selected.
    list.SetSelected(list.GetItemOfCd(2));
    list.DeleteSelected();
    EXPECT_EQ(list.GetItemOfCd(2), nullptr);
    EXPECT_EQ(list.Selected(), list.GetItemOfCd(4));
    // GetNewVocItemCD picks the lowest free code, 2, not one past the highest, 6.
    EXPECT_EQ(list.GetNewVocItemCD(), 2);
    // The first item hands the selection to the next one.
    list.SetSelected(list.Item(0));
    list.DeleteSelected();
    EXPECT_EQ(list.Selected(), list.GetItemOfCd(4));

    // amIn is an add mode this list refuses: ZAdd raises and adds nothing.
    list.ZAddMode = amIn;
    const int before = list.Count();
    try {
        list.ZAdd();
        ADD_FAILURE() << "a mode the list cannot add in raises";
    } catch (const EZRuntimeError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Ошибка при вызове метода TZLVoc.ZAddTo!"));
    }
    EXPECT_EQ(list.Count(), before);
}

TEST(TZLVocAdd, RebuiltCodesAreFoundAtOnce)
{
    TZLVocRefCB list;
    fillTexts(list, {"A", "B", "C"});
    list.ZMoveListItem(list.Item(0), list.Item(2));
    // RebuildItemsCodes numbers the items in list order, so after the move B, C, A get 1, 2, 3,
    // and GetItemOfCd finds them by the new codes with no further step.
    list.RebuildItemsCodes();
    EXPECT_EQ(codesOf(list), QStringList({"1", "2", "3"}));
    EXPECT_EQ(list.GetItemOfCd(1)->Data()->Text, "B");
    EXPECT_EQ(list.GetItemOfCd(3)->Data()->Text, "A");
}

TEST(TZLVocCaption, IdAndItsSeparatorOrBracketsShowEvenWhenTheIdIsEmpty)
{
    TZLVocRefCB list;
    fillTexts(list, {"Текст"});
    TZLVocItem *item = list.Item(0);
    // tvBegin puts the ID and a dot before the text, tvEnd puts it in angle brackets after, tvNone
    // hides it.
    const struct
    {
        TZTypeVisibleId visibility;
        const char *id;
        const char *caption;
    } cases[] = {
        {tvBegin, "07", "07. Текст"}, {tvBegin, "", ". Текст"}, {tvEnd, "07", "Текст <07>"},
        {tvEnd, "", "Текст <>"},      {tvNone, "07", "Текст"},
    };
    for (const auto &c : cases) {
        item->Data()->Text = ansi("Текст");
        item->Data()->ID = c.id;
        list.SetZTypeVisibleId(c.visibility);
        EXPECT_EQ(list.GetItemText(item), QString::fromUtf8(c.caption));
    }
}

TEST(TZLVocDataSet, LoadsTheCurrentRowAndSavesIntoIt)
{
    TClientDataSet ds;
    TField *cd = ds.AddField("CD", ftInteger);
    TField *name = ds.AddField("Name", ftString, 60);
    TField *dataVL = ds.AddField("DataVL", ftBlob);
    ds.CreateDataSet();

    TZLVocRefCB list;
    // The list is bound to the dataset with no forms; LoadFromDataSet reads the current row's CD,
    // Name and DataVL fields.
    list.Load(&ds, gaNone, nullptr, nullptr, nullptr, nullptr);
    list.LoadFromDataSet(); // no rows: nothing
    EXPECT_EQ(list.ZCD(), 0);

    ds.Append();
    cd->SetAsInteger(12);
    name->SetAsString(QStringLiteral("Пол"));
    dataVL->SetAsBytes(hexBytes(sexItemsHex));
    ds.Post();
    ds.First();

    list.LoadFromDataSet();
    EXPECT_EQ(list.ZCD(), 12);
    EXPECT_EQ(list.ZName(), ansi("Пол"));
    EXPECT_EQ(list.Count(), 2);

    list.ZAddMode = amLast;
    list.ZAdd()->Data()->Text = "X";
    // Save writes the items back into the current row and clears ZModified; the two-byte count
    // read from the saved blob is now 3.
    list.Save();
    EXPECT_FALSE(list.ZModified);
    EXPECT_EQ(ZGetNBytes(dataVL->AsBytes(), 1, 2), 3u);
}

TEST(TZLVocForms, SearchAndActivationGoThroughTheBoundForms)
{
    TFakeLVocHost owner, editor, find;
    TZLVocRefCB list;
    // Load binds three hosts: owner answers DoActivate, editor answers ZActivateItemEditor, and
    // find runs before a search.
    list.Load(nullptr, gaNone, &owner, &editor, &find, nullptr);
    fillTexts(list, {"Alpha", "Beta", "alphabet"});
    list.SetZVocMode(lvmEdit);

    EXPECT_EQ(list.DoActivate(lvmView), mrOk);
    EXPECT_EQ(owner.Calls, QStringList({"1 form 2 add 2"}));

    list.SetSelected(list.Item(1));
    list.ZActivateItemEditor(fmAdd, amNext);
    EXPECT_EQ(editor.Calls, QStringList({"0 form 0 add 6"}));

    // The search ignores case: ALPHA first finds Alpha at index 0 although Beta is selected, then
    // a call with 1 moves on to alphabet; once nothing is left a call fails with an info note and
    // keeps the selection.
    list.FindName = "ALPHA";
    find.Result = mrCancel;
    EXPECT_TRUE(list.ZShowListFind()); // cancelled: nothing searched
    EXPECT_EQ(list.Selected(), list.Item(1));
    find.Result = mrOk;
    EXPECT_TRUE(list.ZShowListFind());
    EXPECT_EQ(list.Selected(), list.Item(0));
    EXPECT_TRUE(list.ZFindListByNameId(1));
    EXPECT_EQ(list.Selected(), list.Item(2));
    const TZResult notFound = list.ZFindListByNameId(1);
    EXPECT_FALSE(notFound.Ok);
    EXPECT_EQ(notFound.Notes, (QList<TZNote>{{TZNote::nkInfo, QStringLiteral("Пункт не найден!")}}));
    EXPECT_EQ(list.Selected(), list.Item(2));
    list.FindName.clear();
    // An empty FindName is reported as missing search parameters, not as not found.
    const TZResult noParams = list.ZFindListByNameId(0);
    EXPECT_FALSE(noParams.Ok);
    EXPECT_EQ(noParams.Notes, (QList<TZNote>{{TZNote::nkInfo, QStringLiteral("Не заданы параметры поиска!")}}));
}

TEST(TZLVocCommands, DeleteAndClearAskTheirHandlers)
{
    TZLVocRefCB list;
    fillTexts(list, {"A", "B"});
    list.ZModified = false;
    QList<TZDeleteMode> asked;
    bool allow = false;
    // Both handlers answer through the bool they are given; the delete handler also records the
    // mode it was asked with.
    list.OnZBeforeDelete = [&](TZLVoc &, TZDeleteMode mode, bool &canDelete) {
        asked.append(mode);
        canDelete = allow;
    };
    list.OnZBeforeClear = [&](TZLVoc &, bool &canClear) { canClear = allow; };

    list.SetSelected(list.Item(1));
    list.ZDeleteCommand();
    // While both handlers refuse, neither command changes the items or the modified flag.
    list.ZClearCommand();
    EXPECT_EQ(list.Count(), 2);
    EXPECT_FALSE(list.ZModified);

    allow = true;
    list.ZDeleteCommand();
    EXPECT_EQ(textsOf(list), QStringList({"A"}));
    EXPECT_EQ(asked, QList<TZDeleteMode>({dmSelected, dmSelected}));
    // After the delete, ZDeleteMode goes back to dmNone.
    EXPECT_EQ(list.ZDeleteMode, dmNone);
    EXPECT_TRUE(list.ZModified);
    list.ZClearCommand();
    EXPECT_EQ(list.Count(), 0);
}
