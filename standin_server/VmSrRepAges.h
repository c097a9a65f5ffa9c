#pragma once
// Days, ages, rates, confirmation methods and registration types shared by
// the stand-in's report calculations: day numbers count from 15.04.1960,
// ages are full years in five-year groups 0-4 ... 80-84 and 85 and over,
// rates are per 100 000 and standardised by the world standard population.
#include <QDate>
#include <QList>
#include <QString>
#include <QtGlobal>

namespace VmSrRep {

constexpr qint32 NoDay = -32767;
constexpr int AgeGroups = 18;
const QDate DayZero(1960, 4, 15);

qint32 DayOf(const QDate &date);
bool IsDay(qint32 day);
// yyyymmdd of a day number.
qint32 Ymd(qint32 day);
// 0..17, or -1 when a date is missing or lies before the birth.
int AgeGroup(qint32 birth, qint32 day);

// Confirmed morphologically: method 1 (histologically) or 2 (cytologically),
// the same in every report that counts it.
bool IsMorphConfirmed(qint16 method);

// Died within a year of the diagnosis: fewer than 365 days from the
// diagnosis to the death; the same in form No. 35 and the analytic block. A
// death before the diagnosis (a posthumous card's tumour found after it)
// counts as at day 0, as survival takes it.
bool DiedWithinYear(qint32 dsDay, qint32 deathDay);

// Registered in life: registration type 1 "при жизни, впервые" or 2 "при
// жизни, повторно" (vocabulary 01/19). Only such a card holds its diagnosis
// and registration dates to the death; a posthumous one may carry a tumour
// found after it (at autopsy).
bool RegisteredInLife(qint16 regTp);

// The stage (1 to 4 for I to IV) of a stage code: the codes of a stage and
// its subgroups follow each other (1-4 I, IA, IB, IC; 5-8 II ...; 13-16 IV);
// 0 for in situ, not applicable, unknown and no value.
qint16 StageGroup(qint16 stageCode);

// The treatments of a tumour, as bits: its Oper rows (surgery), Ray rows
// (radiation) and Chem or Horm rows (drugs).
enum TTreat : quint8 { trSurgery = 1, trRadiation = 2, trDrugs = 4 };

// The SQL of a tumour's treatment bits (TTreat) for the diagnosis of alias d:
// its rows dated up to the day of the SQL expression upTo, every row when
// that is NULL.
QString TreatmentsSql(const QString &upTo);

struct TRate
{
    double Rate = 0;
    double Error = 0;
};

// The age groups (0..17) that have cases and nobody in the population.
QList<int> EmptyGroupsWithCases(const double (&cases)[AgeGroups], const double (&population)[AgeGroups]);

// The rate standardised by the world population over the groups whose
// population is known, with its standard error; per 100 000. No number
// (NaN) when a group has cases and nobody (its cases would be lost), or
// when every group has nobody, as the crude rate over them has none.
TRate Standardised(const double (&cases)[AgeGroups], const double (&population)[AgeGroups]);

} // namespace VmSrRep
