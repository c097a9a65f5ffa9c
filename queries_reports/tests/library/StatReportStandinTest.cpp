// The statistical report dialog against a real stand-in over the
// hand-worked registry of ReportFixture.h: the figures the server computes
// reach the report objects, the library's preview and the workbook, and a
// cell lists the patients counted in it.
#include "foundation/TZCheckedVocTree.h"
#include "foundation/TZComboBox.h"
#include "foundation/ZEditModes.h"
#include "foundation/ZHelp.h"
#include "foundation/ZMask.h"
#include "platform/remote/DispCatalogue.h"
#include "queries_reports/Rep_Cho.h"
#include "queries_reports/Rep_Cho_FI.h"
#include "queries_reports/Rtmp.h"
#include "queries_reports/TZRep_F35.h"
#include "queries_reports/ZRepInfo.h"
#include "queries_reports/ZShowRep_Cho.h"
#include "reports_library/DLLF_EXP.h"
#include "reports_library/ZFR.h"
#include "reports_library/ZMedStat.h"
#include "session/ZVocServer.h"
#include "testing/FakeOffice.h"
#include "testing/InterceptServer.h"
#include "testing/LibraryReportFixture.h"
#include "testing/ReportStandinSession.h"
#include "testing/WorkbookReader.h"
#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <algorithm>
#include <shapefil.h>

namespace {

// The texts of the memos of that name, in print order.
QStringList TextsOf(const TZPreparedPages &pages, const QString &APrefix)
{
    // Matches names exactly over every page in order, so a memo repeated on several pages gives
    // several texts. No match gives an empty list, and the callers' value(0) then yields an empty
    // string.
    QStringList texts;
    for (int p = 0; p < pages.Count(); ++p)
        for (const TZPreparedItem &item : pages.Page(p).Items)
            if (item.Name == APrefix)
                texts << item.Text;
    return texts;
}

// The column heads of form No. 35's part 1 (table 2100) in the editions of
// 2012 and 2016.
QStringList MovementHeads()
{
    // Each head ends in its form column number. The heads are compared with preview texts by
    // HeadsAboveLines and with worksheet cells by ExpectColumns, so they must match character for
    // character.
    return {"Взято на учет в отчетном году (4)", "из них выявлены активно (5)", "Состоит на учете на конец года (6)",
            "из них 5 лет и более (7)",          "Умерло в отчетном году (8)",  "Снято с учета по другим причинам (9)"};
}

// The column heads of form No. 35's part 2 (table 2200) and part 3 (table
// 2300) in the editions of 2012 and 2016.
QStringList StageHeads()
{
    return {"Выявлено в отчетном году (4)",
            "морфологически подтверждено (5)",
            "I стадия (6)",
            "II стадия (7)",
            "III стадия (8)",
            "IV стадия (9)"};
}

QStringList RadicalHeads()
{
    // Seven heads, columns 4 to 10, one more than the other parts.
    return {"Подлежало радикальному лечению (4)", "из них лечение закончено (5)",
            "только хирургическим методом (6)",   "только лучевым методом (7)",
            "только лекарственным методом (8)",   "комбинированным или комплексным методом (9)",
            "химиолучевым методом (10)"};
}

// A part's worksheet: its column heads from column D in the row, no head
// beyond them, and the figures of line 01 in the row below.
void ExpectColumns(const QMap<QString, QString> &cells, int row, const QStringList &heads, const QStringList &figures)
{
    // Turns a zero-based column index into a one-letter cell name, so 3 gives D. With row 13 and
    // six heads, the heads must fill D13 to I13, J13 must be empty and the figures start at D14.
    // Only single letters are formed, so 3 plus the head count must stay within Z.
    const auto at = [](int column, int r) { return QString(QChar(u'A' + column)) + QString::number(r); };
    for (int k = 0; k < heads.size(); ++k)
        EXPECT_EQ(cells.value(at(3 + k, row)), heads[k]) << at(3 + k, row).toStdString();
    // A cell missing from the map reads as an empty string, the same as a blank one.
    EXPECT_EQ(cells.value(at(3 + int(heads.size()), row)), QString()) << "no column beyond the part's";
    // Only as many figures as given are checked: {"0", "0"} checks just D and E of the row below.
    for (int k = 0; k < figures.size(); ++k)
        EXPECT_EQ(cells.value(at(3 + k, row + 1)), figures[k]) << at(3 + k, row + 1).toStdString();
}

// Fixture for the statistical report dialog. OnShow keeps a copy of each preview's prepared pages
// in pages, a later show replacing an earlier one. As the flags ask, it also loads the workbook
// and presses the MedStat button.
class StatReport : public ReportStandinSession, protected TReportTemplates
{
protected:
    void SetUp() override
    {
        ReportStandinSession::SetUp();
        // Set before Open builds TZRepInfo from it; the MedStat test writes the same "1234" into
        // the records it expects filled.
        Session().MedStat_TerrCdAsStr = QStringLiteral("1234");
        UseTemplates();
        OnShow = [this](TZfrxPreviewForm &preview) {
            pages = *preview.PreparedPages();
            if (withExcel) {
                EXPECT_TRUE(preview.Perform(ZFR_WM_LOADTOEXCEL));
            }
            // Passes trivially when withMedStat is off; when it is on, the preview must offer the
            // button.
            EXPECT_TRUE(!withMedStat || preview.MedStatButton());
            if (withMedStat && preview.MedStatButton())
                preview.MedStatButton()->click();
        };
    }
    void TearDown() override
    {
        // The form was loaded with repInfo, and repInfo was built from the templates' list, so
        // they go in that order before the session.
        form.reset();
        repInfo.reset();
        templates.reset();
        StandinSession::TearDown();
    }

    // The dialog of a kind for 2024 over the whole region, its reports
    // handed to AShow.
    void Open(qint32 ARepTp, const TZShowReport &AShow = {})
    {
        // Filled only on the first Open. Tests that open the dialog many times therefore keep
        // three items instead of piling up duplicates.
        if (areas.IsEmpty()) {
            areas.AddItem(nullptr, 1, "Central", "1", true);
            areas.AddItem(nullptr, 2, "Leninsky", "2", true);
            orgs.AddItem(nullptr, 2, "CRH", "2", true);
        }
        // The old form and its report info go before the templates they were built from are
        // replaced.
        form.reset();
        repInfo.reset();
        // The session is bound by const reference, so it must outlive the templates window and the
        // report info built with it.
        templates = std::make_unique<TfrmRTmp>(std::bind_front(ZLoadRTmpData, std::cref(Session())));
        repInfo = std::make_unique<TZRepInfo>(codes, Session().MedStat_TerrCdAsStr, nullptr, nullptr, &areas,
                                              std::bind_front(ZGetRTmpTp, std::cref(Session())), templates->ZRTmps());
        form = std::make_unique<TfrmRep_Cho>(Session(), codes, &areas, &orgs, QStringLiteral("Диспансер"),
                                             QStringLiteral("Адрес"), QStringLiteral("01234567"));
        // The report codes and the territory box are filled from the server before Load runs.
        ZLoadRepCodes(Session(), codes, *form->ZComboBox_Terr);
        // No table, column or row and zero numbers: the whole report, not the patient list of a
        // cell as in the cell tests.
        form->Load(mdEDIT, ARepTp, QString(), QString(), QString(), false, false, false, 0, 0, 0, repInfo.get());
        // The year is set after Load; the expected figures are those of 2024, and only the
        // population test changes it.
        form->ZMaskEdit_Year->SetText(QStringLiteral("2024"));
        // Without AShow the form keeps its own report routine, which the validation and closing
        // tests never reach.
        if (AShow)
            form->ZShowReport = AShow;
    }
    void RunPosted()
    {
        // Runs the report, then the queued events, so the show callback and any message have
        // happened before the test reads pages and the sink.
        form->Run();
        QCoreApplication::processEvents();
    }

    // Runs the dialog's report and gives the one workbook it loaded, empty
    // when a message came or not exactly one workbook did.
    QString RunToWorkbook()
    {
        // Cleared first so only this run's messages count. Both checks are expectations, so
        // callers assert that the returned path is not empty before using it.
        sink.Clear();
        RunPosted();
        EXPECT_TRUE(sink.Shown().isEmpty()) << sink.Shown().value(0).Text.toStdString();
        EXPECT_TRUE(office.App && office.App->Documents().size() == 1) << "not one workbook";
        return office.App && office.App->Documents().size() == 1 ? office.App->Documents().first() : QString();
    }

    TZRepCodes codes;
    TZCheckedVocTree areas;
    TZCheckedVocTree orgs;
    std::unique_ptr<TfrmRTmp> templates;
    std::unique_ptr<TZRepInfo> repInfo;
    std::unique_ptr<TfrmRep_Cho> form;
    // The last prepared pages copied by OnShow; tests read them after RunPosted.
    TZPreparedPages pages;
    // Read by OnShow at each show, as is withMedStat.
    bool withExcel = false;
    bool withMedStat = false;
    TFakeOffice office;
};

// Drives a form No. 35 object as the library does and keeps, per part, the
// lines with their values: "row: v4 v5 ...".
QStringList WalkF35(ZRepIntf::TZRep_F35 &ARep, TZQROBJ_F35 &AQ)
{
    QStringList lines;
    ARep.Load(&AQ);
    // The flags and count are outputs of QuickRepNeedData; more starts true only to have a value
    // before the first call sets it.
    bool more = true, bottom = false, summary = false, last = false, morePart = false;
    qint32 count = 0;
    // The guard caps the walk at a thousand requests, so an object that never reports an end fails
    // the line count instead of hanging the test.
    for (int guard = 0; guard < 1000; ++guard) {
        ARep.QuickRepNeedData(more, bottom, summary, last, count, morePart);
        if (!more)
            break;
        // Each request makes count lines available in the label arrays, indexed from 1. The row
        // number comes from the caption array and the values from columns 4 to QRLabel_Sum_High,
        // giving lines such as "1/01: 11 4 11 1 3 1".
        for (int l = 1; l <= count; ++l) {
            QStringList values;
            for (int c = 4; c <= AQ.QRLabel_Sum_High; ++c)
                values << AQ.QRLabel_Sum_Caption[c][l];
            lines << QStringLiteral("%1/%2: %3")
                         .arg(ARep.GetPartNumber())
                         .arg(AQ.QRLabel_Caption_Caption[1][l], values.join(QLatin1Char(' ')));
        }
        // A summary ends the part: the flag is cleared here and the next part is loaded before
        // asking again.
        if (summary) {
            summary = false;
            ARep.Load_NextPart();
        }
    }
    return lines;
}

} // namespace

TEST_F(StatReport, Form7ReachesThePreviewAndTheWorkbookCellByCell)
{
    LogIn(QStringLiteral("ADMIN"), QStringLiteral("velmora-admin"));
    Open(rcF7,
         [](qint32 ARepTp, ZRepIntf::TZRepObject *AZRep, ZRepIntf::TZRep_F35 *, ZRepIntf::TZRep_SuppInfo_SysInfo *) {
             ASSERT_EQ(ARepTp, rcF7);
             ShowModal_Rep_FR_F7(nullptr, static_cast<ZRepIntf::TZRep_F7 *>(AZRep));
         });
    form->CheckBox_IsForm_2012->setChecked(true);
    withExcel = true;
    RunPosted();
    EXPECT_TRUE(sink.Shown().isEmpty()) << sink.Shown().value(0).Text.toStdString();

    // Lines 01 (men) and 02 (women): all ages, then five-year groups.
    const QStringList all =
        TextsOf(pages, QStringLiteral("Memo_Sum_0_1")) + TextsOf(pages, QStringLiteral("Memo_Sum_0_2"));
    ASSERT_GE(all.size(), 2);
    EXPECT_EQ(all[0], QStringLiteral("7"));
    EXPECT_EQ(TextsOf(pages, QStringLiteral("Memo_Sum_0_2")).value(0), QStringLiteral("4"));
    EXPECT_EQ(TextsOf(pages, QStringLiteral("Memo_Sum_14_1")).value(0), QStringLiteral("2"));
    EXPECT_EQ(TextsOf(pages, QStringLiteral("Memo_Number_1")).value(0), QStringLiteral("01"));
    // Table 2010's memos each appear exactly once in the whole print.
    EXPECT_EQ(TextsOf(pages, QStringLiteral("Memo_2010_1")), QStringList{QStringLiteral("4")});
    EXPECT_EQ(TextsOf(pages, QStringLiteral("Memo_2010_3")), QStringList{QStringLiteral("2")});

    ASSERT_TRUE(office.App);
    ASSERT_EQ(office.App->Documents().size(), 1);
    // Worksheets are numbered from 1, and the cell map is keyed by names such as "E9".
    const QMap<QString, QString> sheet = XlsxCells(office.App->Documents().first(), 1);
    // Table 2000 from row 10, form column 5 in E; without districts row 4
    // goes, so line 01 ends in row 9 and line 07 (stomach, men) in row 15.
    EXPECT_EQ(sheet.value(QStringLiteral("E9")), QStringLiteral("7"));
    // S9 holds the same 2 the preview prints in Memo_Sum_14_1.
    EXPECT_EQ(sheet.value(QStringLiteral("S9")), QStringLiteral("2"));
    EXPECT_EQ(sheet.value(QStringLiteral("F9")), QStringLiteral("1"));
    EXPECT_EQ(sheet.value(QStringLiteral("E10")), QStringLiteral("4"));
    EXPECT_EQ(sheet.value(QStringLiteral("E15")), QStringLiteral("1"));
    EXPECT_EQ(sheet.value(QStringLiteral("T15")), QStringLiteral("1"));
    // The second worksheet's A9 carries 4, the same figure the preview prints in Memo_2010_1.
    EXPECT_EQ(XlsxCells(office.App->Documents().first(), 2).value(QStringLiteral("A9")), QStringLiteral("4"));
}

// The workbook templates hold the name, sex, number and codes of each line of
// table 2000: on every edition's layout they stand on the row the load
// writes the line's numbers to, across the page gaps; the numbers are
// numbers for the spreadsheet.
TEST_F(StatReport, Form7WorkbooksCarryTheLineTextsBesideTheirNumbers)
{
    LogIn(QStringLiteral("ADMIN"), QStringLiteral("velmora-admin"));
    QList<QStringList> lines;
    // Reads the line list straight from the database file, in print order, to get the name, sex
    // letter, number and codes each worksheet row must carry.
    TVmSrDatabase db;
    db.Open(standin->DbFile());
    TVmSrQuery query(db.Handle(), QStringLiteral("SELECT Name, Sex, RowNum, MKB10 FROM REPLINE "
                                                 "WHERE Form = 7 AND Part = 1 ORDER BY Ord"));
    while (query.Step()) {
        // Sex 1 and 2 become the letters М and Ж; any other value leaves the cell empty.
        const int sex = query.Value(1).toInt();
        lines << QStringList{query.Value(0).toString(),
                             sex == 1   ? "М"
                             : sex == 2 ? "Ж"
                                        : "",
                             query.Value(2).toString(), query.Value(3).toString()};
    }
    // More than 35 lines, so the rows cross from the first template page to the second.
    ASSERT_GT(lines.size(), 35) << "the lines run over a page";

    struct TCase
    {
        const char *name;
        qint32 kind;
        bool is2012;
        QCheckBox *TfrmRep_Cho::*option; // a switch to set, or none
        QList<QPair<int, int>> pages;    // first and last template row of each page
        QList<int> deleted;              // template rows above the table deleted after the load
    };
    // Each case gives its template's page row ranges and the rows deleted above the table. For the
    // older form, row 10 has one deleted row above it and becomes 9, and row 54 has two, 4 and 48,
    // and becomes 52.
    const TCase cases[] = {
        {"older form", rcF7, false, nullptr, {{10, 44}, {54, 88}}, {4, 48, 92}},
        {"2012", rcF7, true, nullptr, {{10, 42}, {48, 83}}, {4}},
        {"2016", rcF7_2016, false, nullptr, {{13, 40}, {46, 82}}, {4, 7}},
        {"2016 in one run", rcF7_2016, false, &TfrmRep_Cho::CheckBox_NotSplitTable2000, {{13, 100}}, {4, 7}},
        {"2016, form 7 only", rcF7_2016, false, &TfrmRep_Cho::CheckBox_F7_2016_OnlyF7, {{13, 40}, {46, 82}}, {4, 7}},
    };
    withExcel = true;
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Reset so RunToWorkbook sees only this case's workbook.
        office.App.reset();
        Open(c.kind, [](qint32 ARepTp, ZRepIntf::TZRepObject *AZRep, ZRepIntf::TZRep_F35 *AZRep_F35,
                        ZRepIntf::TZRep_SuppInfo_SysInfo *ASuppInfo) {
            if (ARepTp == rcF7)
                ShowModal_Rep_FR_F7(nullptr, static_cast<ZRepIntf::TZRep_F7 *>(AZRep));
            else
                ShowModal_Rep_FR_F7_2016(nullptr, static_cast<ZRepIntf::TZRep_F7 *>(AZRep), AZRep_F35, ASuppInfo);
        });
        // The 2012 box applies only to rcF7; the 2016 cases use their options instead.
        if (c.kind == rcF7)
            form->CheckBox_IsForm_2012->setChecked(c.is2012);
        if (c.option)
            (form.get()->*c.option)->setChecked(true);
        const QString book = RunToWorkbook();
        ASSERT_FALSE(book.isEmpty());
        const QMap<QString, QString> sheet = XlsxCells(book, 1);
        const QMap<QString, TXlsxCell> typed = XlsxTypedCells(book, 1);

        QList<int> rows;
        // Template rows are taken page by page, stopping once every line has a row. Each row moves
        // up by the count of deleted rows above it, so for 2016 row 13, with 4 and 7 deleted,
        // becomes 11, and row 46 becomes 44.
        for (const auto &[first, last] : c.pages)
            for (int row = first; row <= last && rows.size() < lines.size(); ++row)
                rows << row - int(std::count_if(c.deleted.begin(), c.deleted.end(), [&](int d) { return d < row; }));
        for (int i = 0; i < lines.size(); ++i) {
            const QString row = QString::number(rows[i]);
            const QStringList texts{sheet.value("A" + row), sheet.value("B" + row), sheet.value("C" + row),
                                    sheet.value("D" + row)};
            // Joined into one string so a failure shows the whole row at once.
            EXPECT_EQ(texts.join(" | ").toStdString(), lines[i].join(" | ").toStdString()) << "row " << rows[i];
            EXPECT_FALSE(sheet.value("E" + row).isEmpty()) << "row " << rows[i];
            // The line's numbers, form columns 5 to 24, are numbers.
            EXPECT_TRUE(typed.value("E" + row).IsNumber) << "row " << rows[i];
            // Column letters match form column numbers here: E is 5 and X is 24, so F to X cover
            // columns 6 to 24. Blanks are allowed, text is not.
            for (char col = 'F'; col <= 'X'; ++col) {
                const TXlsxCell cell = typed.value(QLatin1Char(col) + row);
                EXPECT_TRUE(cell.Value.isEmpty() || cell.IsNumber) << col << rows[i] << " " << cell.Value.toStdString();
            }
        }
        // Lines 01 and 02 of the fixture: men and women of all ages.
        EXPECT_EQ(sheet.value(QStringLiteral("E%1").arg(rows[0])), QStringLiteral("7"));
        EXPECT_EQ(sheet.value(QStringLiteral("E%1").arg(rows[1])), QStringLiteral("4"));
    }
}

TEST_F(StatReport, RatesReachThePreview)
{
    LogIn(QStringLiteral("ADMIN"), QStringLiteral("velmora-admin"));
    Open(rcRT, [](qint32, ZRepIntf::TZRepObject *AZRep, ZRepIntf::TZRep_F35 *, ZRepIntf::TZRep_SuppInfo_SysInfo *) {
        ShowModal_Rep_FR_RT(nullptr, static_cast<ZRepIntf::TZRep_RT *>(AZRep));
    });
    form->CheckBox_IsForm_2012->setChecked(true);
    RunPosted();
    EXPECT_TRUE(sink.Shown().isEmpty()) << sink.Shown().value(0).Text.toStdString();
    // Men, women, both sexes of all tumours: 5,4; the women's 3 cases; 4,1.
    EXPECT_EQ(TextsOf(pages, QStringLiteral("Memo_Stand_1")).value(0), QStringLiteral("5,4"));
    EXPECT_EQ(TextsOf(pages, QStringLiteral("Memo_Sex_3")).value(0), QStringLiteral("Оба пола"));
    EXPECT_EQ(TextsOf(pages, QStringLiteral("Memo_Stand_3")).value(0), QStringLiteral("4,1"));
    EXPECT_EQ(TextsOf(pages, QStringLiteral("Memo_Sum_0_1")).value(0), QStringLiteral("7,8"));
    EXPECT_EQ(TextsOf(pages, QStringLiteral("Memo_Sum_14_1")).value(0), QStringLiteral("40,0"));
}

// The texts of the memos APrefix + line number, in print order.
QStringList LineTexts(const TZPreparedPages &pages, const QString &APrefix)
{
    // Keeps items whose name starts with APrefix and whose remainder parses as an integer. With
    // "Memo_Sex_", "Memo_Sex_3" counts, but a name with letters after the prefix does not. The
    // remainder is parsed before the prefix is checked, and both must hold. Texts come in print
    // order across pages.
    QStringList texts;
    for (int p = 0; p < pages.Count(); ++p)
        for (const TZPreparedItem &item : pages.Page(p).Items) {
            bool isLine = false;
            item.Name.mid(APrefix.size()).toInt(&isLine);
            if (item.Name.startsWith(APrefix) && isLine)
                texts << item.Text;
        }
    return texts;
}

// Every line of the rates' workbook carries the localisation, codes and sex
// the preview prints beside its rates, across the jump to the second block,
// and its rates are numbers.
TEST_F(StatReport, RatesWorkbookNamesEveryLineOfRatesAsThePreviewDoes)
{
    LogIn(QStringLiteral("ADMIN"), QStringLiteral("velmora-admin"));
    Open(rcRT, [](qint32, ZRepIntf::TZRepObject *AZRep, ZRepIntf::TZRep_F35 *, ZRepIntf::TZRep_SuppInfo_SysInfo *) {
        ShowModal_Rep_FR_RT(nullptr, static_cast<ZRepIntf::TZRep_RT *>(AZRep));
    });
    form->CheckBox_IsForm_2012->setChecked(true);
    withExcel = true;
    const QString book = RunToWorkbook();
    ASSERT_FALSE(book.isEmpty());
    const QStringList names = LineTexts(pages, QStringLiteral("Memo_Top_"));
    const QStringList codes = LineTexts(pages, QStringLiteral("Memo_MKB_10_"));
    const QStringList sexes = LineTexts(pages, QStringLiteral("Memo_Sex_"));
    const QStringList rates = LineTexts(pages, QStringLiteral("Memo_Stand_"));
    // The first block holds 27 rows, 10 to 36, so more than 27 lines proves the second block is
    // used.
    ASSERT_GT(names.size(), 27) << "the lines run into the second block";
    ASSERT_EQ(codes.size(), names.size());
    ASSERT_EQ(sexes.size(), names.size());

    // Without districts the blocks' district rows go: the table rows 11 to
    // 37 and 51 to 80 of the template are rows 10 to 36 and 49 to 78.
    QList<int> rows;
    // 27 rows for the first block and 30 for the second. Past the end, rows.value gives 0, a row
    // with no cells, so surplus lines fail the comparison.
    for (int row = 10; row <= 36; ++row)
        rows << row;
    for (int row = 49; row <= 78; ++row)
        rows << row;
    const QMap<QString, TXlsxCell> cells = XlsxTypedCells(book, 1);
    int figures = 0;
    for (int i = 0; i < names.size(); ++i) {
        const QString row = QString::number(rows.value(i));
        SCOPED_TRACE(row.toStdString());
        EXPECT_EQ(
            QStringList({cells.value("A" + row).Value, cells.value("B" + row).Value, cells.value("C" + row).Value})
                .join(" | ")
                .toStdString(),
            QStringList({names[i], codes[i], sexes[i]}).join(" | ").toStdString());
        // The text the cell shows must equal the rate the preview prints on that line.
        EXPECT_EQ(cells.value("D" + row).Shown(), rates.value(i));
        for (char col = 'D'; col <= 'X'; ++col) {
            const TXlsxCell cell = cells.value(QLatin1Char(col) + row);
            // Blank cells are skipped, and every filled cell from D to X must be stored as a
            // number. The count must then exceed 100, so an empty sheet cannot pass.
            if (cell.Value.isEmpty())
                continue;
            ++figures;
            EXPECT_TRUE(cell.IsNumber) << col << row.toStdString() << " " << cell.Value.toStdString();
        }
    }
    EXPECT_GT(figures, 100);
}

// 2023 has no population: the rates stay blank, and the user is told which
// year and territory lack it before the report shows.
TEST_F(StatReport, RatesOfAYearWithoutPopulationAreBlankAndNamed)
{
    LogIn(QStringLiteral("ADMIN"), QStringLiteral("velmora-admin"));
    Open(rcRT, [](qint32, ZRepIntf::TZRepObject *AZRep, ZRepIntf::TZRep_F35 *, ZRepIntf::TZRep_SuppInfo_SysInfo *) {
        ShowModal_Rep_FR_RT(nullptr, static_cast<ZRepIntf::TZRep_RT *>(AZRep));
    });
    form->CheckBox_IsForm_2012->setChecked(true);
    // Set after Open, replacing the 2024 that Open typed.
    form->ZMaskEdit_Year->SetText(QStringLiteral("2023"));
    RunPosted();
    ASSERT_EQ(sink.Shown().size(), 1);
    EXPECT_EQ(sink.Shown()[0].Text,
              QStringLiteral("Нет данных о численности населения за 2023 год по региону\r\n"
                             "Показатели, для которых нет численности населения, не рассчитаны."));
    // value(0) is empty whether the memo prints empty or is not printed at all; both pass.
    EXPECT_EQ(TextsOf(pages, QStringLiteral("Memo_Stand_1")).value(0), QString());
    EXPECT_EQ(TextsOf(pages, QStringLiteral("Memo_Sum_0_1")).value(0), QString());
}

// The encryption right on: the arrays arrive enciphered and are read right.
TEST_F(StatReport, Form35OfAnEncipheringUserWalksItsThreeParts)
{
    // Logs in as the user whose right enciphers the arrays.
    LogIn(QStringLiteral("IVANOV"), QStringLiteral("ivanov-2026"));
    QStringList lines;
    QStringList summary;
    Open(rcF35,
         [&](qint32 ARepTp, ZRepIntf::TZRepObject *AZRep, ZRepIntf::TZRep_F35 *, ZRepIntf::TZRep_SuppInfo_SysInfo *) {
             ASSERT_EQ(ARepTp, rcF35);
             TZQROBJ_F35 q;
             // The object is walked inside the callback, while the dialog's show call runs, and
             // the local label object then gives the summary figures.
             lines = WalkF35(*static_cast<ZRepIntf::TZRep_F35 *>(AZRep), q);
             summary << q.QRLabel_1_S_Sum_2110[1] << q.QRLabel_1_S_Sum_2120[1] << q.QRLabel_1_S_Sum_2101[1]
                     << q.QRLabel_3_S_Sum_2310[2];
         });
    form->CheckBox_IsForm_2012->setChecked(true);
    RunPosted();
    EXPECT_TRUE(sink.Shown().isEmpty()) << sink.Shown().value(0).Text.toStdString();
    // Sixty lines, twenty per part: indexes 0, 20 and 40 open parts 1, 2 and 3.
    ASSERT_EQ(lines.size(), 60);
    EXPECT_EQ(lines[0], QStringLiteral("1/01: 11 4 11 1 3 1"));
    EXPECT_EQ(lines[11], QStringLiteral("1/12: 2 1 3 1 0 0"));
    // The edition of 2012: the stages in part 2, the radical treatment
    // (none recorded here) in part 3.
    EXPECT_EQ(lines[20], QStringLiteral("2/01: 11 10 4 3 1 1"));
    EXPECT_EQ(lines[40], QStringLiteral("3/01: 0 0 0 0 0 0 0"));
    EXPECT_EQ(summary, (QStringList{"11", "2", "3", "0"}));
}

TEST_F(StatReport, CellListLoadsExactlyThePatientsCounted)
{
    LogIn(QStringLiteral("IVANOV"), QStringLiteral("ivanov-2026"));
    areas.AddItem(nullptr, 1, "Central", "1", true);
    templates = std::make_unique<TfrmRTmp>(std::bind_front(ZLoadRTmpData, std::cref(Session())));
    repInfo = std::make_unique<TZRepInfo>(codes, Session().MedStat_TerrCdAsStr, nullptr, nullptr, &areas);
    form = std::make_unique<TfrmRep_Cho>(Session(), codes, &areas, &orgs, QString(), QString(), QString());
    ZLoadRepCodes(Session(), codes, *form->ZComboBox_Terr);
    QString loaded;
    // Captures the comma-separated patient codes the dialog hands over and answers with a default
    // TZResult, so no list is loaded anywhere else.
    form->ZCellTarget.LoadCodes = [&](const QString &ACodes, const std::function<void(const QString &)> &) {
        loaded = ACodes;
        return TZResult();
    };
    // Table, column and row as text, then three flags, then row 1, column 5 and table 2200 as
    // numbers matching the texts.
    form->Load(mdEDIT, rcF35_Cell, QStringLiteral("2200"), QStringLiteral("5"), QStringLiteral("01"), true, false,
               false, 1, 5, 2200, repInfo.get());
    form->ZMaskEdit_Year->SetText(QStringLiteral("2024"));
    RunPosted();
    EXPECT_EQ(loaded, QStringLiteral("1,2,3,4,5,6,15,16,17")); // confirmed morphologically
    EXPECT_EQ(form->ModalResult(), mrOk);
    EXPECT_TRUE(form->ZIsListLoaded());
    EXPECT_EQ(form->FullQueryTitle(), QStringLiteral("Пациенты, вошедшие в строку 01 столбца 5 таблицы 2200 формы "
                                                     "№35, утв. в 2011 году за 2024 год"));

    // An empty cell: the message, nothing loaded.
    loaded.clear();
    form->Load(mdEDIT, rcF7_Cell, QStringLiteral("2000"), QStringLiteral("10"), QStringLiteral("01"), true, false,
               false, 1, 5, 2000, repInfo.get());
    form->ZMaskEdit_Year->SetText(QStringLiteral("2024"));
    RunPosted();
    EXPECT_TRUE(loaded.isEmpty());
    EXPECT_FALSE(form->ZIsListLoaded());
    ASSERT_EQ(sink.Shown().size(), 1);
    EXPECT_EQ(sink.Shown()[0].Text, QStringLiteral("Не найдено ни одного пациента, удовлетворяющего условию запроса!"));
}

// The districts as the dialogs load them from the server: the title of a
// list names the chosen ones by their identifiers, in the order of their
// names, and a report's heading (forms No. 7 and No. 35, the rates) by
// their names.
TEST_F(StatReport, TitlesOfListsAndReportsNameTheChosenDistricts)
{
    LogIn(QStringLiteral("ADMIN"), QStringLiteral("velmora-admin"));
    // The districts come from the server's Provider_Area vocabulary, not from the three fixed
    // items Open adds.
    ZLoadRepVoc(Session(), areas, QStringLiteral("Provider_Area"));
    repInfo = std::make_unique<TZRepInfo>(codes, Session().MedStat_TerrCdAsStr, nullptr, nullptr, &areas);
    form = std::make_unique<TfrmRep_Cho>(Session(), codes, &areas, &orgs, QString(), QString(), QString());
    ZLoadRepCodes(Session(), codes, *form->ZComboBox_Terr);
    struct TCase
    {
        qint32 RepTp;
        const char *Table, *Col, *Row;
        bool NoObs;
        QList<qint32> Districts;
        const char *Title, *Heading;
    };
    const TCase cases[] = {
        {rcF35_Cell, "2120", "3", "", true, {8}, "Пациенты, о которых нет сведений за 2024 год (район - 8)", "Лесной"},
        {rcF35_Cell,
         "2120",
         "3",
         "",
         true,
         {1, 2},
         "Пациенты, о которых нет сведений за 2024 год (районы - 2, 1)",
         "Ленинский, Центральный"},
        {rcF35_Cell,
         "2100",
         "4",
         "01",
         false,
         {1},
         "Пациенты, вошедшие в строку 01 столбца 4 таблицы 2100 формы №35 за 2024 год района 1",
         "Центральный"},
        {rcF7_Cell,
         "2000",
         "10",
         "01",
         false,
         {3, 7, 8},
         "Пациенты, вошедшие в строку 01 столбца 10 таблицы 2000 формы №7 за 2024 год районов 3, 8, 7",
         "Заречный, Лесной, Северный"},
        {rcF7_2016_Cell,
         "2310",
         "1",
         "",
         false,
         {2},
         "Пациенты, вошедшие в графу 1 таблицы 2310 формы №7, утв. в 2016 году за 2024 год района 2",
         "Ленинский"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Title);
        const QString row = QString::fromUtf8(c.Row);
        // An empty row text parses as 0, and c.NoObs fills both flag places after the first.
        form->Load(mdEDIT, c.RepTp, QString::fromUtf8(c.Table), QString::fromUtf8(c.Col), row, false, c.NoObs, c.NoObs,
                   row.toInt(), QByteArray(c.Col).toInt(), QByteArray(c.Table).toInt(), repInfo.get());
        // Switches the territory to the districts before any are chosen.
        form->SetTerr(codes.TerrCd_Areas);
        // Takes the place of the choice dialog: it clears the checks, checks the case's district
        // codes and reports acceptance. c is captured by reference and lives through this
        // iteration.
        form->ZChooseVoc = [&c](TZCheckedVocTree &AVoc, const QString &) {
            AVoc.ClearChecked();
            AVoc.AddCodeToCheckedObjects(c.Districts);
            return true;
        };
        // ChooseAreas runs ZChooseVoc, then ZSaveData builds the titles. The list title orders
        // identifiers by district name, so {1, 2} gives "2, 1" because Ленинский sorts before
        // Центральный, and {3, 7, 8} gives "3, 8, 7".
        form->ChooseAreas();
        form->ZMaskEdit_Year->SetText(QStringLiteral("2024"));
        form->ZSaveData();
        EXPECT_EQ(form->FullQueryTitle(), QString::fromUtf8(c.Title));
        EXPECT_EQ(repInfo->GetStr_Areas(), QString::fromUtf8(c.Heading));
    }
}

TEST_F(StatReport, RefusedCalculationShowsTheServersText)
{
    LogIn(QStringLiteral("ADMIN"), QStringLiteral("velmora-admin"));
    // Wraps the session's server so one call can be answered here while others pass through.
    TInterceptServer server(Session().AppServer);
    // Returning false lets a call through. For the form 7 calculation, the arguments are padded to
    // ten, slots 8 and 9 get a code and a text, and true marks the call as answered.
    server.Intercept = [](qint32 dispId, int, QVariantList &args) {
        if (dispId != ZDisp::Rep_F7_Calc)
            return false;
        while (args.size() < 10)
            args.append(QVariant());
        args[8] = 16385;
        args[9] = QStringLiteral("Расчет отклонен сервером");
        return true;
    };
    bool shown = false;
    Open(rcF7, [&](qint32, ZRepIntf::TZRepObject *, ZRepIntf::TZRep_F35 *, ZRepIntf::TZRep_SuppInfo_SysInfo *) {
        shown = true;
    });
    // Set after Open so this run goes through the intercepting server.
    form->FServer = &server;
    RunPosted();
    EXPECT_FALSE(shown);
    ASSERT_EQ(sink.Shown().size(), 1);
    // The dialog's heading, CR LF, then the server's text. The report never shows and the dialog
    // stays enabled.
    EXPECT_EQ(sink.Shown()[0].Text, QStringLiteral("Ошибка при расчете формы №7!\r\nРасчет отклонен сервером"));
    EXPECT_TRUE(form->isEnabled());
}

// A man with a cervix tumour of 2024, which the card refuses: form No. 7
// leaves him out and the window says so before the report shows.
TEST_F(StatReport, RowsLeftOutAreToldBeforeTheReport)
{
    {
        // The database is written directly and closed at the end of the block, before the session
        // logs in.
        TVmSrDatabase db;
        db.Open(standin->DbFile());
        // Patient 40 has sex 1 and one main diagnosis; DsCount matches the single Ds row inserted
        // next.
        ReportFixture::Exec(db,
                            QStringLiteral("INSERT INTO Patient (DBCD, CD, BirthSDate, Sex, RegionCD, AreaCD, AreaTP, "
                                           "RegSDate, DsCount) VALUES (?, 40, ?, 1, 50, 1, 1, ?, 1)"),
                            {ReportFixture::DBCD, ReportFixture::Day(1960, 1, 1), ReportFixture::Day(2024, 4, 1)});
        ReportFixture::Exec(db,
                            QStringLiteral("INSERT INTO Ds (DBCD, PatientCD, DsCD, DsSDate, Main, Top) VALUES "
                                           "(?, 40, 1, ?, 1, 5309)"),
                            {ReportFixture::DBCD, ReportFixture::Day(2024, 4, 1)});
    }
    LogIn(QStringLiteral("ADMIN"), QStringLiteral("velmora-admin"));
    // Records how many messages the sink held when the report showed, so 1 proves the message came
    // first. -1 would mean no show at all.
    int shownAfter = -1;
    Open(rcF7, [&](qint32, ZRepIntf::TZRepObject *, ZRepIntf::TZRep_F35 *, ZRepIntf::TZRep_SuppInfo_SysInfo *) {
        shownAfter = int(sink.Shown().size());
    });
    form->CheckBox_IsForm_2012->setChecked(true);
    RunPosted();
    ASSERT_EQ(sink.Shown().size(), 1);
    EXPECT_EQ(sink.Shown()[0].Text, QStringLiteral("Не учтено опухолей с ошибками в карте пациента: 1 (локализация "
                                                   "не соответствует полу пациента - 1). Исправьте эти карты."));
    EXPECT_EQ(shownAfter, 1);
}

TEST_F(StatReport, ValidationStopsAtTheFirstFault)
{
    LogIn(QStringLiteral("ADMIN"), QStringLiteral("velmora-admin"));
    struct TCase
    {
        qint32 kind;
        QString beg, end; // empty: year mode
        bool districts;
        QString message; // empty: accepted
    };
    // For form 35 a period must stay within one year. Form 7 accepts a period across years and a
    // one-day period, but refuses a start after the end. Asking for districts without choosing any
    // is refused.
    const TCase cases[] = {
        {rcF35, "20.12.2023", "10.01.2024", false, "Год даты начала периода должен совпадать с годом даты его конца!"},
        {rcF7, "20.12.2023", "10.01.2024", false, ""},
        {rcF7, "10.01.2024", "10.01.2024", false, ""},
        {rcF7, "11.01.2024", "10.01.2024", false, "Дата начала периода больше дыты окончания\"!"},
        {rcF7, "", "", true, "Не введена позиция \"Район(ы)\"!"},
        {rcF7, "", "", false, ""},
    };
    for (const TCase &c : cases) {
        // A fresh dialog per case, so no earlier period or territory lingers.
        Open(c.kind);
        if (!c.beg.isEmpty()) {
            form->CheckBox_IsPeriod->setChecked(true);
            form->ZMaskEditSDate_Period_Beg->SetText(c.beg);
            form->ZMaskEditSDate_Period_End->SetText(c.end);
        }
        if (c.districts) {
            // Both the box's index and the form's territory are switched, with no district chosen.
            form->ZComboBox_Terr->ZSetIndexFromCD(codes.TerrCd_Areas);
            form->SetTerr(codes.TerrCd_Areas);
        }
        sink.Clear();
        // ZValidate must return true only when no message is expected, and only the first message
        // is compared.
        EXPECT_EQ(form->ZValidate(), c.message.isEmpty()) << c.beg.toStdString();
        EXPECT_EQ(sink.Shown().isEmpty() ? QString() : sink.Shown()[0].Text, c.message);
    }
}

// The dialog closes however the user leaves it, whatever is typed or not,
// without a question; a run keeps what was typed for the next run.
TEST_F(StatReport, DialogClosesAnyWayAtAnyTimeAndKeepsItsParametersOverARun)
{
    LogIn(QStringLiteral("ADMIN"), QStringLiteral("velmora-admin"));
    struct TCase
    {
        const char *name;
        std::function<void(TfrmRep_Cho &)> leave;
    };
    const TCase cases[] = {
        {"Выход", [](TfrmRep_Cho &f) { QTest::mouseClick(f.BitBtn_Exit, Qt::LeftButton); }},
        {"Esc", [](TfrmRep_Cho &f) { QTest::keyClick(f.ZMaskEdit_Year, Qt::Key_Escape); }},
        {"close box", [](TfrmRep_Cho &f) { f.close(); }},
    };
    for (const TCase &c : cases) {
        // Three ways out for each of three kinds. The year is cleared first, so leaving must not
        // stop at the missing year.
        for (qint32 kind : {rcF7, rcF35, rcRT}) {
            SCOPED_TRACE(std::string(c.name) + " kind " + std::to_string(kind));
            Open(kind);
            form->ZMaskEdit_Year->Clear();
            form->show();
            form->ZMaskEdit_Year->setFocus();
            sink.Clear();
            c.leave(*form);
            EXPECT_FALSE(form->isVisible());
            EXPECT_TRUE(sink.Shown().isEmpty()) << sink.Shown()[0].Text.toStdString();
        }
    }

    Open(rcF7, [](qint32, ZRepIntf::TZRepObject *AZRep, ZRepIntf::TZRep_F35 *, ZRepIntf::TZRep_SuppInfo_SysInfo *) {
        ShowModal_Rep_FR_F7(QApplication::activeWindow(), static_cast<ZRepIntf::TZRep_F7 *>(AZRep));
    });
    form->show();
    form->ZMaskEdit_Year->setFocus();
    // A click on Run must leave the dialog open and ready for another run, with the year still
    // 2024.
    QTest::mouseClick(form->BitBtn_Run, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(form->BitBtn_Run->isEnabled());
    EXPECT_GT(pages.Count(), 0);
    EXPECT_EQ(form->ZMaskEdit_Year->Text(), QStringLiteral("2024"));

    // Only the fields of the chosen mode show, with their labels.
    const auto shownTexts = [this] {
        QStringList texts;
        for (const QLabel *label : form->findChildren<QLabel *>())
            if (label->isVisibleTo(form.get()) && (label->text() == "от" || label->text() == "до"))
                texts << label->text();
        return texts;
    };
    EXPECT_TRUE(shownTexts().isEmpty());
    // Ticking the period shows both labels, in the order findChildren gives them.
    QTest::mouseClick(form->CheckBox_IsPeriod, Qt::LeftButton);
    EXPECT_EQ(shownTexts(), QStringList({"от", "до"}));

    qint32 helpContext = -1;
    // The help routine is swapped for one that records the context, and the previous one is
    // restored right after the click so later tests get it back.
    const TZHelpRoutine previous = ZSetHelpRoutine([&](qint32 AContext) { helpContext = AContext; });
    QTest::mouseClick(form->BitBtn_Help, Qt::LeftButton);
    ZSetHelpRoutine(previous);
    EXPECT_EQ(helpContext, 54);
    form->close();
}

// Closing the dialog empties the focused control as Ctrl+Del does, whatever
// its kind; the territory keeps its value.
TEST_F(StatReport, ClosingEmptiesTheFocusedControlAsCtrlDelDoes)
{
    LogIn(QStringLiteral("ADMIN"), QStringLiteral("velmora-admin"));
    struct TCase
    {
        const char *name;
        std::function<QWidget *(TfrmRep_Cho &)> focus; // fills a control and names it
        std::function<bool(TfrmRep_Cho &)> emptied;
    };
    const TCase cases[] = {
        {"a check box",
         [](TfrmRep_Cho &f) {
             f.CheckBox_ObsIgnore->setChecked(true);
             return f.CheckBox_ObsIgnore;
         },
         [](TfrmRep_Cho &f) { return !f.CheckBox_ObsIgnore->isChecked(); }},
        {"the year", [](TfrmRep_Cho &f) { return f.ZMaskEdit_Year; },
         [](TfrmRep_Cho &f) { return f.ZMaskEdit_Year->Text().trimmed().isEmpty(); }},
        {"the territory", [](TfrmRep_Cho &f) { return f.ZComboBox_Terr; },
         [](TfrmRep_Cho &f) { return f.ZComboBox_Terr->currentText().isEmpty(); }},
    };
    for (const TCase &c : cases) {
        for (const bool byEsc : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (byEsc ? " by Esc" : " by the close box"));
            Open(rcF7);
            form->show();
            // The case fills its control and returns it; the window is activated before the focus
            // is set so the focus lands on that control.
            QWidget *control = c.focus(*form);
            form->activateWindow();
            control->setFocus();
            // The control must start non-empty, so an empty state afterwards comes from the close.
            ASSERT_FALSE(c.emptied(*form));
            if (byEsc)
                QTest::keyClick(control, Qt::Key_Escape);
            else
                form->close();
            EXPECT_FALSE(form->isVisible());
            // Every control but the territory box must be empty after the close; the territory box
            // keeps its text.
            EXPECT_EQ(c.emptied(*form), control != form->ZComboBox_Terr);
        }
    }
}

// The territory starts at the region whatever place the vocabulary gives
// the districts' item, and the district button follows the choice.
TEST_F(StatReport, TerritoryStartsAtTheRegionWithTheDistrictButtonFollowingTheChoice)
{
    LogIn(QStringLiteral("ADMIN"), QStringLiteral("velmora-admin"));
    form = std::make_unique<TfrmRep_Cho>(Session(), codes, &areas, &orgs, QString(), QString(), QString());
    // The districts item is added first and the region second, before the codes load; Load must
    // still start at the region.
    form->ZComboBox_Terr->AddItem(QStringLiteral("2-отдельные районы"), 7);
    form->ZComboBox_Terr->AddItem(QStringLiteral("1-регион"), 3);
    ZLoadRepCodes(Session(), codes, *form->ZComboBox_Terr);
    templates = std::make_unique<TfrmRTmp>(std::bind_front(ZLoadRTmpData, std::cref(Session())));
    repInfo = std::make_unique<TZRepInfo>(codes, Session().MedStat_TerrCdAsStr, nullptr, nullptr, &areas,
                                          std::bind_front(ZGetRTmpTp, std::cref(Session())), templates->ZRTmps());
    form->Load(mdEDIT, rcF7, QString(), QString(), QString(), false, false, false, 0, 0, 0, repInfo.get());
    EXPECT_TRUE(form->ZComboBox_Terr->currentText().endsWith(QStringLiteral("регион")));
    EXPECT_FALSE(form->BitBtn_Area->isEnabled());
    EXPECT_TRUE(form->ZComboBox_Terr->itemText(0).endsWith(QStringLiteral("отдельные районы")));
    form->show();
    form->ZComboBox_Terr->setFocus();
    // Key_Up from the region reaches index 0, the districts item, and the district button becomes
    // enabled.
    QTest::keyClick(form->ZComboBox_Terr, Qt::Key_Up);
    EXPECT_TRUE(form->ZComboBox_Terr->currentText().endsWith(QStringLiteral("отдельные районы")));
    EXPECT_TRUE(form->BitBtn_Area->isEnabled());
    form->close();
}

TEST_F(StatReport, Form7Of2016TitleRulesAndOptions)
{
    LogIn(QStringLiteral("ADMIN"), QStringLiteral("velmora-admin"));
    Open(rcF7_2016);
    EXPECT_TRUE(form->CheckBox_PrintTitle_F7_2016->isEnabled());
    EXPECT_TRUE(form->CheckBox_PrintTitle_F7_2016->isChecked());
    // Choosing form 7 only disables the title option. Choosing form 35 only then clears the form 7
    // only box.
    form->CheckBox_F7_2016_OnlyF7->setChecked(true);
    EXPECT_FALSE(form->CheckBox_PrintTitle_F7_2016->isEnabled());
    form->CheckBox_F7_2016_OnlyF35->setChecked(true);
    EXPECT_FALSE(form->CheckBox_F7_2016_OnlyF7->isChecked());
    form->CheckBox_F7_2016_OnlyF35->setChecked(false);
    // A period clears the title option, and leaving period mode ticks it again.
    form->CheckBox_IsPeriod->setChecked(true);
    EXPECT_FALSE(form->CheckBox_PrintTitle_F7_2016->isChecked());
    form->CheckBox_IsPeriod->setChecked(false);
    EXPECT_TRUE(form->CheckBox_PrintTitle_F7_2016->isChecked());
    form->ZSaveData();
    // After those steps, the saved options are exactly title printing and landscape.
    EXPECT_EQ(repInfo->Get_RepOptSet(), TZRepOptSet(rosPrintTitle | rosLandscape));

    // Only form No. 35: the library receives no form No. 7 object.
    ZRepIntf::TZRepObject *f7 = reinterpret_cast<ZRepIntf::TZRepObject *>(1);
    ZRepIntf::TZRep_F35 *f35 = nullptr;
    form->ZShowReport = [&](qint32, ZRepIntf::TZRepObject *A7, ZRepIntf::TZRep_F35 *A35,
                            ZRepIntf::TZRep_SuppInfo_SysInfo *) {
        f7 = A7;
        f35 = A35;
    };
    form->CheckBox_F7_2016_OnlyF35->setChecked(true);
    RunPosted();
    EXPECT_EQ(f7, nullptr);
    EXPECT_NE(f35, nullptr);
}

// A plain test without the session: the cell choice dialog alone.
TEST(StatReportCell, ChoiceIsRenumberedAsTheServerCounts)
{
    struct TCase
    {
        qint32 kind;
        bool is2012, is2016;
        int table, col, row; // indexes in the boxes
        qint32 tableNum, colNum, rowNum;
        const char *rowText;
    };
    const TCase cases[] = {
        {34, true, false, 1, 0, 0, 2100, 1, 1, "1"},   // table 2010 is the server's 2100
        {34, true, false, 0, 5, 9, 2000, 5, 10, "10"}, // column 10 of table 2000 is sent as 5
        {34, false, false, 1, 1, 0, 2100, 2, 1, "1"},
        {4, true, false, 3, 0, 0, 2210, 1, 1, "1"},  // table 2101 is the server's 2210
        {36, false, true, 4, 3, 0, 2120, 5, 1, "1"}, // 2016 table 2120 skips its column 4
        {36, false, true, 0, 0, 0, 2000, 0, 1, "01"},
    };
    for (const TCase &c : cases) {
        TfrmRep_Cho_FI fi;
        fi.Load(c.kind, c.is2012, c.is2016);
        fi.ComboBox_Table()->setCurrentIndex(c.table);
        // setCurrentIndex does not emit activated, so it is emitted here. The form then reacts to
        // the table as to a user's choice before the column and row indexes are set.
        emit fi.ComboBox_Table()->activated(c.table);
        fi.ComboBox_Col()->setCurrentIndex(c.col);
        fi.ComboBox_Row()->setCurrentIndex(c.row);
        // Run must close with mrOk and leave the server's table, column and row numbers, with the
        // row also as text. In the second case, index 9 of the row box is row 10 with text "10";
        // in the last, index 0 gives "01".
        fi.BitBtn_Run()->click();
        EXPECT_EQ(fi.ModalResult(), mrOk);
        EXPECT_EQ(fi.FZTableNum, c.tableNum) << c.kind;
        EXPECT_EQ(fi.FZColNum, c.colNum) << c.kind;
        EXPECT_EQ(fi.FZRowNum, c.rowNum) << c.kind;
        EXPECT_EQ(fi.FZRowNumAsStr, QLatin1String(c.rowText)) << c.kind;
    }
}

TEST_F(StatReport, Form35ReachesThePreviewAndTheWorkbook)
{
    LogIn(QStringLiteral("ADMIN"), QStringLiteral("velmora-admin"));
    Open(rcF35, [](qint32, ZRepIntf::TZRepObject *AZRep, ZRepIntf::TZRep_F35 *, ZRepIntf::TZRep_SuppInfo_SysInfo *) {
        ShowModal_Rep_FR_F35(nullptr, static_cast<ZRepIntf::TZRep_F35 *>(AZRep));
    });
    form->CheckBox_IsForm_2012->setChecked(true);
    withExcel = true;
    RunPosted();
    EXPECT_TRUE(sink.Shown().isEmpty()) << sink.Shown().value(0).Text.toStdString();
    // Part 1 line 01, part 2 line 01 (stage IV), and the summary tables.
    EXPECT_EQ(TextsOf(pages, QStringLiteral("Memo_1_Sum_4_1")).value(0), QStringLiteral("11"));
    EXPECT_EQ(TextsOf(pages, QStringLiteral("Memo_1_D_N_1")).value(0), QStringLiteral("01"));
    EXPECT_EQ(TextsOf(pages, QStringLiteral("Memo_2_Sum_9_1")).value(0), QStringLiteral("1"));
    // The summary memos print exactly once each.
    EXPECT_EQ(TextsOf(pages, QStringLiteral("Memo_1_RS_Sum_2110_2")), QStringList{QStringLiteral("11")});
    EXPECT_EQ(TextsOf(pages, QStringLiteral("Memo_3_RS_Sum_2310_2")), QStringList{QStringLiteral("0")});

    ASSERT_TRUE(office.App);
    ASSERT_EQ(office.App->Documents().size(), 1);
    const QString book = office.App->Documents().first();
    // The workbook is named after the form and its year.
    EXPECT_TRUE(QFileInfo(book).fileName().startsWith(QStringLiteral("Форма №35 2024"))) << book.toStdString();
    // The district row is gone (no districts): the table starts at row 14.
    EXPECT_EQ(XlsxCells(book, 1).value(QStringLiteral("D14")), QStringLiteral("11"));
    EXPECT_EQ(XlsxCells(book, 1).value(QStringLiteral("F25")), QStringLiteral("3"));
    EXPECT_EQ(XlsxCells(book, 5).value(QStringLiteral("E14")), QStringLiteral("10"));
    EXPECT_EQ(XlsxCells(book, 2).value(QStringLiteral("A19")), QStringLiteral("11"));
    // The parts' lines and the summary rows hold numbers.
    struct TArea
    {
        int sheet;
        int firstRow, lastRow;
        char firstCol, lastCol;
    };
    // The areas are worksheets 1 and 6, rows 14 to 60, columns D to Z, and worksheet 2's row 19,
    // columns A to H. Every filled cell must be a number, and each area must have at least one.
    for (const TArea &area : {TArea{1, 14, 60, 'D', 'Z'}, TArea{6, 14, 60, 'D', 'Z'}, TArea{2, 19, 19, 'A', 'H'}}) {
        const QMap<QString, TXlsxCell> cells = XlsxTypedCells(book, area.sheet);
        int figures = 0;
        for (int row = area.firstRow; row <= area.lastRow; ++row)
            for (char col = area.firstCol; col <= area.lastCol; ++col) {
                const TXlsxCell cell = cells.value(QLatin1Char(col) + QString::number(row));
                figures += !cell.Value.isEmpty();
                EXPECT_TRUE(cell.Value.isEmpty() || cell.IsNumber)
                    << area.sheet << ": " << col << row << " " << cell.Value.toStdString();
            }
        EXPECT_GT(figures, 0) << area.sheet;
    }
}

// Each worksheet of both editions' workbooks opens with its section's title,
// as the preview's parts do, in row 5 once the district row is gone, below
// the title of the form and its year.
TEST_F(StatReport, Form35WorkbooksOfBothEditionsCarryTheirSectionTitles)
{
    LogIn(QStringLiteral("ADMIN"), QStringLiteral("velmora-admin"));
    const QString movement =
        QStringLiteral("Сведения о движении контингента пациентов со злокачественными новообразованиями");
    const QString deaths =
        QStringLiteral("Сведения о смертельных исходах у пациентов со злокачественными новообразованиями");
    const QString stages = QStringLiteral("Сведения о морфологическом подтверждении и распределении по стадиям "
                                          "злокачественных новообразований, выявленных в отчетном году");
    const QString radical = QStringLiteral("Сведения о впервые в жизни выявленных злокачественных "
                                           "новообразованиях, подлежащих радикальному лечению");
    const QString treatment = QStringLiteral("Сведения о лечении злокачественных новообразований");
    struct TCase
    {
        const char *name;
        bool is2012;
        QStringList titles; // worksheet by worksheet
        // The worksheet, row and first column of a part's column heads, the
        // heads, and the figures of line 01 under the first of them.
        struct THeads
        {
            int sheet, row;
            QStringList heads, figures;
        };
        QList<THeads> parts;
    };
    const TCase cases[] = {
        {"approved in 2011",
         true,
         {movement + QStringLiteral(" (таблица 2100)"), movement, movement, movement,
          stages + QStringLiteral(" (таблица 2200)"), radical + QStringLiteral(" (таблица 2300)"), treatment},
         {{5, 13, StageHeads(), {"11", "10", "4", "3", "1", "1"}}, {6, 13, RadicalHeads(), {"0", "0"}}}},
        {"older",
         false,
         {movement + QStringLiteral(" (таблица 2100)"), movement, deaths + QStringLiteral(" (таблица 2200)"), deaths,
          stages + QStringLiteral(" (таблица 2300)"), stages},
         {{3, 10, {"4", "5"}, {"3", "3"}}, {5, 12, {"4", "5", "6", "7", "8", "9"}, {"11", "10", "4", "3", "1", "1"}}}},
    };
    withExcel = true;
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.name);
        office.App.reset();
        Open(rcF35,
             [](qint32, ZRepIntf::TZRepObject *AZRep, ZRepIntf::TZRep_F35 *, ZRepIntf::TZRep_SuppInfo_SysInfo *) {
                 ShowModal_Rep_FR_F35(nullptr, static_cast<ZRepIntf::TZRep_F35 *>(AZRep));
             });
        form->CheckBox_IsForm_2012->setChecked(c.is2012);
        const QString book = RunToWorkbook();
        ASSERT_FALSE(book.isEmpty());
        for (int sheet = 1; sheet <= int(c.titles.size()); ++sheet) {
            const QMap<QString, QString> cells = XlsxCells(book, sheet);
            // Two spaces stand before the year, as the workbook writes it.
            EXPECT_EQ(cells.value(QStringLiteral("A2")),
                      QStringLiteral("Сведения о больных со злокачественными новообразованиями за  2024 год"))
                << sheet;
            EXPECT_EQ(cells.value(QStringLiteral("A5")), c.titles[sheet - 1]) << sheet;
        }
        for (const auto &part : c.parts)
            ExpectColumns(XlsxCells(book, part.sheet), part.row, part.heads, part.figures);
        // The worksheet after the last expected one must be empty, so no extra worksheet exists.
        EXPECT_TRUE(XlsxCells(book, int(c.titles.size()) + 1).isEmpty()) << "no other worksheet";
    }
}

// The form No. 35 worksheets of the 2016 workbook, alone and after form
// No. 7's two: each opens with its section title in row 6 (two rows on the
// worksheets of parts 2 and 3); an unused row 7 is gone, and the district
// row with it, the whole region having been asked for.
TEST_F(StatReport, Form35WorksheetsOf2016CarryTheirSectionTitles)
{
    LogIn(QStringLiteral("ADMIN"), QStringLiteral("velmora-admin"));
    struct TSheet
    {
        const char *row6;
        const char *row7;    // the second title row, or none
        const char *table;   // the table's heading, as the rows above it leave it
        QStringList heads;   // the column heads from column D in the row below the heading's next, if checked
        QStringList figures; // line 01 under them
    };
    // Six worksheets. Each table field packs a cell name and its expected text, split at '='.
    const TSheet sheets[] = {
        {"Сведения о движении контингента пациентов со злокачественными новообразованиями",
         nullptr,
         "A12=Таблица 2100",
         {},
         {}},
        {"Сведения о диспансерном наблюдении за пациентами со злокачественными новообразованиями",
         nullptr,
         "A18=Таблица 2110",
         {},
         {}},
        {"Сведения о смертельных исходах у пациентов со злокачественными новообразованиями",
         nullptr,
         "A7=Таблица 2120",
         {},
         {}},
        {"Сведения о морфологическом подтверждении и распределении по стадиям",
         "злокачественных новообразований, выявленных в отчетном году",
         "A12=Таблица 2200",
         StageHeads(),
         {"11", "10", "4", "3", "1", "1"}},
        {"Сведения о впервые в жизни выявленных злокачественных новообразованиях,",
         "подлежащих радикальному лечению",
         "A12=Таблица 2300",
         RadicalHeads(),
         {"0", "0"}},
        {"Сведения о лечении злокачественных новообразований", nullptr, "A9=Таблица 2310", {}, {}},
    };
    struct TCase
    {
        const char *name;
        QCheckBox *TfrmRep_Cho::*option; // a switch to set, or none
        int firstSheet;
    };
    // The first worksheet is 1 when form 35 comes alone, and 3 when form 7's two worksheets come
    // first.
    const TCase cases[] = {
        {"form No. 35 alone", &TfrmRep_Cho::CheckBox_F7_2016_OnlyF35, 1},
        {"after form No. 7", nullptr, 3},
        {"after form No. 7 with table 2000 in one run", &TfrmRep_Cho::CheckBox_NotSplitTable2000, 3},
    };
    withExcel = true;
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.name);
        office.App.reset();
        Open(rcF7_2016, [](qint32, ZRepIntf::TZRepObject *AZRep, ZRepIntf::TZRep_F35 *AZRep_F35,
                           ZRepIntf::TZRep_SuppInfo_SysInfo *ASuppInfo) {
            ShowModal_Rep_FR_F7_2016(nullptr, static_cast<ZRepIntf::TZRep_F7 *>(AZRep), AZRep_F35, ASuppInfo);
        });
        if (c.option)
            (form.get()->*c.option)->setChecked(true);
        const QString book = RunToWorkbook();
        ASSERT_FALSE(book.isEmpty());
        for (int k = 0; k < int(std::size(sheets)); ++k) {
            const TSheet &s = sheets[k];
            const QMap<QString, QString> cells = XlsxCells(book, c.firstSheet + k);
            SCOPED_TRACE(s.table);
            EXPECT_EQ(cells.value("A1"), "Форма №7");
            EXPECT_EQ(cells.value("A2"), "период: за  2024 год");
            EXPECT_TRUE(cells.value("A3").startsWith("территория: "));
            EXPECT_EQ(cells.value("A5"), QString::fromUtf8(s.row6));
            // A null second title means A6 must be empty.
            EXPECT_EQ(cells.value("A6"), QString::fromUtf8(s.row7 ? s.row7 : ""));
            const QStringList table = QString::fromUtf8(s.table).split(QLatin1Char('='));
            EXPECT_EQ(cells.value(table[0]), table[1]);
            if (!s.heads.isEmpty())
                ExpectColumns(cells, table[0].mid(1).toInt() + 2, s.heads, s.figures);
        }
        // The worksheet after the six must be empty.
        EXPECT_TRUE(XlsxCells(book, c.firstSheet + int(std::size(sheets))).isEmpty())
            << "the worksheet of table 2101 is gone";
    }
}

// The heads of the part's columns a page prints above the first of the
// part's lines on it, in print order; none when the page has no such line.
QStringList HeadsAboveLines(const TZPreparedPage &APage, int APart, const QStringList &AHeads)
{
    const QString lineNumber = QStringLiteral("Memo_%1_D_N_").arg(APart);
    QStringList heads;
    // Walks the items in print order, collecting texts found among AHeads until the first line
    // number of the part. If no such line is reached, the result is empty, so a page without the
    // part's lines never passes as headed.
    for (const TZPreparedItem &item : APage.Items) {
        if (item.Name.startsWith(lineNumber))
            return heads;
        // Collected in order, so a repeated, missing or misplaced head makes the caller's equality
        // fail.
        if (AHeads.contains(item.Text))
            heads << item.Text;
    }
    return {};
}

// Form No. 7 of 2016 as the dialog offers it, and its form No. 35 tables
// alone: the page that carries lines of table 2100, 2200 or 2300 heads
// them with the table's columns, numbered pages or not, and table 2101, the
// 2012 edition's, is not printed, as the workbook leaves it out.
TEST_F(StatReport, Form35TablesOf2016HeadTheirColumnsNumberedOrNot)
{
    LogIn(QStringLiteral("ADMIN"), QStringLiteral("velmora-admin"));
    struct TCase
    {
        const char *name;
        QCheckBox *TfrmRep_Cho::*only; // a 2016 switch to set, or none
        bool pageNum;
    };
    const TCase cases[] = {
        {"as offered", nullptr, false},
        {"numbered", nullptr, true},
        {"form No. 35 alone", &TfrmRep_Cho::CheckBox_F7_2016_OnlyF35, false},
        {"form No. 35 alone, numbered", &TfrmRep_Cho::CheckBox_F7_2016_OnlyF35, true},
    };
    // Index 0 is unused so that the index equals the part number.
    const QStringList heads[4] = {{}, MovementHeads(), StageHeads(), RadicalHeads()};
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.name);
        Open(rcF7_2016, [](qint32, ZRepIntf::TZRepObject *AZRep, ZRepIntf::TZRep_F35 *AZRep_F35,
                           ZRepIntf::TZRep_SuppInfo_SysInfo *ASuppInfo) {
            ShowModal_Rep_FR_F7_2016(nullptr, static_cast<ZRepIntf::TZRep_F7 *>(AZRep), AZRep_F35, ASuppInfo);
        });
        if (c.only)
            (form.get()->*c.only)->setChecked(true);
        form->CheckBox_PageNum->setChecked(c.pageNum);
        sink.Clear();
        RunPosted();
        EXPECT_TRUE(sink.Shown().isEmpty()) << sink.Shown().value(0).Text.toStdString();
        // Counts the pages carrying lines of each part; every part must reach at least one.
        int pagesWithLines[4] = {};
        for (int p = 0; p < pages.Count(); ++p) {
            const TZPreparedPage &page = pages.Page(p);
            bool partPage = false;
            for (int part = 1; part <= 3; ++part) {
                const bool hasLines = std::any_of(page.Items.begin(), page.Items.end(), [part](const auto &item) {
                    return item.Name.startsWith(QStringLiteral("Memo_%1_D_N_").arg(part));
                });
                if (!hasLines)
                    continue;
                ++pagesWithLines[part];
                partPage = true;
                EXPECT_EQ(HeadsAboveLines(page, part, heads[part]), heads[part])
                    << "part " << part << ", page " << p + 1;
            }
            // Numbered, a page of a table carries its number; else no page does.
            QStringList numbers;
            for (const TZPreparedItem &item : page.Items)
                if (item.Name == QLatin1String("Memo_PageNum"))
                    numbers << item.Text;
            // Numbered runs check only pages with a table's lines for "- n -"; unnumbered runs
            // check that no page carries a number.
            if (!c.pageNum || partPage) {
                EXPECT_EQ(numbers, c.pageNum ? QStringList{QStringLiteral("- %1 -").arg(p + 1)} : QStringList{})
                    << "page " << p + 1;
            }
            // Table 2101 must appear on no page, neither as a heading text nor through its summary
            // memos.
            EXPECT_FALSE(page.Texts().contains(QStringLiteral("Таблица 2101"))) << "page " << p + 1;
            EXPECT_TRUE(std::none_of(page.Items.begin(), page.Items.end(), [](const auto &item) {
                return item.Name.startsWith(QLatin1String("Memo_1_RS_Sum_2101"));
            }));
        }
        for (int part = 1; part <= 3; ++part)
            EXPECT_GE(pagesWithLines[part], 1) << "part " << part;
        // Table 2120's first summary memo prints exactly once.
        EXPECT_EQ(TextsOf(pages, QStringLiteral("Memo_1_RS_Sum_2120_1")).size(), 1);
    }
}

// The MedStat button of form No. 7 writes table 2000 and table 2010 into the
// records of the year, territory and form.
TEST_F(StatReport, Form7LoadsIntoTheMedStatTable)
{
    LogIn(QStringLiteral("ADMIN"), QStringLiteral("velmora-admin"));
    const QString table = FRoot.filePath(QStringLiteral("F7.dbf"));
    // A table with five text fields, A1, A2, A4, A5 and A6, then G1 to G24 as integers, so G1 is
    // field index 5 and G5 index 9.
    DBFHandle dbf = DBFCreate(QFile::encodeName(table).constData());
    for (const char *name : {"A1", "A2", "A4", "A5", "A6"})
        DBFAddField(dbf, name, FTString, 8, 0);
    for (int k = 1; k <= 24; ++k)
        DBFAddField(dbf, QStringLiteral("G%1").arg(k).toLatin1().constData(), FTInteger, 9, 0);
    int record = 0;
    // Records 0 to 35 carry table "002000" with rows "001" to "036", padded to three digits.
    for (int row = 1; row <= 36; ++row) {
        const QByteArray a6 = QStringLiteral("%1").arg(row, 3, 10, QLatin1Char('0')).toLatin1();
        int f = 0;
        for (const QByteArray &value :
             {QByteArray("24"), QByteArray("1234"), QByteArray("0070000"), QByteArray("002000"), a6})
            DBFWriteStringAttribute(dbf, record, f++, value.constData());
        ++record;
    }
    int f = 0;
    // Record 36 carries row "001" of table "002010".
    for (const char *value : {"24", "1234", "0070000", "002010", "001"})
        DBFWriteStringAttribute(dbf, record, f++, value);
    DBFClose(dbf);
    // The prompt is replaced to answer with this table's path, and the previous one is restored
    // after the run.
    const TZMedStatPrompt previous = ZSetMedStatPrompt([&](QString &, QString &AFile) {
        AFile = table;
        return true;
    });
    Open(rcF7, [](qint32, ZRepIntf::TZRepObject *AZRep, ZRepIntf::TZRep_F35 *, ZRepIntf::TZRep_SuppInfo_SysInfo *) {
        ShowModal_Rep_FR_F7(nullptr, static_cast<ZRepIntf::TZRep_F7 *>(AZRep));
    });
    form->CheckBox_IsForm_2012->setChecked(true);
    withMedStat = true;
    RunPosted();
    ZSetMedStatPrompt(previous);
    ASSERT_EQ(sink.Shown().size(), 1);
    EXPECT_EQ(sink.Shown()[0].Text, QStringLiteral("Данные загружены в таблицу F7.dbf"));
    // Fields count from 0 with the five text fields first, so form column k is field k + 4: column
    // 5 is field 9 and column 19 field 23. Record 36 is the row of table 2010.
    dbf = DBFOpen(QFile::encodeName(table).constData(), "rb");
    EXPECT_EQ(DBFReadIntegerAttribute(dbf, 0, 9), 7);  // row 001, form column 5
    EXPECT_EQ(DBFReadIntegerAttribute(dbf, 0, 23), 2); // form column 19: ages 65-69
    EXPECT_EQ(DBFReadIntegerAttribute(dbf, 1, 9), 4);  // row 002
    EXPECT_EQ(DBFReadIntegerAttribute(dbf, 36, 5), 4); // table 2010, column 1
    EXPECT_EQ(DBFReadIntegerAttribute(dbf, 36, 7), 2);
    DBFClose(dbf);
}

namespace {

class StatReportDemo : public StatReport
{
protected:
    // Three hundred generated patients for the runs over every kind.
    QStringList InitArgs() const override { return {QStringLiteral("--demo-patients"), QStringLiteral("300")}; }
};

} // namespace

// Every kind and edition from the dialog to the preview, its PDF and its
// workbook, named after its report and year, over generated patients.
TEST_F(StatReportDemo, EveryKindRunsToThePreviewPdfAndWorkbook)
{
    LogIn(QStringLiteral("ADMIN"), QStringLiteral("velmora-admin"));
    struct TCase
    {
        const char *name;
        qint32 kind;
        bool is2012;
        QCheckBox *TfrmRep_Cho::*only; // a 2016 switch to set, or none
        const char *book;              // what the workbook is named after
    };
    const TCase cases[] = {
        {"form 7", rcF7, false, nullptr, "Форма №7 2024"},
        {"form 7, 2011", rcF7, true, nullptr, "Форма №7 2024"},
        {"form 35", rcF35, false, nullptr, "Форма №35 2024"},
        {"form 35, 2011", rcF35, true, nullptr, "Форма №35 2024"},
        {"rates", rcRT, true, nullptr, "Показатели 2024"},
        {"2016", rcF7_2016, false, nullptr, "Форма №7 2024"},
        {"2016, form 7 only", rcF7_2016, false, &TfrmRep_Cho::CheckBox_F7_2016_OnlyF7, "Форма №7 2024"},
        {"2016, form 35 only", rcF7_2016, false, &TfrmRep_Cho::CheckBox_F7_2016_OnlyF35, "Форма №7 2024"},
    };
    // Every preview exports to this file. It is removed before each case, so a non-zero size
    // proves this case wrote it.
    const QString pdf = ExportPdfTo(QStringLiteral("report.pdf"));
    withExcel = true;
    for (const TCase &c : cases) {
        QFile::remove(pdf);
        office.App.reset();
        // Replaced per case: the lambda reads the current c for its messages, and each show
        // exports the PDF and loads the workbook.
        OnShow = [&](TZfrxPreviewForm &preview) {
            pages = *preview.PreparedPages();
            preview.ExportToPdf();
            EXPECT_TRUE(preview.Perform(ZFR_WM_LOADTOEXCEL)) << c.name;
        };
        Open(c.kind, [](qint32 ARepTp, ZRepIntf::TZRepObject *AZRep, ZRepIntf::TZRep_F35 *AZRep_F35,
                        ZRepIntf::TZRep_SuppInfo_SysInfo *ASuppInfo) {
            // Dispatches by kind; any other kind is shown as the 2016 report with both objects and
            // the supplementary info.
            switch (ARepTp) {
            case rcF7:
                ShowModal_Rep_FR_F7(nullptr, static_cast<ZRepIntf::TZRep_F7 *>(AZRep));
                break;
            case rcF35:
                ShowModal_Rep_FR_F35(nullptr, static_cast<ZRepIntf::TZRep_F35 *>(AZRep));
                break;
            case rcRT:
                ShowModal_Rep_FR_RT(nullptr, static_cast<ZRepIntf::TZRep_RT *>(AZRep));
                break;
            default:
                ShowModal_Rep_FR_F7_2016(nullptr, static_cast<ZRepIntf::TZRep_F7 *>(AZRep), AZRep_F35, ASuppInfo);
            }
        });
        // The 2016 kind leaves the 2012 box untouched.
        if (c.kind != rcF7_2016)
            form->CheckBox_IsForm_2012->setChecked(c.is2012);
        if (c.only)
            (form.get()->*c.only)->setChecked(true);
        sink.Clear();
        // Shown must rise by exactly one per run.
        const int before = Shown;
        RunPosted();
        EXPECT_EQ(Shown, before + 1) << c.name;
        EXPECT_TRUE(sink.Shown().isEmpty()) << c.name << ": " << sink.Shown().value(0).Text.toStdString();
        EXPECT_GT(pages.Count(), 0) << c.name;
        EXPECT_GT(QFileInfo(pdf).size(), 0) << c.name;
        ASSERT_TRUE(office.App) << c.name;
        ASSERT_EQ(office.App->Documents().size(), 1) << c.name;
        const QString book = office.App->Documents().first();
        // Every 2016 case, form 35 only included, names its workbook after form 7.
        EXPECT_TRUE(IsDocumentNamed(book, QString::fromUtf8(c.book), QStringLiteral("xlsx")))
            << c.name << ": " << book.toStdString();
        QFile::remove(book);
    }
}
