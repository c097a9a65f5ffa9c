/*
 * Fills the analytic module's vocabulary set from the client's loaded trees, small vocabularies
 * and references. Unlike ZExtractSources, it does not catch exceptions from VocTree, so a missing
 * tree stops the call. It is meant to run once the fixed codes are set, because the in-life
 * registration types are read from the session.
 */
#include "programs/client/ZOLAPVocsLoad.h"
#include "foundation/TZCheckedVocTree.h"
#include "olap/ZOLAP_Func.h"
#include "olap/_DM_OLAP.h"
#include "patient_card/TZRefUserID.h"
#include "programs/client/ZClient.h"
#include "session/TZSession.h"

void ZLoad_OLAP_Vocs(TZClient &AClient)
{
    TZOLAP_Vocs &vocs = AClient.dmOLAP->Vocs();
    vocs.Region = &AClient.VocTree("ZVocRegion");
    vocs.Sick = &AClient.VocTree("ZVocSick");
    vocs.Morph = &AClient.VocTree("ZVocMorph");
    vocs.Prof = &AClient.VocTree("ZVocProf");
    vocs.Oper = &AClient.VocTree("ZVocOper");
    vocs.Area = &AClient.VocTree("ZVocArea");
    // The session is held by reference and queried on each call, so small vocabularies registered
    // later are still found.
    vocs.SmallVoc = [&session = AClient.Session](const QByteArray &id) { return session.SVoc(id); };
    vocs.Ethnic = AClient.Session.SVoc("ZVocEthnic");
    vocs.ObsOrg = AClient.RefUserSVoc(TZRefUserID::ObservingInstitutions);
    vocs.MedOrg = AClient.RefUserSVoc(TZRefUserID::MedicalInstitutions);
    vocs.AreaRef = AClient.RefUserSVoc(TZRefUserID::Districts);
    // Cleared first, so a second call does not repeat codes.
    vocs.RegTpsInLife.clear();
    // A negative code is left out, so the list ends with zero, one or two codes.
    for (qint32 code : {AClient.Session.CD_RegTp_AliveFirst, AClient.Session.CD_RegTp_AliveAgain})
        if (code >= 0)
            vocs.RegTpsInLife << code;
}
