/*
 * Binds the patient extract, the registration-card print and the titled working-list print into
 * the client's patient services, for as long as a TZPatientPrints lives. The constructor first
 * makes sure the session has a card layout tree. It then builds one extract object over the
 * environment's patient info, feeds it the client's vocabularies, installs a global extract-print
 * hook and replaces three service hooks with lambdas. Those lambdas hold the raw extract pointer
 * and references into the client, so they are valid only while the object and the client live. The
 * services are copied before any change and put back by the destructor, which also clears the
 * print hook.
 */
#include "programs/client/ZClientPrints.h"
#include "foundation/TZCheckedVocTree.h"
#include "foundation/TZVocabulary.h"
#include "patient_card/Extract.h"
#include "patient_card/RefUser.h"
#include "patient_card/ZExtract.h"
#include "patient_card/ZPatientInfo.h"
#include "patient_card/ZPatientsServices.h"
#include "patient_card/ZWorkingList.h"
#include "patient_card/_DM_PI_FB.h"
#include "programs/client/ZClient.h"
#include "queries_reports/Rep_PrintWL.h"
#include "queries_reports/Rep_RK.h"
#include "queries_reports/TZRep_EI.h"
#include "queries_reports/ZDLLF.h"
#include "session/TZSession.h"
#include "session/ZUserInfo.h"

// Replaces any tree already held; the constructor below calls it only when the client has none
// yet.
void ZLoadVocRK(TZClient &AClient)
{
    AClient.VocRK = std::make_unique<TZVocRK>();
}

TZExtractSources ZExtractSources(const TZClient &AClient)
{
    TZExtractSources sources;
    // A vocabulary the client cannot give turns into a null source instead of an exception, so a
    // missing tree leaves only that text empty.
    const auto tree = [&AClient](const char *name) -> const TZVocTree * {
        try {
            return &AClient.VocTree(name);
        } catch (const std::exception &) {
            return nullptr;
        }
    };
    sources.ZVocSick = tree("ZVocSick");
    sources.ZVocMorph = tree("ZVocMorph");
    sources.ZVocOper = tree("ZVocOper");
    sources.ZVocComp = tree("ZVocComp");
    sources.ZVocPrep = tree("ZVocPrep");
    sources.ZVocRegion = tree("ZVocRegion");
    sources.ZVocEthnic = tree("ZVocEthnic");
    sources.ZVocProf = tree("ZVocProf");
    // The registry is captured by reference, so the returned sources must not outlive the client;
    // the reference number is mapped to its registry ID on each call.
    sources.RefText = [&refUsers = AClient.RefUserRegistry](qint32 ARef, qint32 ACode) {
        return refUsers.ItemCaption(ZRefUserIDOf(ARef), ACode);
    };
    return sources;
}

// FServices is declared before FPrevious, so FPrevious is copied from the client's services before
// the constructor body changes any hook.
TZPatientPrints::TZPatientPrints(TZClient &AClient, const TZPatientsEnv &AEnv)
    : FServices(AClient.PatientsServices), FPrevious(FServices)
{
    // Created lazily; a tree loaded at start-up is reused as it is.
    if (!AClient.VocRK)
        ZLoadVocRK(AClient);
    FZEI = std::make_unique<TZExtractInfo>(AEnv.PI, nullptr, AClient.VocRK.get());
    FZEI->SetSources(ZExtractSources(AClient));
    TZExtractInfo *zei = FZEI.get();
    // A program-wide hook, not a member of the services; the destructor sets it back to empty.
    ZSetExtractPrint([](QTextEdit *ARichEdit, const QString &AFIO, const QString &ADocumentName) {
        TZRep_EI rep(ARichEdit, AFIO, ADocumentName);
        ShowModal_RepDLL(rtEI, &rep);
    });
    // Each call loads the extract, shows the edit form modally and clears the extract once the
    // form closes, so no patient's data stays loaded between calls.
    FServices.Extract = [zei] {
        zei->Load();
        TfrmExtract form;
        form.Load(mdEDIT, zei, TZExtractTP::etExtract);
        form.exec();
        zei->Clear();
    };
    // AEnv is captured by value, so the hook keeps its own copy of the environment's pointers.
    FServices.PrintRK = [zei, AEnv](TZRK_Format &AFormat, const TZPrintedPatient &APatient) {
        TZPrintRKEnv env;
        env.PI = AEnv.PI;
        env.ZEI = zei;
        // The printed patient's own group, which need not be the working
        // list's current row (a print from the search form).
        if (APatient.GAccess)
            env.IsAccess = [ui = AEnv.UI, access = *APatient.GAccess] { return ui->IsAccess(access); };
        Print_RK(AFormat, APatient.DBCD, APatient.CD, env);
    };
    // Builds the sources a second time only for the sickness tree, which is null when the client
    // has none.
    const TZVocTree *sick = ZExtractSources(AClient).ZVocSick;
    const TZVocTree *subAreas = nullptr;
    // The sub-area tree is optional: a lookup failure leaves it null instead of stopping
    // construction.
    try {
        subAreas = &AClient.VocTree("ZVocSubArea");
    } catch (const std::exception &) {}
    // Session and registry are held by reference, so this hook also depends on the client
    // outliving it.
    FServices.PrintList = [AEnv, sick, subAreas, &session = AClient.Session,
                           &refUsers = AClient.RefUserRegistry](const QString &ATitle) {
        TZPrintWLEnv env;
        env.Session = &session;
        env.CDS_WL = AEnv.dmPI->CDS_WL;
        env.RemoteServer = session.AppServer;
        env.Cipher = &session.Cipher;
        env.IsEncryption = session.IsDataEncryption;
        env.ZVocSick = sick;
        env.ZVocSubArea = subAreas;
        env.ZSVocArea = refUsers.RefUser(TZRefUserID::Districts);
        ZShowRep_PrintWL(env, ATitle, nullptr);
    };
}

// Restores the hooks found at construction, so whatever the client offered before comes back, then
// clears the global extract-print hook.
TZPatientPrints::~TZPatientPrints()
{
    FServices = FPrevious;
    ZSetExtractPrint({});
}
