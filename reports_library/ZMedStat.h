#pragma once
// The load of a statistical form into the dBASE table of the outside
// MedStat program: one record per table row of a form, per year (A1),
// territory (A2) and form (A4), found by its table (A5) and row (A6); the
// value of form column k goes into the field of zero-based index 4 + k.
// The table is read and written with shapelib's dBASE routines.
#include "platform/core/TZResult.h"
#include <QList>
#include <QString>
#include <QtGlobal>
#include <functional>

struct TZMedStatValue
{
    int Column = 0; // the form's column
    QString Text;
    bool AsInteger = true; // detail rows and table 2010 as integers, the summary rows of form No. 35 as texts
};

// Writes the values of one form row; false when the table has no record
// of the row, which stops the load.
using TZMedStatRowSink =
    std::function<bool(const QString &ATable, const QString &ARowNumber, const QList<TZMedStatValue> &AValues)>;

struct TZMedStatLoad
{
    QString FormCode;                                     // "0070000", "0350000"
    std::function<void(qint32 &, QString &)> GetSuppInfo; // year and territory code of the report
    std::function<void()> Restart;                        // the report object's rows from the start
    std::function<bool(const TZMedStatRowSink &)> Rows;   // false when a row stopped the load
};

// The whole load with its dialogs: done with the information where the
// data went, done without a note when the user cancelled, or refused with
// the error that stopped it (what was written before stays written).
TZResult ZLoadToMedStat(const TZMedStatLoad &ALoad);

// Asks for the territory code (pre-filled) and the table file; false when
// the user cancelled. Tests replace it; returns the previous one.
using TZMedStatPrompt = std::function<bool(QString &ATerrCd, QString &AFileName)>;
TZMedStatPrompt ZSetMedStatPrompt(TZMedStatPrompt APrompt);

// The records of one year, territory and form of a MedStat table.
class TZMedStatTable
{
public:
    // Raises Exception when the file is not a dBASE table or lacks A1..A6.
    TZMedStatTable(const QString &AFileName, const QString &AYear, const QString &ATerrCd, const QString &AFormCode);
    ~TZMedStatTable();
    TZMedStatTable(const TZMedStatTable &) = delete;
    TZMedStatTable &operator=(const TZMedStatTable &) = delete;

    int RecordCount() const { return int(FRecords.size()); }
    // The selected record with the table code and row text, -1 for none.
    int Locate(const QString &ATable, const QString &ARow) const;
    // Raises Exception for a value the field cannot take.
    void SetValue(int ARecord, int AFieldIndex, const QString &AText, bool AAsInteger);

private:
    bool FieldEquals(int ARecord, int AField, const QString &AValue) const;

    void *FDbf = nullptr; // the shapelib handle
    int FKeys[6] = {};
    QList<int> FRecords;
};
