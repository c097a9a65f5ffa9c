/*
 * Builds the card side of a session: it loads the data modules over the session's server and
 * cipher, then the card model over them, then the working list over the model. Env hands out
 * pointers to all of them.
 */
#include "patient_card/ZPatientsModule.h"
#include "patient_card/ZPatientInfo.h"
#include "patient_card/ZWorkingList.h"
#include "session/TZSession.h"

TZPatientsModule::TZPatientsModule(TZSession &ASession, const TZRefUsers &ARefUsers,
                                   const TZPatientsServices &AServices)
    : FSysInfo(ASession.SysInfo), FUserInfo(ASession.UserInfo), FServices(AServices)
{
    IAppServer *server = ASession.AppServer;
    TZRc6RApi *cipher = &ASession.Cipher;
    const bool encrypted = ASession.IsDataEncryption;
    dmFP.Load(server, cipher, encrypted);
    dmID.Load(server, cipher, encrypted);
    for (TZClientDataSet *dataSet : dmPI.DataSets())
        dataSet->Load_ZEncrypt(cipher, encrypted);
    CDS_UserHist.Load_ZEncrypt(cipher, encrypted);
    // PI takes dmFP's and dmID's datasets and CDS_UserHist, so they are loaded first. WL below
    // takes PI, so it comes last.
    PI = std::make_unique<TZPatientInfo>(ASession, ARefUsers, FSysInfo, FUserInfo, dmFP.CDS_FP, dmID.CDS_ID_Check,
                                         &CDS_UserHist, server, QStringLiteral("Provider_UserHist"));
    PI->Load_DataSets(&dmPI, server, cipher, encrypted);
    WL = std::make_unique<TZWorkingList>(PI.get(), FUserInfo, server);
}

TZPatientsModule::~TZPatientsModule() = default;

TZPatientsEnv TZPatientsModule::Env()
{
    return {PI.get(), WL.get(), FUserInfo, FSysInfo, &dmPI, &dmFP, &dmID, &FServices};
}
