/*
 * Reads the population into a hash keyed by territory and year, each entry holding, for sexes 1
 * and 2, the 18 age groups and an all-ages slot. Load is the factory; every other method reads
 * only what it filled. Sum and AllAgesSum weight each year by a share, and Gaps and EmptyStrata
 * find the years and strata a rate cannot divide by. Note names them for the user. Chosen turns an
 * empty list, or one with 0 in it, into the region {0} for every method.
 */
#include "standin_server/VmSrRepPopulation.h"
#include "codec/ZPopulationNote.h"
#include "codec/ZPopulationStrata.h"
#include "standin_server/VmSrDatabase.h"
#include "standin_server/VmSrPopGroups.h"
#include <QMap>
#include <QStringList>
#include <algorithm>
#include <tuple>

using namespace VmSrRep;

TVmSrPopulation TVmSrPopulation::Load(TVmSrDatabase &db, qint32 firstYear, qint32 lastYear, bool system)
{
    // The source is POPGROUPS or the system population's SQL wrapped as a subquery, so one SELECT
    // fits both; ?1 and ?2 bound the years inclusively.
    TVmSrQuery query(db.Handle(), QStringLiteral("SELECT AreaCd, YEAR_, Sex, AgeGROUP, Population FROM %1 "
                                                 "WHERE YEAR_ BETWEEN ?1 AND ?2")
                                      .arg(system ? QStringLiteral("(%1)").arg(ZVmSrSysPopGroupsSql())
                                                  : QStringLiteral("POPGROUPS")));
    query.Bind(1, firstYear).Bind(2, lastYear);
    TVmSrPopulation population;
    while (query.Step()) {
        const int sex = query.Value(2).toInt();
        const int group = query.Value(3).toInt();
        // Other sexes and group codes are dropped: codes 1..18 become indexes 0..17, and the
        // all-ages code goes to the AllAges slot (18).
        if ((sex != 1 && sex != 2) || !((group >= 1 && group <= AgeGroups) || group == VmSrPopAllAges))
            continue;
        // A group without a population of its own (null) has none, whatever the other rows add.
        const QVariant people = query.Value(4);
        TGroups &groups = population.FRows[{query.Value(0).toInt(), query.Value(1).toInt()}][size_t(sex)];
        // The += adds up duplicate rows of one key. A null adds NaN, which stays NaN whatever is
        // added later. A new hash entry starts as zeros.
        groups[size_t(group == VmSrPopAllAges ? AllAges : group - 1)] += people.isNull() ? qQNaN() : people.toDouble();
    }
    return population;
}

QList<qint32> TVmSrPopulation::Chosen(const QList<qint32> &areas)
{
    // For example {0, 5} gives {0}, so the region is never added to its own districts.
    return areas.isEmpty() || areas.contains(0) ? QList<qint32>{0} : areas;
}

void TVmSrPopulation::Sum(const QList<qint32> &areas, qint16 sex, const std::function<double(qint32)> &yearShare,
                          double (&out)[AgeGroups]) const
{
    // The output is cleared first because the loop below only adds to it.
    for (double &v : out)
        v = 0;
    const QList<qint32> chosen = Chosen(areas);
    for (auto it = FRows.cbegin(); it != FRows.cend(); ++it) {
        if (!chosen.contains(it.key().Area))
            continue;
        const double share = yearShare(it.key().Year);
        for (int g = 0; g < AgeGroups; ++g) {
            const size_t i = size_t(g);
            // With sex 0 both sexes are added, so a NaN in either one makes the group NaN.
            out[g] += share * (sex == 0 ? it.value()[1][i] + it.value()[2][i] : it.value()[size_t(sex)][i]);
        }
    }
}

// This reads the stored all-ages slot instead of adding up the groups, so it stays whole when the
// groups are incomplete.
double TVmSrPopulation::AllAgesSum(const QList<qint32> &areas, qint16 sex,
                                   const std::function<double(qint32)> &yearShare) const
{
    const QList<qint32> chosen = Chosen(areas);
    double all = 0;
    for (auto it = FRows.cbegin(); it != FRows.cend(); ++it)
        if (chosen.contains(it.key().Area))
            all += yearShare(it.key().Year)
                   * (sex == 0 ? it.value()[1][AllAges] + it.value()[2][AllAges] : it.value()[size_t(sex)][AllAges]);
    return all;
}

QList<TVmSrPopulation::TGap> TVmSrPopulation::Gaps(const QList<qint32> &areas, qint16 sex, qint32 firstYear,
                                                   qint32 lastYear) const
{
    QList<TGap> gaps;
    for (qint32 area : Chosen(areas))
        for (qint32 year = firstYear; year <= lastYear; ++year) {
            const auto row = FRows.constFind({area, year});
            // A missing row, a zero and a NaN all count as nobody, since NaN > 0 is false.
            const auto nobody = [&](size_t s) { return row == FRows.cend() || !(row.value()[s][AllAges] > 0); };
            const bool men = nobody(1), women = nobody(2);
            // Named by the sex without figures, whichever sex the rate is
            // of: the population as a whole when both lack them.
            if ((sex != 2 && men) || (sex != 1 && women))
                gaps.append({area, year, -1, men && women ? qint16(0) : men ? qint16(1) : qint16(2)});
        }
    return gaps;
}

void TVmSrPopulation::TCaseStrata::Add(qint32 area, qint32 year, qint16 sex, int ageGroup)
{
    // A case whose age is unknown (-1) forms no stratum. The QSet keeps each stratum once however
    // many cases fall in it.
    if (ageGroup >= 0)
        FStrata.insert({FRegion ? 0 : area, year, ageGroup, sex});
}

double TVmSrPopulation::People(qint32 area, qint32 year, qint16 sex, int ageGroup) const
{
    const auto row = FRows.constFind({area, year});
    // With no row this is 0; a row that exists gives its stored value, which may be NaN.
    return row == FRows.cend() ? 0.0 : row.value()[size_t(sex)][size_t(ageGroup)];
}

QList<TVmSrPopulation::TGap> TVmSrPopulation::EmptyStrata(const TCaseStrata &cases, qint16 sex,
                                                          const QList<qint32> &areas, qint32 firstYear,
                                                          qint32 lastYear) const
{
    QList<TZPopStratum> strata;
    // Only sexes 1 and 2 can match a population row, and a rate of one sex checks that sex alone.
    for (const TGap &stratum : cases.Strata())
        if ((stratum.Sex == 1 || stratum.Sex == 2) && (sex == 0 || stratum.Sex == sex))
            strata.append({stratum.Area, stratum.Year, stratum.Sex, stratum.AgeGroup});
    QList<qint32> years;
    for (qint32 year = firstYear; year <= lastYear; ++year)
        years << year;
    QList<TGap> empty;
    for (const TZPopStratum &s :
         ZStrataWithoutPopulation(strata, Chosen(areas), years, [this](const TZPopStratum &stratum) {
             return People(stratum.Area, stratum.Year, stratum.Sex, stratum.AgeGroup);
         }))
        empty.append({s.Area, s.Year, s.AgeGroup, s.Sex});
    return empty;
}

bool TVmSrPopulation::HasAgeGroup(const QList<TGap> &gaps, int ageGroup)
{
    return std::any_of(gaps.cbegin(), gaps.cend(), [ageGroup](const TGap &gap) { return gap.AgeGroup == ageGroup; });
}

QString TVmSrPopulation::Note(TVmSrDatabase &db, const QList<TGap> &gaps)
{
    // A territory's years without anybody first, then its strata by sex and age group.
    QMap<std::tuple<qint32, bool, qint16, int>, TZPopulationGap> territories;
    for (const TGap &gap : gaps) {
        // The tuple sorts the map by territory, with the whole-year gaps (false) before the strata
        // (true). Gaps with the same key add their years to one entry.
        TZPopulationGap &territory = territories[{gap.Area, gap.AgeGroup >= 0, gap.Sex, gap.AgeGroup}];
        territory.District = gap.Area;
        territory.Sex = gap.Sex;
        territory.Years.append(gap.Year);
        if (gap.AgeGroup >= 0 && territory.AgeGroups.isEmpty())
            territory.AgeGroups.append(gap.AgeGroup);
    }
    for (TZPopulationGap &territory : territories) {
        // The region (0) is not looked up in AREA.
        if (territory.District == 0)
            continue;
        TVmSrQuery query(db.Handle(), QStringLiteral("SELECT Name FROM AREA WHERE CD = ?1"));
        query.Bind(1, territory.District);
        if (query.Step())
            territory.Name = query.Value(0).toString().trimmed();
    }
    return ZPopulationGapsNote(territories.values());
}
