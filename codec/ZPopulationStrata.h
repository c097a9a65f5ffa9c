#pragma once
// Which strata of a rate's population leave an age group without one, the
// same for the rates report, the analytic block and the analytic tables: a
// stratum of the cases with nobody, and a stratum the rate spans that has
// no population of its own (a group that an open group below 85 covers) in
// a sex and age group with cases. The rate of such a group and the
// standardised and cumulative rates over it have no number, and the notes
// name these strata.
#include <QList>
#include <functional>

// A territory (0 the region, else a district), a year, a sex (1, 2) and an
// age group (0 for 0-4 ... 17 for 85 and over).
struct TZPopStratum
{
    qint32 Area = 0;
    qint32 Year = 0;
    qint16 Sex = 0;
    int AgeGroup = 0;
    bool operator==(const TZPopStratum &) const = default;
};

// The people of a stratum: 0 for nobody (or no figures), NaN for no
// population of its own.
using TZStratumPeople = std::function<double(const TZPopStratum &)>;

// The strata of the cases with nobody or no population of their own, and
// every stratum of the territories and years the rate spans, of a sex and
// age group of the cases, without a population of its own; each once, in
// the order of the cases.
QList<TZPopStratum> ZStrataWithoutPopulation(const QList<TZPopStratum> &cases, const QList<qint32> &areas,
                                             const QList<qint32> &years, const TZStratumPeople &people);
