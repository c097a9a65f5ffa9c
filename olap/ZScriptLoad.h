#pragma once
// The measures of analytic tables: the catalogue, each measure's formula
// text (kept with the slice and shown) and its native evaluation over a
// cube cell's detail rows.
#include "codec/ZPopulationNote.h"
#include "codec/ZYearShare.h"
#include "olap/VPK_Params_Ext.h"
#include <QHash>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class TfcCellContext;
class TfcSlice;

// The two expressions that put a rate's year and age-group fields into the
// measure texts; created once, case-sensitive.
const QRegularExpression &ZRegExpr_DSYear();
const QRegularExpression &ZRegExpr_AgeGroup();

// World standard population weights of age groups 1 to 18 (sum 100000).
extern const int ZWorldStdWeights[18];

// The measures of the catalogue by their ids, which stored tables keep: a
// measure's child (its error or interval, or a measure it needs ticked) has
// the id of its parent times ten plus 1 to 9.
enum TZMeasureId : int {
    miRawCount = 1,
    miCumulative = 2,
    miCumulativeRisk = 21,
    miAverageAge = 31,
    miMedianAge = 32,
    miStandard = 4,
    miStandardError = 41,
    miStandard95 = 412,
    miStandard99 = 413,
    miSurvival = 5,
    miSurvivalError = 51,
    miSurvival95 = 52,
    miSurvival99 = 53,
};

// The survival settings a survival measure is built with.
struct TZVPK_Settings
{
    TZVPK_Params Params;
    QString RateName = QStringLiteral("Выживаемость (метод Каплана-Мейера)");
};

// The population the rate measures divide by: by region code, district (0
// the region's own figures), year, sex and age group (1 for ages 0-4 ... 18
// for 85 and over, 100 all ages), as the registry's population gives it.
class TZOLAP_Population
{
public:
    static constexpr int AllAges = 100;

    // NaN people: the group has no population of its own (an open group
    // below 85 covers it).
    void Set(qint32 region, qint32 district, qint32 year, qint32 sex, qint32 group, double people);
    // 0 when the stratum has no figures, NaN when it has no population of its own.
    double Of(const QVariant &region, qint32 district, const QVariant &year, const QVariant &sex, qint32 group) const;
    // The districts with figures of their own (in any year), ascending.
    QList<qint32> Districts() const;
    // Those with figures in one of the years or before it: a district's
    // figures missing in a later year (not yet typed, cleared) keep it a
    // district of that year, while a new district's years before its first
    // figures are the other districts' alone.
    QList<qint32> Districts(const QVariantList &years) const;
    // The days of the table's cases: each year's people count for the part
    // of it they cover (ZYearShare), so that a rate is per person-year, and
    // a cell that asks for no year covers every year of it. Whole years,
    // open on both sides, unless set.
    void SetPeriod(const TZDatePeriod &period) { FPeriod = period; }
    const TZDatePeriod &Period() const { return FPeriod; }
    double YearShare(const QVariant &year) const;
    // The sexes (1, 2) the selection keeps its patients to; none when it
    // keeps no sex, so that a cell that asks for no sex covers both.
    void SetSexes(const std::optional<QList<qint32>> &sexes) { FSexes = sexes; }
    const std::optional<QList<qint32>> &Sexes() const { return FSexes; }
    // The sex (1, 2) of a topography code or group in the vocabulary (its
    // own, else that of all its sites), 0 for both.
    void SetSiteSex(qint32 top, qint32 sex);
    qint32 SiteSex(const QVariant &top) const;

private:
    struct TKey
    {
        qint32 Region, District, Year, Sex, Group;
        bool operator==(const TKey &) const = default;
    };
    friend size_t qHash(const TKey &key, size_t seed)
    {
        return qHashMulti(seed, key.Region, key.District, key.Year, key.Sex, key.Group);
    }

    QHash<TKey, double> FPeople;
    QList<qint32> FDistricts;
    QHash<qint32, qint32> FFirstYears; // a district's first year with figures
    TZDatePeriod FPeriod;
    std::optional<QList<qint32>> FSexes;
    QHash<qint32, qint32> FSiteSexes;
};

// The strata fields of a rate table's cells, as the formula texts name them:
// region, district, year, sex, age group and topography.
struct TZPopulationStrata
{
    QString Region, District, Year, Sex, AgeGroup, Top;
};

// The population of a cell by age group (0..18) and of all ages, summed over
// every stratum the cell covers, each year's people for the part of it the
// table's period covers (TZOLAP_Population::YearShare: person-years), as the
// formula texts' Population.OfCell reads it. The period and the territory are
// those the cell asks for, whichever of them have a case: the years of its
// member of the year field or of the year filter (within the five years of its
// member or filter of the five-year field), else every year of the table's
// period (TZOLAP_Population::Period; the years of the table where it is open
// on both sides, its dates not known); the districts of its member of the
// district field or of the district filter, else the region (the region's
// own figures of a year only when they cover every district with figures in
// that year or before it, TZOLAP_Population::Districts, or the population
// has no district figures). The sexes: the cell's member or the sex filter,
// else those the selection keeps (TZOLAP_Population::Sexes), else both; of a
// site of one sex (every topography covered, or the topography group the
// cell is split by, of one sex in the vocabulary, TZOLAP_Population::SiteSex)
// only that sex. The other fields cover the cell's member, else every value
// the field takes in the table. A group the cell does not cover has none, and so has every group
// without a population, every group without a population of its own in a
// covered stratum (region, district, year, sex) and every group of which a
// stratum of the cell's cases has nobody (ZStrataWithoutPopulation): a rate of
// that group would divide those cases by the other strata's people. The
// population is not known (Known false, Population.IsKnown) when a covered
// year of a covered territory has nobody of a covered sex, or a covered
// patient's district is not known while the cell does not cover the whole
// region: the rates are then blank rather than over other people.
struct TZCellPopulation
{
    double Group[19] = {};
    double AllAges = 0;
    bool Known = false;
};
TZCellPopulation ZPopulationOfCell(const TfcCellContext &cell, const TZOLAP_Population *population,
                                   const TZPopulationStrata &strata);

// The strata fields of the rate measures with the rate's year and age-group fields.
TZPopulationStrata ZRateStrata(const QString &yearField, const QString &ageField);

// For the user's note (without the districts' names): the years without
// population, by the sex without figures (0 both), and the strata (year, sex, age group) that leave a group with
// cases without a population (ZStrataWithoutPopulation) of
// each territory a rate table covers as a whole (as ZPopulationOfCell takes
// them) and of each district the rows have, as a cell of that district
// takes it; the region is district 0, each territory's years before its
// strata.
QList<TZPopulationGap> ZPopulationGaps(const TfcSlice &table, const TZOLAP_Population &population,
                                       const TZPopulationStrata &strata);

// The formula text of the measure with the rate's field names put in; empty
// for an id outside the catalogue.
QString ZMeasure_Text(int measureId, const QString &yearField, const QString &ageField, const TZVPK_Settings &vpk = {});

// Adds measure AMeasureId to the slice unless a fact with its calculated
// order is there; an id outside the catalogue adds nothing. The survival
// measures keep the settings they are built with. The rate measures divide
// each age group's cases by the population of every stratum the cell
// covers, cases or not (ZPopulationOfCell); without a population they have
// none.
void Add_Measure(TfcSlice *ASlice, int AMeasureId, const QString &AYearField, const QString &AAgeField,
                 const TZVPK_Settings &vpk = {}, std::shared_ptr<const TZOLAP_Population> population = {});
