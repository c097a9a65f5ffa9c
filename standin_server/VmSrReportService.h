#pragma once
// The statistical forms computed from the registry's own tables: form No. 7
// (table 2000 by localisation line, sex and age group, table 2010), form
// No. 35 (its three parts from the patients under observation and the
// summary tables), the crude and standardised rates from the population
// tables, the patients behind one cell of either form, and the stored
// report templates whose lines the results are keyed by.
//
// A figure and the patient list of its cell come from one walk over the
// same rows, so a cell lists exactly the patients counted in it. Rows the
// card refuses count in no cell; a result's note says how many were left
// out, and the call answers it as its text.
#include <QList>
#include <QString>
#include <QVariant>

class TVmSrDatabase;
class TVmSrDispatcher;

void ZVmSrRegisterReportService(TVmSrDispatcher &dispatcher);

// What a calculation is asked for, read from the call's arguments.
struct TVmSrRepParams
{
    qint32 Year = 0; // the reporting year (of the period's end for a period)
    qint32 Beg = 0;  // first and last day of the period as day numbers
    qint32 End = 0;
    QList<qint32> Areas;   // empty: the whole region
    QList<qint32> ObsOrgs; // empty: every observing institution
    bool IsForm_2012 = false;
    bool IsForm_2016 = false;
    bool ObsIgnore = false;  // count patients without an observation in the year too
    bool SysPopData = false; // rates over the system population of the region

    // Reads the year, districts, institutions and the options array; an
    // empty text when they are usable, else the reason.
    QString Read(qint32 year, const QVariant &areas, const QVariant &obsOrgs, const QVariant &options);
};

// Form No. 7: the template result [line code, column 0..19] and table 2010
// [0..7] (elements 1..7; the older edition: cases by sex code 1 and 2).
struct TVmSrF7Result
{
    QVariant TemplateResult;
    QVariant Table2100;
    QString Note; // the rows the card refuses, left out (TVmSrRefusedRows)
};
TVmSrF7Result ZVmSrCalcF7(TVmSrDatabase &db, const TVmSrRepParams &params);

// Form No. 35: [line code, part 1..3, column 4..11] and the summary tables
// 2110 [0..8], 2120 [0..7], 2210 [0..6], 2310 [0..9].
struct TVmSrF35Result
{
    QVariant TemplateResult;
    QVariant Table2110;
    QVariant Table2120;
    QVariant Table2210;
    QVariant Table2310;
    QString Note;
};
TVmSrF35Result ZVmSrCalcF35(TVmSrDatabase &db, const TVmSrRepParams &params);

// Rates per 100 000 person-years of the period: crude [line code, 0 all
// ages, 1..18 age groups] and standardised by the world standard [line
// code, 0 rate, 1 its error]. A rate whose population is missing for a
// year of the period, or is nobody, is no number (NaN) and the note names
// the years and territories without population.
struct TVmSrRTResult
{
    QVariant Crude;
    QVariant Standardised;
    QString Note;
};
TVmSrRTResult ZVmSrCalcRT(TVmSrDatabase &db, const TVmSrRepParams &params);

// The codes of the patients counted in one cell, ascending. Form No. 7:
// table 2000 (column 0..19, row = the line's number) or 2100 (table 2010,
// column = element, row 1). Form No. 35: tables 2100, 2200, 2300 (columns
// 4 and up) and the summary tables 2110, 2120, 2210, 2310 (row 1).
QList<qint32> ZVmSrQueryCellF7(TVmSrDatabase &db, const TVmSrRepParams &params, qint32 table, qint32 column,
                               qint32 row);
QList<qint32> ZVmSrQueryCellF35(TVmSrDatabase &db, const TVmSrRepParams &params, qint32 table, qint32 column,
                                qint32 row);

// The stored template's string: its line lists in the form the client's
// template reads.
QByteArray ZVmSrRTmpDataVL(TVmSrDatabase &db, qint32 form);
