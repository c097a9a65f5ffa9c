// The rates report driven from its export by a report object that delivers
// localisations of up to four lines: the preview's bands and memos, and the
// load into the four-block workbook with its row jumps and district rows,
// each line of figures named.
#include "reports_library/ZFR_RT.h"
#include "testing/LibraryReportFixture.h"

namespace {

// One localisation: per line the five caption texts and the nineteen rates.
struct TRecord
{
    // The fake passes this count on unchanged as LineCount, so zero and counts over four reach the
    // report as they are.
    int Lines = 0;
    // Id prefixes every generated text, so each expected cell is unique to its record, line and
    // column.
    QString Id;

    QString Caption(int line, int c) const { return QStringLiteral("%1.%2.c%3").arg(Id).arg(line).arg(c); }
    QString Sum(int line, int c) const { return QStringLiteral("%1.%2.s%3").arg(Id).arg(line).arg(c); }
};

// Feeds the report records set by the test. Load keeps the report object and fills the header
// captions; each QuickRepNeedData call writes the next record into it. Calls lists the entry
// points the report reached.
class TFakeRepRT : public ZRepIntf::TZRep_RT
{
public:
    QList<TRecord> Records;
    QString Area;
    // Lets a test check that the report never reached this object, for example when the preview
    // template is gone.
    QStringList Calls;

    void Load(TZQROBJ_RT *AQROBJ) override
    {
        Calls << QStringLiteral("Load");
        // The object is kept so that later QuickRepNeedData calls write into the same object the
        // report reads.
        FQROBJ = AQROBJ;
        FQROBJ->QRLabel_T_Region_Caption = QStringLiteral("Северная область");
        // An empty Area against a named one decides whether the workbook keeps its district rows.
        FQROBJ->QRLabel_T_Area_Caption = Area;
        FQROBJ->QRLabel_Year_Caption = QStringLiteral("2025");
        // Resetting the cursor here makes each Load start again from the first record. The two
        // Excel loads rely on this to produce equal workbooks.
        RepInitialize();
    }
    void RepInitialize() override { FCursor = 0; }
    void QuickRepNeedData(bool &MoreData, bool &, bool &, bool &IsLastItem, qint32 &LineCount) override
    {
        Calls << QStringLiteral("QuickRepNeedData");
        // MoreData turns false once every record has been handed out, which ends the data loop;
        // with no records the first call ends it.
        MoreData = FCursor < Records.size();
        if (!MoreData)
            return;
        const TRecord &r = Records[FCursor++];
        // IsLastItem is set only together with the final record.
        IsLastItem = FCursor == Records.size();
        // The raw count is passed on, for example 9 for record D, while texts are filled for at
        // most LineCount lines.
        LineCount = r.Lines;
        for (int line = 1; line <= qMin(r.Lines, TZQROBJ_RT::LineCount); ++line) {
            for (int c = 0; c < TZQROBJ_RT::CaptionCount; ++c)
                FQROBJ->QRLabel_Caption_Caption[line][c] = r.Caption(line, c);
            for (int c = 0; c < TZQROBJ_RT::SumCount; ++c)
                FQROBJ->QRLabel_Sum_Caption[line][c] = r.Sum(line, c);
        }
    }
    // Always answers false, so only that branch of the report is exercised.
    bool IsForm_2012() override { return false; }

private:
    TZQROBJ_RT *FQROBJ = nullptr;
    int FCursor = 0;
};

// The tests treat 1 as column A, which matches their direct checks of D and E for 4 and 5.
QString Col(int col)
{
    QString letters;
    ZGetExcelColLetter(col, letters);
    return letters;
}

class RatesReport : public LibraryReportFixture
{
protected:
    // Both templates are installed; the missing-template test removes them one at a time.
    void SetUp() override { UseTemplates({QStringLiteral("RT.fr3"), QStringLiteral("RT_.vmd")}); }

    // Opens the report modally with the fake; OnShow receives the preview while it is open.
    void Run() { ShowModal_Rep_FR_RT(&Window, &Rep); }
    // Runs the export and loads the workbook twice from the preview; returns
    // the cells of both workbooks.
    QList<QMap<QString, QString>> RunExcel()
    {
        return LibraryReportFixture::RunExcel([this] { Run(); }, 2);
    }

    TFakeRepRT Rep;
};

TEST_F(RatesReport, PreviewShowsTheLinesOfEachRecordInTheirBands)
{
    Rep.Area = QStringLiteral("Заречный, Озерный");
    // The line counts 1, 4, 0, 2 and 9 cover a single line, a full record, an empty record, a
    // partial record and one over the limit.
    Rep.Records = {{1, QStringLiteral("A")},
                   {4, QStringLiteral("B")},
                   {0, QStringLiteral("Z")},
                   {2, QStringLiteral("C")},
                   {9, QStringLiteral("D")}};
    QStringList bands;
    QStringList texts;
    // Collects the data band names and memo texts from every prepared page, in page order.
    OnShow = [&](TZfrxPreviewForm &preview) {
        // The report names no caption: the preview keeps its own title.
        EXPECT_EQ(preview.windowTitle(), QStringLiteral("Предварительный просмотр"));
        const TZPreparedPages &pages = *preview.PreparedPages();
        for (int p = 0; p < pages.Count(); ++p) {
            for (const TZPreparedBand &band : pages.Page(p).Bands)
                if (band.Name.startsWith(QLatin1String("MasterData")) || band.Name.startsWith(QLatin1String("Child_D")))
                    bands << band.Name;
            for (const TZPreparedItem &item : pages.Page(p).Items)
                if (item.Name.startsWith(QLatin1String("Memo_")) && item.Name != QLatin1String("Memo_PH_Rect"))
                    texts << item.Name + QLatin1Char('=') + item.Text;
        }
    };
    Run();
    // Exactly one preview is shown, and no message reaches the sink.
    ASSERT_EQ(Shown, 1);
    EXPECT_TRUE(Sink.Shown().isEmpty());

    // A record of n lines shows the data band and n - 1 child bands; one
    // without lines shows none of them; a line count over four is cut to four.
    const QStringList four = {"MasterData_D_1", "Child_D_2", "Child_D_3", "Child_D_4", "Child_D_Bottom"};
    // Trace: A (1 line) gives MasterData_D_1 and Child_D_Bottom; B (4) the four lines and the
    // bottom band; Z (0) only Child_D_Bottom; C (2) three bands; D (9) the same as B. The bottom
    // band appears even for a record with no lines.
    EXPECT_EQ(bands, QStringList({"MasterData_D_1", "Child_D_Bottom"}) + four + QStringList({"Child_D_Bottom"})
                         + QStringList({"MasterData_D_1", "Child_D_2", "Child_D_Bottom"}) + four);

    // The header memos come first and carry the captions Load set.
    QStringList expected = {"Memo_Year=2025", "Memo_T_Region=Северная область", "Memo_T_Area=Заречный, Озерный"};
    const QString captionMemos[] = {"Memo_Top_", "Memo_MKB_10_", "Memo_Sex_", "Memo_Stand_", "Memo_StandError_"};
    for (const TRecord &r : Rep.Records) {
        // The same cut as the fake's, so record D expects texts for four lines.
        for (int line = 1; line <= qMin(r.Lines, 4); ++line) {
            for (int c = 0; c < TZQROBJ_RT::CaptionCount; ++c)
                expected << captionMemos[c] + QString::number(line) + QLatin1Char('=') + r.Caption(line, c);
            // Rate memos are named by column, then line (Memo_Sum_0_1), while caption memos end
            // with the line number.
            for (int c = 0; c < TZQROBJ_RT::SumCount; ++c)
                expected << QStringLiteral("Memo_Sum_%1_%2=").arg(c).arg(line) + r.Sum(line, c);
        }
    }
    EXPECT_EQ(texts, expected);
}

TEST_F(RatesReport, TableRowsJumpOverTheTitlesOfTheNextBlock)
{
    // Each pair is a row and the row that follows it. Inside a block a row advances by one; 37
    // goes to 51, 80 to 93 and 123 to 135, passing over the next block's titles.
    const int cases[][2] = {{10, 11}, {11, 12}, {36, 37}, {37, 51}, {80, 93}, {123, 135}, {135, 136}, {162, 163}};
    for (const auto &c : cases)
        EXPECT_EQ(TZFR_RT::NextTableRow(c[0]), c[1]) << c[0];
}

TEST_F(RatesReport, ExcelLoadWritesTitlesAndRatesAndDropsTheDistrictRowsWithoutDistricts)
{
    // Nine records of three lines fill rows 11 to 37; the tenth continues in
    // the second block.
    for (int i = 1; i <= 9; ++i)
        Rep.Records << TRecord{3, QStringLiteral("R%1").arg(i)};
    // E has no lines and takes no row. S's two lines land on 51 and 52: nine records of three
    // lines fill 11 to 37, and the row after 37 is 51. Row 53 therefore stays empty.
    Rep.Records << TRecord{0, QStringLiteral("E")} << TRecord{2, QStringLiteral("S")};
    const QString titleText = QStringLiteral("Заболеваемость различных возрастно-половых групп населения "
                                             "злокачественными новообразованиями за 2025 год");
    for (const bool hasArea : {true, false}) {
        SCOPED_TRACE(hasArea ? "districts" : "whole region");
        Rep.Area = hasArea ? QStringLiteral("Заречный") : QString();
        // RunExcel returns both workbooks loaded from the same preview.
        const QList<QMap<QString, QString>> books = RunExcel();
        ASSERT_EQ(books.size(), 2);
        // Equal workbooks show that the second load started from the first record again.
        EXPECT_EQ(books[0], books[1]) << "the second load starts from the first record again";
        const QMap<QString, QString> &cells = books[0];

        // Without districts each block moves up by the district rows above
        // its title, and its table by its own district row as well.
        const int titles[] = {1, 42, 84, 126};
        const int areas[] = {5, 46, 88, 130};
        // Block b has b district rows above its title, and its table also loses its own district
        // row. For example, without districts block 1's title moves from 42 to 41 and its first
        // table row from 51 to 49.
        auto titleShift = [&](int b) { return hasArea ? 0 : b; };
        auto tableShift = [&](int b) { return hasArea ? 0 : b + 1; };
        for (int b = 0; b < 4; ++b) {
            SCOPED_TRACE(b);
            const int title = titles[b] - titleShift(b);
            // The territory line sits three rows below each block's title.
            EXPECT_EQ(cells.value(QStringLiteral("A%1").arg(title)), titleText);
            EXPECT_EQ(cells.value(QStringLiteral("A%1").arg(title + 3)),
                      QStringLiteral("территория: Северная область"));
            if (hasArea) {
                EXPECT_EQ(cells.value(QStringLiteral("A%1").arg(areas[b])), QStringLiteral("районы: Заречный"));
            }
        }
        // Counts district texts anywhere in the workbook: one per block with districts, and none
        // without.
        int districtCells = 0;
        for (const QString &text : cells)
            districtCells += text.startsWith(QStringLiteral("районы:"));
        EXPECT_EQ(districtCells, hasArea ? 4 : 0);

        // Each line of figures is named: localisation, codes, sex in A to C.
        auto expectLine = [&](int row, const TRecord &r, int line) {
            SCOPED_TRACE(row);
            for (int col = 1; col <= 3; ++col)
                EXPECT_EQ(cells.value(Col(col) + QString::number(row)), r.Caption(line, col - 1));
            EXPECT_EQ(cells.value(QStringLiteral("D%1").arg(row)), r.Caption(line, 3));
            EXPECT_EQ(cells.value(QStringLiteral("E%1").arg(row)), r.Caption(line, 4));
            for (int col = 6; col <= 24; ++col)
                EXPECT_EQ(cells.value(Col(col) + QString::number(row)), r.Sum(line, col - 6));
        };
        expectLine(11 - tableShift(0), Rep.Records[0], 1);
        expectLine(12 - tableShift(0), Rep.Records[0], 2);
        // The ninth record's third line is the last row of the first block.
        expectLine(37 - tableShift(0), Rep.Records[8], 3);
        expectLine(51 - tableShift(1), Rep.Records[10], 1);
        expectLine(52 - tableShift(1), Rep.Records[10], 2);
        // Nothing is written after S's second line, in the figures or in the name columns.
        EXPECT_EQ(cells.value(QStringLiteral("D%1").arg(53 - tableShift(1))), QString());
        EXPECT_EQ(cells.value(QStringLiteral("A%1").arg(53 - tableShift(1))), QString());
        // The template's own texts are left alone.
        EXPECT_EQ(cells.value(QStringLiteral("A%1").arg(8 - tableShift(0))), QStringLiteral("Локализация"));
    }
}

TEST_F(RatesReport, MissingTemplatesAreReportedAndNothingIsWritten)
{
    Rep.Records = {{2, QStringLiteral("A")}};
    {
        // The office object lives only in this scope. The test checks that the load reached its
        // application but opened no document.
        TFakeOffice office;
        // Only the workbook template is removed, so the preview still opens and only the load
        // fails.
        RemoveTemplate(QStringLiteral("RT_.vmd"));
        OnShow = [&](TZfrxPreviewForm &preview) {
            // Sends the load command to the preview; true means the preview handled the message.
            ASSERT_TRUE(preview.Perform(ZFR_WM_LOADTOEXCEL));
            EXPECT_EQ(preview.PreparedPages()->Count(), 1) << "the preview stays";
        };
        Run();
        ASSERT_EQ(Sink.Shown().size(), 1);
        EXPECT_TRUE(Sink.Shown()[0].Text.startsWith(QStringLiteral("Не найден шаблон отчета!\r\n")));
        ASSERT_TRUE(office.App);
        EXPECT_TRUE(office.App->Documents().isEmpty());
    }
    // Clears the message sink, the fake's call log and the preview count before the second case.
    Sink.Clear();
    Rep.Calls.clear();
    Shown = 0;
    // With the preview template gone as well, the report never starts: no preview is shown and the
    // fake is never called.
    RemoveTemplate(QStringLiteral("RT.fr3"));
    Run();
    EXPECT_EQ(Shown, 0);
    EXPECT_TRUE(Rep.Calls.isEmpty());
    ASSERT_EQ(Sink.Shown().size(), 1);
    EXPECT_TRUE(Sink.Shown()[0].Text.startsWith(QStringLiteral("Не найден шаблон отчета!\r\n")));
}

} // namespace
