#pragma once
// The population the rates divide by, as the rates report and the analytic
// block both read it: by year, territory (0 the region, else a district) and
// sex (1, 2) in the report age groups, from the registry's own population
// (POPDATA) or the system population (SYSPOPDATA, the region's only). A year
// without population counts none.
#include "standin_server/VmSrRepAges.h"
#include <QHash>
#include <QList>
#include <array>
#include <functional>

class TVmSrDatabase;

class TVmSrPopulation
{
public:
    // The years firstYear..lastYear; the system population is kept as the region's.
    static TVmSrPopulation Load(TVmSrDatabase &db, qint32 firstYear, qint32 lastYear, bool system);

    // The population by age group of the territories (none, or a 0 among
    // them: the region) and the sex (0 both), each year's figures taken
    // yearShare(year) times: person-years when the share is the part of the
    // year a period covers.
    void Sum(const QList<qint32> &areas, qint16 sex, const std::function<double(qint32)> &yearShare,
             double (&out)[VmSrRep::AgeGroups]) const;

private:
    using TGroups = std::array<double, VmSrRep::AgeGroups>;
    struct TKey
    {
        qint32 Area, Year;
        bool operator==(const TKey &) const = default;
    };
    friend size_t qHash(const TKey &key, size_t seed) { return qHashMulti(seed, key.Area, key.Year); }

    QHash<TKey, std::array<TGroups, 3>> FRows; // by sex 1, 2
};
