#pragma once
// The patient search's data: the search dataset over "Provider_FP" and the
// call that hands the server the condition it is filled from.
#include "patient_card/T_dmPatientRows.h"

class T_dmFP : public T_dmPatientRows
{
    Q_OBJECT

public:
    explicit T_dmFP(QObject *parent = nullptr);

    // The working list's eighteen columns in its order, then "Z_FIO",
    // "Z_BirthSdate", "Z_RegInfo".
    TZClientDataSet *const CDS_FP;

    // Sends the condition (enciphered when the session's data are) and
    // opens the dataset; True when it holds a row.
    bool Find(const QString &ACondition);
};
