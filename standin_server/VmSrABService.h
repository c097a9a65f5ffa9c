#pragma once
// The analytic-block reports (Rep_AB_Calc): for each chosen territory or
// localisation, the values of the report's columns as three arrays
// [row, column]: 0 whole numbers, 1 and 2 fractions. The stand-in computes
// the diagnosis indicators (report 8) by territory from its own cards; every
// other report, and every report by localisation, answers zeros in the
// same shape (see README).
#include <QList>
#include <QVariant>

class TVmSrDatabase;
class TVmSrDispatcher;

void ZVmSrRegisterABService(TVmSrDispatcher &dispatcher);

struct TVmSrABParams
{
    qint32 Kind = 0;
    qint32 RowTp = 0;
    qint32 LastColumn = -1;
    QList<qint32> Territories;   // 0 the whole region, else a district
    QList<qint32> Localisations;
    qint32 Beg = 0;              // the period's first and last day (dates kinds)
    qint32 End = 0;
    QList<qint32> Sexes;         // empty: any
    QList<qint32> AreaTps;
    QList<qint32> Stages;
};

// The three result arrays of the report.
QVariantList ZVmSrCalcAB(TVmSrDatabase &db, const TVmSrABParams &params);
