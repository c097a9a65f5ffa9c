#include "patient_card/ZPatientsModule.h"
#include "patient_card/ZPatientInfo.h"
#include "patient_card/ZWorkingList.h"

TZPatientsModule::TZPatientsModule(IAppServer *AServer, TZSysInfo *ASysInfo, TZUserInfo *AUserInfo, TZRc6RApi *ACipher,
                                   bool AIsDataEncryption)
    : FSysInfo(ASysInfo), FUserInfo(AUserInfo)
{
    dmFP.Load(AServer, ACipher, AIsDataEncryption);
    dmID.Load(AServer, ACipher, AIsDataEncryption);
    for (TZClientDataSet *dataSet : dmPI.DataSets())
        dataSet->Load_ZEncrypt(ACipher, AIsDataEncryption);
    CDS_UserHist.Load_ZEncrypt(ACipher, AIsDataEncryption);
    PI = std::make_unique<TZPatientInfo>(ASysInfo, AUserInfo, dmFP.CDS_FP, dmID.CDS_ID_Check, &CDS_UserHist, AServer,
                                         QStringLiteral("Provider_UserHist"));
    PI->Load_DataSets(&dmPI, AServer, ACipher, AIsDataEncryption);
    WL = std::make_unique<TZWorkingList>(PI.get(), AUserInfo, AServer);
}

TZPatientsModule::~TZPatientsModule() = default;

TZPatientsEnv TZPatientsModule::Env()
{
    return {PI.get(), WL.get(), FUserInfo, FSysInfo, &dmPI, &dmFP, &dmID};
}
