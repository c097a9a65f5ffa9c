// The analytic-block reports against a real stand-in over the hand-worked
// registry of ReportFixture.h: the server's counts, shares and rates,
// worked out by hand below, reach the report object, the preview, its PDF
// and the workbook read back; the treatment and age-sex reports run from
// the dialog itself, and every report over demo patients.
#include "../QueryFixtures.h"
#include "foundation/TZCheckedVocTree.h"
#include "foundation/TZComboBox.h"
#include "platform/remote/DispCatalogue.h"
#include "platform/remote/DispSignatures.h"
#include "platform/remote/IAppServer.h"
#include "queries_reports/TZID_QT_List.h"
#include "queries_reports/TZQueryTmp.h"
#include "queries_reports/TZRep_AB.h"
#include "queries_reports/ZAB.h"
#include "queries_reports/ZDLLF.h"
#include "queries_reports/ZRepInfo.h"
#include "reports_library/DLLF_EXP.h"
#include "reports_library/ZFR.h"
#include "testing/FakeOffice.h"
#include "testing/LibraryReportFixture.h"
#include "testing/ReportFixture.h"
#include "testing/StandinSession.h"
#include "testing/WorkbookReader.h"
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <dlfcn.h>

namespace {

using ReportFixture::Day;

// The code of the topography's root "C", the line of the C00-C97 list that
// counts every malignant tumour.
constexpr quint16 AllMalignant = 30000;

class ABReport : public StandinSession, protected TReportTemplates
{
protected:
    // The base SetUp runs first, and the session database file is opened from it. The hand-worked
    // registry is written only when InitArgs is empty. ABReportDemo passes arguments, so its tests
    // see demo patients only.
    void SetUp() override
    {
        StandinSession::SetUp();
        // The hand-worked registry, unless the stand-in made demo patients.
        if (InitArgs().isEmpty()) {
            TVmSrDatabase db;
            db.Open(standin->DbFile());
            ReportFixture::Add(db);
        }
        UseTemplates({QStringLiteral("AB_*")});
        // Each shown preview records the texts of memos named Memo_F_1… or Memo_D_… into values,
        // writes the PDF, and asks the preview to load into Excel. That request produces the
        // workbook the tests read back from office.
        OnShow = [this](TZfrxPreviewForm &preview) {
            values = MemoTexts(
                preview,
                [](const QString &name) {
                    return name.startsWith(QLatin1String("Memo_F_1")) || name.startsWith(QLatin1String("Memo_D_"));
                },
                5);
            preview.ExportToPdf();
            EXPECT_TRUE(preview.Perform(ZFR_WM_LOADTOEXCEL));
        };
        ExportPdfTo(QStringLiteral("ab.pdf"));

        // Every F7 tree and D00-D09 get the districts, while the C00-C97 tree gets only the root
        // that counts all malignant tumours.
        FillTerritories();
        for (TZCheckedVocTree *tree : {&f7, &f7_2012, &f7_2016, &d09})
            fillTerritories(*tree);
        addNode(c97, nullptr, AllMalignant, "Злокачественные новообразования", "C");
        c97.MakeQuickItems();
        sources.ZVocTerr = &terr;
        sources.ZVocF7 = &f7;
        sources.ZVocF7_2012 = &f7_2012;
        sources.ZVocF7_2016 = &f7_2016;
        sources.ZVocC00_C97 = &c97;
        sources.ZVocD00_D09 = &d09;
        sources.ZVocSTVoc = &choice.voc;
        sources.SVoc_Age = &ages.svoc;
        // Sex, area type and stage all read the same two-entry vocabulary.
        sources.SVoc_Sex = sources.SVoc_AreaTp = sources.SVoc_Stage = &sexes.svoc;
    }
    // The region and its districts; the dialog empties them when it goes.
    void FillTerritories()
    {
        // Root code 0 covers the whole region, and districts 1 and 2 sit under it. Tests load
        // codes {0, 1, 2} to get all three rows.
        TZVocNode *region = addNode(terr, nullptr, 0, "весь регион", "0", true);
        addNode(terr, region, 1, "Центральный", "1");
        addNode(terr, region, 2, "Ленинский", "2");
        terr.MakeQuickItems();
    }

    // Rep_AB_Calc with the list's criteria as the dialog sends them.
    qint32 Calc(const TZRepInfo_AB &AInfo, TZAB_Inall_ &AHolder)
    {
        // Sends the arguments in Rep_AB_Calc's order. The column count is LastCol + ColOffset, so
        // report 8 sends 8 + 0 = 8. Age uses the variant where a full choice becomes null, and the
        // last argument is the options pair {3, 0}.
        TZID_QT_List &list = *AInfo.ZID_QT_List();
        QVariantList args{AInfo.RepTp(),
                          AInfo.RowTp(),
                          AInfo.LastCol() + AInfo.ColOffset(),
                          50,
                          list.ZID_QT_ZVocabulary_Terr()->GetDataAsOleVariant(),
                          list.ZID_QT_ZVocLoc()->GetDataAsOleVariant(),
                          list.ZID_QT_Period()->GetDataAsOleVariant(),
                          list.ZID_QT_ZSVoc_Sex1()->GetDataAsOleVariant(),
                          list.ZID_QT_ZSVoc_Age()->GetDataAsOleVariant_AllAsNull(),
                          list.ZID_QT_ZSVoc_AreaTp1()->GetDataAsOleVariant(),
                          list.ZID_QT_ZSVoc_Stage1()->GetDataAsOleVariant(),
                          list.ZID_QT_CalcSDate()->GetDataAsOleVariant(),
                          QVariant(QVariantList{3, 0})};
        // The call writes its outputs back into args. The result goes into the holder's template
        // data, and the returned code is 0 on success, as the tests assert.
        Session().AppServer->Call(ZDisp::Rep_AB_Calc, args);
        AHolder.Inall_RTmp = ZDispOut(args, ZArg::Rep_AB_Calc::Result);
        return ZDispOut(args, ZArg::Rep_AB_Calc::Code).toInt();
    }

    TZCheckedVocTree main, voc, terr, f7, f7_2012, f7_2016, c97, d09;
    TSVocHolder ages{ageGroupLines()};
    TSVocHolder sexes{{{"мужчина", "1", 1}, {"женщина", "2", 2}}};
    TChoiceTree choice;
    TZID_QT_ListSources sources;
    TFakeOffice office;
    // Memo texts of the last preview, as name=text, filled by OnShow.
    QStringList values;
};

TEST_F(ABReport, DiagnosisIndicatorsByTerritoryFromTheServerToPreviewPdfAndWorkbook)
{
    LogIn(QStringLiteral("ADMIN"), QStringLiteral("velmora-admin"));
    TZABTmp ab(&main, &voc, nullptr);
    TZID_QT_List list(&ab, sources);
    list.SetZVocLocTp(3);
    // The period is chosen by dates, so the interval takes day values for the whole of 2024.
    list.Load_ZID_QT_Period(ptSDate);
    list.ZID_QT_Interval_SDate_Period()->Load(true, false, Day(2024, 1, 1), Day(2024, 12, 31));
    list.ZID_QT_ZVocabulary_Terr()->LoadFromCodes({0, 1, 2});
    list.ZID_QT_ZVocLoc()->LoadFromCodes({AllMalignant});
    TZRepInfo_AB info(QStringLiteral("Регион"), 8, QStringLiteral("Показатели диагностики ЗНО"));
    // Type 8 by row type 1, the territories, over the criteria list. Calc reads its arguments from
    // this object.
    info.Load(8, 1, QStringLiteral("ПОКАЗАТЕЛИ ДИАГНОСТИКИ ЗНО"), &list);
    TZAB_Inall_ holder;
    // The report object is built only from a successful calculation's data.
    ASSERT_EQ(Calc(info, holder), 0);
    TZRep_AB rep(&info, &holder, 3);
    // Shown counts previews, and sink keeps messages shown to the user, so an empty sink means the
    // run raised no error.
    ShowModal_Rep_FR_AB_1_1(nullptr, &rep);
    ASSERT_EQ(Shown, 1);
    EXPECT_TRUE(sink.Shown().isEmpty()) << sink.Shown().value(0).Text.toStdString();

    // New cases of 2024 (patient 6 twice, patient 13 on 31.12.2023 not):
    // all, stages I-IV, stage not set, morphologically confirmed (methods 1
    // and 2: all but patient 14), found actively, after death; the second
    // line the share of all in per cent.
    struct TRow
    {
        const char *name;
        QStringList counts, shares;
    };
    // Totals add up across districts, 8 + 3 = 11. Each share is a count over its row's all: 4 / 11
    // = 36,36 and 3 / 8 = 37,50.
    const TRow rows[] = {
        {"весь регион",
         {"11", "4", "3", "1", "1", "2", "10", "3", "0"},
         {"100,00", "36,36", "27,27", "9,09", "9,09", "18,18", "90,91", "27,27", "0,00"}},
        {"Центральный",
         {"8", "3", "3", "0", "0", "2", "7", "1", "0"},
         {"100,00", "37,50", "37,50", "0,00", "0,00", "25,00", "87,50", "12,50", "0,00"}},
        {"Ленинский",
         {"3", "1", "0", "1", "1", "0", "3", "2", "0"},
         {"100,00", "33,33", "0,00", "33,33", "33,33", "0,00", "100,00", "66,67", "0,00"}},
    };
    // The order matches values: each territory's name, then for each column its count line then
    // its share line.
    QStringList expected;
    for (const TRow &r : rows) {
        expected << QStringLiteral("F_1=") + QString::fromUtf8(r.name);
        for (int c = 0; c <= 8; ++c)
            expected << QStringLiteral("D_%1_1=%2").arg(c).arg(r.counts[c])
                     << QStringLiteral("D_%1_2=%2").arg(c).arg(r.shares[c]);
    }
    EXPECT_EQ(values, expected);
    EXPECT_GT(QFileInfo(FRoot.filePath("ab.pdf")).size(), 0);

    ASSERT_TRUE(office.App);
    ASSERT_EQ(office.App->Documents().size(), 1);
    // The workbook's file name carries the period text.
    EXPECT_TRUE(QFileInfo(office.App->Documents()[0]).fileName().contains(QStringLiteral(" от 01.01.24 до 31.12.24")))
        << office.App->Documents()[0].toStdString();
    const QMap<QString, QString> cells = XlsxShownCells(office.App->Documents()[0], 1);
    const QMap<QString, TXlsxCell> typed = XlsxTypedCells(office.App->Documents()[0], 1);
    EXPECT_EQ(cells.value("A4"), QStringLiteral("Период: от 01.01.24 до 31.12.24"));
    // No age, sex, residence, stage or date: rows 5 to 9 go and the table
    // starts at 10. The counts and shares are numbers.
    const QString columns = QStringLiteral("CDEFGHIJK");
    // Each territory takes two rows from row 10, counts then shares, and columns C to K hold value
    // columns 0 to 8. For example, Центральный's stage share, column 2, is at E13, "37,50".
    for (int r = 0; r < 3; ++r) {
        EXPECT_EQ(cells.value(QStringLiteral("A%1").arg(10 + 2 * r)), QString::fromUtf8(rows[r].name));
        EXPECT_EQ(cells.value(QStringLiteral("B%1").arg(10 + 2 * r)), QStringLiteral("абс."));
        for (int c = 0; c <= 8; ++c)
            for (int line = 0; line < 2; ++line) {
                const QString cell = columns[c] + QString::number(10 + 2 * r + line);
                EXPECT_EQ(cells.value(cell), (line == 0 ? rows[r].counts : rows[r].shares)[c]) << cell.toStdString();
                EXPECT_TRUE(typed.value(cell).IsNumber) << cell.toStdString();
            }
    }
    // Three territories end at row 15, so nothing follows.
    EXPECT_FALSE(cells.contains("A16"));
}

TEST_F(ABReport, TheServerRefusesRowsItCannotReadOrDoesNotHave)
{
    LogIn(QStringLiteral("ADMIN"), QStringLiteral("velmora-admin"));
    // Passes args by value, since the call writes its outputs into the list.
    const auto call = [this](QVariantList args) {
        Session().AppServer->Call(ZDisp::Rep_AB_Calc, args);
        return ZDispOut(args, ZArg::Rep_AB_Calc::Code).toInt();
    };
    const QVariant none;
    const QVariantList options{3, 0};
    const QVariant terr = QVariantList{0};
    // Each call sends 8 as the column count. The calls lack rows, name an unknown report type,
    // give row type 3, or give territories as a string instead of a list, and each must return a
    // non-zero code.
    EXPECT_NE(call({8, 1, 8, 50, none, none, none, none, none, none, none, none, options}), 0) << "no rows";
    EXPECT_NE(call({14, 1, 8, 50, terr, none, none, none, none, none, none, none, options}), 0) << "no such report";
    EXPECT_NE(call({8, 3, 8, 50, terr, none, none, none, none, none, none, none, options}), 0) << "row type";
    EXPECT_NE(call({8, 1, 8, 50, QVariant(QStringLiteral("0,1")), none, none, none, none, none, none, none, options}),
              0);
    // A report the stand-in does not compute answers zeros in its shape.
    ASSERT_EQ(call({26, 1, 18, 50, QVariantList{0, 1}, none, none, none, none, none, none, none, options}), 0);
}

// Every value cell of a report: each line's texts by column, from a default
// and the cells that differ.
struct TGrid
{
    QStringList Defaults; // one per value line
    QMap<int, QStringList> Columns;
    // Last value column, inclusive.
    int LastCol;

    // A column listed in Columns overrides the defaults. For example, primary treatment has no
    // column 4, so that column's lines are zeros2, "0" and "0,00".
    QString Cell(int ALine, int ACol) const { return Columns.contains(ACol) ? Columns[ACol][ALine] : Defaults[ALine]; }
};

struct TDialogCase
{
    const char *Name;
    qint32 Kind;
    void (*Show)(QWidget *, ZRepIntf::TZRep_AB *);
    std::function<void(TZID_QT_List &)> Fill;
    TGrid Grid;
    // The preview's value cell of a column and line.
    QString (*CellName)(int ACol, int ALine);
    int FirstRow;    // of the table in the workbook
    int FirstColumn; // 0 for A, of value column 0
};

QString OneDigit(int ACol, int ALine)
{
    return QStringLiteral("D_%1_%2").arg(ACol).arg(ALine);
}

QString TwoDigit(int ACol, int ALine)
{
    return QStringLiteral("D_%1_%2").arg(ACol, 2, 10, QLatin1Char('0')).arg(ALine);
}

QString LineOnly(int ACol, int)
{
    // One value line only, so the line number is ignored: column 5 gives "D_5".
    return QStringLiteral("D_%1").arg(ACol);
}

QString ColumnLetter(int AIndex)
{
    // One letter only, so it covers indexes 0 to 25: 0 gives "A" and 2 gives "C".
    return QString(QChar(u'A' + AIndex));
}

TEST_F(ABReport, TreatmentAndAgeSexReportsRunFromTheDialogToPreviewAndWorkbook)
{
    {
        // The treatment records are added before logging in, and the database is closed at the end
        // of the block.
        TVmSrDatabase db;
        db.Open(standin->DbFile());
        ReportFixture::AddTreatments(db);
    }
    LogIn(QStringLiteral("ADMIN"), QStringLiteral("velmora-admin"));
    TZCheckedVocTree params;
    fillABParamTree(params);
    // Builds a filler for the whole region, all malignant tumours and one period. days gives date
    // bounds, year gives bare years, and each case uses the one its report's period takes.
    const auto common = [](qint32 ABeg, qint32 AEnd) {
        return [=](TZID_QT_List &list) {
            list.ZID_QT_ZVocabulary_Terr()->LoadFromCodes({0});
            list.ZID_QT_ZVocLoc()->LoadFromCodes({AllMalignant});
            list.ZID_QT_Period()->Load(true, false, ABeg, AEnd);
        };
    };
    const auto days = common(Day(2024, 1, 1), Day(2024, 12, 31));
    const auto year = common(2024, 2024);
    const QStringList zeros2{"0", "0,00"};
    const QStringList zeros3{"0", "0,0", "0,00"};
    // Shares check by hand: 6 / 11 = 54,55, 3 / 6 = 50,00, 1 / 3 = 33,33 and 2 / 11 = 18,18. Rates
    // are per 100000: 4 women over 90000 give 4,4, 1 over a group of 5000 gives 20,0, and 11 over
    // both sexes' 180000 give 6,11.
    const TDialogCase cases[] = {
        // Tumours of 2024: 11; subject to radical treatment 6 (patients 1 to 6);
        // completed by 01.12.2024: 3 (1 surgery, 2 surgery and radiation,
        // 5 drugs), 6 still under radiation.
        {"primary treatment",
         18,
         ShowModal_Rep_FR_AB_3_1,
         [&](TZID_QT_List &list) {
             days(list);
             list.ZID_QT_CalcSDate()->Load(true, false, Day(2024, 12, 1));
         },
         {zeros2,
          {{0, {"11", "100,00"}},
           {1, {"6", "54,55"}},
           {2, {"3", "50,00"}},
           {3, {"1", "33,33"}},
           {5, {"1", "33,33"}},
           {6, {"1", "33,33"}}},
          6},
         OneDigit,
         13,
         2},
        // Shown from server column 1: not completed 2 (of 11), refused 1 and
        // died before the treatment 1 (of 2).
        {"incomplete treatment",
         20,
         ShowModal_Rep_FR_AB_3_3,
         days,
         {zeros2, {{0, {"2", "18,18"}}, {1, {"1", "50,00"}}, {3, {"1", "50,00"}}}, 5},
         OneDigit,
         12,
         2},
        // Women diagnosed in 2024: patient 2 at 64, 3 at 43, 15 on her 59th
        // birthday, 16 without a birth date (in the total only); 5000 women
        // in each age group, 90000 in all.
        {"incidence by age, women",
         23,
         ShowModal_Rep_FR_AB_5_1,
         [&](TZID_QT_List &list) {
             year(list);
             list.ZID_QT_ZSVoc_Sex1()->LoadFromCodes({2});
         },
         {zeros3,
          {{0, {"4", "4,4", "100,00"}},
           {9, {"1", "20,0", "25,00"}},
           {12, {"1", "20,0", "25,00"}},
           {13, {"1", "20,0", "25,00"}}},
          18},
         TwoDigit,
         10,
         2},
        // Men who died of their tumour in 2024: patient 4 at 84, 9 at 74, 14 at 49.
        {"mortality by age, men",
         26,
         ShowModal_Rep_FR_AB_6_1,
         [&](TZID_QT_List &list) {
             year(list);
             list.ZID_QT_ZSVoc_Sex1()->LoadFromCodes({1});
         },
         {zeros3,
          {{0, {"3", "3,3", "100,00"}},
           {10, {"1", "20,0", "33,33"}},
           {15, {"1", "20,0", "33,33"}},
           {17, {"1", "20,0", "33,33"}}},
          18},
         TwoDigit,
         10,
         2},
        // Both sexes, men, women: count, crude and world-standardised rate.
        // Men's weights 2000 + 500 + 12000 + 2 x 3000 + 6000 + 500 over 5000
        // a group give 5,40; women's 4000 + 6000 + 4000 give 2,80.
        {"incidence without sex",
         24,
         ShowModal_Rep_FR_AB_5_2_T,
         year,
         {{"?"},
          {{0, {"11"}},
           {1, {"6,11"}},
           {2, {"4,10"}},
           {3, {"7"}},
           {4, {"7,78"}},
           {5, {"5,40"}},
           {6, {"4"}},
           {7, {"4,44"}},
           {8, {"2,80"}}},
          8},
         LineOnly,
         10,
         1},
    };
    // The dialog empties the territory tree when it goes, so each run refills it first.
    for (const TDialogCase &c : cases) {
        SCOPED_TRACE(c.Name);
        if (terr.IsEmpty())
            FillTerritories();
        TfrmAB form(Session().AppServer, sources);
        // Replaces the dialog's showing: checks that the report kind is the case's, then shows the
        // case's preview on the report object.
        form.ZShowReport = [&](qint32 ARepTp, ZRepIntf::TZRepObject *ARep, ZRepIntf::TZRep_F35 *,
                               ZRepIntf::TZRep_SuppInfo_SysInfo *) {
            EXPECT_EQ(ARepTp, c.Kind);
            c.Show(nullptr, static_cast<ZRepIntf::TZRep_AB *>(ARep));
        };
        TZRepInfo_AB info(QStringLiteral("Регион"), c.Kind, QStringLiteral("Отчет"));
        form.Load(mdCHOICE, &info, 0, &params);
        // Filled after form.Load, on the criteria list the dialog itself made.
        c.Fill(*form.ZID_QT_List());
        const int before = Shown;
        form.BitBtn_Run->click();
        // Pending events run before the preview count is checked.
        QCoreApplication::processEvents();
        ASSERT_EQ(Shown, before + 1);
        ASSERT_TRUE(sink.Shown().isEmpty()) << sink.Shown().value(0).Text.toStdString();

        // Splits each entry at its first '=' into cell name and text.
        QMap<QString, QString> preview;
        for (const QString &v : std::as_const(values))
            preview.insert(v.section(QLatin1Char('='), 0, 0), v.section(QLatin1Char('='), 1));
        EXPECT_EQ(preview.value("F_1"), QStringLiteral("весь регион"));
        const QMap<QString, QString> cells = XlsxShownCells(office.App->Documents().last(), 1);
        EXPECT_EQ(cells.value(QStringLiteral("A%1").arg(c.FirstRow)), QStringLiteral("весь регион"));
        for (int line = 0; line < c.Grid.Defaults.size(); ++line)
            for (int col = 0; col <= c.Grid.LastCol; ++col) {
                const QString expected = c.Grid.Cell(line, col);
                // Preview lines are numbered from 1, grid lines from 0.
                EXPECT_EQ(preview.value(c.CellName(col, line + 1)).toStdString(), expected.toStdString())
                    << col << " " << line;
                const QString cell = ColumnLetter(c.FirstColumn + col) + QString::number(c.FirstRow + line);
                EXPECT_EQ(cells.value(cell).toStdString(), expected.toStdString()) << cell.toStdString();
            }
    }
}

class ABReportDemo : public ABReport
{
protected:
    // Demo patients replace the hand-worked registry, since SetUp adds the registry only without
    // arguments.
    QStringList InitArgs() const override { return {QStringLiteral("--demo-patients"), QStringLiteral("300")}; }
};

// Every report kind and row type from the dialog through the binding's
// export name to the preview, its PDF and its workbook.
TEST_F(ABReportDemo, EveryReportRunsFromTheDialogToThePreviewPdfAndWorkbook)
{
    LogIn(QStringLiteral("ADMIN"), QStringLiteral("velmora-admin"));
    TZCheckedVocTree params;
    fillABParamTree(params);
    const QString pdf = FRoot.filePath(QStringLiteral("ab.pdf"));
    QString exported;
    // Each pair is a report kind and a row type: 1 for territories, 2 for localisations.
    const std::pair<qint32, qint32> runs[] = {{8, 1},  {9, 1},  {10, 1}, {11, 1}, {12, 1}, {13, 1},
                                              {18, 1}, {19, 1}, {20, 1}, {23, 1}, {24, 1}, {24, 2},
                                              {25, 2}, {26, 1}, {27, 1}, {27, 2}, {28, 2}};
    for (const auto &[kind, rowTp] : runs) {
        SCOPED_TRACE(testing::Message() << kind << " by " << rowTp);
        if (terr.IsEmpty())
            FillTerritories();
        TfrmAB form(Session().AppServer, sources);
        // Row types for territories and localisations, so that ZSetRowTp can choose either.
        form.ZComboBox_RowTp->AddItem(QStringLiteral("территории"), 1);
        form.ZComboBox_RowTp->AddItem(QStringLiteral("локализации"), 2);
        form.ZShowReport = [&](qint32 ARepTp, ZRepIntf::TZRepObject *ARep, ZRepIntf::TZRep_F35 *,
                               ZRepIntf::TZRep_SuppInfo_SysInfo *) {
            // Uses the concrete report to read its row type. ZRepExportName turns kind and row
            // type into the symbol looked up among loaded images. A failed ASSERT here leaves only
            // this lambda.
            auto *rep = static_cast<TZRep_AB *>(static_cast<ZRepIntf::TZRep_AB *>(ARep));
            exported = ZRepExportName(ARepTp, rep->GetRowTp());
            using TExport = void (*)(QWidget *, ZRepIntf::TZRep_AB *);
            const auto show = reinterpret_cast<TExport>(dlsym(RTLD_DEFAULT, exported.toLatin1().constData()));
            ASSERT_NE(show, nullptr) << exported.toStdString();
            show(nullptr, rep);
        };
        TZRepInfo_AB info(QStringLiteral("Регион"), kind, QStringLiteral("Отчет"));
        form.Load(mdCHOICE, &info, 0, &params);
        // The row type is set only when it differs from the one form.Load chose.
        if (rowTp != form.RowTp())
            form.ZSetRowTp(rowTp);
        TZID_QT_List &list = *form.ZID_QT_List();
        list.ZID_QT_ZVocabulary_Terr()->LoadFromCodes({0, 1, 2});
        list.ZID_QT_ZVocLoc()->LoadFromCodes({AllMalignant});
        // Dates for reports whose period is by date, otherwise whole years.
        if (form.ZPeriodTp() == ptSDate)
            list.ZID_QT_Period()->Load(true, false, Day(2020, 1, 1), Day(2026, 6, 30));
        else
            list.ZID_QT_Period()->Load(true, false, 2020, 2026);
        // Kinds 23 and 26 get both sexes, as the by-age reports above take a sex.
        if (kind == 23 || kind == 26)
            list.ZID_QT_ZSVoc_Sex1()->LoadFromCodes({1, 2});
        // Removed first, so the size check below sees only this run's PDF.
        QFile::remove(pdf);
        // No office application exists before the first export, so the count starts at 0.
        const qsizetype books = office.App ? office.App->Documents().size() : 0;
        const int before = Shown;
        form.BitBtn_Run->click();
        QCoreApplication::processEvents();
        ASSERT_EQ(Shown, before + 1);
        EXPECT_TRUE(sink.Shown().isEmpty()) << sink.Shown().value(0).Text.toStdString();
        // Cleared so a message from one run cannot fail the next.
        sink.Clear();
        EXPECT_FALSE(values.isEmpty()) << exported.toStdString();
        EXPECT_GT(QFileInfo(pdf).size(), 0) << exported.toStdString();
        ASSERT_TRUE(office.App);
        EXPECT_EQ(office.App->Documents().size(), books + 1) << exported.toStdString();
    }
}

} // namespace
