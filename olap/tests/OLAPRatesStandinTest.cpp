// One value for one figure: the analytic table's rates against the rates
// report and the analytic block of the stand-in, over the hand-worked
// registry of ReportFixture.h with a rare site (C15.9) of a man in 2024 and
// a woman in 2025, in different age groups. The population is the
// region's only (the fixture's 2024, the seed's 2025), or with districts 1
// and 2 in 2024.
#include "OLAPStandin.h"
#include "foundation/TZCheckedVocTree.h"
#include "olap/OLAP.h"
#include "olap/ZOLAP_Func.h"
#include "olap/ZOLAP_Table.h"
#include "olap/ZPivotModel.h"
#include "queries_reports/TZQueryListModel.h"
#include "testing/ArrayCells.h"
#include "testing/QueryTemplates.h"
#include "testing/ReportFixture.h"
#include "testing/WorkbookReader.h"
#include <QDate>
#include <QLabel>
#include <QLocale>
#include <cmath>
#include <tuple>

namespace {

using ReportFixture::Day;
using Members = QList<QPair<QString, QVariant>>;

constexpr int RegionCode = 2;
constexpr int DsFiveYearsCode = 120;
constexpr qint32 RareSite = 1509;

// A patient with one tumour (no death: NoDay), registered in life for the
// first time unless a registration type is given.
struct TOnePatient
{
    qint32 CD;
    qint16 Sex;
    qint32 Birth, Ds, Top;
    qint32 Death = ReportFixture::NoDay;
    qint16 Area = 1;
    qint16 RegTp = 1;
};

void AddPatient(TVmSrDatabase &db, const TOnePatient &p)
{
    ReportFixture::Exec(db,
                        QStringLiteral("INSERT INTO Id (DBCD, CD, Family, BirthSDate, Sex) VALUES "
                                       "(?, ?, 'РЕДКИЙ', ?, ?)"),
                        {ReportFixture::DBCD, p.CD, p.Birth, p.Sex});
    ReportFixture::Exec(db,
                        QStringLiteral("INSERT INTO Patient (DBCD, CD, BirthSDate, Sex, RegionCD, AreaCD, "
                                       "AreaTP, RegSDate, DsCount, DeathSDate, DeathCauseCD, RegTP) "
                                       "VALUES (?, ?, ?, ?, 50, ?, 1, ?, 1, ?, ?, ?)"),
                        {ReportFixture::DBCD, p.CD, p.Birth, p.Sex, p.Area, p.Ds, p.Death,
                         p.Death == ReportFixture::NoDay ? 0 : p.Top, p.RegTp});
    ReportFixture::Exec(db,
                        QStringLiteral("INSERT INTO Ds (DBCD, PatientCD, DsCD, DsSDate, Main, Top, Stage, "
                                       "Method) VALUES (?, ?, 1, ?, 1, ?, 1, 1)"),
                        {ReportFixture::DBCD, p.CD, p.Ds, p.Top});
}

class OLAPRatesStandin : public OLAPStandinBase
{
protected:
    QStringList InitArgs() const override { return {}; }
    void SetUp() override
    {
        OLAPStandinBase::SetUp();
        db.Open(standin->DbFile());
        ReportFixture::Add(db);
        db.ExecScript(QStringLiteral("DELETE FROM POPDATA WHERE AreaCd <> 0"));
        AddPatient(db, {30, 1, Day(1960, 1, 1), Day(2024, 6, 1), RareSite});
        AddPatient(db, {31, 2, Day(1957, 1, 1), Day(2025, 6, 1), RareSite});
        // The sites of one sex as the diagnosis vocabulary holds them (the
        // item's flags, then its sex): the groups of the genitals have no
        // sex of their own.
        const auto site = [this](TZVocNode *parent, quint16 cd, const char *id, char sex, bool leaf = true) {
            TZVocNode *node = sick.AddItem(parent, cd, id, id, leaf);
            node->Data()->VL = QByteArray{char(2), sex};
            return node;
        };
        TZVocNode *female = site(nullptr, 30007, "C51-C58", 0, false);
        site(site(female, 5399, "C53", 2, false), 5309, "C53.9", 2);
        site(site(female, 5499, "C54", 2, false), 5401, "C54.1", 2);
        site(site(nullptr, 30008, "C60-C63", 0, false), 6100, "C61", 1);
        site(nullptr, 10609, "D06.9", 2);
        site(nullptr, 3401, "C34.1", 0);
        sick.MakeQuickItems();
        vocs.Sick = &sick;
        vocs.RegTpsInLife = {1, 2};
        LogInAdmin();
        BindAnalyticData(cds, Session().AppServer);
    }

    // What a query list passes a table: its SQL text and the dates its rows hold.
    struct TSelection
    {
        QByteArray Sql;
        TZSelectionDates Dates;
    };

    // The rates table by sex, year of diagnosis, age group and topography
    // of the patients the filter selects.
    void LoadRates(TZOLAP_Table &table, const QByteArray &filter = AllPatients)
    {
        LoadRates(table, TSelection{filter, {}});
    }
    void LoadRates(TZOLAP_Table &table, const TSelection &selection)
    {
        ASSERT_TRUE(LoadedRows(table.Load(selection.Sql, RateFields(), rtDsCount_StatRate, selection.Dates)));
        for (int id : {1, 2, 4, 41})
            table.AddMeasure(id);
    }
    static TZOLAP_FS_SET RateFields() { return FieldCodes({RegionCode, SexCode, DsYearCode, AgeGroupCode, TopCode}); }

    // The region's 360 000 people of 2023 and 270 000 of 2025 beside 2024's 180 000.
    void Populate2023To2025()
    {
        ReportFixture::Exec(db, QStringLiteral("DELETE FROM POPDATA WHERE Year_ = 2025"), {});
        ReportFixture::AddPopulation(db, 0, 2023, 2000);
        ReportFixture::AddPopulation(db, 0, 2025, 1500);
    }

    // The selection of the templates chosen in the query list for an analytic table.
    static TSelection Chosen(TTemplates &templates, const QList<TZQLTemplate> &chosen)
    {
        TZQueryListModel model(templates.tmp);
        model.Load_QT_Type(qtOLAP, false);
        model.Recount(chosen);
        model.SetChoiceTp(model.ChoiceTp(), chosen);
        EXPECT_EQ(model.ZPrepareQuery(chosen, false, true).Focus, TZQLFocus::None);
        return {AnsiFromUnicode(model.SQL().SQLText()), model.SQL().SelectionDates()};
    }

    TVmSrDatabase db;
    TClientDataSet cds;
    TZCheckedVocTree sick;
    TZOLAP_Vocs vocs;
};

} // namespace

// The rare site over both sexes and both years: each age group divided by
// the population of both sexes of both years, as the rates report over the
// two years divides it, though each sex has a case in one year and group.
TEST_F(OLAPRatesStandin, StandardisedRateOfARareSiteOverSexesAndYearsIsTheRatesReports)
{
    TZOLAP_Table table(&cds, vocs);
    LoadRates(table);
    table.Slice().SetFilter(QStringLiteral("Z_DS_Year"), {2024, 2025});
    const QVariantMap cell = table.Slice().EvaluateCell(Members{{"Z_Top", RareSite}});
    const TVmSrRTResult rt = ZVmSrCalcRT(db, ReportFixture::Period(Day(2024, 1, 1), Day(2025, 12, 31)));
    const TCells standardised = Elements(rt.Standardised);
    ASSERT_GT(standardised.at({9, 0}), 0); // line 9: C15, both sexes
    EXPECT_NEAR(cell["STANDART"].toDouble(), standardised.at({9, 0}), 1e-9);
    EXPECT_NEAR(cell["STANDART_ERROR"].toDouble(), standardised.at({9, 1}), 1e-9);
}

// The crude rate of 2024 counts the woman without a birth date, in the
// analytic table as in the rates report and analytic block 24; the rate of
// an age group only those with an age: she is not 85 or over.
TEST_F(OLAPRatesStandin, CrudeRateWithATumourWithoutABirthDateIsOneValue)
{
    TZOLAP_Table table(&cds, vocs);
    LoadRates(table);
    const TCells crude = Elements(ZVmSrCalcRT(db, ReportFixture::Period(Day(2024, 1, 1), Day(2024, 12, 31))).Crude);
    EXPECT_NEAR(crude.at({3, 0}), 12.0 / 180000 * 1e5, 1e-9); // the fixture's eleven and the rare site's man
    EXPECT_NEAR(table.Slice().EvaluateCell(Members{{"Z_DS_Year", 2024}})["RAWCOUNT"].toDouble(), crude.at({3, 0}),
                1e-9);
    EXPECT_NEAR(table.Slice().EvaluateCell(Members{{"Z_DS_Year", 2024}, {"Z_AgeGroup", 18}})["RAWCOUNT"].toDouble(),
                crude.at({3, 18}), 1e-9);

    EXPECT_NEAR(Elements(ZVmSrCalcAB(db, ReportFixture::WholeRegion(24, 8, 2024, 2024))[1]).at({0, 1}),
                crude.at({3, 0}), 1e-9);
}

// The region's women of 85 and over of 2024 are nobody while patient 17
// (94) is made a woman: her group's cell of 2024 was her tumour over the
// 5 000 men (20.0) and the standardised and cumulative rates took it; now
// they are blank, as the rates report's are, and the note names her sex
// and group; the men's rates and the crude rate of all ages, twelve
// tumours over 175 000, stay.
TEST_F(OLAPRatesStandin, AnAgeGroupOfOneSexWithCasesAndNobodyIsBlankOverBothSexes)
{
    for (const char *sql : {"UPDATE Patient SET Sex = 2 WHERE CD = 17", "UPDATE Id SET Sex = 2 WHERE CD = 17",
                            "UPDATE POPDATA SET G_85 = 0 WHERE Year_ = 2024 AND Sex = 2"})
        ReportFixture::Exec(db, QString::fromUtf8(sql), {});
    ReportFixture::Exec(db, QStringLiteral("DELETE FROM Ds WHERE DsSDate NOT BETWEEN ? AND ?"),
                        {Day(2024, 1, 1), Day(2024, 12, 31)});
    TZOLAP_Table table(&cds, vocs);
    LoadRates(table);
    const QVariantMap both = table.Slice().EvaluateCell({});
    for (const char *rate : {"CUMULATIVE", "STANDART", "STANDART_ERROR"})
        EXPECT_EQ(both[rate], QVariant(" ")) << rate;
    EXPECT_NEAR(both["RAWCOUNT"].toDouble(), 12.0 / 175000 * 1e5, 1e-9);
    EXPECT_EQ(table.Slice().EvaluateCell(Members{{"Z_AgeGroup", 18}})["RAWCOUNT"], QVariant(" "));
    EXPECT_GT(table.Slice().EvaluateCell(Members{{"Z_Sex", 1}})["STANDART"].toDouble(), 0);

    const QString note = QStringLiteral("Нет данных о численности женщин в возрасте 85 лет и старше за 2024 год по "
                                        "региону\r\nПоказатели, для которых нет численности населения, не рассчитаны.");
    EXPECT_EQ(table.PopulationNote(), note);
    const TVmSrRTResult rt = ZVmSrCalcRT(db, ReportFixture::Period(Day(2024, 1, 1), Day(2024, 12, 31)));
    EXPECT_TRUE(std::isnan(Elements(rt.Standardised).at({3, 0})));
    EXPECT_NEAR(Elements(rt.Crude).at({3, 0}), both["RAWCOUNT"].toDouble(), 1e-9);
    EXPECT_EQ(rt.Note, note);
}

// A table of the tumours diagnosed from 01.07.23 to 30.06.24, as one
// template selects them, divides by person-years, as the rates report over
// the period does: 2023 (2 000 a year of age, 360 000) for its 184 days of
// 365 and 2024 (180 000) for its 182 of 366, so its nine tumours (patients
// 7, 13, 14, 4, 1, 6's first, 2, the rare site's man and 15) give
//   9 / (360000·184/365 + 180000·182/366) · 100 000
//   = 9 / (181 479.45 + 89 508.20) · 100 000 = 3.3212,
// not 9 / 540 000 of the two whole years (1.6667). A formula of two
// templates selects patients with every tumour of theirs: the table cannot
// know the part of the years their dates cover, divides by whole years and
// says so.
TEST_F(OLAPRatesStandin, ATableOverPartOfAYearCountsPersonYears)
{
    ReportFixture::AddPopulation(db, 0, 2023, 2000);
    const double personYears = 360000.0 * 184 / 365 + 180000.0 * 182 / 366;
    ASSERT_NEAR(personYears, 270987.65, 0.01);
    const double rate = 9 / personYears * 1e5;
    const TVmSrRTResult rt = ZVmSrCalcRT(db, ReportFixture::Period(Day(2023, 7, 1), Day(2024, 6, 30)));
    EXPECT_NEAR(Elements(rt.Crude).at({3, 0}), rate, 1e-9);

    TTemplates templates;
    const QByteArray secondHalfToFirstHalf =
        templates.Stored([&] { templates.dsDate->Load(true, false, DayOf(2023, 7, 1), DayOf(2024, 6, 30)); });
    TZOLAP_Table table(&cds, vocs);
    LoadRates(table, Chosen(templates, {{QStringLiteral("1"), secondHalfToFirstHalf}}));
    EXPECT_NEAR(table.Slice().EvaluateCell({})["RAWCOUNT"].toDouble(), rate, 1e-9);
    EXPECT_NEAR(table.Slice().EvaluateCell(Members{{"Z_DS_Year", 2023}})["RAWCOUNT"].toDouble(),
                2 / (360000.0 * 184 / 365) * 1e5, 1e-9); // patients 7 and 13
    EXPECT_EQ(table.PopulationNote(), QString());
    EXPECT_TRUE(table.Notes().isEmpty()) << table.Notes().join('\n').toStdString();

    // The formula's note is told as the table opens, stays under its grid
    // and goes into its workbook, below the grid after a blank row.
    const QString wholeYears =
        QStringLiteral("Показатели рассчитаны на численность населения за полные годы: по формуле запроса "
                       "отбираются пациенты со всеми их диагнозами, и период дат установления диагноза не "
                       "определен.");
    const TSelection formula = Chosen(
        templates, {{QStringLiteral("1"), secondHalfToFirstHalf}, {QStringLiteral("2"), templates.BornBefore1950()}});
    TfrmOLAP form(&cds, vocs, nullptr);
    ASSERT_TRUE(LoadedRows(form.Load(formula.Sql, RateFields(), rtDsCount_StatRate, formula.Dates)));
    EXPECT_TRUE(form.Table().PopulationNote().endsWith(QStringLiteral("\r\n") + wholeYears))
        << form.Table().PopulationNote().toStdString();
    ASSERT_EQ(sink.Shown().size(), 1);
    EXPECT_EQ(sink.Shown()[0].Text, form.Table().PopulationNote());
    // So do the years without population its rows reach, a line each.
    const QStringList notes = form.Table().PopulationNote().split(QStringLiteral("\r\n"));
    ASSERT_GT(notes.size(), 2);
    EXPECT_TRUE(notes.first().startsWith(QStringLiteral("Нет данных о численности населения за ")));
    EXPECT_TRUE(form.Label_Notes->isVisibleTo(&form));
    EXPECT_EQ(form.Label_Notes->text().toStdString(), notes.join(QLatin1Char('\n')).toStdString());
    const QString book = dir.filePath("formula.xlsx");
    form.ExportGrid(book);
    const QMap<QString, QString> cells = XlsxCells(book, 1);
    for (int i = 0; i < notes.size(); ++i) {
        const QString noteRow = QString::number(form.GridModel()->rowCount() + 3 + i);
        EXPECT_EQ(cells.value("A" + noteRow).toStdString(), notes.at(i).toStdString()) << noteRow.toStdString();
    }
    EXPECT_FALSE(cells.contains("A" + QString::number(form.GridModel()->rowCount() + 2)));
}

// The rare site's tumours diagnosed from 01.07.23 to 30.06.25, as one
// template of the site and the dates selects them: the man's of 2024 and
// the woman's of 2025, none in 2023. Their total divides by every year of
// the period, a case in it or not: 2023's 360 000 people for its 184 days
// of 365, 2024's 180 000 and 2025's 270 000 for its 181 days,
//   2 / (181 479.45 + 180 000 + 133 890.41) · 100 000 = 0.4037,
// as the rates report's C15 line over the period; it was over 2024 and
// 2025 alone (0.6372). Each year's rate stays its own. The same by hand
// and by the query list's road, the dates as it passes them.
TEST_F(OLAPRatesStandin, ARateDividesByEveryYearOfItsPeriodWithACaseOrNot)
{
    Populate2023To2025();
    const double personYears = 360000.0 * 184 / 365 + 180000 + 270000.0 * 181 / 365;
    ASSERT_NEAR(personYears, 495369.86, 0.01);
    const double rate = 2 / personYears * 1e5;
    const TVmSrRTResult rt = ZVmSrCalcRT(db, ReportFixture::Period(Day(2023, 7, 1), Day(2025, 6, 30)));
    EXPECT_NEAR(Elements(rt.Crude).at({9, 0}), rate, 1e-9); // line 9: C15, both sexes

    TSelection byHand{AllPatients
                          + QStringLiteral("\r\nJOIN Ds AS C ON (A.DBCD=C.DBCD)AND(A.CD=C.PatientCD)\r\n"
                                           "WHERE (C.Top = %1) AND (C.DsSDate BETWEEN %2 AND %3)")
                                .arg(RareSite)
                                .arg(Day(2023, 7, 1))
                                .arg(Day(2025, 6, 30))
                                .toLatin1(),
                      {}};
    byHand.Dates.Keep(QStringLiteral("C.DsSDate"), {QDate(2023, 7, 1), QDate(2025, 6, 30)});
    TTemplates templates;
    const TSelection listed =
        Chosen(templates, {{QStringLiteral("1"), templates.Stored([&] {
                                templates.top->Load(true, false, RareSite, RareSite);
                                templates.dsDate->Load(true, false, DayOf(2023, 7, 1), DayOf(2025, 6, 30));
                            })}});
    for (const auto &[road, selection] : {std::pair{"by hand", byHand}, {"query list", listed}}) {
        SCOPED_TRACE(road);
        TZOLAP_Table table(&cds, vocs);
        LoadRates(table, selection);
        EXPECT_EQ(table.Slice().DistinctValues(QStringLiteral("Z_DS_Year")), (QVariantList{2024, 2025}));
        EXPECT_NEAR(table.Slice().EvaluateCell({})["RAWCOUNT"].toDouble(), rate, 1e-9);
        EXPECT_NEAR(table.Slice().EvaluateCell(Members{{"Z_DS_Year", 2024}})["RAWCOUNT"].toDouble(), 1 / 180000.0 * 1e5,
                    1e-9);
        EXPECT_NEAR(table.Slice().EvaluateCell(Members{{"Z_DS_Year", 2025}})["RAWCOUNT"].toDouble(),
                    1 / (270000.0 * 181 / 365) * 1e5, 1e-9);
        EXPECT_EQ(table.PopulationNote(), QString());
    }

    // A five-year member covers its years that the period reaches: 2020-2024
    // its 2023 and 2024, 2025-2029 its 2025 (each was blank for its years
    // without population outside the period).
    TZOLAP_Table fives(&cds, vocs);
    ASSERT_TRUE(
        LoadedRows(fives.Load(listed.Sql, FieldCodes({RegionCode, SexCode, DsYearCode, DsFiveYearsCode, AgeGroupCode}),
                              rtDsCount_StatRate, listed.Dates)));
    fives.AddMeasure(1);
    EXPECT_NEAR(fives.Slice().EvaluateCell(Members{{"Z_DS_Year_5", 2020}})["RAWCOUNT"].toDouble(),
                1 / (360000.0 * 184 / 365 + 180000) * 1e5, 1e-9);
    EXPECT_NEAR(fives.Slice().EvaluateCell(Members{{"Z_DS_Year_5", 2025}})["RAWCOUNT"].toDouble(),
                1 / (270000.0 * 181 / 365) * 1e5, 1e-9);
}

// The rare site's tumours (2024, 2025) over a period that reaches a year
// without population, after its cases or before them, or open before them:
// the total is blank and the note names the year, as the rates report's
// over the period (it was the rate over the years of the cases, with no
// word); each year of the cases keeps its rate.
TEST_F(OLAPRatesStandin, APeriodReachingAYearWithoutPopulationIsBlankAndNamed)
{
    const struct
    {
        QDate First, Last;
        const char *Years;
    } periods[] = {
        {QDate(2024, 1, 1), QDate(2026, 6, 30), "2026 год"},
        {QDate(2023, 7, 1), QDate(2025, 12, 31), "2023 год"},
        {QDate(), QDate(2026, 6, 30), "2015, 2016, 2017, 2018, 2019, 2020, 2021, 2022, 2023, 2026 годы"},
    };
    TTemplates templates;
    for (const auto &p : periods) {
        SCOPED_TRACE(p.First.toString(Qt::ISODate).toStdString() + " " + p.Last.toString(Qt::ISODate).toStdString());
        const SDate first = p.First.isValid() ? DayOf(p.First.year(), p.First.month(), p.First.day()) : ZNullSDate;
        const TSelection selection =
            Chosen(templates, {{QStringLiteral("1"), templates.Stored([&] {
                                    templates.top->Load(true, false, RareSite, RareSite);
                                    templates.dsDate->Load(true, false, first,
                                                           DayOf(p.Last.year(), p.Last.month(), p.Last.day()));
                                })}});
        TZOLAP_Table table(&cds, vocs);
        LoadRates(table, selection);
        for (const char *rate : {"RAWCOUNT", "CUMULATIVE", "STANDART", "STANDART_ERROR"})
            EXPECT_EQ(table.Slice().EvaluateCell({})[rate], QVariant(" ")) << rate;
        EXPECT_NEAR(table.Slice().EvaluateCell(Members{{"Z_DS_Year", 2024}})["RAWCOUNT"].toDouble(), 1 / 180000.0 * 1e5,
                    1e-9);
        const QString note = QStringLiteral("Нет данных о численности населения за %1 по региону\r\n"
                                            "Показатели, для которых нет численности населения, не рассчитаны.")
                                 .arg(QString::fromUtf8(p.Years));
        EXPECT_EQ(table.PopulationNote().toStdString(), note.toStdString());
        if (p.First.isValid()) {
            const TVmSrRTResult rt = ZVmSrCalcRT(
                db, ReportFixture::Period(ReportFixture::Day(p.First.year(), p.First.month(), p.First.day()),
                                          ReportFixture::Day(p.Last.year(), p.Last.month(), p.Last.day())));
            EXPECT_TRUE(std::isnan(Elements(rt.Crude).at({9, 0})));
            EXPECT_EQ(rt.Note.toStdString(), note.toStdString());
        }
    }
}

// The tumours of C50.0 diagnosed from 01.07.23 with an open end (patients
// 13 and 2, of 2023 and 2024) divide by the days up to the registry's last
// diagnosis, 01.06.25 (the rare site's woman): 2023's 360 000 for its 184
// days of 365, 2024's 180 000 and 2025's 270 000 for its 152 days,
//   2 / (181 479.45 + 180 000 + 112 438.36) · 100 000 = 0.4220,
// whichever year the selected tumours end in (they divided by 2023 and 2024
// alone, 0.5533).
TEST_F(OLAPRatesStandin, AnOpenEndOfThePeriodIsTheRegistrysLastDay)
{
    Populate2023To2025();
    const double personYears = 360000.0 * 184 / 365 + 180000 + 270000.0 * 152 / 365;
    ASSERT_NEAR(personYears, 473917.81, 0.01);
    TTemplates templates;
    TZOLAP_Table table(&cds, vocs);
    LoadRates(table, Chosen(templates, {{QStringLiteral("1"), templates.Stored([&] {
                                             templates.top->Load(true, false, 5004, 5004);
                                             templates.dsDate->Load(true, false, DayOf(2023, 7, 1), ZNullSDate);
                                         })}}));
    EXPECT_EQ(table.Slice().DistinctValues(QStringLiteral("Z_DS_Year")), (QVariantList{2023, 2024}));
    EXPECT_NEAR(table.Slice().EvaluateCell({})["RAWCOUNT"].toDouble(), 2 / personYears * 1e5, 1e-9);
}

// A cell that asks for no sex divides by both sexes unless the selection
// keeps one. The tumours of 01.03.24 are patient 1's, a man's: one over
// both sexes' 180 000 for one day of 366, as the rates report over the
// day (it was over the 90 000 men, twice the rate). The women's tumours
// of 2024 (patients 2, 3, 15 and 16) over the women's 90 000 when the
// template keeps the women, over both sexes when it keeps no sex.
TEST_F(OLAPRatesStandin, ACellWithoutASexDividesByBothSexesUnlessTheSelectionKeepsOne)
{
    TTemplates templates;
    TZOLAP_Table day(&cds, vocs);
    LoadRates(day, Chosen(templates, {{QStringLiteral("1"), templates.Stored([&] {
                                           templates.dsDate->Load(true, false, DayOf(2024, 3, 1), DayOf(2024, 3, 1));
                                       })}}));
    EXPECT_EQ(day.Slice().DistinctValues(QStringLiteral("Z_Sex")), QVariantList{1});
    const double oneDay = 1 / (180000.0 / 366) * 1e5;
    EXPECT_NEAR(day.Slice().EvaluateCell({})["RAWCOUNT"].toDouble(), oneDay, 1e-9);
    EXPECT_NEAR(Elements(ZVmSrCalcRT(db, ReportFixture::Period(Day(2024, 3, 1), Day(2024, 3, 1))).Crude).at({3, 0}),
                oneDay, 1e-9);

    const QByteArray women = AllPatients
                             + QStringLiteral("\r\nJOIN Ds AS C ON (A.DBCD=C.DBCD)AND(A.CD=C.PatientCD)\r\n"
                                              "WHERE (A.Sex = 2) AND (C.DsSDate BETWEEN %1 AND %2)")
                                   .arg(Day(2024, 1, 1))
                                   .arg(Day(2024, 12, 31))
                                   .toLatin1();
    for (const auto &[kept, people] : {std::pair{std::optional(QList<qint32>{2}), 90000.0}, {std::nullopt, 180000.0}}) {
        SCOPED_TRACE(kept ? "keeps the women" : "keeps no sex");
        TSelection selection{women, {}};
        selection.Dates.Keep(QStringLiteral("C.DsSDate"), {QDate(2024, 1, 1), QDate(2024, 12, 31)});
        selection.Dates.KeepSexes(kept);
        TZOLAP_Table table(&cds, vocs);
        LoadRates(table, selection);
        EXPECT_NEAR(table.Slice().EvaluateCell({})["RAWCOUNT"].toDouble(), 4 / people * 1e5, 1e-9);
    }
}

namespace {

// Districts 1 (400 people of each sex at each age) and 2 (600) make up the
// region of 2024 (1000); the fixture's tumours of 2024 are nine in
// district 1 (patients 1, 2, 5, 6 twice, 14, 16, 17 and the rare site's
// man) and three in district 2 (patients 3, 4, 15).
class OLAPDistrictRates : public OLAPRatesStandin
{
protected:
    void SetUp() override
    {
        OLAPRatesStandin::SetUp();
        ReportFixture::AddPopulation(db, 1, 2024, 400);
        ReportFixture::AddPopulation(db, 2, 2024, 600);
    }

    static TVmSrRepParams District2024(qint32 district)
    {
        TVmSrRepParams params = ReportFixture::Period(Day(2024, 1, 1), Day(2024, 12, 31));
        params.Areas = {district};
        return params;
    }
};

} // namespace

// A district's cell divides by the district's people, as the rates report
// for the district does; the table as a whole, covering both districts, by
// the region's; a table of district 1's patients only by district 1's.
TEST_F(OLAPDistrictRates, ADistrictCellDividesByTheDistrictsPopulation)
{
    TZOLAP_Table table(&cds, vocs);
    LoadRates(table);
    const struct
    {
        qint32 District;
        double Crude;
    } districts[] = {{1, 9.0 / 72000 * 1e5}, {2, 3.0 / 108000 * 1e5}};
    for (const auto &d : districts) {
        const QVariantMap cell =
            table.Slice().EvaluateCell(Members{{"Z_Patient_AreaCD", d.District}, {"Z_DS_Year", 2024}});
        const TVmSrRTResult rt = ZVmSrCalcRT(db, District2024(d.District));
        EXPECT_NEAR(Elements(rt.Crude).at({3, 0}), d.Crude, 1e-9) << d.District;
        EXPECT_NEAR(cell["RAWCOUNT"].toDouble(), d.Crude, 1e-9) << d.District;
        EXPECT_NEAR(cell["STANDART"].toDouble(), Elements(rt.Standardised).at({3, 0}), 1e-9) << d.District;
    }
    EXPECT_NEAR(table.Slice().EvaluateCell(Members{{"Z_DS_Year", 2024}})["RAWCOUNT"].toDouble(), 12.0 / 180000 * 1e5,
                1e-9);

    // A table of district 1's patients asks for the region unless its
    // district filter asks for the district: the population comes from
    // what the cell asks for, not from which districts have rows.
    TZOLAP_Table district1(&cds, vocs);
    LoadRates(district1, AllPatients + "\r\nWHERE B.AreaCD = 1");
    EXPECT_NEAR(district1.Slice().EvaluateCell(Members{{"Z_DS_Year", 2024}})["RAWCOUNT"].toDouble(), 9.0 / 180000 * 1e5,
                1e-9);
    district1.Slice().SetFilter(QStringLiteral("Z_Patient_AreaCD"), {1});
    EXPECT_NEAR(district1.Slice().EvaluateCell(Members{{"Z_DS_Year", 2024}})["RAWCOUNT"].toDouble(), 9.0 / 72000 * 1e5,
                1e-9);
}

// A new district's population is all zeros: it has no figures, so a cell
// filtered to every other district is still the whole region's, even where
// the districts do not add up to the region (district 2 of 500 here).
TEST_F(OLAPDistrictRates, ADistrictOfZerosHasNoFigures)
{
    ReportFixture::AddPopulation(db, 2, 2024, 500);
    ReportFixture::AddPopulation(db, 3, 2024, 0);
    TZOLAP_Table table(&cds, vocs);
    LoadRates(table);
    table.Slice().SetFilter(QStringLiteral("Z_Patient_AreaCD"), {1, 2});
    EXPECT_NEAR(table.Slice().EvaluateCell(Members{{"Z_DS_Year", 2024}})["RAWCOUNT"].toDouble(), 12.0 / 180000 * 1e5,
                1e-9);
}

// District 3's first figures are typed for 2025: a cell of 2024 filtered to
// districts 1 and 2 covers every district with figures in its year and
// stays the region's (twelve tumours over 180 000), not the two districts'
// 162 000 (district 2 of 500 here); over 2024 and 2025 it does not cover
// district 3 in 2025 and takes the districts' own figures of 2025, which it
// lacks. With districts 1 and 2 of 2025 typed (the region's 2025 of 1000
// too), each year is judged by itself: the fourteen tumours of the two
// years (2025's of patient 12 and the rare site's woman) over 2024's
// region and 2025's two districts,
//   14 / (180 000 + 162 000) · 100 000 = 4.0936,
// not over the districts' own figures of both years (14 / 324 000, 4.3210).
TEST_F(OLAPDistrictRates, ADistrictsFiguresCountInTheYearsTheyAreFor)
{
    ReportFixture::AddPopulation(db, 2, 2024, 500);
    ReportFixture::AddPopulation(db, 3, 2025, 300);
    TZOLAP_Table table(&cds, vocs);
    LoadRates(table);
    table.Slice().SetFilter(QStringLiteral("Z_Patient_AreaCD"), {1, 2});
    EXPECT_NEAR(table.Slice().EvaluateCell(Members{{"Z_DS_Year", 2024}})["RAWCOUNT"].toDouble(), 12.0 / 180000 * 1e5,
                1e-9);
    table.Slice().SetFilter(QStringLiteral("Z_DS_Year"), {2024, 2025});
    EXPECT_EQ(table.Slice().EvaluateCell({})["RAWCOUNT"], QVariant(" "));

    ReportFixture::Exec(db, QStringLiteral("DELETE FROM POPDATA WHERE Year_ = 2025 AND AreaCd = 0"), {});
    ReportFixture::AddPopulation(db, 0, 2025, 1000);
    ReportFixture::AddPopulation(db, 1, 2025, 400);
    ReportFixture::AddPopulation(db, 2, 2025, 500);
    TZOLAP_Table typed(&cds, vocs);
    LoadRates(typed);
    typed.Slice().SetFilter(QStringLiteral("Z_Patient_AreaCD"), {1, 2});
    typed.Slice().SetFilter(QStringLiteral("Z_DS_Year"), {2024, 2025});
    EXPECT_NEAR(typed.Slice().EvaluateCell({})["RAWCOUNT"].toDouble(), 14.0 / 342000 * 1e5, 1e-9);
    EXPECT_NEAR(typed.Slice().EvaluateCell(Members{{"Z_DS_Year", 2025}})["RAWCOUNT"].toDouble(), 2.0 / 162000 * 1e5,
                1e-9);
}

// 2023 has no population: over 2023-2024 the table's rates are blank and
// its note names 2023 among the years of its rows without population (and
// the districts' years besides 2024 their cells cover), the rates report
// and block 24 have no number and name it; 2024 alone keeps its rate.
TEST_F(OLAPDistrictRates, AYearWithoutPopulationIsBlankInEveryReportAndNamed)
{
    TZOLAP_Table table(&cds, vocs);
    LoadRates(table);
    const QString years = QStringLiteral("Нет данных о численности населения за 2015, 2016, 2017, 2018, 2019, 2020, "
                                         "2021, 2022, 2023");
    EXPECT_EQ(table.PopulationNote(),
              years + QStringLiteral(" годы по региону\r\n") + years + QStringLiteral(", 2025 годы по району 1\r\n")
                  + years + QStringLiteral(", 2025 годы по району 2\r\n")
                  + QStringLiteral("Показатели, для которых нет численности населения, не рассчитаны."));
    table.Slice().SetFilter(QStringLiteral("Z_DS_Year"), {2023, 2024});
    const QVariantMap both = table.Slice().EvaluateCell({});
    for (const char *rate : {"RAWCOUNT", "STANDART", "STANDART_ERROR"})
        EXPECT_EQ(both[rate], QVariant(" ")) << rate;
    EXPECT_NEAR(table.Slice().EvaluateCell(Members{{"Z_DS_Year", 2024}})["RAWCOUNT"].toDouble(), 12.0 / 180000 * 1e5,
                1e-9);

    const QString note = QStringLiteral("Нет данных о численности населения за 2023 год по региону\r\n"
                                        "Показатели, для которых нет численности населения, не рассчитаны.");
    const TVmSrRTResult rt = ZVmSrCalcRT(db, ReportFixture::Period(Day(2023, 1, 1), Day(2024, 12, 31)));
    EXPECT_TRUE(std::isnan(Elements(rt.Crude).at({3, 0})));
    EXPECT_EQ(rt.Note, note);
    QString abNote;
    const QVariantList ab =
        ZVmSrCalcAB(db, ReportFixture::WholeRegion(24, 8, 2023, 2024), QDeadlineTimer::Forever, nullptr, &abNote);
    EXPECT_TRUE(std::isnan(Elements(ab[1]).at({0, 1})));
    EXPECT_EQ(abNote, note);

    // The table's window tells the user as it opens.
    const QString tableNote = table.PopulationNote();
    TfrmOLAP form(&cds, vocs, nullptr);
    ASSERT_TRUE(LoadedRows(
        form.Load(AllPatients, FieldCodes({RegionCode, SexCode, DsYearCode, AgeGroupCode}), rtDsCount_StatRate)));
    ASSERT_EQ(sink.Shown().size(), 1);
    EXPECT_EQ(sink.Shown()[0].Text, tableNote);
}

// The prostate (patient 6, C61 in 2024) over both sexes divides by the
// men, as the rates report's prostate line does: one tumour over 90 000.
TEST_F(OLAPDistrictRates, ProstateOverBothSexesIsTheMensRate)
{
    TZOLAP_Table table(&cds, vocs);
    LoadRates(table);
    const TCells rt = Elements(ZVmSrCalcRT(db, ReportFixture::Period(Day(2024, 1, 1), Day(2024, 12, 31))).Crude);
    EXPECT_NEAR(rt.at({40, 0}), 1.0 / 90000 * 1e5, 1e-9); // line 40: C61, men
    EXPECT_NEAR(table.Slice().EvaluateCell(Members{{"Z_Top", 6100}, {"Z_DS_Year", 2024}})["RAWCOUNT"].toDouble(),
                rt.at({40, 0}), 1e-9);
}

// District 1 has nobody aged 85 and over in 2024 while patient 17 (94) of
// district 1 has a tumour: the district's standardised rate is blank (it
// was a rate without him) and the note names the district's group, as the
// rates report for the district does; the region, which has people of 85
// and over, keeps its rate.
TEST_F(OLAPDistrictRates, ADistrictsAgeGroupWithCasesAndNobodyIsBlankAndNamed)
{
    ReportFixture::Exec(db, QStringLiteral("UPDATE POPDATA SET G_85 = 0 WHERE AreaCd = 1"), {});
    ReportFixture::Exec(db, QStringLiteral("DELETE FROM Ds WHERE DsSDate NOT BETWEEN ? AND ?"),
                        {Day(2024, 1, 1), Day(2024, 12, 31)});
    TZOLAP_Table table(&cds, vocs);
    LoadRates(table);
    EXPECT_EQ(table.Slice().EvaluateCell(Members{{"Z_Patient_AreaCD", 1}})["STANDART"], QVariant(" "));
    EXPECT_GT(table.Slice().EvaluateCell({})["STANDART"].toDouble(), 0);
    const QString line =
        QStringLiteral("Нет данных о численности мужчин в возрасте 85 лет и старше за 2024 год по району 1");
    EXPECT_EQ(table.PopulationNote(),
              line + QStringLiteral("\r\nПоказатели, для которых нет численности населения, не рассчитаны."));
    // The report names the district from its reference, the table here without the district vocabulary.
    EXPECT_TRUE(ZVmSrCalcRT(db, District2024(1))
                    .Note.startsWith(QStringLiteral("Нет данных о численности мужчин в возрасте 85 лет и старше "
                                                    "за 2024 год по району \"Центральный\"")));
}

// Over 2023-2025 every territory has its people but district 1 nobody of
// 85 and over in 2024, when patient 17 (94) of district 1 has his tumour:
// the district's cell of the group was his tumour over the 8 000 of 2023
// and 2025 (12.5), and its standardised and cumulative rates took it; now
// they are blank and the note names the district's year, sex and group,
// though its other years have those people, as the rates report for the
// district does. The district's crude rate of all ages is its eleven
// tumours over 216 000 person-years less 2024's 4 000 of 85 and over; its
// year 2025 and the region keep their standardised rates.
TEST_F(OLAPDistrictRates, AnAgeGroupWithNobodyInOneYearOfTheTableIsBlankAndNamed)
{
    ReportFixture::AddPopulation(db, 0, 2023, 1000);
    for (qint32 year : {2023, 2025}) {
        ReportFixture::AddPopulation(db, 1, year, 400);
        ReportFixture::AddPopulation(db, 2, year, 600);
    }
    ReportFixture::Exec(db, QStringLiteral("UPDATE POPDATA SET G_85 = 0 WHERE AreaCd = 1 AND Year_ = 2024"), {});
    ReportFixture::Exec(db, QStringLiteral("DELETE FROM Ds WHERE DsSDate NOT BETWEEN ? AND ?"),
                        {Day(2023, 1, 1), Day(2025, 12, 31)});
    TZOLAP_Table table(&cds, vocs);
    LoadRates(table);
    const QVariantMap district = table.Slice().EvaluateCell(Members{{"Z_Patient_AreaCD", 1}});
    for (const char *rate : {"CUMULATIVE", "STANDART", "STANDART_ERROR"})
        EXPECT_EQ(district[rate], QVariant(" ")) << rate;
    EXPECT_NEAR(district["RAWCOUNT"].toDouble(), 11.0 / 212000 * 1e5, 1e-9);
    EXPECT_EQ(table.Slice().EvaluateCell(Members{{"Z_Patient_AreaCD", 1}, {"Z_AgeGroup", 18}})["RAWCOUNT"],
              QVariant(" "));
    EXPECT_GT(table.Slice().EvaluateCell(Members{{"Z_Patient_AreaCD", 1}, {"Z_DS_Year", 2025}})["STANDART"].toDouble(),
              0);
    EXPECT_GT(table.Slice().EvaluateCell({})["STANDART"].toDouble(), 0);

    const QString line =
        QStringLiteral("Нет данных о численности мужчин в возрасте 85 лет и старше за 2024 год по району");
    EXPECT_EQ(table.PopulationNote(),
              line + QStringLiteral(" 1\r\nПоказатели, для которых нет численности населения, не рассчитаны."));
    TVmSrRepParams params = ReportFixture::Period(Day(2023, 1, 1), Day(2025, 12, 31));
    params.Areas = {1};
    const TVmSrRTResult rt = ZVmSrCalcRT(db, params);
    EXPECT_TRUE(std::isnan(Elements(rt.Crude).at({3, 18})));
    EXPECT_NEAR(Elements(rt.Crude).at({3, 0}), district["RAWCOUNT"].toDouble(), 1e-9);
    EXPECT_TRUE(rt.Note.startsWith(line + QStringLiteral(" \"Центральный\"")));
}

// Over 2024-2025 the region and district 1 have their people, district 2
// has no women in 2024 and nobody in 2025: district 2's cells are blank
// but its men's of 2024 (patient 4 over 54 000 men), and the note names
// its year without anybody and the women of 2024, as the rates report for
// the district does (it named nothing, the region having its people; then
// it named "населения" of both years); district 1's keep their rates.
TEST_F(OLAPDistrictRates, ADistrictsYearsWithoutPopulationAreNamed)
{
    ReportFixture::AddPopulation(db, 1, 2025, 400);
    ReportFixture::Exec(db, QStringLiteral("DELETE FROM POPDATA WHERE AreaCd = 2 AND Year_ = 2024 AND Sex = 2"), {});
    ReportFixture::Exec(db, QStringLiteral("DELETE FROM Ds WHERE DsSDate NOT BETWEEN ? AND ?"),
                        {Day(2024, 1, 1), Day(2025, 12, 31)});
    TZOLAP_Table table(&cds, vocs);
    LoadRates(table);
    for (const Members &cell : {Members{{"Z_Patient_AreaCD", 2}}, Members{{"Z_Patient_AreaCD", 2}, {"Z_Sex", 2}},
                                Members{{"Z_Patient_AreaCD", 2}, {"Z_DS_Year", 2025}}})
        EXPECT_EQ(table.Slice().EvaluateCell(cell)["RAWCOUNT"], QVariant(" ")) << cell.size();
    EXPECT_GT(table.Slice().EvaluateCell(Members{{"Z_Patient_AreaCD", 1}})["RAWCOUNT"].toDouble(), 0);
    EXPECT_NEAR(table.Slice()
                    .EvaluateCell(Members{{"Z_Patient_AreaCD", 2}, {"Z_Sex", 1}, {"Z_DS_Year", 2024}})["RAWCOUNT"]
                    .toDouble(),
                1.0 / 54000 * 1e5, 1e-9);
    EXPECT_EQ(table.PopulationNote().toStdString(),
              "Нет данных о численности населения за 2025 год по району 2\r\n"
              "Нет данных о численности женщин за 2024 год по району 2\r\n"
              "Показатели, для которых нет численности населения, не рассчитаны.");
    TVmSrRepParams params = ReportFixture::Period(Day(2024, 1, 1), Day(2025, 12, 31));
    params.Areas = {2};
    const QString report = ZVmSrCalcRT(db, params).Note;
    EXPECT_TRUE(report.startsWith(QStringLiteral("Нет данных о численности населения за 2025 год по району \"")))
        << report.toStdString();
    EXPECT_TRUE(report.contains(QStringLiteral("\r\nНет данных о численности женщин за 2024 год по району \"")))
        << report.toStdString();
}

// Districts 1 (400), 2 (500) and 3 (100) make up the region of 2024 (1 000),
// the tumours of 2024-2026 kept. 2025 is typed for the region and
// districts 1 and 2, district 3's figures cleared; 2026 is added with the
// region and district 1 typed. A district that had figures before stays a
// district of those years: the cell of districts 1 and 2 over 2025 (patient
// 12 and the rare site's woman) divides by their own 162 000, district 1's
// over 2026 (patient 33) by its own 72 000, and district 1's total of the
// three years (its nine of 2024, one of 2025 and one of 2026) by its own
// 216 000, as the rates report for them (they took the region's 180 000 in
// the years the others lacked). The cells of districts without figures are
// blank and the note names those districts' years only.
TEST_F(OLAPDistrictRates, ACellOfSomeDistrictsDividesByTheirOwnFiguresWhereAnotherLacksThem)
{
    ReportFixture::AddPopulation(db, 2, 2024, 500);
    ReportFixture::AddPopulation(db, 3, 2024, 100);
    ReportFixture::Exec(db, QStringLiteral("DELETE FROM POPDATA WHERE Year_ = 2025"), {});
    for (const auto &[district, people] : {std::pair{0, 1000}, {1, 400}, {2, 500}})
        ReportFixture::AddPopulation(db, qint16(district), 2025, people);
    ReportFixture::AddPopulation(db, 0, 2026, 1000);
    ReportFixture::AddPopulation(db, 1, 2026, 400);
    ReportFixture::Exec(db, QStringLiteral("DELETE FROM Ds WHERE DsSDate < ?"), {Day(2024, 1, 1)});
    AddPatient(db, {32, 1, Day(1950, 1, 1), Day(2025, 3, 1), 3401, ReportFixture::NoDay, 3});
    AddPatient(db, {33, 1, Day(1950, 1, 1), Day(2026, 3, 1), 3401});

    TZOLAP_Table table(&cds, vocs);
    LoadRates(table);
    const struct
    {
        QList<qint32> Districts;
        qint32 Year; // 0 the three years
        QVariant Crude;
    } cells[] = {
        {{1, 2}, 2025, 2.0 / 162000 * 1e5},
        {{1}, 2026, 1.0 / 72000 * 1e5},
        {{1}, 0, 11.0 / 216000 * 1e5},
        {{3}, 2025, " "},
        {{2}, 2026, " "},
        {{1, 2}, 2026, " "},
    };
    for (const auto &c : cells) {
        SCOPED_TRACE(testing::Message() << "districts " << c.Districts.size() << ":" << c.Districts.first() << " year "
                                        << c.Year);
        table.Slice().SetFilter(QStringLiteral("Z_Patient_AreaCD"), {c.Districts.cbegin(), c.Districts.cend()});
        const QVariant crude =
            table.Slice().EvaluateCell(c.Year ? Members{{"Z_DS_Year", c.Year}} : Members{})["RAWCOUNT"];
        TVmSrRepParams params =
            ReportFixture::Period(Day(c.Year ? c.Year : 2024, 1, 1), Day(c.Year ? c.Year : 2026, 12, 31));
        params.Areas = c.Districts;
        const double report = Elements(ZVmSrCalcRT(db, params).Crude).at({3, 0});
        if (c.Crude.typeId() == QMetaType::Double) {
            EXPECT_NEAR(crude.toDouble(), c.Crude.toDouble(), 1e-9);
            EXPECT_NEAR(report, c.Crude.toDouble(), 1e-9);
        } else {
            EXPECT_EQ(crude.toString().toStdString(), c.Crude.toString().toStdString());
            EXPECT_TRUE(std::isnan(report));
        }
    }
    EXPECT_EQ(table.PopulationNote().toStdString(),
              "Нет данных о численности населения за 2026 год по району 2\r\n"
              "Нет данных о численности населения за 2025, 2026 годы по району 3\r\n"
              "Показатели, для которых нет численности населения, не рассчитаны.");
}

namespace {

// The year's figures kept with their open group at the index (16: 80-) in
// the region and the districts, the slots above it folded into it as the
// population editor folds them.
void KeepOpenGroup(TVmSrDatabase &db, qint32 year, int openGroup)
{
    QStringList folded{QStringLiteral("G_%1").arg(5 * openGroup)}, emptied;
    for (int slot = 5 * openGroup + 1; slot <= 100; ++slot) {
        folded << QStringLiteral("G_%1").arg(slot);
        emptied << QStringLiteral("G_%1 = 0").arg(slot);
    }
    db.ExecScript(QStringLiteral("UPDATE POPDATA SET G_%1 = %2, %3 WHERE Year_ = %4;"
                                 "INSERT OR REPLACE INTO POPINFO (DBCD, Year_, IsFullInfo_Region, "
                                 "LastGroup_Region, IsFullInfo_Area, LastGroup_Area) VALUES (%5, %4, 1, %6, 1, %6)")
                      .arg(5 * openGroup)
                      .arg(folded.join(QLatin1Char('+')), emptied.join(QStringLiteral(", ")))
                      .arg(year)
                      .arg(ReportFixture::DBCD)
                      .arg(openGroup));
}

// A line of the rates report that has rates: its code, sex (1, 2; 3 both)
// and its sites' range.
struct TRatesLine
{
    qint32 CD;
    qint16 Sex;
    qint32 TopFrom, TopTo;
};

QList<TRatesLine> RatesLines(TVmSrDatabase &db)
{
    TVmSrQuery query(db.Handle(), QStringLiteral("SELECT CD, Sex, TopFrom, TopTo FROM REPLINE "
                                                 "WHERE Form = 3 AND Part = 1 AND NoCalc = 0 ORDER BY Ord"));
    QList<TRatesLine> lines;
    while (query.Step())
        lines.append({qint32(query.Value(0).toInt()), qint16(query.Value(1).toInt()), qint32(query.Value(2).toInt()),
                      qint32(query.Value(3).toInt())});
    return lines;
}

// The table's figure is the report's, or blank where the report has no number.
void ExpectSameRate(const QVariant &table, double report, const std::string &where)
{
    if (std::isnan(report))
        EXPECT_EQ(table, QVariant(" ")) << where << " table " << table.toString().toStdString();
    else
        EXPECT_NEAR(table.toDouble(), report, 1e-9) << where << " table " << table.toString().toStdString();
}

// The cumulative rate of a report line from its rates by age group: each
// group's rate (per 100 000) over its five years, in per cent; no number
// where the standardised rate has none.
double Cumulative(const TCells &crude, const TCells &standardised, qint32 line)
{
    if (std::isnan(standardised.at({line, 0})))
        return qQNaN();
    double sum = 0;
    for (qint32 group = 1; group <= 18; ++group)
        if (const double rate = crude.at({line, group}); !std::isnan(rate))
            sum += rate * 5 / 1000;
    return sum;
}

} // namespace

// Over 2024-2025, both years of 1000 people a year of age, in every layout
// of the two years (both to 85 and over, 2025 kept at 80-, 2024 at 75-):
// each line of the rates report over the two years and the table's cell
// of its sites and sex, of all ages and of each age group, and their
// standardised rate, its error and the cumulative rate are equal or blank
// together, and the notes are one. A group that an open group below 85
// covers in one year has no population over the two: the men's lung of
// 80-84 (patient 4, 2024) is one tumour over the 10 000 men of both years
// (10.0) while 2025 has them, and blank once 2025 ends at 80- (it was the
// tumour over 2024's 5 000 alone, 20.0), which the note names.
TEST_F(OLAPRatesStandin, OverYearsWithAnOpenGroupBelow85InOneTheTableIsTheRatesReport)
{
    ReportFixture::Exec(db, QStringLiteral("DELETE FROM Ds WHERE DsSDate NOT BETWEEN ? AND ?"),
                        {Day(2024, 1, 1), Day(2025, 12, 31)});
    const struct
    {
        qint32 Year;
        int OpenGroup;
        QVariant MenLung80; // the hand-worked cell
        const char *Note;
    } layouts[] = {
        {2025, 17, 1.0 / 10000 * 1e5, ""},
        {2025, 16, QStringLiteral(" "),
         "Нет данных о численности мужчин в возрасте 80-84, 85 лет и старше за 2025 год по региону\r\n"
         "Показатели, для которых нет численности населения, не рассчитаны."},
        {2024, 15, QStringLiteral(" "), nullptr},
    };
    const QList<TRatesLine> lines = RatesLines(db);
    for (const auto &layout : layouts) {
        const std::string where = std::to_string(layout.Year) + " to group " + std::to_string(layout.OpenGroup);
        for (qint32 year : {2024, 2025}) {
            ReportFixture::AddPopulation(db, 0, year, 1000);
            KeepOpenGroup(db, year, 17);
        }
        KeepOpenGroup(db, layout.Year, layout.OpenGroup);
        TZOLAP_Table table(&cds, vocs);
        LoadRates(table);
        const TVmSrRTResult rt = ZVmSrCalcRT(db, ReportFixture::Period(Day(2024, 1, 1), Day(2025, 12, 31)));
        const TCells crude = Elements(rt.Crude);
        const TCells standardised = Elements(rt.Standardised);

        const QVariant menLung80 =
            table.Slice().EvaluateCell(Members{{"Z_Top", 3401}, {"Z_Sex", 1}, {"Z_AgeGroup", 17}})["RAWCOUNT"];
        if (layout.MenLung80.typeId() == QMetaType::Double)
            EXPECT_NEAR(menLung80.toDouble(), layout.MenLung80.toDouble(), 1e-9) << where;
        else
            EXPECT_EQ(menLung80, layout.MenLung80) << where;
        EXPECT_EQ(table.PopulationNote().toStdString(), rt.Note.toStdString()) << where;
        if (layout.Note) {
            EXPECT_EQ(table.PopulationNote().toStdString(), layout.Note) << where;
        }

        const QVariantList tops = table.Slice().DistinctValues(QStringLiteral("Z_Top"));
        for (const TRatesLine &line : lines) {
            QVariantList sites;
            for (const QVariant &top : tops)
                if (top.toInt() >= line.TopFrom && top.toInt() <= line.TopTo)
                    sites << top;
            if (sites.isEmpty())
                continue;
            table.Slice().SetFilter(QStringLiteral("Z_Top"), sites);
            const Members sex = line.Sex == 3 ? Members{} : Members{{"Z_Sex", line.Sex}};
            const std::string at = where + ", line " + std::to_string(line.CD);
            const QVariantMap all = table.Slice().EvaluateCell(sex);
            ExpectSameRate(all["RAWCOUNT"], crude.at({line.CD, 0}), at);
            ExpectSameRate(all["STANDART"], standardised.at({line.CD, 0}), at + " standardised");
            ExpectSameRate(all["STANDART_ERROR"], standardised.at({line.CD, 1}), at + " error");
            ExpectSameRate(all["CUMULATIVE"], Cumulative(crude, standardised, line.CD), at + " cumulative");
            for (qint32 group = 1; group <= 18; ++group)
                ExpectSameRate(table.Slice().EvaluateCell(sex + Members{{"Z_AgeGroup", group}})["RAWCOUNT"],
                               crude.at({line.CD, group}), at + " group " + std::to_string(group));
            table.Slice().ClearFilter(QStringLiteral("Z_Top"));
        }
    }
}

// 2024 kept with its open group at 75-, then lowered to 70-, in the region
// and the districts (the editor's folding of the slots above it into it):
// a cell of a group the open group covers is blank, the note names those
// with cases (men of 70-74 with 70-: patient 1 of district 1; 80-84:
// patient 4 of district 2; 85 and over: patient 17 of district 1), as the
// rates report's; the groups below and all ages keep their own people,
// worked by hand: 65-69 (patient 6 twice) 2 over 10 000 in the region and
// 4 000 in district 1, 70-74 with 75- 1 over them, all ages as before.
TEST_F(OLAPDistrictRates, TheGroupsOfAnOpenGroupBelow85HaveNoPopulationAndAreNamed)
{
    ReportFixture::Exec(db, QStringLiteral("DELETE FROM Ds WHERE DsSDate NOT BETWEEN ? AND ?"),
                        {Day(2024, 1, 1), Day(2024, 12, 31)});
    const auto keepOpenGroup = [this](int openGroup) { KeepOpenGroup(db, 2024, openGroup); };
    const struct
    {
        int OpenGroup;
        const char *Region, *District1;
    } layouts[] = {
        {15, "80-84, 85 лет и старше", "85 лет и старше"},
        {14, "70-74, 80-84, 85 лет и старше", "70-74, 85 лет и старше"},
    };
    const struct
    {
        qint32 District; // 0 the region
        double People;   // of each sex in a five-year group
        double AllAges;  // of both sexes
    } territories[] = {{0, 5000, 180000}, {1, 2000, 72000}};
    for (const auto &layout : layouts) {
        keepOpenGroup(layout.OpenGroup);
        TZOLAP_Table table(&cds, vocs);
        LoadRates(table);
        const auto cell = [&table](qint32 district, Members members) {
            if (district != 0)
                members.append({QStringLiteral("Z_Patient_AreaCD"), district});
            return table.Slice().EvaluateCell(members);
        };
        for (const auto &t : territories) {
            const QString where = QStringLiteral("%1 %2").arg(layout.OpenGroup).arg(t.District);
            TVmSrRepParams params = ReportFixture::Period(Day(2024, 1, 1), Day(2024, 12, 31));
            if (t.District != 0)
                params.Areas = {t.District};
            const TCells rt = Elements(ZVmSrCalcRT(db, params).Crude);
            const double allAges = (t.District == 0 ? 12 : 9) / t.AllAges * 1e5;
            EXPECT_NEAR(cell(t.District, {})["RAWCOUNT"].toDouble(), allAges, 1e-9) << where.toStdString();
            EXPECT_NEAR(rt.at({3, 0}), allAges, 1e-9) << where.toStdString();
            const double group65 = 2 / (2 * t.People) * 1e5;
            EXPECT_NEAR(cell(t.District, Members{{"Z_AgeGroup", 14}})["RAWCOUNT"].toDouble(), group65, 1e-9)
                << where.toStdString();
            EXPECT_NEAR(rt.at({3, 14}), group65, 1e-9) << where.toStdString();
            const QVariant group70 = cell(t.District, Members{{"Z_AgeGroup", 15}})["RAWCOUNT"];
            if (layout.OpenGroup == 15) {
                EXPECT_NEAR(group70.toDouble(), 1 / (2 * t.People) * 1e5, 1e-9) << where.toStdString();
                EXPECT_NEAR(rt.at({3, 15}), group70.toDouble(), 1e-9) << where.toStdString();
            } else {
                EXPECT_EQ(group70, QVariant(" ")) << where.toStdString();
                EXPECT_TRUE(std::isnan(rt.at({3, 15}))) << where.toStdString();
            }
            for (int group = 16; group <= 18; ++group) {
                EXPECT_EQ(cell(t.District, Members{{"Z_AgeGroup", group}})["RAWCOUNT"], QVariant(" "))
                    << where.toStdString() << " " << group;
                EXPECT_TRUE(std::isnan(rt.at({3, group}))) << where.toStdString() << " " << group;
            }
            EXPECT_EQ(cell(t.District, {})["STANDART"], QVariant(" ")) << where.toStdString();
        }
        const QString line = QStringLiteral("Нет данных о численности мужчин в возрасте %1 за 2024 год по %2");
        EXPECT_EQ(table.PopulationNote(),
                  QStringList({line.arg(QString::fromUtf8(layout.Region), QStringLiteral("региону")),
                               line.arg(QString::fromUtf8(layout.District1), QStringLiteral("району 1")),
                               line.arg(QStringLiteral("80-84 лет"), QStringLiteral("району 2")),
                               QStringLiteral("Показатели, для которых нет численности населения, не рассчитаны.")})
                      .join(QStringLiteral("\r\n")));
        EXPECT_TRUE(ZVmSrCalcRT(db, ReportFixture::Period(Day(2024, 1, 1), Day(2024, 12, 31)))
                        .Note.startsWith(line.arg(QString::fromUtf8(layout.Region), QStringLiteral("региону"))));
    }
}

namespace {

// Tumours the card refuses beside the fixture: a man with a cervix tumour
// (C53.9) and a woman who died before her lung tumour (C34.1) was
// diagnosed, both of 2024 in district 1, and a man who died in 2024 with a
// tumour without a diagnosis date; a woman with an in-situ cervix tumour
// (D06.9) of 2024. The fixture's dead of 2024 are patients 4 (C34.1), 9
// (C34.1, diagnosed 2018) and 14 (C20).
class OLAPRateRows : public OLAPRatesStandin
{
protected:
    void SetUp() override
    {
        OLAPRatesStandin::SetUp();
        AddPatient(db, {40, 1, Day(1970, 1, 1), Day(2024, 4, 1), 5309});
        AddPatient(db, {41, 2, Day(1950, 1, 1), Day(2024, 5, 1), 3401, Day(2024, 4, 1)});
        AddPatient(db, {42, 2, Day(1980, 1, 1), Day(2024, 7, 1), 10609});
        AddPatient(db, {43, 1, Day(1940, 1, 1), ReportFixture::NoDay, 3401, Day(2024, 8, 1)});
    }

    // The mortality table by sex, year and age group of the death and topography.
    void LoadDeaths(TZOLAP_Table &table)
    {
        constexpr int DeathYearCode = 19;
        constexpr int DeathAgeGroupCode = 23;
        ASSERT_TRUE(LoadedRows(table.Load(AllPatients,
                                          FieldCodes({RegionCode, SexCode, DeathYearCode, DeathAgeGroupCode, TopCode}),
                                          rtDsCount_StatRate_Death)));
        table.AddMeasure(1);
    }

    static double Total(TZOLAP_Table &table)
    {
        double cases = 0;
        TClientDataSet *rows = table.Fields().CDS();
        for (rows->First(); !rows->Eof(); rows->Next())
            cases += rows->FieldByName(QStringLiteral("Value_1"))->AsFloat();
        return cases;
    }
};

} // namespace

// The mortality table loads the tumours of the dead alone, by the year of
// the death: the living have no year of death (their nineteen tumours were
// loaded under -1, 24 in all, and the note named "-1 год"), nor do the
// woman who died before her diagnosis and the man's tumour without a date
// count, which the table says.
TEST_F(OLAPRateRows, TheMortalityTableHoldsTheDeadByTheYearOfTheirDeath)
{
    TZOLAP_Table table(&cds, vocs);
    LoadDeaths(table);
    EXPECT_EQ(Total(table), 3);
    EXPECT_EQ(table.Slice().DistinctValues(QStringLiteral("DeathDate_Y")), QVariantList{2024});
    EXPECT_EQ(table.PopulationNote(), QString());
    // Three men's, over both sexes: the selection keeps no sex.
    EXPECT_NEAR(table.Slice().EvaluateCell({})["RAWCOUNT"].toDouble(), 3.0 / 180000 * 1e5, 1e-9);
    EXPECT_TRUE(table.Notes().contains(
        QStringLiteral("Не учтено опухолей с ошибками в карте пациента: 2 (дата смерти раньше даты диагноза - 1; у "
                       "умершего пациента нет даты диагноза - 1). Исправьте эти карты.")));
}

// The incidence table leaves out the man's cervix tumour and the death
// before the diagnosis, as the rates report does, and says so in the
// report's words (the tumour without a date is no case of it at all): the cervix of 2024 is one tumour over 90 000
// women (was two, 2.22), the lung one over 180 000 people (was two, 1.11).
TEST_F(OLAPRateRows, RowsTheCardRefusesAreLeftOutAndCounted)
{
    TZOLAP_Table table(&cds, vocs);
    LoadRates(table);
    const auto crude = [&](qint32 top) {
        return table.Slice().EvaluateCell(Members{{"Z_Top", top}, {"Z_DS_Year", 2024}})["RAWCOUNT"].toDouble();
    };
    EXPECT_NEAR(crude(5309), 1.0 / 90000 * 1e5, 1e-9);
    EXPECT_NEAR(crude(3401), 1.0 / 180000 * 1e5, 1e-9);
    EXPECT_FALSE(table.Slice().DistinctValues(QStringLiteral("DS_Year")).contains(-1)); // the tumour of no date
    const TVmSrRTResult rt = ZVmSrCalcRT(db, ReportFixture::Period(Day(2024, 1, 1), Day(2024, 12, 31)));
    EXPECT_NEAR(crude(5309), Elements(rt.Crude).at({37, 0}), 1e-9); // the cervix line
    const QString note = QStringLiteral("Не учтено опухолей с ошибками в карте пациента: 2 (локализация не "
                                        "соответствует полу пациента - 1; дата смерти раньше даты диагноза - 1). "
                                        "Исправьте эти карты.");
    EXPECT_EQ(rt.Note, note);
    EXPECT_TRUE(table.Notes().contains(note));
}

// A man who died on 1 June 2024, his stomach tumour (C16.9) found ten days
// later. On a posthumous card (types 3 and 4) the incidence table counts
// it (two stomach tumours of 2024 over 180 000 people, 1.11) and so does
// the mortality table (four deaths, not three), and neither names it: the
// notes keep the counts of the other rows. On a card registered in life
// (types 1 and 2) both leave it out and name it, as the rates report does.
TEST_F(OLAPRateRows, ATumourFoundAfterTheDeathCountsOnlyOnAPosthumousCard)
{
    AddPatient(db, {44, 1, Day(1950, 1, 1), Day(2024, 6, 11), 1609, Day(2024, 6, 1)});
    const QString head = QStringLiteral("Не учтено опухолей с ошибками в карте пациента: ");
    const QString tail = QStringLiteral(". Исправьте эти карты.");
    const struct
    {
        qint16 RegTp;
        int Counted;
        QString Incidence, Mortality; // what the notes name
    } cases[] = {
        {3, 1,
         QStringLiteral("2 (локализация не соответствует полу пациента - 1; дата смерти раньше даты диагноза - 1)"),
         QStringLiteral("2 (дата смерти раньше даты диагноза - 1; у умершего пациента нет даты диагноза - 1)")},
        {4, 1,
         QStringLiteral("2 (локализация не соответствует полу пациента - 1; дата смерти раньше даты диагноза - 1)"),
         QStringLiteral("2 (дата смерти раньше даты диагноза - 1; у умершего пациента нет даты диагноза - 1)")},
        {1, 0,
         QStringLiteral("3 (локализация не соответствует полу пациента - 1; дата смерти раньше даты диагноза - 2)"),
         QStringLiteral("3 (дата смерти раньше даты диагноза - 2; у умершего пациента нет даты диагноза - 1)")},
        {2, 0,
         QStringLiteral("3 (локализация не соответствует полу пациента - 1; дата смерти раньше даты диагноза - 2)"),
         QStringLiteral("3 (дата смерти раньше даты диагноза - 2; у умершего пациента нет даты диагноза - 1)")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.RegTp);
        ReportFixture::Exec(db, QStringLiteral("UPDATE Patient SET RegTP = ? WHERE CD = 44"), {c.RegTp});

        TZOLAP_Table incidence(&cds, vocs);
        LoadRates(incidence);
        const Members stomach2024{{"Z_Top", 1609}, {"Z_DS_Year", 2024}};
        EXPECT_NEAR(incidence.Slice().EvaluateCell(stomach2024)["RAWCOUNT"].toDouble(),
                    (1.0 + c.Counted) / 180000 * 1e5, 1e-9);
        EXPECT_TRUE(incidence.Notes().contains(head + c.Incidence + tail));
        EXPECT_EQ(ZVmSrCalcRT(db, ReportFixture::Period(Day(2024, 1, 1), Day(2024, 12, 31))).Note,
                  head + c.Incidence + tail);

        TZOLAP_Table mortality(&cds, vocs);
        LoadDeaths(mortality);
        EXPECT_EQ(Total(mortality), 3 + c.Counted);
        EXPECT_TRUE(mortality.Notes().contains(head + c.Mortality + tail));
    }
}

// A registry whose registration vocabulary has neither "при жизни, впервые"
// nor "при жизни, повторно": the program finds no type in life, and no card
// holds its diagnosis date to the death. The man of the stomach tumour found
// ten days after his death has no type (-1, as a card keeps an empty coded
// value): both tables count his tumour (it was refused as a death before
// the diagnosis), and so is the woman who died before her lung tumour of
// type 1, which is no type in life here; the notes name the other rows
// alone, and his survival is 0 days, not -10.
TEST_F(OLAPRateRows, WithoutTypesInLifeAnUntypedCardsTumourFoundAfterTheDeathCountsAtDayZero)
{
    vocs.RegTpsInLife = {};
    AddPatient(db, {44, 1, Day(1950, 1, 1), Day(2024, 6, 11), 1609, Day(2024, 6, 1), 1, -1});
    const QString head = QStringLiteral("Не учтено опухолей с ошибками в карте пациента: 1 (");
    const QString tail = QStringLiteral(" - 1). Исправьте эти карты.");

    TZOLAP_Table incidence(&cds, vocs);
    LoadRates(incidence);
    EXPECT_NEAR(incidence.Slice().EvaluateCell(Members{{"Z_Top", 1609}, {"Z_DS_Year", 2024}})["RAWCOUNT"].toDouble(),
                2.0 / 180000 * 1e5, 1e-9);
    EXPECT_NEAR(incidence.Slice().EvaluateCell(Members{{"Z_Top", 3401}, {"Z_DS_Year", 2024}})["RAWCOUNT"].toDouble(),
                2.0 / 180000 * 1e5, 1e-9);
    EXPECT_TRUE(incidence.Notes().contains(head + QStringLiteral("локализация не соответствует полу пациента") + tail))
        << incidence.Notes().join('\n').toStdString();

    TZOLAP_Table mortality(&cds, vocs);
    LoadDeaths(mortality);
    EXPECT_EQ(Total(mortality), 5);
    EXPECT_TRUE(mortality.Notes().contains(head + QStringLiteral("у умершего пациента нет даты диагноза") + tail))
        << mortality.Notes().join('\n').toStdString();

    constexpr int AliveInfoCode = 122;
    constexpr int TreatDaysCode = 123;
    TZOLAP_Table survival(&cds, vocs);
    ASSERT_TRUE(LoadedRows(survival.Load(AllPatients + "\r\nWHERE B.CD = 44",
                                         FieldCodes({SexCode, AliveInfoCode, TreatDaysCode}), rtVPK)));
    ASSERT_EQ(cds.RecordCount(), 1);
    cds.First();
    EXPECT_EQ(cds.FieldByName(QStringLiteral("TreatDays"))->AsInteger(), 0);
    EXPECT_TRUE(survival.Notes().isEmpty()) << survival.Notes().join('\n').toStdString();
}

// The in-situ cervix (D06.9) is a site of women in the vocabulary, and so
// is the group C53 its cells are split by; the group of the male genitals
// has no sex of its own, but all its sites are men's: over both sexes each
// is one tumour of 2024 over 90 000 of that sex (was 0.56, over both).
// The cells of the other sex (the cervix's men, the prostate's women, the
// in-situ cervix's men) have no case and nobody in any age group: no crude
// rate, no mean or median age, and the sums over no group, 0 cumulative
// and standardised rates with a 0 error, risk and intervals (they were
// blank).
TEST_F(OLAPRateRows, ASiteOfOneSexInTheVocabularyDividesByThatSex)
{
    TZOLAP_Table table(&cds, vocs);
    LoadRates(table);
    for (int id : {21, 31, 32, 412, 413})
        table.AddMeasure(id);
    for (const auto &[field, top] : {std::pair{"Z_Top", 10609}, {"Z_P_Top", 5399}, {"Z_P_Top", 30008}})
        EXPECT_NEAR(table.Slice().EvaluateCell(Members{{field, top}, {"Z_DS_Year", 2024}})["RAWCOUNT"].toDouble(),
                    1.0 / 90000 * 1e5, 1e-9)
            << field << " " << top;
    const QString noInterval =
        QLocale().toString(0.0, 'f', 2) + QStringLiteral(" - ") + QLocale().toString(0.0, 'f', 2);
    for (const auto &[field, top, sex] :
         {std::tuple{"Z_P_Top", 5399, 1}, {"Z_Top", 6100, 2}, {"Z_Top", 10609, 1}, {"Z_P_Top", 30008, 2}}) {
        SCOPED_TRACE(testing::Message() << field << " " << top << " sex " << sex);
        const QVariantMap cell = table.Slice().EvaluateCell(Members{{field, top}, {"Z_Sex", sex}, {"Z_DS_Year", 2024}});
        for (const char *blank : {"RAWCOUNT", "AVR_AGE", "MID_AGE"})
            EXPECT_EQ(cell[blank], QVariant(" ")) << blank;
        for (const char *zero : {"CUMULATIVE", "CUMULATIVE_RISK", "STANDART", "STANDART_ERROR"})
            EXPECT_EQ(cell[zero], QVariant(0.0)) << zero;
        for (const char *interval : {"STANDART_95", "STANDART_99"})
            EXPECT_EQ(cell[interval], QVariant(noInterval)) << interval;
    }
}

// The region's women of 2024 are missing: the cells over both sexes in
// 2024 are blank (the crude rate was 15 tumours over the men alone, 16.67) and the
// note names the women of the year, as the rates report does (it named the
// population, beside the years without anybody); the men's cell keeps its
// rate.
TEST_F(OLAPRateRows, OneSexMissingForAYearLeavesTheBothSexesCellsBlank)
{
    ReportFixture::Exec(db, QStringLiteral("DELETE FROM POPDATA WHERE Year_ = 2024 AND Sex = 2"), {});
    TZOLAP_Table table(&cds, vocs);
    LoadRates(table);
    const QVariantMap both = table.Slice().EvaluateCell(Members{{"Z_DS_Year", 2024}});
    for (const char *rate : {"RAWCOUNT", "CUMULATIVE", "STANDART", "STANDART_ERROR"})
        EXPECT_EQ(both[rate], QVariant(" ")) << rate;
    EXPECT_NEAR(table.Slice().EvaluateCell(Members{{"Z_Sex", 1}, {"Z_DS_Year", 2024}})["RAWCOUNT"].toDouble(),
                8.0 / 90000 * 1e5, 1e-9);
    const QString women = QStringLiteral("Нет данных о численности женщин за 2024 год по региону\r\n");
    EXPECT_TRUE(table.PopulationNote().contains(QStringLiteral("2022, 2023 годы по региону\r\n") + women))
        << table.PopulationNote().toStdString();
    EXPECT_TRUE(ZVmSrCalcRT(db, ReportFixture::Period(Day(2024, 1, 1), Day(2024, 12, 31))).Note.contains(women));
}

// A selection of the patients whose tumours date from 2023 (patients 7 and
// 13, women, though the selection keeps no sex), its year filter 2021-2025
// with the population of every year: its rate divides the two tumours by
// the five years' people of both sexes, not by 2023's alone (was five
// times too high) nor by the women alone.
TEST_F(OLAPRateRows, ASelectionDividesByThePeriodItsFilterAsksFor)
{
    ReportFixture::Exec(db, QStringLiteral("DELETE FROM POPDATA WHERE Year_ = 2025"), {});
    for (qint32 year : {2021, 2022, 2023, 2025})
        ReportFixture::AddPopulation(db, 0, year, 1000);
    TZOLAP_Table table(&cds, vocs);
    LoadRates(table, AllPatients + "\r\nWHERE B.CD IN (7, 13)");
    table.Slice().SetFilter(QStringLiteral("Z_DS_Year"), {2021, 2022, 2023, 2024, 2025});
    EXPECT_NEAR(table.Slice().EvaluateCell({})["RAWCOUNT"].toDouble(), 2.0 / 900000 * 1e5, 1e-9);
    table.Slice().SetFilter(QStringLiteral("Z_DS_Year"), {2023});
    EXPECT_NEAR(table.Slice().EvaluateCell({})["RAWCOUNT"].toDouble(), 2.0 / 180000 * 1e5, 1e-9);

    // The five years 2020-2024 of the five-year field's cell (2020 without
    // population): blank, then with 2020's people over its five years.
    TZOLAP_Table periods(&cds, vocs);
    ASSERT_TRUE(LoadedRows(periods.Load(AllPatients + "\r\nWHERE B.CD IN (7, 13)",
                                        FieldCodes({RegionCode, SexCode, DsYearCode, DsFiveYearsCode, AgeGroupCode}),
                                        rtDsCount_StatRate)));
    periods.AddMeasure(1);
    EXPECT_EQ(periods.Slice().EvaluateCell(Members{{"Z_DS_Year_5", 2020}})["RAWCOUNT"], QVariant(" "));
    ReportFixture::AddPopulation(db, 0, 2020, 1000);
    ASSERT_TRUE(LoadedRows(periods.Load(AllPatients + "\r\nWHERE B.CD IN (7, 13)",
                                        FieldCodes({RegionCode, SexCode, DsYearCode, DsFiveYearsCode, AgeGroupCode}),
                                        rtDsCount_StatRate)));
    periods.AddMeasure(1);
    EXPECT_NEAR(periods.Slice().EvaluateCell(Members{{"Z_DS_Year_5", 2020}})["RAWCOUNT"].toDouble(), 2.0 / 900000 * 1e5,
                1e-9);
}

// Nobody aged 85 and over in 2024 while patient 17 (94) has a tumour: the
// standardised and cumulative rates over his group are blank (were 0 in
// his group's cell), the note names the group as the rates report does;
// the crude rate stays.
TEST_F(OLAPRateRows, AnAgeGroupWithCasesAndNobodyIsBlankAndNamed)
{
    ReportFixture::Exec(db, QStringLiteral("UPDATE POPDATA SET G_85 = 0 WHERE Year_ = 2024"), {});
    ReportFixture::Exec(db, QStringLiteral("DELETE FROM Ds WHERE DsSDate NOT BETWEEN ? AND ?"),
                        {Day(2024, 1, 1), Day(2024, 12, 31)});
    TZOLAP_Table table(&cds, vocs);
    LoadRates(table);
    for (const QVariantMap &cell :
         {table.Slice().EvaluateCell({}), table.Slice().EvaluateCell(Members{{"Z_AgeGroup", 18}})})
        for (const char *rate : {"CUMULATIVE", "STANDART", "STANDART_ERROR"})
            EXPECT_EQ(cell[rate], QVariant(" ")) << rate;
    EXPECT_GT(table.Slice().EvaluateCell({})["RAWCOUNT"].toDouble(), 0);
    const QString line = QStringLiteral("Нет данных о численности мужчин в возрасте 85 лет и старше за 2024 год по "
                                        "региону");
    EXPECT_TRUE(table.PopulationNote().startsWith(line));
    EXPECT_TRUE(ZVmSrCalcRT(db, ReportFixture::Period(Day(2024, 1, 1), Day(2024, 12, 31))).Note.contains(line));
}
