// Form No. 7 driven the whole way: a client report object hands over blocks
// of lines, the export prepares and shows the pages (the modal show is a
// hook) and loads the report into the edition's workbook template.
#include "reports_library/ZFR_F7.h"
#include "testing/LibraryReportFixture.h"
#include <gtest/gtest.h>

namespace {

// Drives form No. 7 end to end, with TFakeRepF7 as the client report object. The tests expect the
// export to call Get_RepState, Load_RTmp_From_Prepare, Load and RepInitialize in that order, and
// then to pull blocks of table 2000 lines through QuickRepNeedData until MoreData turns false. The
// fixture's OnShow hook inspects the prepared pages. RunExcel also sends ZFR_WM_LOADTOEXCEL to the
// shown preview against a TFakeOffice and returns the written workbook. TEdition decides what the
// fake answers to IsForm_2012 and Get_IsForm_2016, and every fake call is appended to Calls so its
// order can be checked.
enum TEdition { edOlder, ed2012, ed2016 };

// The client's report object: Lines lines of table 2000 in blocks of the
// given sizes; every call recorded.
class TFakeRepF7 : public ZRepIntf::TZRep_F7
{
public:
    TEdition Edition = edOlder;
    TZRepOptSet Options;
    // The line count of each block, handed out in order; SetLines fills it in fours.
    QList<int> Blocks;
    // Chooses a period run over a year run. Load copies it into the report object.
    bool IsPeriod = false;
    QString Area;
    // Copied into the report object by Load. The title-rows test sets it to 1 to get the observing
    // organisations row.
    int ObsOrgCount = 0;
    QStringList Calls;

    // Every cell's expected text can be computed from its line and column; for example, Sum(3, 5)
    // is "3:5".
    static QString Name(int line) { return QStringLiteral("Локализация %1").arg(line); }
    static QString Sum(int line, int column) { return QStringLiteral("%1:%2").arg(line).arg(column); }

    void Load(TZQROBJ_F7 *AQROBJ) override
    {
        Calls << QStringLiteral("Load");
        FQROBJ = AQROBJ;
        AQROBJ->QRLabel_T_Region_Caption = QStringLiteral("Северная область");
        AQROBJ->QRLabel_T_Area_Caption = Area;
        AQROBJ->QRLabel_Year_Caption = QStringLiteral("2025");
        AQROBJ->IsPeriod = IsPeriod;
        AQROBJ->QRLabel_Period_Beg_Caption = QStringLiteral("01.01.2025");
        AQROBJ->QRLabel_Period_End_Caption = QStringLiteral("30.06.2025");
        AQROBJ->ObsOrgCount = ObsOrgCount;
        AQROBJ->QRLabel_T_ObsOrg_Caption = QStringLiteral("Онкодиспансер №1");
        AQROBJ->QRLabel_2100_1_Caption = QStringLiteral("выявлено при осмотрах: 12");
        AQROBJ->QRLabel_2100_2_Caption = QStringLiteral("в том числе в запущенной стадии: 3");
        for (int i = 1; i <= TZQROBJ_F7::Table2010Count; ++i)
            AQROBJ->QRLabel_2010_Caption[i] = QStringLiteral("т%1").arg(i);
        // Load resets the counters just as RepInitialize does, so a run starts from block 0
        // whichever of the two is called last.
        FBlock = 0;
        FLine = 0;
    }
    void RepInitialize() override
    {
        Calls << QStringLiteral("RepInitialize");
        FBlock = 0;
        FLine = 0;
    }
    void QuickRepNeedData(bool &MoreData, bool &, bool &, bool &IsLastItem, qint32 &LineCount) override
    {
        // Recorded on every call, including the last one that finds no block. This is why the
        // tests expect one more "Rows" than there are blocks.
        Calls << QStringLiteral("Rows");
        MoreData = FBlock < Blocks.size();
        // Past the last block, LineCount is 0 and no slot is written.
        LineCount = MoreData ? Blocks[FBlock++] : 0;
        // True on the call that hands over the final block, and it stays true on the empty call
        // after it.
        IsLastItem = FBlock == Blocks.size();
        for (int n = 1; n <= LineCount; ++n) {
            ++FLine;
            FQROBJ->QRLabel_Caption_Caption[n][0] = Name(FLine);
            FQROBJ->QRLabel_Caption_Caption[n][1] = QStringLiteral("м");
            FQROBJ->QRLabel_Caption_Caption[n][2] = QString::number(FLine);
            FQROBJ->QRLabel_Caption_Caption[n][3] = QStringLiteral("C%1").arg(FLine);
            for (int c = 0; c < TZQROBJ_F7::SumCount; ++c)
                FQROBJ->QRLabel_Sum_Caption[n][c] = Sum(FLine, c + 5);
        }
    }
    // edOlder answers false to both questions, and the 2016 edition also counts as 2012 or later.
    bool IsForm_2012() override { return Edition != edOlder; }
    void Get_SuppInfo(qint32 &, QString &) override {}
    bool Get_IsForm_2016() override { return Edition == ed2016; }
    void Load_RTmp_From_Prepare(qint16 ARTmpCD) override { Calls << QStringLiteral("Load_RTmp %1").arg(ARTmpCD); }
    void Get_Params(TZRepOptSet &ARepOptSet, QString &AYear, QString &ABegDate, QString &AEndDate) override
    {
        ARepOptSet = Options;
        AYear = QStringLiteral("2025");
        ABegDate = QStringLiteral("01.01.2025");
        AEndDate = QStringLiteral("30.06.2025");
    }
    void Get_RepState(TZRepStateSet ARepStateSet) override
    {
        // The state set is recorded as an integer. The load tests expect "State 2" first and
        // "State 0" last.
        Calls << QStringLiteral("State %1").arg(ARepStateSet.toInt());
    }

    // Blocks of four covering ALines lines.
    void SetLines(int ALines)
    {
        // For example, SetLines(10) gives blocks of 4, 4 and 2, and zero or fewer lines give no
        // blocks.
        Blocks.clear();
        for (int left = ALines; left > 0; left -= 4)
            Blocks << qMin(4, left);
    }

private:
    TZQROBJ_F7 *FQROBJ = nullptr;
    int FBlock = 0;
    int FLine = 0;
};

// Texts of the memos whose names start with APrefix, page after page.
QStringList PageMemoTexts(const TZPreparedPages &pages, const QString &APrefix)
{
    // Texts are collected page by page in item order, so they follow print order. Names match by
    // prefix, so "Memo_Top_" takes every line's memo.
    QStringList texts;
    for (int p = 0; p < pages.Count(); ++p)
        for (const TZPreparedItem &item : pages.Page(p).Items)
            if (item.Name.startsWith(APrefix))
                texts << item.Text;
    return texts;
}

int BandCount(const TZPreparedPages &pages, const QString &AName)
{
    // Counts exact matches of the band name across all pages, so it gives how many times a band
    // printed.
    int count = 0;
    for (int p = 0; p < pages.Count(); ++p)
        count += pages.Page(p).BandNames().count(AName);
    return count;
}

class Form7 : public LibraryReportFixture
{
protected:
    void SetUp() override { UseTemplates(); }

    // Runs the export; the preview's pages are kept as texts by the hook.
    void Run() { ShowModal_Rep_FR_F7(&Window, &Rep); }

    // Runs the export and loads the report into a workbook from the preview;
    // returns the written file.
    QString RunExcel()
    {
        // The first lambda runs the export. The second runs on the shown preview: it clears Calls
        // so only the load's own calls remain, then sends the Excel load. The ASSERT there leaves
        // only that lambda.
        const QStringList files = RunExcelFiles([this] { Run(); },
                                                [this](TZfrxPreviewForm &preview) {
                                                    Rep.Calls.clear();
                                                    ASSERT_TRUE(preview.Perform(ZFR_WM_LOADTOEXCEL));
                                                });
        // Any result other than exactly one file becomes an empty string, which the tests reject.
        return files.size() == 1 ? files.first() : QString();
    }

    TFakeRepF7 Rep;
    TFakeOffice Office;
};

TEST_F(Form7, PreviewCarriesEveryBlockInItsMemosAndShowsOnlyItsLines)
{
    // Ten lines in all. Area is set so the district line prints.
    Rep.Blocks = {4, 3, 1, 2};
    Rep.Area = QStringLiteral("Заречный район");
    bool shown = false;
    OnShow = [&](TZfrxPreviewForm &preview) {
        shown = true;
        const TZPreparedPages &pages = *preview.PreparedPages();
        QStringList names, lastSums;
        for (int line = 1; line <= 10; ++line) {
            names << TFakeRepF7::Name(line);
            lastSums << TFakeRepF7::Sum(line, 24);
        }
        EXPECT_EQ(PageMemoTexts(pages, QStringLiteral("Memo_Top_")), names);
        EXPECT_EQ(PageMemoTexts(pages, QStringLiteral("Memo_Sum_19_")), lastSums);
        // The tenth line's code is "C10", so the codes keep line order across blocks.
        EXPECT_EQ(PageMemoTexts(pages, QStringLiteral("Memo_MKB_10_")).value(9), QStringLiteral("C10"));
        // Blocks of 4, 3, 1 and 2 lines.
        EXPECT_EQ(BandCount(pages, QStringLiteral("MasterData_D_1")), 4);
        EXPECT_EQ(BandCount(pages, QStringLiteral("Child_D_2")), 3);
        EXPECT_EQ(BandCount(pages, QStringLiteral("Child_D_3")), 2);
        EXPECT_EQ(BandCount(pages, QStringLiteral("Child_D_4")), 1);

        EXPECT_EQ(PageMemoTexts(pages, QStringLiteral("Memo_T_Region")), QStringList{"Северная область"});
        EXPECT_EQ(PageMemoTexts(pages, QStringLiteral("Memo_T_Area")), QStringList{"Заречный район"});
        EXPECT_EQ(PageMemoTexts(pages, QStringLiteral("Memo_Year")), QStringList{"2025"});
        // Neither a period run nor any observing organisations, so neither of those bands prints.
        EXPECT_EQ(BandCount(pages, QStringLiteral("Child_T_1_Period")), 0);
        EXPECT_EQ(BandCount(pages, QStringLiteral("Child_T_ObsOrg")), 0);
        EXPECT_EQ(PageMemoTexts(pages, QStringLiteral("Memo_2100_2")),
                  QStringList{"в том числе в запущенной стадии: 3"});
    };
    Run();
    EXPECT_TRUE(shown);
    EXPECT_TRUE(Sink.Shown().isEmpty()) << Sink.Shown().value(0).Text.toStdString();
}

// The title printed inside the form names the year of a year's run and the
// period of a period's run; on a title page the form part names neither.
TEST_F(Form7, TitleAndPageNumbersOf2016FollowTheOptions)
{
    // The fields give the run kind, whether a ReportTitle band prints, the title expected inside
    // the form, the date line's texts joined with '|', and whether pages are numbered.
    struct TCase
    {
        const char *name;
        TZRepOptSet options;
        bool period;
        bool titlePage;
        const char *formTitle; // empty: the title is not printed inside the form
        const char *dateLine;  // the memos of the year or period line, empty when none
        bool pageNumbers;
    };
    // rosNoTitle or rosOnlyF7 puts "Форма №7" inside the form, and the two together also name the
    // tables. The cases with neither option expect no date line.
    const TCase cases[] = {
        {"title page with page numbers", rosPageNum, false, true, "", "", true},
        {"neither", {}, true, false, "", "", false},
        {"no title, a period", rosNoTitle, true, false, "Форма №7", "за период от|01.01.2025|до|30.06.2025", false},
        {"no title, a year", rosNoTitle, false, false, "Форма №7", "за год:|2025", false},
        {"form No. 7 alone, a period", rosOnlyF7, true, false, "Форма №7", "за период от|01.01.2025|до|30.06.2025",
         false},
        {"form No. 7 alone without title, numbered", rosNoTitle | rosOnlyF7 | rosPageNum, false, false,
         "Форма №7 (таблицы 2000, 2010)", "за год:|2025", true},
    };
    // Set once for every case. A run rewinds the block counters in Load and RepInitialize, so
    // Blocks is never used up.
    Rep.SetLines(30);
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.name);
        Rep.Edition = ed2016;
        Rep.IsPeriod = c.period;
        Rep.Options = c.options;
        int pageCount = 0;
        OnShow = [&](TZfrxPreviewForm &preview) {
            const TZPreparedPages &pages = *preview.PreparedPages();
            pageCount = pages.Count();
            EXPECT_EQ(BandCount(pages, QStringLiteral("ReportTitle")), c.titlePage ? 1 : 0);
            const QString formTitle = QString::fromUtf8(c.formTitle);
            EXPECT_EQ(PageMemoTexts(pages, QStringLiteral("Memo_T_Title")),
                      formTitle.isEmpty() ? QStringList() : QStringList{formTitle});
            const QString dateLine = QString::fromUtf8(c.dateLine);
            // The date line belongs to Child_T_Region. It prints once when a date line is expected
            // and never otherwise.
            EXPECT_EQ(BandCount(pages, QStringLiteral("Child_T_Region")), dateLine.isEmpty() ? 0 : 1);
            QStringList texts;
            for (int p = 0; p < pages.Count(); ++p)
                texts << pages.Page(p).Texts();
            const QString joined = texts.join(QLatin1Char('|'));
            if (dateLine.isEmpty()) {
                EXPECT_FALSE(joined.contains(QStringLiteral("за год:")));
                EXPECT_FALSE(joined.contains(QStringLiteral("за период")));
            } else {
                EXPECT_TRUE(joined.contains(dateLine)) << joined.left(300).toStdString();
                // The other run kind's wording must be absent; for example, a period run shows no
                // "за год:".
                EXPECT_FALSE(joined.contains(QString::fromUtf8(c.period ? "за год:" : "за период")));
            }
            QStringList numbers;
            // One "- n -" per page, numbered from 1, or none when pages are not numbered.
            for (int p = 1; c.pageNumbers && p <= pages.Count(); ++p)
                numbers << QStringLiteral("- %1 -").arg(p);
            EXPECT_EQ(PageMemoTexts(pages, QStringLiteral("Memo_PageNum")), numbers);
            EXPECT_EQ(PageMemoTexts(pages, QStringLiteral("Memo_Top_")).size(), 30);
            EXPECT_EQ(PageMemoTexts(pages, QStringLiteral("Memo_2010_7")), QStringList{"т7"});
        };
        // The 2016 edition's own road: its form No. 7 part alone.
        ShowModal_Rep_FR_F7_2016(&Window, &Rep, nullptr, nullptr);
        EXPECT_GE(pageCount, 2) << "the lines run over more than one page";
    }
}

TEST_F(Form7, ExcelLoadWritesTheNumbersAlongTheTemplateRows)
{
    struct TCase
    {
        const char *name;
        TEdition edition;
        TZRepOptSet options;
        int lines;
        QList<QPair<int, int>> lineRows; // line of table 2000 -> worksheet row it is written to
        int deletedAbove;                // template rows above the table deleted after the writing
    };
    const TCase cases[] = {
        {"older form", edOlder, {}, 71, {{1, 10}, {35, 44}, {36, 54}, {70, 88}, {71, 98}}, 0},
        {"2012", ed2012, {}, 45, {{1, 10}, {33, 42}, {34, 48}, {45, 59}}, 0},
        {"2016 split", ed2016, {}, 29, {{1, 13}, {28, 40}, {29, 46}}, 1},
        {"2016 in one run", ed2016, rosNotSplitTable2000, 88, {{1, 13}, {28, 40}, {70, 82}, {88, 100}}, 1},
    };
    Rep.Area = QStringLiteral("Заречный район");
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.name);
        Rep.Edition = c.edition;
        Rep.Options = c.options;
        Rep.SetLines(c.lines);
        // Each case writes a fresh workbook, which is removed once its cells are read.
        const QString book = RunExcel();
        ASSERT_FALSE(book.isEmpty());
        const QMap<QString, QString> cells = XlsxCells(book, 1);
        QFile::remove(book);
        for (auto [line, row] : c.lineRows) {
            // The rows deleted above the table move every line up, so the expected row is reduced
            // before the lookup.
            row -= c.deletedAbove;
            EXPECT_EQ(cells.value(QStringLiteral("E%1").arg(row)), TFakeRepF7::Sum(line, 5)) << "line " << line;
            EXPECT_EQ(cells.value(QStringLiteral("X%1").arg(row)), TFakeRepF7::Sum(line, 24)) << "line " << line;
        }
        // The load runs the report again: state 2, template 1, then Load and RepInitialize, all
        // before any rows.
        const QStringList expectedCalls = {"State 2", "Load_RTmp 1", "Load", "RepInitialize"};
        EXPECT_EQ(Rep.Calls.mid(0, 4), expectedCalls);
        EXPECT_EQ(Rep.Calls.last(), QStringLiteral("State 0")) << "cleared after the workbook was handed over";
        // One "Rows" per block, plus the final empty call.
        EXPECT_EQ(Rep.Calls.count(QStringLiteral("Rows")), Rep.Blocks.size() + 1);
    }
}

TEST_F(Form7, ExcelTitleRowsAndTheUnusedDistrictRows)
{
    // Three lines make a single block.
    Rep.SetLines(3);

    Rep.Edition = edOlder;
    QString book = RunExcel();
    ASSERT_FALSE(book.isEmpty());
    QMap<QString, QString> cells = XlsxCells(book, 1);
    QFile::remove(book);
    // Rows 4, 48 and 92 are gone: every title block moves up.
    EXPECT_EQ(cells.value("A2"), "Сведения о заболеваниях злокачественными новообразованиями за  2025 год");
    EXPECT_EQ(cells.value("A3"), "территория: Северная область");
    EXPECT_EQ(cells.value("A46"), "территория: Северная область");
    EXPECT_EQ(cells.value("A89"), "территория: Северная область");
    EXPECT_EQ(cells.value("E9"), TFakeRepF7::Sum(1, 5));
    EXPECT_EQ(cells.value("C117"), "выявлено при осмотрах: 12");

    Rep.Edition = ed2012;
    book = RunExcel();
    ASSERT_FALSE(book.isEmpty());
    const QMap<QString, QString> first = XlsxCells(book, 1);
    const QMap<QString, QString> second = XlsxCells(book, 2);
    QFile::remove(book);
    EXPECT_EQ(first.value("A3"), "территория: Северная область");
    EXPECT_EQ(first.value("E9"), TFakeRepF7::Sum(1, 5)) << "row 4 deleted on worksheet 1";
    EXPECT_EQ(second.value("A3"), "территория: Северная область");
    EXPECT_EQ(second.value("G9"), "т7") << "row 4 deleted on worksheet 2 as well";

    Rep.Edition = ed2016;
    // A period run and one observing organisation fill the period and organisation rows of the
    // 2016 headings.
    Rep.ObsOrgCount = 1;
    Rep.IsPeriod = true;
    book = RunExcel();
    ASSERT_FALSE(book.isEmpty());
    const QMap<QString, QString> sheet1 = XlsxCells(book, 1);
    const QMap<QString, QString> sheet2 = XlsxCells(book, 2);
    // Merged ranges are not among the cell values, so worksheet 1's XML is read straight from the
    // archive.
    const QString merges = Unzip(book, QStringLiteral("xl/worksheets/sheet1.xml"));
    QFile::remove(book);
    for (const auto &sheet : {sheet1, sheet2}) {
        EXPECT_EQ(sheet.value("A1"), "Форма №7");
        EXPECT_EQ(sheet.value("A2"), "период: от 01.01.2025 до 30.06.2025");
        EXPECT_EQ(sheet.value("A4"), "наблюдающие медицинские учреждения: Онкодиспансер №1");
    }
    EXPECT_EQ(sheet1.value("A6"), "Сведения о впервые выявленных злокачественных новообразованиях");
    // The section title must span columns A to X, the full width of the table.
    EXPECT_TRUE(merges.contains(QStringLiteral("<mergeCell ref=\"A6:X6\"/>")));
    EXPECT_EQ(sheet1.value("E12"), TFakeRepF7::Sum(1, 5)) << "unwritten row 7 of worksheet 1 deleted";
    EXPECT_EQ(sheet2.value("A7"),
              "и о новообразованиях in situ о первично-множественных злокачественных новообразованиях");
    EXPECT_EQ(sheet2.value("A13"), "т1");
}

TEST_F(Form7, MissingTemplatesStopWithTheMessageAndResetTheState)
{
    // Only the workbook template is removed, so the preview still shows and only the Excel load
    // fails.
    QFile::remove(FRoot.filePath(QStringLiteral("RTMP/F7_.vmd")));
    OnShow = [&](TZfrxPreviewForm &preview) {
        Rep.Calls.clear();
        // The load is sent from inside the show hook, while the preview is open, just as it would
        // be from its button.
        preview.Perform(ZFR_WM_LOADTOEXCEL);
    };
    Rep.SetLines(2);
    Run();
    ASSERT_EQ(Sink.Shown().size(), 1);
    EXPECT_TRUE(Sink.Shown()[0].Text.startsWith(QStringLiteral("Не найден шаблон отчета!\r\n")));
    // The client's state is reset to 0 even though the load stopped early.
    EXPECT_EQ(Rep.Calls.last(), QStringLiteral("State 0"));
    // No document may be left open: either no application was started, or the one started holds
    // none.
    EXPECT_FALSE(Office.App && !Office.App->Documents().isEmpty());

    Sink.Clear();
    Rep.Calls.clear();
    // With the report template gone as well, the export stops before any client call. So Calls
    // stays empty and no preview opens.
    QFile::remove(FRoot.filePath(QStringLiteral("RTMP/F7.fr3")));
    OnShow = [](TZfrxPreviewForm &) { ADD_FAILURE() << "no preview without a template"; };
    Run();
    ASSERT_EQ(Sink.Shown().size(), 1);
    EXPECT_TRUE(Sink.Shown()[0].Text.startsWith(QStringLiteral("Не найден шаблон отчета!\r\n")));
    EXPECT_TRUE(Rep.Calls.isEmpty());
}

} // namespace
