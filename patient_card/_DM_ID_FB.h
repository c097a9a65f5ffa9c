#pragma once
// The duplicate check's data: the list of patients with similar
// identification data over "Provider_ID_Check", the call that hands the
// server its filter, and whether the user may take one of them.
#include "foundation/ZEncryptComp.h"
#include <QObject>

class IAppServer;
class TZRc6RApi;

class T_dmID : public QObject
{
    Q_OBJECT

public:
    explicit T_dmID(QObject *parent = nullptr);
    ~T_dmID() override;

    // The working list's first seventeen columns (no insurance number),
    // then "Z_FIO", "Z_BirthSDate", "Z_RegInfo".
    TZClientDataSet *CDS_ID_Check;

    void Load(IAppServer *AServer, TZRc6RApi *ACipher, bool AIsDataEncryption);
    // Sends the filter and opens the list; True when it holds a row.
    bool Prepare(const QString &AFilter);
    // May the user take the patient into his work (Patient_CanTake); the
    // server's code and text come back.
    bool CanTake(qint32 ADBCD, qint32 ACD, qint32 &ACode, QString &AText);

    void CDS_ID_CheckCalcFields(TClientDataSet *DataSet);

private:
    IAppServer *FServer = nullptr;
    TZRc6RApi *FCipher = nullptr;
    bool FIsDataEncryption = false;
};

extern T_dmID *_dmID;
