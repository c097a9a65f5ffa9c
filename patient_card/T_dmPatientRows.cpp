/*
 * Wraps a client dataset of patient rows whose fields are set up at construction. Load binds the
 * server and the cipher, and PrepareAndOpen needs Load first because it calls through the stored
 * server and cipher.
 */
#include "patient_card/T_dmPatientRows.h"
#include "codec/TZRc6RApi.h"
#include "patient_card/_DM_PI_FB.h"
#include "platform/remote/IAppServer.h"

QVariant ZConditionArg(TZRc6RApi *ACipher, bool AIsDataEncryption, const QString &ACondition)
{
    QVariant value;
    ACipher->EncryptStringToVariant(ACondition, AIsDataEncryption, true, value);
    return value;
}

T_dmPatientRows::T_dmPatientRows(const QString &ADataSetName, const QString &AProvider, int AColumnCount,
                                 QObject *parent)
    : QObject(parent), FRows(new TZClientDataSet(this))
{
    FRows->setObjectName(ADataSetName);
    FRows->SetProviderName(AProvider);
    ZAddPatientRowFields(FRows, AColumnCount);
    ZAddPatientRowTextFields(FRows);
    // The text columns are computed by ZCalcPatientRowTexts each time the dataset calculates its
    // fields.
    FRows->OnCalcFields = [](TClientDataSet *ds) { ZCalcPatientRowTexts(ds); };
}

void T_dmPatientRows::Load(IAppServer *AServer, TZRc6RApi *ACipher, bool AIsDataEncryption)
{
    FServer = AServer;
    FCipher = ACipher;
    FIsDataEncryption = AIsDataEncryption;
    FRows->SetRemoteServer(AServer);
    FRows->Load_ZEncrypt(ACipher, AIsDataEncryption);
}

bool T_dmPatientRows::PrepareAndOpen(qint32 ADispID, const QString &ACondition)
{
    QVariantList args{ZConditionArg(FCipher, FIsDataEncryption, ACondition)};
    FRows->OpenReceived(
        FServer->CallThenGetRecords(ADispID, args, FRows->ProviderName(), -1, FRows->PacketsEnciphered()));
    // The dataset is reopened from the returned packet even when it has no rows.
    return !FRows->IsEmpty();
}
