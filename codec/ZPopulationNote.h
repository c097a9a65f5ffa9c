#pragma once
// The note on rates left without a number for want of population, worded
// alike by the rates report, the analytic blocks and the analytic tables:
// one line a territory with its years, then that those rates are blank.
#include <QList>
#include <QString>

struct TZPopulationGap
{
    qint32 District = 0; // 0 the region
    QString Name;        // the district's name, empty for the region or when unknown
    QList<qint32> Years;
};

// Empty without gaps; a territory without years is left out.
QString ZPopulationGapsNote(const QList<TZPopulationGap> &gaps);
