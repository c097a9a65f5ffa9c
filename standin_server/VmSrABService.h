#pragma once
// The analytic-block reports (Rep_AB_Calc): for each chosen territory or
// localisation, the values of the report's columns as three arrays
// [row, column]: 0 whole numbers, 1 and 2 fractions. Every report is
// computed from the registry's own tumours, treatments, deaths and
// population; the column definitions are in the README.
#include <QDeadlineTimer>
#include <QList>
#include <QVariant>
#include <atomic>

class TVmSrDatabase;
class TVmSrDispatcher;

void ZVmSrRegisterABService(TVmSrDispatcher &dispatcher);

struct TVmSrABParams
{
    qint32 Kind = 0;
    qint32 RowTp = 0;
    qint32 LastColumn = -1;      // the last server column (the client's last plus its offset)
    QList<qint32> Territories;   // 0 the whole region, else a district
    QList<qint32> Localisations; // codes of the localisation list LocTp
    qint32 LocTp = 0;            // 1 form No. 7, 2 of 2012, 3 C00-C97, 4 D00-D09, 5 of 2016
    qint32 Beg = 0;              // the period: days (reports 8 to 20) or years (23 to 28)
    qint32 End = 0;
    QList<qint32> Sexes; // empty: any
    QList<qint32> Ages;  // age groups 1 (0-4) to 18 (85 and over); empty: any
    QList<qint32> AreaTps;
    QList<qint32> Stages;
    qint32 CalcDay = -32767; // treatments up to this day; none: all
    bool SysPopData = false; // rates over the system population of the region
};

// The three result arrays of the report; a calculation that runs past the
// deadline, or whose stop flag is set (its session ended), stops with an
// exception. Rows the card refuses count nowhere. A rate whose population
// is missing for a year of the period, or is nobody, is no number (NaN).
// note (when given) says how many rows were left out and names the years
// and territories without population; empty when there is nothing to say.
QVariantList ZVmSrCalcAB(TVmSrDatabase &db, const TVmSrABParams &params,
                         QDeadlineTimer deadline = QDeadlineTimer::Forever, const std::atomic<bool> *stop = nullptr,
                         QString *note = nullptr);
