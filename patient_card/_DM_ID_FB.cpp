#include "patient_card/_DM_ID_FB.h"
#include "patient_card/_DM_FP_FB.h"
#include "patient_card/_DM_PI_FB.h"
#include "platform/remote/DispSignatures.h"
#include "platform/remote/IAppServer.h"
#include "session/ZGlobProc.h"

T_dmID *_dmID = nullptr;

namespace {

constexpr int IdCheckColumnCount = 17;

} // namespace

T_dmID::T_dmID(QObject *parent) : QObject(parent), CDS_ID_Check(new TZClientDataSet(this))
{
    CDS_ID_Check->setObjectName(QStringLiteral("CDS_ID_Check"));
    CDS_ID_Check->SetProviderName(QStringLiteral("Provider_ID_Check"));
    ZAddPatientRowFields(CDS_ID_Check, IdCheckColumnCount);
    ZAddPatientRowTextFields(CDS_ID_Check);
    CDS_ID_Check->OnCalcFields = [this](TClientDataSet *ds) { CDS_ID_CheckCalcFields(ds); };
}

T_dmID::~T_dmID()
{
    if (_dmID == this)
        _dmID = nullptr;
}

void T_dmID::Load(IAppServer *AServer, TZRc6RApi *ACipher, bool AIsDataEncryption)
{
    FServer = AServer;
    FCipher = ACipher;
    FIsDataEncryption = AIsDataEncryption;
    CDS_ID_Check->SetRemoteServer(AServer);
    CDS_ID_Check->Load_ZEncrypt(ACipher, AIsDataEncryption);
}

bool T_dmID::Prepare(const QString &AFilter)
{
    QVariantList args{ZConditionArg(FCipher, FIsDataEncryption, AFilter)};
    FServer->Call(ZDisp::IdCheck_Prepare, args);
    CDS_ID_Check->Close();
    CDS_ID_Check->Open();
    return !CDS_ID_Check->IsEmpty();
}

bool T_dmID::CanTake(qint32 ADBCD, qint32 ACD, qint32 &ACode, QString &AText)
{
    QVariantList args{ADBCD, ACD};
    const QVariant result = FServer->Call(ZDisp::Patient_CanTake, args);
    ACode = ZDispOut(ZDisp::Patient_CanTake, args, QStringLiteral("Code")).toInt();
    AText = ZDispOut(ZDisp::Patient_CanTake, args, QStringLiteral("Text")).toString();
    ZCheckTerminate(ACode, AText);
    return result.toBool();
}

void T_dmID::CDS_ID_CheckCalcFields(TClientDataSet *DataSet)
{
    ZCalcPatientRowTexts(DataSet);
}
