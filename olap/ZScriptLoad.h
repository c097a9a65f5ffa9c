#pragma once
// The measures of analytic tables: the catalogue, each measure's formula
// text (kept with the slice and shown) and its native evaluation over a
// cube cell's detail rows.
#include "olap/VPK_Params_Ext.h"
#include <QHash>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <memory>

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

// The population the rate measures divide by: by region code, year, sex and
// age group (1 for ages 0-4 ... 18 for 85 and over, 100 all ages), as the
// registry's population view gives it.
class TZOLAP_Population
{
public:
    static constexpr int AllAges = 100;

    void Set(qint32 region, qint32 year, qint32 sex, qint32 group, double people);
    // None when the stratum is not known.
    double Of(const QVariant &region, const QVariant &year, const QVariant &sex, qint32 group) const;

private:
    QHash<quint64, double> FPeople;
};

// The population of a cell by age group (0..18) and of all ages, summed
// over every stratum the cell covers, as the formula texts'
// Population.OfCell reads it; the strata are the region, year, sex and
// age-group fields. A group the cell does not cover has none, and so has
// every group without a population.
struct TZCellPopulation
{
    double Group[19] = {};
    double AllAges = 0;
};
TZCellPopulation ZPopulationOfCell(const TfcCellContext &cell, const TZOLAP_Population *population,
                                   const QStringList &strata);

// The formula text of the measure with the rate's field names put in; empty
// for an id outside the catalogue.
QString ZMeasure_Text(int measureId, const QString &yearField, const QString &ageField, const TZVPK_Settings &vpk = {});

// Adds measure AMeasureId to the slice unless a fact with its calculated
// order is there; an id outside the catalogue adds nothing. The survival
// measures keep the settings they are built with. The rate measures divide
// each age group's cases by the population of every stratum (region, year,
// sex) the cell covers, cases or not: the cell's member of a field it is
// split by, else every value the field takes in the table (within the
// field's own filter); without a population they have none.
void Add_Measure(TfcSlice *ASlice, int AMeasureId, const QString &AYearField, const QString &AAgeField,
                 const TZVPK_Settings &vpk = {}, std::shared_ptr<const TZOLAP_Population> population = {});
