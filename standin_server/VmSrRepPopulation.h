#pragma once
// The population the rates divide by, as the rates report and the analytic
// block both read it: by year, territory (0 the region, else a district) and
// sex (1, 2) in the report age groups, from the registry's own population
// (POPGROUPS of VmSrPopGroups.h) or the system population (SYSPOPDATA, the
// region's only), so that its groups are those of every figure. A year
// without population counts none, and a rate over it is no number: the gaps
// name the years and territories a rate lacks, and the strata (territory,
// year, sex, age group) that have cases and nobody.
#include "standin_server/VmSrRepAges.h"
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <array>
#include <functional>

class TVmSrDatabase;

class TVmSrPopulation
{
public:
    // A year in which a territory has no population of a sex asked for: no
    // rows, or nobody in them, of the sex (1, 2) or of both (0); or, with an
    // age group (0..17) and a sex (1, 2), a stratum that has cases and nobody.
    struct TGap
    {
        qint32 Area, Year;
        int AgeGroup = -1;
        qint16 Sex = 0;
        bool operator==(const TGap &) const = default;
    };
    friend size_t qHash(const TGap &gap, size_t seed)
    {
        return qHashMulti(seed, gap.Area, gap.Year, gap.AgeGroup, gap.Sex);
    }

    // The strata a rate's cases with an age fall in, each kept as the gap it
    // would be: the region's when the rate takes the region's figures, else
    // the patient's district.
    class TCaseStrata
    {
    public:
        explicit TCaseStrata(const QList<qint32> &areas) : FRegion(Chosen(areas) == QList<qint32>{0}) {}
        void Add(qint32 area, qint32 year, qint16 sex, int ageGroup);
        const QSet<TGap> &Strata() const { return FStrata; }

    private:
        bool FRegion;
        QSet<TGap> FStrata;
    };

    // The years firstYear..lastYear; the system population is kept as the region's.
    static TVmSrPopulation Load(TVmSrDatabase &db, qint32 firstYear, qint32 lastYear, bool system);

    // The population by age group of the territories (none, or a 0 among
    // them: the region) and the sex (0 both), each year's figures taken
    // yearShare(year) times: person-years when the share is the part of the
    // year a period covers. A group that a stratum has no population of
    // (one an open group below 85 covers) is NaN.
    void Sum(const QList<qint32> &areas, qint16 sex, const std::function<double(qint32)> &yearShare,
             double (&out)[VmSrRep::AgeGroups]) const;
    // The same of all ages, whole whatever the layout.
    double AllAgesSum(const QList<qint32> &areas, qint16 sex, const std::function<double(qint32)> &yearShare) const;

    // The years firstYear..lastYear in which one of the territories has no
    // population of the sex, or of one of the two (sex 0, both): a rate of
    // both sexes over the men alone is no rate.
    QList<TGap> Gaps(const QList<qint32> &areas, qint16 sex, qint32 firstYear, qint32 lastYear) const;
    // The strata of the cases, of the rate's sex (0 both), that have nobody,
    // and those of the territories and years firstYear..lastYear of a sex
    // and age group of the cases without a population of their own
    // (ZStrataWithoutPopulation): the rate of each one's age group and the
    // standardised rate over it have no number, which a sum over the other
    // strata would give.
    QList<TGap> EmptyStrata(const TCaseStrata &cases, qint16 sex, const QList<qint32> &areas, qint32 firstYear,
                            qint32 lastYear) const;
    // Whether one of the gaps is of the age group (0..17).
    static bool HasAgeGroup(const QList<TGap> &gaps, int ageGroup);

    // The user's note on the gaps, one line a territory with its years
    // ("Нет данных о численности населения за 2024 год по району ..."); empty
    // without gaps. Districts are named from the district reference.
    static QString Note(TVmSrDatabase &db, const QList<TGap> &gaps);

private:
    // The age groups, then all ages.
    static constexpr size_t AllAges = VmSrRep::AgeGroups;
    using TGroups = std::array<double, AllAges + 1>;
    struct TKey
    {
        qint32 Area, Year;
        bool operator==(const TKey &) const = default;
    };
    friend size_t qHash(const TKey &key, size_t seed) { return qHashMulti(seed, key.Area, key.Year); }

    static QList<qint32> Chosen(const QList<qint32> &areas);
    // The people of a sex (1, 2) and age group (0..17) of a territory's
    // year: NaN without a population of its own, 0 without figures.
    double People(qint32 area, qint32 year, qint16 sex, int ageGroup) const;

    QHash<TKey, std::array<TGroups, 3>> FRows; // by sex 1, 2
};
