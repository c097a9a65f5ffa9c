#pragma once
// The SELECT text of an analytic table: the query list's patient filter
// rewritten into a derived table of patients (and diagnoses), the chosen
// fields over it, and the keys or counts the cube counts: one row per
// record, a diagnosis count per field combination, or that count joined with
// the population for rates.
#include "codec/ZRefusedRowsNote.h"
#include "olap/ZOLAP.h"
#include <QByteArray>
#include <QList>

// Rewrites the filter in place: drops its select list and selects the
// distinct patient keys, with the diagnosis key when one row per diagnosis
// is asked for.
void Prepare_FilterSQL(QByteArray &filter, bool isDsInfo_OLAP, bool foundC);

// The text of the form the flags choose; empty when no form fits. The
// rates' grouped count keeps only the rows of the case condition, when one
// is given.
QByteArray ZGet_OLAP_SQL(const QByteArray &filter, const TZFieldsAA &fields, bool needValue1, bool needValue2,
                         bool needValue3, const QByteArray &regionExpr, const QByteArray &yearField,
                         const QByteArray &ageField, bool dsJoin, const QByteArray &caseCondition = QByteArray());

// What a rate table counts as its cases: the rows whose date of the table's
// kind (Z_3.DsSDate the diagnosis, Z_2.DeathSDate the death) is known and
// that the card accepts; the sites of one sex are the topography codes
// the card holds to women and to men, and the registration types in life
// those whose diagnosis date it holds to the death.
struct TZRateRows
{
    QByteArray DateColumn;
    QList<qint32> FemaleSites, MaleSites;
    QList<qint32> RegTpsInLife;
};
// The condition over Z_2 and Z_3 that keeps those rows.
QByteArray ZGet_RateCaseCondition(const TZRateRows &rows);
// The registry's first and last day of the table's kind (columns FirstDay
// and LastDay) over the rows the card accepts, whoever is selected.
QByteArray ZGet_RateDaysSQL(const TZRateRows &rows);
// The rows of the table's kind that the card refuses, counted by reason
// (TZRefusedReason): columns Reason and N, over the rewritten filter.
QByteArray ZGet_RefusedCountSQL(const QByteArray &filter, bool dsJoin, const TZRateRows &rows);
// The plain form (one row per record) or the grouped form (a diagnosis
// count per field combination); empty when the flags fit neither.
QByteArray ZGet_OLAP_SQL_Main(const QByteArray &filter, const TZFieldsAA &fields, bool needValue1, bool needValue2,
                              bool isPlain, bool dsJoin);
// The grouped text joined with the population of the row's age group and
// of all ages.
QByteArray ZGet_OLAP_SQL_Rate(const QByteArray &inner, const TZFieldsAA &fields, const QByteArray &regionExpr,
                              const QByteArray &yearField, const QByteArray &ageField);

// Width kinds of the code columns of a composite key.
constexpr int ComplexCD_Width5 = 2;
constexpr int ComplexCD_Width10 = 3;
// The region part of the database code and the code columns joined by "-";
// raises EZRuntimeError when the lists differ in length or a width kind is
// unknown.
QByteArray ZGet_ComplexCD(const QByteArray &dbcdColumn, const QList<QByteArray> &codeColumns,
                          const QList<int> &widthKinds, const QByteArray &alias);
// The two keys the cube counts: a diagnosis and a patient.
QByteArray ZGet_ComplexCD_Value1();
QByteArray ZGet_ComplexCD_Value2();
// Splits a composite key at its first "-"; a side that is no integer raises
// EZRuntimeError.
void ZParse_ComplexCD(const QString &text, qint32 &first, qint32 &second);

// Days from the diagnosis date to the patient's last contact, as a
// subquery over Z_1 and Z_3 of the plain form: the latest date of the
// diagnosis, its treatment and the patient's observations and stays, or the
// death when one is recorded (no contact comes after it). A death before
// the diagnosis gives negative days on a card registered in life (one of
// the registration types given), which the card refuses; on any other it
// gives 0, a death on the day of the diagnosis.
QByteArray ZGet_TreatDaysSQL(const QList<qint32> &regTpsInLife);
