/*
 * Builds and releases what the client holds for its run. The constructor creates the connection
 * module, the system dataset, the three reference modules that share the client's registry, the
 * remaining data modules and then the forms. The session's global objects are left to the loader
 * and dropped again by ReleaseSession, which the destructor also calls. Vocabulary lookups search
 * the hosted vocabularies of the two vocabulary forms and raise when a name is unknown.
 */
#include "programs/client/ZClient.h"
#include "codec/ZSystem.h"
#include "foundation/TZSVoc.h"
#include "foundation/TZVocabulary.h"
#include "foundation/ZEncryptComp.h"
#include "olap/_DM_OLAP.h"
#include "patient_card/RU.h"
#include "patient_card/RefUser.h"
#include "patient_card/Voc.h"
#include "patient_card/VocFind.h"
#include "patient_card/VocItem.h"
#include "patient_card/VocSupp.h"
#include "patient_card/ZPatient.h"
#include "patient_card/ZTNM.h"
#include "patient_card/ZVocTNM.h"
#include "patient_card/_DM_RU_FB.h"
#include "programs/client/ZQueryLists.h"
#include "programs/client/ZVocIDs.h"
#include "queries_reports/ID_QT.h"
#include "queries_reports/QLT.h"
#include "queries_reports/T_dmRTmp.h"
#include "queries_reports/ZRepInfo.h"
#include "session/Main.h"
#include "session/T_dmCON.h"
#include "session/ZGlobExHandler.h"
#include "session/ZSysInfo.h"
#include "session/ZUserInfo.h"
#include "session/_DM_UI_FB.h"

namespace {

std::unique_ptr<TZClientDataSet> NewDataSet(const char *name)
{
    // Each dataset carries its component name as its Qt object name.
    auto ds = std::make_unique<TZClientDataSet>();
    ds->setObjectName(QLatin1String(name));
    return ds;
}

} // namespace

TZClient::TZClient(TZSession &ASession)
    : Session(ASession),
      dmCON(std::make_unique<T_dmCON>(ASession)),
      CDS_SI(NewDataSet("CDS_SI")),
      dmRU(std::make_unique<T_dmRU>(ASession, RefUserRegistry)),
      dmRU_LocDB(std::make_unique<T_dmRU>(ASession, RefUserRegistry)),
      dmRU_LocAreas(std::make_unique<T_dmRU>(ASession, RefUserRegistry)),
      dmRTmp(std::make_unique<T_dmRTmp>()),
      dmUI(std::make_unique<T_dmUI>(ASession.Cipher, false)),
      dmOLAP(std::make_unique<T_dmOLAP>(ASession)),
      frmMain(std::make_unique<TfrmMain>(ASession)),
      frmRefUser(std::make_unique<TfrmRefUser>(ASession, RefUserRegistry)),
      frmVoc(std::make_unique<TfrmVoc>(ASession, RefUserRegistry)),
      frmVocSupp(std::make_unique<TfrmVocSupp>()),
      frmVocFind(std::make_unique<TfrmVocFind>()),
      frmVocItem(std::make_unique<TfrmVocItem>()),
      frmQLT(std::make_unique<TfrmQLT>()),
      frmID_QT(std::make_unique<TfrmID_QT>()),
      RepCodes(std::make_unique<TZRepCodes>())
{}

TZClient::~TZClient()
{
    ReleaseSession();
}

void TZClient::ReleaseSession()
{
    // The connection timer is stopped first so that it raises no more timeouts while the session's
    // objects are torn down.
    if (dmCON)
        dmCON->Timer().stop();
    VocIDs.reset();
    dmOLAP->ClearVocs();
    *RepCodes = {};
    QueryLists.reset();
    RefUserRegistry.Clear();
    Clipboard = nullptr;
    Session.ClearSVocs();
    Session.SVocRegion = nullptr;
    // The session's borrowed pointers and the error log's system info are cleared before the
    // objects they point to are reset below, so none of them is left pointing at a freed object.
    ZSetErrorLogSysInfo(nullptr);
    Session.UserInfo = nullptr;
    Session.SysInfo = nullptr;
    SVocs.clear();
    RefUsers.clear();
    // A second call, as from the destructor after an earlier release, finds these members already
    // empty.
    VocTNMView.reset();
    VocRK.reset();
    TNM.reset();
    SysInfo.reset();
    UserInfo.reset();
}

TZVocTNM *TZClient::VocTNM() const
{
    // Null until the loader has built VocTNMView, and null again after ReleaseSession.
    return VocTNMView ? &VocTNMView->TNM() : nullptr;
}

TZVocabulary *TZClient::Voc(const char *AName) const
{
    const QString name = QLatin1String(AName);
    // The main vocabulary form is searched before the supplementary one. A name found in neither
    // raises EZRuntimeError with the name in its message, so callers never receive null.
    TZVocabulary *voc = frmVoc->ZHostedVoc(name);
    if (!voc)
        voc = frmVocSupp->ZHostedVoc(name);
    if (!voc)
        throw EZRuntimeError(QStringLiteral("Не найден справочник ") + name);
    return voc;
}

TZCheckedVocTree &TZClient::VocTree(const char *AName) const
{
    return Voc(AName)->Voc();
}

TZSVoc *TZClient::RefUserSVoc(TZRefUserID AID) const
{
    return RefUserRegistry.RefUser(AID);
}

QList<TZClientDataSet *> TZClient::ServerDataSets() const
{
    // Seventeen datasets in all: the system set, four user sets, eight of dmRU, then the registry
    // and district sets of each of the two local modules.
    QList<TZClientDataSet *> list{CDS_SI.get(), dmUI->CDS_Users(), dmUI->CDS_User(), dmUI->CDS_UserArea(),
                                  dmUI->CDS_UserOpt()};
    list += {dmRU->CDS_RU, dmRU->CDS_RUExt, dmRU->CDS_QLT, dmRU->CDS_QLT_Test, dmRU->CDS_Work_Sys};
    list += {dmRU->CDS_ZRef, dmRU->CDS_ZTMPS_EXT, dmRU->CDS_ZArea};
    for (const T_dmRU *dm : {dmRU_LocDB.get(), dmRU_LocAreas.get()})
        list += {dm->CDS_RU, dm->CDS_ZArea};
    return list;
}
