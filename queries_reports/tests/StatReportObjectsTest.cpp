// The report objects of forms No. 7 and No. 35 over a small template with
// no-calculation lines: the blocks, the merges of the 2016 edition and the
// walk over the parts.
#include "codec/ZStringProc.h"
#include "foundation/TZLVoc.h"
#include "foundation/TZVocItemData.h"
#include "platform/core/TZVarArray.h"
#include "queries_reports/Rtmp.h"
#include "queries_reports/TZRep_F35.h"
#include "queries_reports/TZRep_F7.h"
#include "queries_reports/ZRepInfo.h"
#include <QtEndian>
#include <gtest/gtest.h>

namespace {

// Three lines of one localisation ("01" to "03"); a flag per line says
// that it is not calculated.
QByteArray LineList(std::initializer_list<bool> ANoCalc)
{
    // The count of lines goes ahead of them; each line is then written by WriteLine with its code,
    // its name and its template info, so the list reads as codes 1, 2 and 3, named Name1 to Name3.
    QByteArray text;
    ZAppendValueBytes(text, quint32(ANoCalc.size()), 2);
    quint16 cd = 0;
    for (bool noCalc : ANoCalc) {
        TZLVocItemData item;
        item.CD = ++cd;
        item.Text = QByteArray("Name") + QByteArray::number(cd);
        auto info = std::make_unique<TZLVocRTmpItemInfo>();
        // Codes start at 1, so Top runs from "01" to "03" and MKB_10 from "C1" to "C3". These are
        // the numbers and codes the merge tests expect to see joined.
        info->Top = QByteArray("0") + QByteArray::number(cd);
        info->MKB_10 = QByteArray("C") + QByteArray::number(cd);
        info->Codes = "C1-C3";
        info->NoCalc = noCalc;
        item.Info = std::move(info);
        TZLVocRTmpItemInfo::WriteLine(item, text);
    }
    return text;
}

// Element [i, j(, k)] holds i * 100 + j * 10 + k.
QVariant Values(const QList<QPair<qint32, qint32>> &ABounds)
{
    TZVarArray a;
    a.ElemType = TZVarArray::varInteger;
    a.Bounds = ABounds;
    // Four bytes go to each element, because every element is stored below as a little-endian
    // qint32.
    a.Data.resize(qsizetype(a.ElemCount() * 4));
    qint64 n = 0;
    // Each level appends its index as one more decimal place. With bounds {{1, 3}, {0, 19}},
    // element [1, 5] gets (0 * 10 + 1) * 10 + 5 = 15, the sum the form 7 test reads; with three
    // levels, [3, 1, 5] gives 315. n counts the elements written, and the last index runs fastest.
    std::function<void(int, qint32)> fill = [&](int d, qint32 value) {
        if (d == a.Bounds.size()) {
            qToLittleEndian<qint32>(value, a.Data.data() + 4 * n++);
            return;
        }
        for (qint32 i = a.Bounds[d].first; i <= a.Bounds[d].second; ++i)
            fill(d + 1, value * 10 + i);
    };
    fill(0, 0);
    return QVariant::fromValue(a);
}

class StatReportObjects : public ::testing::Test
{
protected:
    // The templates callback hands out data when Load_RTmp asks for it, so data is set first. Form
    // 7 gets one line list. Form 35 gets three strings: the lines, an empty one and a one-line
    // list, which the form 35 test walks as parts 1 to 3.
    void Use(std::initializer_list<bool> ANoCalc, bool AIsForm35)
    {
        data = StringToZ2String(LineList(ANoCalc));
        if (AIsForm35)
            data = StringToZ2String(LineList(ANoCalc)) + StringToZ2String(QByteArray())
                   + StringToZ2String(LineList({false}));
        // The code asked for (2 for form 35, 1 for form 7) comes back from the callback as the
        // template's type.
        repInfo.Load_RTmp(AIsForm35 ? 2 : 1, gaNone, nullptr, nullptr, nullptr, nullptr, lvmView);
        // The 2016 edition is the one whose merges both tests check.
        repInfo.Set_IsForm_2016(true);
    }

    QByteArray data;
    // Every code gets the name "T", access 0 and whatever data holds at the moment of the call.
    TfrmRTmp templates{[this](qint32 ACD, qint32 &ATp, qint32 &AGAccess, QByteArray &AName, QByteArray &AData) {
        ATp = ACD;
        AGAccess = 0;
        AName = "T";
        AData = data;
    }};
    TZRepCodes codes;
    // Codes map to themselves.
    TZRepInfo repInfo{codes, QString(), nullptr, nullptr, nullptr, [](qint32 ACD) { return ACD; }, templates.ZRTmps()};
};

} // namespace

TEST_F(StatReportObjects, Form7MergesTrailingNoCalculationLinesOnlyForTheWorkbook)
{
    struct TCase
    {
        std::initializer_list<bool> noCalc;
        bool excel;
        qint32 lines;
        const char *number;
        const char *codes;
    };
    const TCase cases[] = {
        {{false, true, true}, true, 1, "01, 02, 03", "C1, C2, C3"},
        {{false, true, true}, false, 3, "01", "C1"},
        // A calculated line after a flagged one, or a flagged first line: no merge.
        {{false, true, false}, true, 3, "01", "C1"},
        {{true, false, false}, true, 3, "01", "C1"},
    };
    TZF7_Inall_ holder{Values({{1, 3}, {0, 19}}), Values({{0, 7}})};
    for (const TCase &c : cases) {
        Use(c.noCalc, false);
        TZRep_F7 rep(&repInfo, &holder);
        TZQROBJ_F7 q;
        // Export to a workbook is the state under which trailing no-calculation lines get merged.
        rep.Get_RepState(c.excel ? TZRepStateSet(rssExportToExcel) : TZRepStateSet());
        rep.Load(&q);
        bool more = false, title = false, summary = false, last = false;
        qint32 count = 0;
        // The first call hands out the whole block: its line count, the title and the summary. The
        // second call below reports no more data.
        rep.QuickRepNeedData(more, title, summary, last, count);
        EXPECT_TRUE(more);
        EXPECT_TRUE(title);
        EXPECT_TRUE(summary);
        EXPECT_EQ(count, c.lines);
        // Merged lines join their numbers and codes with ", ", and the first row's name stays
        // Name1.
        EXPECT_EQ(q.QRLabel_Caption_Caption[1][2], QLatin1String(c.number));
        EXPECT_EQ(q.QRLabel_Caption_Caption[1][3], QLatin1String(c.codes));
        EXPECT_EQ(q.QRLabel_Caption_Caption[1][0], QStringLiteral("Name1"));
        // A no-calculation first line shows no sum; otherwise [1][5] holds 15 from the array fill.
        EXPECT_EQ(q.QRLabel_Sum_Caption[1][5], c.noCalc.begin()[0] ? QString() : QStringLiteral("15"));
        EXPECT_EQ(q.QRLabel_2010_Caption[3], QStringLiteral("3"));
        rep.QuickRepNeedData(more, title, summary, last, count);
        EXPECT_FALSE(more);
    }
}

TEST_F(StatReportObjects, Form35Of2016MergesLinesWithoutValuesAndWalksItsParts)
{
    // The 3D array's last index runs over columns 4..11, so element [3, 1, 5] holds 315. Each of
    // the four 1D arrays holds its own index.
    TZF35_Inall_ holder{Values({{1, 3}, {1, 3}, {4, 11}}), Values({{0, 8}}), Values({{0, 7}}), Values({{0, 6}}),
                        Values({{0, 9}})};
    Use({false, true, false}, true);
    TZRep_F35 rep(&repInfo, &holder);
    TZQROBJ_F35 q;
    rep.Load(&q);
    EXPECT_EQ(q.QRLabel_Sum_High, 9);
    EXPECT_EQ(q.QRLabel_1_S_Sum_2101[6], QStringLiteral("6"));

    bool more = false, bottom = false, summary = false, last = false, morePart = false;
    qint32 count = 0;
    // Part 1: the line without values joins line 1; line 3 moves up.
    rep.QuickRepNeedData(more, bottom, summary, last, count, morePart);
    EXPECT_TRUE(more && bottom && morePart && last);
    ASSERT_EQ(count, 2);
    // The 2016 edition joins the merged lines with a blank rather than a comma, and here no
    // workbook state is set.
    EXPECT_EQ(q.QRLabel_Caption_Caption[1][1], QStringLiteral("01 02"));
    EXPECT_EQ(q.QRLabel_Caption_Caption[3][1], QStringLiteral("C1 C2"));
    EXPECT_EQ(q.QRLabel_Caption_Caption[1][2], QStringLiteral("03"));
    EXPECT_EQ(q.QRLabel_Sum_Caption[5][2], QStringLiteral("315"));
    // A second call in the same part gives no lines, no bottom and no further part.
    rep.QuickRepNeedData(more, bottom, summary, last, count, morePart);
    EXPECT_TRUE(more);
    EXPECT_FALSE(morePart);
    EXPECT_FALSE(last);
    EXPECT_EQ(count, 0);
    EXPECT_FALSE(bottom);
    // Reset so that the true below comes from the third call.
    summary = false;
    rep.QuickRepNeedData(more, bottom, summary, last, count, morePart);
    EXPECT_TRUE(summary);

    // Part 2 has no lines.
    rep.Load_NextPart();
    // Part 2 is the empty string in data: it reports last with no lines.
    EXPECT_EQ(rep.GetPartNumber(), 2);
    rep.QuickRepNeedData(more, bottom, summary, last, count, morePart);
    EXPECT_TRUE(more);
    EXPECT_FALSE(morePart);
    EXPECT_TRUE(last);
    EXPECT_EQ(count, 0);

    rep.Load_NextPart();
    rep.QuickRepNeedData(more, bottom, summary, last, count, morePart);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(q.QRLabel_Sum_Caption[10][1], QStringLiteral("140"));
    EXPECT_EQ(q.QRLabel_Sum_High, 10);
    // Past the third part no data remains.
    rep.Load_NextPart();
    rep.QuickRepNeedData(more, bottom, summary, last, count, morePart);
    EXPECT_FALSE(more);
}
