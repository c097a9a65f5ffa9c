#pragma once
// The note on rates left without a number for want of population, worded
// alike by the rates report, the analytic blocks and the analytic tables:
// one line a territory with its years (and the sex, when only it lacks
// figures, and the age groups, when only they have nobody while they have
// cases), then that those rates are blank.
#include <QList>
#include <QString>

struct TZPopulationGap
{
    qint32 District = 0; // 0 the region
    QString Name;        // the district's name, empty for the region or when unknown
    QList<qint32> Years;
    // The age groups (0 for 0-4 ... 17 for 85 and over) that have cases and
    // nobody; empty when the years have nobody at all.
    QList<int> AgeGroups = {};
    qint32 Sex = 0; // 1 men, 2 women (of the age groups, if any); 0 the population as a whole
};

// Empty without gaps; a territory without years is left out. The gaps of
// age groups of one territory and sex are joined: a group's years on one
// line, and the groups of the same years.
QString ZPopulationGapsNote(const QList<TZPopulationGap> &gaps);
