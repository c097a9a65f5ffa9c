#pragma once
// The card side's objects of one session, made once after the login: the
// data modules of the card, the search and the duplicate check, the card
// model and the working list. The main form's "Пациенты" then runs
//     ZShowPatients(module.Env(), mainForm);
#include "foundation/ZEncryptComp.h"
#include "patient_card/Patients.h"
#include "patient_card/_DM_FP_FB.h"
#include "patient_card/_DM_ID_FB.h"
#include "patient_card/_DM_PI_FB.h"
#include <memory>

class TZRefUsers;
class TZSession;

class TZPatientsModule
{
public:
    // Over the session's server, cipher, system data and user; the windows
    // of its environment call the client's functions AServices.
    TZPatientsModule(TZSession &ASession, const TZRefUsers &ARefUsers, const TZPatientsServices &AServices);
    ~TZPatientsModule();
    TZPatientsModule(const TZPatientsModule &) = delete;
    TZPatientsModule &operator=(const TZPatientsModule &) = delete;

    TZPatientsEnv Env();

    T_dmPI dmPI;
    T_dmFP dmFP;
    T_dmID dmID;
    TZClientDataSet CDS_UserHist;
    std::unique_ptr<TZPatientInfo> PI;
    std::unique_ptr<TZWorkingList> WL;

private:
    TZSysInfo *FSysInfo;
    TZUserInfo *FUserInfo;
    const TZPatientsServices &FServices;
};
