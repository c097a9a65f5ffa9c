#pragma once
// The population the rates divide by, as the rates report and the analytic
// block both read it: by year, territory (0 the region, else a district) and
// sex (1, 2) in the report age groups, from the registry's own population
// (POPDATA) or the system population (SYSPOPDATA, the region's only). A year
// without population counts none, and a rate over it is no number: the gaps
// name the years and territories a rate lacks.
#include "standin_server/VmSrRepAges.h"
#include <QHash>
#include <QList>
#include <QString>
#include <array>
#include <functional>

class TVmSrDatabase;

class TVmSrPopulation
{
public:
    // A year in which a territory has no population of a sex asked for: no
    // rows, or nobody in them; or, with an age group (0..17), a year of a
    // period over which that group has cases and nobody.
    struct TGap
    {
        qint32 Area, Year;
        int AgeGroup = -1;
        bool operator==(const TGap &) const = default;
    };

    // The years firstYear..lastYear; the system population is kept as the region's.
    static TVmSrPopulation Load(TVmSrDatabase &db, qint32 firstYear, qint32 lastYear, bool system);

    // The population by age group of the territories (none, or a 0 among
    // them: the region) and the sex (0 both), each year's figures taken
    // yearShare(year) times: person-years when the share is the part of the
    // year a period covers.
    void Sum(const QList<qint32> &areas, qint16 sex, const std::function<double(qint32)> &yearShare,
             double (&out)[VmSrRep::AgeGroups]) const;

    // The years firstYear..lastYear in which one of the territories has no
    // population of the sex, or of one of the two (sex 0, both): a rate of
    // both sexes over the men alone is no rate.
    QList<TGap> Gaps(const QList<qint32> &areas, qint16 sex, qint32 firstYear, qint32 lastYear) const;
    // The age groups of a standardised rate over the territories and years
    // that have cases and nobody: the rate would leave them out.
    static QList<TGap> AgeGaps(const QList<qint32> &areas, qint32 firstYear, qint32 lastYear,
                               const double (&cases)[VmSrRep::AgeGroups],
                               const double (&population)[VmSrRep::AgeGroups]);

    // The user's note on the gaps, one line a territory with its years
    // ("Нет данных о численности населения за 2024 год по району ..."); empty
    // without gaps. Districts are named from the district reference.
    static QString Note(TVmSrDatabase &db, const QList<TGap> &gaps);

private:
    using TGroups = std::array<double, VmSrRep::AgeGroups>;
    struct TKey
    {
        qint32 Area, Year;
        bool operator==(const TKey &) const = default;
    };
    friend size_t qHash(const TKey &key, size_t seed) { return qHashMulti(seed, key.Area, key.Year); }

    static QList<qint32> Chosen(const QList<qint32> &areas);

    QHash<TKey, std::array<TGroups, 3>> FRows; // by sex 1, 2
};
