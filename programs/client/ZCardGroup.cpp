/*
 * Builds the card group over the client. The patients module is made from the session, the
 * reference registry and the client's patients services. The diagnosis and operation trees are
 * then handed to its patient info, and the display sources and the registration card are wired.
 * Next the recent patients are read and the services are pointed at this group. The services'
 * functions capture this group, so the destructor empties them before the client goes on without
 * it.
 */
#include "programs/client/ZCardGroup.h"
#include "codec/TZRc6RApi.h"
#include "foundation/TZCheckedVocTree.h"
#include "foundation/TZSVoc.h"
#include "foundation/ZEditModes.h"
#include "patient_card/RefUser.h"
#include "patient_card/RegMap.h"
#include "patient_card/TZRefUsers.h"
#include "patient_card/ZDsList.h"
#include "patient_card/ZPatientInfo.h"
#include "patient_card/ZPatientsModule.h"
#include "patient_card/ZWorkingList.h"
#include "programs/client/ZClient.h"
#include "programs/client/ZVmLoad.h"
#include "queries_reports/ZShowRep_Cho.h"
#include "session/TZSession.h"
#include "session/ZUserHist_FB.h"
#include "session/ZUserInfo.h"

TZCardGroup::TZCardGroup(TZClient &AClient)
    : FSession(AClient.Session),
      FServices(AClient.PatientsServices),
      FModule(std::make_unique<TZPatientsModule>(FSession, AClient.RefUserRegistry, FServices))
{
    FModule->PI->SetVocs(&AClient.VocTree("ZVocSick"), &AClient.VocTree("ZVocOper"));
    BindDisplaySources(AClient);
    CreateRegMap(AClient);
    // Reads the user's recent patients; SaveRecentPatients writes them back when the group is
    // released.
    FModule->PI->UH()->Load();
    // SetServices comes last because it stores FRegMap.get() as the card window and calls FRegMap
    // from RegistrationCard; before CreateRegMap that pointer would be null.
    SetServices(*AClient.RepCodes, AClient.RefUserRegistry);
}

TZCardGroup::~TZCardGroup()
{
    // The client's services outlive this group, and each of these five either captures this or
    // points at FRegMap; emptying them keeps later callers from reaching a destroyed group.
    FServices.RegistrationCard = nullptr;
    FServices.CardWindow = nullptr;
    FServices.CellList = nullptr;
    FServices.NoObsList = nullptr;
    FServices.EditRefUser = nullptr;
}

TZPatientsEnv TZCardGroup::Env()
{
    return FModule->Env();
}

TZResult TZCardGroup::SaveRecentPatients()
{
    return FModule->PI->UH()->Save();
}

void TZCardGroup::BindDisplaySources(TZClient &AClient)
{
    // The two number lambdas capture the raw patient-info pointer, so they are valid only while
    // FModule lives. The small vocabularies are looked up by each id of ZVmLoadSVocIDs, converted
    // to Latin-1 for the session.
    TZPatientInfo *pi = FModule->PI.get();
    TZPIDisplaySources sources;
    sources.ZVocSick = &AClient.VocTree("ZVocSick");
    sources.ZVocMorph = &AClient.VocTree("ZVocMorph");
    sources.ZVocOper = &AClient.VocTree("ZVocOper");
    sources.ZVocComp = &AClient.VocTree("ZVocComp");
    sources.ZVocPrep = &AClient.VocTree("ZVocPrep");
    for (const QString &id : ZVmLoadSVocIDs())
        sources.SVocs.insert(id, FSession.SVoc(id.toLatin1()));
    sources.RefMedOrg = AClient.RefUserRegistry.RefUser(TZRefUserID::MedicalInstitutions);
    sources.RefSurgDoc = AClient.RefUserRegistry.RefUser(TZRefUserID::Surgeons);
    sources.RefZLab = AClient.RefUserRegistry.RefUser(TZRefUserID::Laboratories);
    sources.GetDsNumber = [pi](qint32 ADsCD) { return pi->GetDsNumber(ADsCD); };
    sources.DsTopOfNumber = [pi](qint32 ANumber) { return pi->DsList->TopOfNumber(ANumber); };
    FModule->dmPI.SetDisplaySources(sources);
}

void TZCardGroup::CreateRegMap(TZClient &AClient)
{
    // The card receives every tree and reference it shows through this one context. ZSVocArea and
    // ZSVocObsOrg are the same objects as RefArea and RefObsOrg, used again in their
    // small-vocabulary role.
    TZCardContext context;
    context.Session = &FSession;
    context.RefUsers = &AClient.RefUserRegistry;
    context.PI = FModule->PI.get();
    context.WL = FModule->WL.get();
    context.ZVocSick = &AClient.VocTree("ZVocSick");
    context.ZVocMorph = &AClient.VocTree("ZVocMorph");
    context.ZVocSubArea = &AClient.VocTree("ZVocSubArea");
    context.ZVocProf = &AClient.VocTree("ZVocProf");
    context.ZVocObsDoc = &AClient.VocTree("ZVocObsDoc");
    context.ZVocTNM = AClient.VocTNM();
    context.ZSVocEthnic = FSession.SVoc("ZVocEthnic");
    context.RefArea = AClient.RefUserRegistry.RefUser(TZRefUserID::Districts);
    context.RefObsOrg = AClient.RefUserRegistry.RefUser(TZRefUserID::ObservingInstitutions);
    context.ZSVocArea = context.RefArea;
    context.ZSVocLocArea = AClient.RefUserRegistry.RefUser(TZRefUserID::LocalDistricts);
    context.ZSVocObsOrg = context.RefObsOrg;
    context.ZVocOper = &AClient.VocTree("ZVocOper");
    context.ZVocComp = &AClient.VocTree("ZVocComp");
    context.ZVocPrep = &AClient.VocTree("ZVocPrep");
    context.ZVocSTVoc = &AClient.VocTree("ZVocSTVoc");
    context.RefMedOrg = AClient.RefUserRegistry.RefUser(TZRefUserID::MedicalInstitutions);
    context.RefSurgDoc = AClient.RefUserRegistry.RefUser(TZRefUserID::Surgeons);
    context.RefZLab = AClient.RefUserRegistry.RefUser(TZRefUserID::Laboratories);
    context.RefSendOrg = AClient.RefUserRegistry.RefUser(TZRefUserID::ReferringOrganisations);
    context.RefSection = AClient.RefUserRegistry.RefUser(TZRefUserID::HospitalDepartments);
    FRegMap = std::make_unique<TfrmRegMap>(context);
    // The card opens maximised when the user info's UFullScreenRK option is set.
    if (FSession.UserInfo->UFullScreenRK())
        FRegMap->setWindowState(Qt::WindowMaximized);
}

void TZCardGroup::SetServices(TZRepCodes &ACodes, const TZRefUsers &ARefUsers)
{
    // Editing a reference from a card combo replays Ctrl+Insert through the registry's key
    // handler. ARefUsers and ACodes are captured by reference, so they must outlive these
    // services; the constructor passes the client's own registry and report codes.
    FServices.EditRefUser = [this, &ARefUsers](TZRefUser &ARefUser, QWidget *ACombo, QWidget *AForm) {
        ARefUsers.KeyDown(FSession, ARefUser, 2, ACombo, AForm, Qt::Key_Insert, Qt::ControlModifier);
    };
    // The list has opened the patient in the mode; the card shows him.
    FServices.RegistrationCard = [this](TZMode AMode) {
        // Load must come before ShowModal so that the dialog opens on the patient in AMode; the
        // dialog's result goes back to the list.
        FRegMap->Load(AMode);
        return FRegMap->ShowModal();
    };
    FServices.CardWindow = FRegMap.get();
    FServices.CellList = [this, &ACodes](qint32 ARepType, bool AIs2011, bool, QString &ATitle) {
        // The third flag is ignored. Both lists pass the module's working list and the caller's
        // title on to the report chooser.
        return ZShowRep_Cho_Cell(FSession, ACodes, ARepType, AIs2011, FModule->WL.get(), ATitle);
    };
    FServices.NoObsList = [this, &ACodes](QString &ATitle) {
        return ZShowRep_Cho_NoObs(FSession, ACodes, FModule->WL.get(), ATitle);
    };
}
