// Form No. 35's tables of the 2016 edition, alone in the combined export,
// driven by a client report object whose parts run over several pages.
#include "reports_library/ZFR_F35.h"
#include "testing/LibraryReportFixture.h"
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

// The client's report object: every part has Lines lines, handed over in
// blocks of four.
class TFakeRepF35 : public ZRepIntf::TZRep_F35
{
public:
    // Runs form No. 35 through ShowModal_Rep_FR_F7_2016 with only the form No. 35 part, or through
    // ShowModal_Rep_FR_F35 for the older editions, and inspects the prepared pages from the
    // fixture's OnShow hook. TFakeRepF35 plays the client. Load fills the title and summary-table
    // labels and opens part 1. Each QuickRepNeedData call hands over at most
    // TZQROBJ_F35::LineCount lines of the current part, and Load_NextPart moves to the next part
    // and restarts the line count. MoreData holds only while the part number is between 1 and 3.
    // With the default of 70 lines, every part is expected to run over more than one page.
    int Lines = 70;
    TZRepOptSet Options;
    bool Is2012 = false;
    bool Is2016 = true;

    void Load(TZQROBJ_F35 *AQROBJ) override
    {
        FQROBJ = AQROBJ;
        AQROBJ->QRLabel_1_T_Region_Caption = QStringLiteral("Северная область");
        AQROBJ->QRLabel_1_T_Year_Caption = AQROBJ->QRLabel_2_T_Year_Caption = AQROBJ->QRLabel_3_T_Year_Caption =
            QStringLiteral("2025");
        for (int k = 1; k <= 9; ++k) {
            // Each table's elements get their own letter: a1–a9 for 2110, b1–b7 for 2120 and c1–c9
            // for 2310. A printed value therefore shows which element it came from.
            AQROBJ->QRLabel_1_S_Sum_2110[k] = QStringLiteral("a%1").arg(k);
            AQROBJ->QRLabel_3_S_Sum_2310[k] = QStringLiteral("c%1").arg(k);
        }
        for (int k = 1; k <= 7; ++k)
            AQROBJ->QRLabel_1_S_Sum_2120[k] = QStringLiteral("b%1").arg(k);
        // Load_NextPart increments before it sets the part up, so starting from 0 makes the first
        // part 1.
        FPart = 0;
        Load_NextPart();
    }
    void RepInitialize() override {}
    void QuickRepNeedData(bool &MoreData, bool &, bool &, bool &IsLastItem, qint32 &LineCount,
                          bool &MoreData_Part) override
    {
        MoreData = FPart >= 1 && FPart <= 3;
        // The last block of a part holds only the lines left. Once a part is exhausted, LineCount
        // is 0 and MoreData_Part turns false.
        LineCount = qMin(TZQROBJ_F35::LineCount, Lines - FLine);
        MoreData_Part = LineCount > 0;
        // Line slots are numbered from 1. Caption column 0 holds the name, column 1 the running
        // line number, and each sum cell its own column index, so a shifted column shows at once.
        for (int l = 1; l <= LineCount; ++l) {
            ++FLine;
            FQROBJ->QRLabel_Caption_Caption[0][l] = QStringLiteral("Локализация %1").arg(FLine);
            FQROBJ->QRLabel_Caption_Caption[1][l] = QString::number(FLine);
            for (int c = TZQROBJ_F35::FirstSum; c <= FQROBJ->QRLabel_Sum_High; ++c)
                FQROBJ->QRLabel_Sum_Caption[c][l] = QString::number(c);
        }
        // True on the block that delivers the part's final line.
        IsLastItem = FLine == Lines;
    }
    void T_BeforePrint(bool &, bool &, qint32) override {}
    void PH_BeforePrint(bool &, qint32) override {}
    void Load_NextPart() override
    {
        ++FPart;
        FLine = 0;
        // The edition flags go to Load_Init_Part_Ext, so each part is set up for the edition under
        // test.
        FQROBJ->Load_Init_Part_Ext(FPart, Is2012, Is2016);
    }
    qint32 GetPartNumber() override { return FPart; }
    bool IsForm_2012() override { return Is2012; }
    void Get_SuppInfo(qint32 &, QString &) override {}
    bool Get_IsForm_2016() override { return Is2016; }
    void Load_RTmp_From_Prepare(qint16) override {}
    // Only the options and the year are set. The other two strings are left as they come.
    void Get_Params(TZRepOptSet &ARepOptSet, QString &AYear, QString &, QString &) override
    {
        ARepOptSet = Options;
        AYear = QStringLiteral("2025");
    }
    void Get_RepState(TZRepStateSet) override {}

private:
    TZQROBJ_F35 *FQROBJ = nullptr;
    int FPart = 0;
    int FLine = 0;
};

// Does nothing beyond existing as an object for the combined export to call.
class TFakeSuppInfo : public ZRepIntf::TZRep_SuppInfo_SysInfo
{
public:
    void Get_Params(QString &, QString &, QString &) override {}
};

class Form35Of2016 : public LibraryReportFixture
{
protected:
    void SetUp() override { UseTemplates(); }

    TFakeRepF35 Rep;
    TFakeSuppInfo SuppInfo;
};

// Every page a table runs onto starts with the table's column heads, the
// page numbered or not; the page number is the page header's alone.
TEST_F(Form35Of2016, EveryPageOfATableCarriesItsColumnHeads)
{
    struct TCase
    {
        const char *name;
        TZRepOptSet options;
    };
    // rosOnlyF35 and rosNoTitle keep the run to the form No. 35 tables without a title page. The
    // cases add landscape and page numbers on top.
    const TCase cases[] = {
        {"portrait", rosOnlyF35 | rosNoTitle},
        {"portrait, numbered", rosOnlyF35 | rosNoTitle | rosPageNum},
        {"landscape", rosOnlyF35 | rosNoTitle | rosLandscape},
        {"landscape, numbered", rosOnlyF35 | rosNoTitle | rosLandscape | rosPageNum},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.name);
        Rep.Options = c.options;
        // Indexed by part number 1 to 3; element 0 is unused.
        int pagesOfPart[4] = {};
        OnShow = [&](TZfrxPreviewForm &preview) {
            const TZPreparedPages &pages = *preview.PreparedPages();
            for (int p = 0; p < pages.Count(); ++p) {
                const QStringList bands = pages.Page(p).BandNames();
                for (int part = 1; part <= 3; ++part) {
                    // A line band of part N is named MasterData_N_D_<digit> or Child_N_D_<digit>.
                    // The first one on a page must come after Child_PageHeader_N.
                    const QRegularExpression line(QStringLiteral("^(MasterData|Child)_%1_D_\\d$").arg(part));
                    const qsizetype firstLine = bands.indexOf(line);
                    if (firstLine < 0)
                        continue;
                    ++pagesOfPart[part];
                    const qsizetype heads = bands.indexOf(QStringLiteral("Child_PageHeader_%1").arg(part));
                    EXPECT_TRUE(heads >= 0 && heads < firstLine) << "part " << part << ", page " << p + 1;
                }
                const QStringList texts = pages.Page(p).Texts();
                // The page's number, "- n -", must appear exactly when rosPageNum is set.
                EXPECT_EQ(texts.contains(QStringLiteral("- %1 -").arg(p + 1)), c.options.testFlag(rosPageNum))
                    << "page " << p + 1;
            }
        };
        // The form No. 7 object is null, so only the form No. 35 part and its supplementary info
        // take part.
        ShowModal_Rep_FR_F7_2016(&Window, nullptr, &Rep, &SuppInfo);
        EXPECT_TRUE(Sink.Shown().isEmpty()) << Sink.Shown().value(0).Text.toStdString();
        for (int part = 1; part <= 3; ++part)
            EXPECT_GE(pagesOfPart[part], 2) << "part " << part << " runs over more than one page";
    }
}

// The summary tables print under their numbered column heads, as the
// workbook heads them, each column with the element the workbook writes
// there: the 2016 edition's table 2120 has no fourth element.
TEST_F(Form35Of2016, SummaryTablesPrintTheirNumberedColumns)
{
    // Builds a table's expected text run: the column numbers 1 to n, then one value label per
    // element, joined with '|'. For example, columns("b", {1, 2, 5}) gives "1|2|3|b1|b2|b5".
    const auto columns = [](const char *AValue, QList<int> AElements) {
        QStringList texts;
        for (int column = 1; column <= AElements.size(); ++column)
            texts << QString::number(column);
        for (int k : AElements)
            texts << QStringLiteral("%1%2").arg(QLatin1String(AValue)).arg(k);
        return texts.join(QLatin1Char('|'));
    };
    const QList<int> eight{1, 2, 3, 4, 5, 6, 7, 8};
    struct TCase
    {
        const char *name;
        bool is2012, is2016;
        QMap<QString, QString> tables; // title -> heads and values
    };
    const TCase cases[] = {
        {"older",
         false,
         false,
         {{"2110", columns("a", {1, 2, 3, 4})},
          {"2120", columns("b", {1, 2, 3, 4, 5, 6, 7})},
          {"2310", columns("c", {1, 2, 3, 4, 5, 6, 7, 8, 9})}}},
        {"2012",
         true,
         false,
         {{"2110", columns("a", eight)}, {"2120", columns("b", {1, 2, 3, 4, 5, 6, 7})}, {"2310", columns("c", eight)}}},
        {"2016",
         false,
         true,
         {{"2110", columns("a", eight)}, {"2120", columns("b", {1, 2, 3, 5, 6, 7})}, {"2310", columns("c", eight)}}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.name);
        Rep.Is2012 = c.is2012;
        Rep.Is2016 = c.is2016;
        Rep.Options = rosOnlyF35 | rosNoTitle;
        Rep.Lines = 1; // a line in each part, in blocks of any edition
        QStringList texts;
        OnShow = [&](TZfrxPreviewForm &preview) {
            const TZPreparedPages &pages = *preview.PreparedPages();
            for (int p = 0; p < pages.Count(); ++p)
                texts << pages.Page(p).Texts();
        };
        // The 2016 edition goes through the combined export, and the older editions through the
        // form No. 35 export alone.
        if (c.is2016)
            ShowModal_Rep_FR_F7_2016(&Window, nullptr, &Rep, &SuppInfo);
        else
            ShowModal_Rep_FR_F35(&Window, &Rep);
        EXPECT_TRUE(Sink.Shown().isEmpty()) << Sink.Shown().value(0).Text.toStdString();
        for (auto it = c.tables.cbegin(); it != c.tables.cend(); ++it) {
            // Finds the table's title, then compares the texts that follow it. count is the number
            // of '|'-separated pieces in the expectation: columns("a", eight) gives 16.
            const qsizetype title = texts.indexOf(QStringLiteral("Таблица ") + it.key());
            ASSERT_GE(title, 0) << it.key().toStdString();
            const qsizetype count = it.value().count(QLatin1Char('|')) + 1;
            EXPECT_EQ(texts.mid(title + 1, count).join(QLatin1Char('|')), it.value()) << it.key().toStdString();
        }
    }
}

} // namespace
