#include "MeasureScript.h"
#include "olap/ZScriptLoad.h"
#include "platform/cube/TfcCube.h"
#include "platform/cube/TfcSlice.h"
#include "platform/dataset/ClientDataSet.h"
#include <QSet>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <span>

// Every measure's formula text, run by the test evaluator, against the
// measure's native evaluation on the same cells: the texts are what a
// table keeps and shows of its measures, the native code what computes them.

namespace {

using Members = QList<QPair<QString, QVariant>>;

constexpr TZMeasureId RateMeasures[] = {miRawCount, miCumulative,    miCumulativeRisk, miAverageAge, miMedianAge,
                                        miStandard, miStandardError, miStandard95,     miStandard99};
constexpr TZMeasureId SurvivalMeasures[] = {miSurvival, miSurvivalError, miSurvival95, miSurvival99};

// A cell shows nothing for no value (its formula failed) or a blank text.
bool Blank(const QVariant &v)
{
    return v.isNull() || (v.typeId() == QMetaType::QString && v.toString().trimmed().isEmpty());
}

bool IsNumber(const QVariant &v)
{
    return v.typeId() == QMetaType::Double || v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int;
}

::testing::AssertionResult Agree(const QVariant &text, const QVariant &native)
{
    const auto show = [](const QVariant &v) { return v.isNull() ? std::string("(none)") : v.toString().toStdString(); };
    bool same = false;
    if (Blank(text) || Blank(native))
        same = Blank(text) && Blank(native);
    else if (IsNumber(text) && IsNumber(native))
        same = std::abs(text.toDouble() - native.toDouble())
               <= 1e-9 * std::max({1e-3, std::abs(text.toDouble()), std::abs(native.toDouble())});
    else
        same = text.typeId() == native.typeId() && text == native;
    if (same)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "text " << show(text) << ", native " << show(native);
}

std::string Describe(const Members &cell)
{
    QStringList parts;
    for (const auto &[field, value] : cell)
        parts << field + '=' + (value.isNull() ? QStringLiteral("(none)") : value.toString());
    return ("{" + parts.join(", ") + "}").toStdString();
}

// The native measures of a cube, and beside them a slice over the same cube
// whose measures have the same names, orders and texts but are evaluated
// from their texts: a measure that reads another reads the text's value.
struct TMeasurePair
{
    TfcSlice Native;
    TfcSlice Text;

    TMeasurePair(TfcCube *cube, std::span<const TZMeasureId> ids, const QString &yearField, const QString &ageField,
                 const TZVPK_Settings &vpk, const std::shared_ptr<const TZOLAP_Population> &population)
        : Native(cube), Text(cube)
    {
        for (TZMeasureId id : ids)
            Add_Measure(&Native, id, yearField, ageField, vpk, population);
        for (const TfcCalculatedFact &fact : Native.CalculatedFacts()) {
            const auto script = std::make_shared<const TMeasureScript>(fact.Formula);
            Text.AddCalculatedFact(
                {fact.Name, fact.Caption, fact.CalculatedOrder, fact.Formula,
                 [script, population](const TfcCellContext &cell) { return script->Run(cell, population.get()); }});
        }
    }

    void SetFilter(const QString &field, const QVariantList &values)
    {
        Native.SetFilter(field, values);
        Text.SetFilter(field, values);
    }

    // Expects each measure's two values to agree in every cell; counts by
    // measure the cells where it shows a value.
    void ExpectAgreement(const QList<Members> &cells, const std::string &variant, QHash<QString, int> &shown) const
    {
        for (const Members &cell : cells) {
            const QVariantMap native = Native.EvaluateCell(cell);
            const QVariantMap text = Text.EvaluateCell(cell);
            for (auto it = native.cbegin(); it != native.cend(); ++it) {
                EXPECT_TRUE(Agree(text.value(it.key()), it.value()))
                    << it.key().toStdString() << " of " << variant << ", cell " << Describe(cell);
                shown[it.key()] += Blank(it.value()) ? 0 : 1;
            }
        }
    }
};

// Adds a row of values in field order at the end of the dataset.
void AppendRow(TClientDataSet &cds, const QVariantList &values)
{
    cds.Append();
    for (int i = 0; i < values.size(); ++i)
        cds.Fields(i)->SetValue(values[i]);
    cds.Post();
}

// Rate rows: cases by region, year, sex and age group, among them a
// stratum on two rows apart, group 0, a tumour without an age (no birth
// date) and a group outside 0..18.
struct TRateCube
{
    TClientDataSet Cds;
    TfcCube Cube;

    TRateCube(const QString &yearField, const QString &ageField)
    {
        const QString ageBase = ageField.mid(2);
        for (const QString &name :
             {QStringLiteral("Z_RegionCD"), yearField, QStringLiteral("Z_Sex"), ageBase, QStringLiteral("Value_1")})
            Cds.AddField(name, ftInteger);
        Cds.AddField(ageField, ftString, 10);
        Cds.CreateDataSet();
        const QVariant none;
        const QVariantList rows[] = {
            {1, 2019, 1, 13, 6},   {1, 2019, 1, 14, 30}, {1, 2019, 2, 13, 20}, {1, 2019, 1, 13, 4}, {1, 2019, 2, 17, 1},
            {1, 2020, 2, 14, 20},  {1, 2020, 1, 15, 20}, {1, 2020, 1, 1, 2},   {1, 2020, 2, 18, 5}, {1, 2020, 1, 0, 3},
            {1, 2020, 2, none, 7}, {1, 2020, 1, 19, 1},  {2, 2020, 1, 16, 3},
        };
        for (QVariantList row : rows) {
            row << (row[3].isNull() ? QString() : QStringLiteral("гр. %1").arg(row[3].toInt()));
            AppendRow(Cds, row);
        }
        Cube.SetDataSet(&Cds);
        Cube.SetBaseField(ageField, ageBase);
        Cube.Open();
    }
};

// Populations the rates divide by: every stratum of the rows, some groups
// of one stratum only, and none at all.
QList<std::pair<std::string, std::shared_ptr<TZOLAP_Population>>> Populations()
{
    auto full = std::make_shared<TZOLAP_Population>();
    auto sparse = std::make_shared<TZOLAP_Population>();
    for (int region : {1, 2})
        for (int year : {2019, 2020})
            for (int sex : {1, 2}) {
                double all = 0;
                for (int group = 0; group <= 18; ++group) {
                    const double people = 900 + 37 * group + 11 * sex + 50 * (year - 2019) + 7 * region;
                    full->Set(region, 0, year, sex, group, people);
                    all += people;
                    if (region == 1 && year == 2020 && group >= 10)
                        sparse->Set(region, 0, year, sex, group, people / 3);
                }
                full->Set(region, 0, year, sex, TZOLAP_Population::AllAges, all);
            }
    sparse->Set(1, 0, 2020, 1, TZOLAP_Population::AllAges, 4000);
    return {{"full population", full},
            {"sparse population", sparse},
            {"empty population", std::make_shared<TZOLAP_Population>()},
            {"no population", nullptr}};
}

// Survival rows as the dataset of a survival table gives them, ordered by
// days: deaths of the tumour and of other causes, those alive, rows on an
// interval's last day and past the period, an unknown status and negative
// days. Sex 3 has one patient, sex 4 only patients alive, sex 5 none.
struct TSurvivalCube
{
    TClientDataSet Cds;
    TfcCube Cube;

    TSurvivalCube()
    {
        for (const char *name : {"Sex", "AliveInfo", "TreatDays"})
            Cds.AddField(name, ftInteger);
        Cds.AddField("Z_AliveInfo", ftString, 10);
        Cds.AddField("Z_TreatDays", ftString, 10);
        Cds.CreateDataSet();
        const int rows[][3] = {
            {1, 0, -5},   {1, 1, 10},   {2, 0, 15},   {1, 0, 20},   {1, 2, 30},   {1, 1, 30},  {1, 1, 45},
            {2, 1, 60},   {1, 0, 90},   {1, 3, 100},  {4, 0, 100},  {1, 2, 200},  {1, 1, 365}, {2, 0, 365},
            {1, 0, 400},  {3, 1, 500},  {1, 1, 700},  {1, 0, 730},  {2, 2, 800},  {4, 0, 900}, {1, 0, 1200},
            {1, 1, 1500}, {2, 1, 1600}, {1, 0, 1825}, {1, 0, 2000}, {2, 1, 2100},
        };
        for (const auto &[sex, status, days] : rows)
            AppendRow(Cds, {sex, status, days, QStringLiteral("код %1").arg(status), QString::number(days)});
        Cube.SetDataSet(&Cds);
        Cube.SetBaseField("Z_AliveInfo", "AliveInfo");
        Cube.SetBaseField("Z_TreatDays", "TreatDays");
        Cube.Open();
    }
};

void ExpectEveryMeasureShown(const QHash<QString, int> &shown, size_t measures)
{
    EXPECT_EQ(size_t(shown.size()), measures);
    for (auto it = shown.cbegin(); it != shown.cend(); ++it)
        EXPECT_GT(it.value(), 0) << it.key().toStdString() << " has a value in no cell";
}

} // namespace

// The two lists above are the whole catalogue.
TEST(ZScriptLoadTextsTest, TheTestsCoverEveryMeasure)
{
    TfcCube cube;
    TfcSlice every(&cube), listed(&cube);
    for (int id = 0; id < 1000; ++id)
        Add_Measure(&every, id, "DS_Year", "Z_AgeGroup");
    for (TZMeasureId id : RateMeasures)
        Add_Measure(&listed, id, "DS_Year", "Z_AgeGroup");
    for (TZMeasureId id : SurvivalMeasures)
        Add_Measure(&listed, id, "DS_Year", "Z_AgeGroup");
    ASSERT_EQ(every.CalculatedFacts().size(), listed.CalculatedFacts().size());
    for (const TfcCalculatedFact &fact : every.CalculatedFacts())
        EXPECT_NE(listed.FindCalculatedFact(fact.CalculatedOrder), nullptr) << fact.Name.toStdString();
}

// The rate measures of incidence and of mortality, with every kind of
// population, with the age group and the sex as filters or not, on cells
// of the whole table, one sex, one stratum, one age group (0 and one
// without an age too), a single row and no rows.
TEST(ZScriptLoadTextsTest, RateMeasureTextsAgreeWithTheirEvaluation)
{
    const std::pair<QString, QString> rates[] = {{"DS_Year", "Z_AgeGroup"}, {"DeathDate_Y", "Z_DeathDate_AgeGroup"}};
    QHash<QString, int> shown;
    for (const auto &[yearField, ageField] : rates) {
        TRateCube cube(yearField, ageField);
        const QList<Members> cells = {
            {},
            {{"Z_Sex", 1}},
            {{yearField, 2020}, {"Z_Sex", 2}},
            {{"Z_RegionCD", 2}},
            {{ageField, 13}},
            {{ageField, 0}},
            {{ageField, QVariant()}},
            {{ageField, 18}, {"Z_Sex", 2}},
            {{yearField, 2019}, {"Z_Sex", 2}, {ageField, 17}},
            {{yearField, 2019}, {"Z_Sex", 1}},
            {{"Z_Sex", 3}},
            {{ageField, 5}},
        };
        for (const auto &[populationName, population] : Populations()) {
            TMeasurePair measures(&cube.Cube, RateMeasures, yearField, ageField, {}, population);
            const std::string variant = yearField.toStdString() + ", " + populationName;
            measures.ExpectAgreement(cells, variant, shown);
            measures.SetFilter(ageField, {13, 14});
            measures.ExpectAgreement(cells, variant + ", age groups filtered", shown);
            measures.SetFilter("Z_Sex", {2});
            measures.ExpectAgreement(cells, variant + ", age groups and sex filtered", shown);
        }
    }
    ExpectEveryMeasureShown(shown, std::size(RateMeasures));
}

// The survival measures under the four methods' presets and the
// parameters a hybrid method can be given: every handling of withdrawals
// (with a-priori survivals inside and outside 0..1), deaths of other causes
// as deaths, exposure from an interval's start, intervals that do not
// divide the period and a period the rows run past.
TEST(ZScriptLoadTextsTest, SurvivalMeasureTextsAgreeWithTheirEvaluation)
{
    const std::pair<const char *, TZVPK_Params> settings[] = {
        {"direct", {1825, 1825, 1, 5, 0, 0, 0}},
        {"actuarial", {1825, 365, 1, 5, 0, 0, 0}},
        {"Kaplan-Meier", {1825, 30, 2, 5, 0, 0, 0}},
        {"hybrid", {1825, 1, 2, 5, 0, 0, 0}},
        {"withdrawn half", {1825, 30, 2, 0, 0, 0, 0}},
        {"withdrawn by survival", {1825, 90, 2, 1, 0, 0, 0}},
        {"withdrawn by survival of intervals", {1825, 365, 1, 2, 0, 0, 0}},
        {"withdrawn a priori 0", {1825, 30, 2, 3, 1, 0, 0}},
        {"withdrawn a priori 1", {1825, 30, 2, 4, 1, 0, 1}},
        {"a priori outside 0..1", {1825, 30, 2, 3, 1, 0, 5}},
        {"a priori negative", {1825, 30, 2, 4, 1, 0, -1}},
        {"contact loss ignored", {1825, 30, 2, 6, 0, 0, 0}},
        {"other deaths as deaths", {1825, 30, 2, 5, 0, 1, 0}},
        {"exposed from the start", {400, 90, 0, 0, 0, 0, 0}},
        {"uneven intervals", {1000, 300, 1, 1, 0, 1, 0}},
    };
    TSurvivalCube cube;
    const QList<Members> cells = {{}, {{"Sex", 1}}, {{"Sex", 2}}, {{"Sex", 3}}, {{"Sex", 4}}, {{"Sex", 5}}};
    QHash<QString, int> shown;
    for (const auto &[name, params] : settings) {
        TZVPK_Settings vpk;
        vpk.Params = params;
        TMeasurePair measures(&cube.Cube, SurvivalMeasures, "DS_Year", "Z_AgeGroup", vpk, {});
        measures.ExpectAgreement(cells, name, shown);
    }
    ExpectEveryMeasureShown(shown, std::size(SurvivalMeasures));
}

// The evaluator refuses what it does not know, so that a text it cannot
// read fails the tests above rather than agreeing as a blank.
TEST(ZScriptLoadTextsTest, TheEvaluatorRefusesTextOutsideItsLanguage)
{
    for (const char *text :
         {"begin Result := Measures.Count; end;", "begin Result := 1 +; end;", "var X: Real; begin end;",
          "begin Break; end;", "begin Result := 'a; end;", "begin end; Result := 1;"})
        EXPECT_THROW(TMeasureScript{QString::fromUtf8(text)}, std::runtime_error) << text;
}
