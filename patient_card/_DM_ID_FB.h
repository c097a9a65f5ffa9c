#pragma once
// The duplicate check's data: the list of patients with similar
// identification data over "Provider_ID_Check", the call that hands the
// server its filter, and whether the user may take one of them.
#include "patient_card/T_dmPatientRows.h"
#include "platform/core/TZResult.h"

class T_dmID : public T_dmPatientRows
{
    Q_OBJECT

public:
    explicit T_dmID(QObject *parent = nullptr);

    // The working list's first seventeen columns (no insurance number),
    // then "Z_FIO", "Z_BirthSDate", "Z_RegInfo" and the match rank "Z_Match".
    TZClientDataSet *const CDS_ID_Check;

    // Sends the filter and opens the list; True when it holds a row.
    bool Prepare(const QString &AFilter);
    // The closest match first: the same names (as names compare: capitals,
    // Ё as Е) and birth date, then the same names, then the same birth
    // date, the rest in the server's order; the first row becomes current.
    void OrderByMatch(const QString &AFamily, const QString &AName, const QString &APatronymic, qint32 ABirthSDate);
    // May the user take the patient into his work (Patient_CanTake): else
    // refused, as information, with why.
    TZResult CanTake(qint32 ADBCD, qint32 ACD);
};
