#pragma once
// The patient search's data: the search dataset over "Provider_FP" and the
// call that hands the server the condition it is filled from.
#include "foundation/ZEncryptComp.h"
#include <QObject>

class IAppServer;
class TZRc6RApi;

class T_dmFP : public QObject
{
    Q_OBJECT

public:
    explicit T_dmFP(QObject *parent = nullptr);
    ~T_dmFP() override;

    // The working list's eighteen columns in its order, then "Z_FIO",
    // "Z_BirthSdate", "Z_RegInfo".
    TZClientDataSet *CDS_FP;

    // Binds the dataset to the server and the session cipher.
    void Load(IAppServer *AServer, TZRc6RApi *ACipher, bool AIsDataEncryption);
    // Sends the condition (enciphered when the session's data are) and
    // opens the dataset; True when it holds a row.
    bool Find(const QString &ACondition);

    void CDS_FPCalcFields(TClientDataSet *DataSet);

private:
    IAppServer *FServer = nullptr;
    TZRc6RApi *FCipher = nullptr;
    bool FIsDataEncryption = false;
};

// The global instance, created at program start.
extern T_dmFP *_dmFP;

// The condition as the session sends conditions: 8-bit text, RC6-enciphered
// from the initial vector when the session's data travel enciphered.
QVariant ZConditionArg(TZRc6RApi *ACipher, bool AIsDataEncryption, const QString &ACondition);
