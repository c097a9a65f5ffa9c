/*
 * Tests the report template TZRTmp, which keeps several report-line lists in one data string, one
 * Z2 string per list in the order the lists were passed. linesString and textsOf build a list
 * string and read a list's texts back. Loading a damaged string raises and leaves every list as it
 * was. Load only records the code and modes; Load_LVocs later fetches the template through the
 * callback and fills the lists.
 */
#include "foundation/TZRTmp.h"
#include "codec/ZStringProc.h"
#include "codec/ZSystem.h"
#include "foundation/TZLVoc.h"
#include "testing/VocTestHelpers.h"
#include <gtest/gtest.h>

namespace {

// A list string of report lines with the given texts, coded 1, 2, ...
QByteArray linesString(const QList<QByteArray> &texts)
{
    // Builds a throwaway list whose items get codes in add order and returns its serialized
    // string.
    TZLVocRTmp list;
    list.ZAddMode = amLast;
    for (const QByteArray &text : texts)
        list.ZAdd()->Data()->Text = text;
    list.LoadToString();
    return list.DataVL();
}

QList<QByteArray> textsOf(const TZLVoc &list)
{
    QList<QByteArray> texts;
    for (int i = 0; i < list.Count(); ++i)
        texts.append(list.Item(i)->Data()->Text);
    return texts;
}

class TZRTmpTest : public ::testing::Test
{
protected:
    TZLVocRTmp first, second;
    // The template has code 7, no fetch callback, and the two lists in this order.
    TZRTmp tmp{7, nullptr, {&first, &second}};
};

} // namespace

TEST_F(TZRTmpTest, TemplateStringIsOneZ2PerLineList)
{
    const QByteArray a = linesString({"A1", "A2"});
    // The second list is present but given as an empty Z2 string, so it loads with no items.
    tmp.SetDataVL(StringToZ2String(a) + StringToZ2String(QByteArray()));
    tmp.LoadFromString();
    EXPECT_EQ(textsOf(first), QList<QByteArray>({"A1", "A2"}));
    EXPECT_EQ(second.Count(), 0);

    second.ZAddMode = amLast;
    second.ZAdd()->Data()->Text = "B1";
    tmp.LoadToString();
    const QByteArray b = linesString({"B1"});
    // Saving writes each list's string wrapped as Z2, first list first.
    EXPECT_EQ(tmp.DataVL(), StringToZ2String(a) + StringToZ2String(b));
    EXPECT_EQ(tmp.DataVL().left(2), hexBytes("22 00"));
}

TEST_F(TZRTmpTest, MissingSecondListLoadsEmpty)
{
    second.SetDataVL(linesString({"old"}));
    second.LoadFromString();
    // The string holds only one list, so the second list is emptied and loses its earlier "old"
    // item.
    tmp.SetDataVL(StringToZ2String(linesString({"A1"})));
    tmp.LoadFromString();
    EXPECT_EQ(textsOf(first), QList<QByteArray>({"A1"}));
    EXPECT_EQ(second.Count(), 0);
}

TEST_F(TZRTmpTest, DamagedTemplateRaisesAndLeavesEveryListAsItWas)
{
    const QByteArray a = StringToZ2String(linesString({"A1"}));
    // The cases cut the second Z2 short, cut the second list inside a whole Z2, and add a byte
    // after the last list.
    const QByteArray cases[] = {
        a + hexBytes("05 00 01"),                             // second Z2 cut short
        a + StringToZ2String(linesString({"B1"}).chopped(1)), // second list cut short
        a + StringToZ2String(QByteArray()) + "x",             // bytes behind the last list
    };
    for (const QByteArray &data : cases) {
        // The lists are reset before each case so a failed load can be checked against known
        // contents.
        first.SetDataVL(linesString({"keep"}));
        first.LoadFromString();
        second.Clear();
        tmp.SetDataVL(data);
        try {
            tmp.LoadFromString();
            ADD_FAILURE() << data.toHex(' ').constData();
        } catch (const EZRuntimeError &e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Строка данных шаблона отчёта повреждена!"));
        }
        EXPECT_EQ(textsOf(first), QList<QByteArray>({"keep"}));
        EXPECT_EQ(second.Count(), 0);
    }
}

TEST(TZRTmp, LoadBindsTheListsAndFetchesTheTemplateByItsFullCode)
{
    TZLVocRTmp lines;
    QList<qint32> asked;
    TZRTmp tmp(3,
               [&](qint32 code, qint32 &tp, qint32 &gAccess, QByteArray &name, QByteArray &dataVL) {
                   asked.append(code);
                   tp = 5;
                   gAccess = 2;
                   name = "F7";
                   dataVL = StringToZ2String(linesString({"L1"}));
               },
               {&lines});
    // Load only stores the code and modes; the fetch callback is not called yet.
    tmp.Load(40000, gaFromBeginBeforeTab, nullptr, nullptr, nullptr, nullptr, lvmEdit, false);
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_EQ(tmp.ZCD(), 40000);

    // Load_LVocs fetches by the full code 40000, sets type, access and name, and passes the list
    // mode and search algorithm on to each list.
    tmp.Load_LVocs();
    EXPECT_EQ(asked, QList<qint32>({40000}));
    EXPECT_EQ(tmp.ZTp(), 5);
    EXPECT_EQ(tmp.ZGAccess(), 2);
    EXPECT_EQ(tmp.ZName(), "F7");
    EXPECT_EQ(lines.ZVocMode(), lvmEdit);
    EXPECT_EQ(lines.ZGetAlgId(), gaFromBeginBeforeTab);
    EXPECT_EQ(textsOf(lines), QList<QByteArray>({"L1"}));

    // Clear resets the template's fields, sets the list mode to view and empties the lists.
    tmp.Clear();
    EXPECT_EQ(tmp.ZTp(), 0);
    EXPECT_EQ(tmp.ZLVocMode(), lvmView);
    EXPECT_EQ(lines.Count(), 0);
}
