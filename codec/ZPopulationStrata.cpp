#include "codec/ZPopulationStrata.h"
#include <cmath>

QList<TZPopStratum> ZStrataWithoutPopulation(const QList<TZPopStratum> &cases, const QList<qint32> &areas,
                                             const QList<qint32> &years, const TZStratumPeople &people)
{
    QList<TZPopStratum> without;
    const auto add = [&without](const TZPopStratum &stratum) {
        if (!without.contains(stratum))
            without.append(stratum);
    };
    for (const TZPopStratum &stratum : cases) {
        if (!(people(stratum) > 0))
            add(stratum);
        // Another year or territory without a population of this group
        // leaves the group's population over the rate's span unknown.
        for (qint32 area : areas)
            for (qint32 year : years) {
                const TZPopStratum spanned{area, year, stratum.Sex, stratum.AgeGroup};
                if (std::isnan(people(spanned)))
                    add(spanned);
            }
    }
    return without;
}
