#pragma once
// A list of patient rows that the server fills from a condition: one call
// hands the server the condition and the dataset reopens over its
// provider, both in one round trip. The patient search and the duplicate check are such lists.
#include "foundation/ZEncryptComp.h"
#include <QObject>

class IAppServer;
class TZRc6RApi;

class T_dmPatientRows : public QObject
{
    Q_OBJECT

public:
    // Binds the dataset to the server and the session cipher.
    void Load(IAppServer *AServer, TZRc6RApi *ACipher, bool AIsDataEncryption);

protected:
    // The dataset over AProvider with the working list's first AColumnCount
    // columns and the three text columns behind them.
    T_dmPatientRows(const QString &ADataSetName, const QString &AProvider, int AColumnCount, QObject *parent);

    // Sends the condition through the call (enciphered when the session's
    // data are) with the provider read behind it and reopens the dataset
    // from its packet; True when it holds a row.
    bool PrepareAndOpen(qint32 ADispID, const QString &ACondition);
    IAppServer *Server() const { return FServer; }

    TZClientDataSet *const FRows;

private:
    IAppServer *FServer = nullptr;
    TZRc6RApi *FCipher = nullptr;
    bool FIsDataEncryption = false;
};

// The condition as the session sends conditions: 8-bit text, RC6-enciphered
// from the initial vector when the session's data travel enciphered.
QVariant ZConditionArg(TZRc6RApi *ACipher, bool AIsDataEncryption, const QString &ACondition);
