#include "patient_card/_DM_FP_FB.h"
#include "foundation/TZRc6RApi.h"
#include "patient_card/_DM_PI_FB.h"
#include "platform/remote/DispCatalogue.h"
#include "platform/remote/IAppServer.h"

T_dmFP *_dmFP = nullptr;

QVariant ZConditionArg(TZRc6RApi *ACipher, bool AIsDataEncryption, const QString &ACondition)
{
    QVariant value;
    ACipher->EncryptStringToVariant(ACondition, AIsDataEncryption, true, value);
    return value;
}

T_dmFP::T_dmFP(QObject *parent) : QObject(parent), CDS_FP(new TZClientDataSet(this))
{
    CDS_FP->setObjectName(QStringLiteral("CDS_FP"));
    CDS_FP->SetProviderName(QStringLiteral("Provider_FP"));
    ZAddPatientRowFields(CDS_FP);
    ZAddPatientRowTextFields(CDS_FP);
    CDS_FP->OnCalcFields = [this](TClientDataSet *ds) { CDS_FPCalcFields(ds); };
}

T_dmFP::~T_dmFP()
{
    if (_dmFP == this)
        _dmFP = nullptr;
}

void T_dmFP::Load(IAppServer *AServer, TZRc6RApi *ACipher, bool AIsDataEncryption)
{
    FServer = AServer;
    FCipher = ACipher;
    FIsDataEncryption = AIsDataEncryption;
    CDS_FP->SetRemoteServer(AServer);
    CDS_FP->Load_ZEncrypt(ACipher, AIsDataEncryption);
}

bool T_dmFP::Find(const QString &ACondition)
{
    QVariantList args{ZConditionArg(FCipher, FIsDataEncryption, ACondition)};
    FServer->Call(ZDisp::FindPatient_Prepare, args);
    CDS_FP->Close();
    CDS_FP->Open();
    return !CDS_FP->IsEmpty();
}

void T_dmFP::CDS_FPCalcFields(TClientDataSet *DataSet)
{
    ZCalcPatientRowTexts(DataSet);
}
