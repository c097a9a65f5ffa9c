#pragma once
// What the client program holds for its whole run: the data modules and the
// resident forms that the main block creates in their order, and the global
// objects that the start-up loader builds after the login. Everything is
// released in the reverse order when the program ends; the connection
// module goes last, which closes the connection.
#include "patient_card/TZRefUsers.h"
#include "patient_card/ZPatientsServices.h"
#include <QByteArray>
#include <QList>
#include <QtGlobal>
#include <memory>
#include <vector>

class T_dmCON;
class T_dmOLAP;
class T_dmRTmp;
class T_dmRU;
class T_dmUI;
class QClipboard;
class TZCheckedVocTree;
class TZClientDataSet;
class TZQueryLists;
class TZRefUser;
struct TZRepCodes;
class TZSVoc;
class TZSession;
enum class TZRefUserID : qint32;
class TZSysInfo;
class TZTNM;
class TZUserInfo;
class TZVocIDs;
class TZVocTNM;
class TZVocTNMView;
class TZVocRK;
class TZVocTree;
class TZVocabulary;
class TfrmID_QT;
class TfrmMain;
class TfrmQLT;
class TfrmRefUser;
class TfrmVoc;
class TfrmVocFind;
class TfrmVocItem;
class TfrmVocSupp;

class TZClient
{
public:
    // Creates the data modules, then the main form and the resident forms,
    // all over the program's session.
    explicit TZClient(TZSession &ASession);
    ~TZClient();
    TZClient(const TZClient &) = delete;
    TZClient &operator=(const TZClient &) = delete;

    TZSession &Session;
    // The session's user references by key, with their editor windows and
    // trees; the start-up loader registers them.
    TZRefUsers RefUserRegistry;
    // What the patients' windows call in the later parts of the program;
    // each group sets its functions while it is loaded.
    TZPatientsServices PatientsServices;

    // ---- data modules, in their order of creation
    std::unique_ptr<T_dmCON> dmCON;
    std::unique_ptr<TZClientDataSet> CDS_SI; // system data
    std::unique_ptr<T_dmRU> dmRU;
    // The district registries and this registry's districts read their
    // rows beside the other references.
    std::unique_ptr<T_dmRU> dmRU_LocDB;
    std::unique_ptr<T_dmRU> dmRU_LocAreas;
    std::unique_ptr<T_dmRTmp> dmRTmp;
    std::unique_ptr<T_dmUI> dmUI;
    std::unique_ptr<T_dmOLAP> dmOLAP;

    // ---- forms; the main form first
    std::unique_ptr<TfrmMain> frmMain;
    std::unique_ptr<TfrmRefUser> frmRefUser;
    std::unique_ptr<TfrmVoc> frmVoc;
    std::unique_ptr<TfrmVocSupp> frmVocSupp;
    std::unique_ptr<TfrmVocFind> frmVocFind;
    std::unique_ptr<TfrmVocItem> frmVocItem;
    std::unique_ptr<TfrmQLT> frmQLT;
    std::unique_ptr<TfrmID_QT> frmID_QT;

    // ---- global objects of the session, built by the start-up loader
    std::unique_ptr<TZUserInfo> UserInfo;
    std::unique_ptr<TZVocIDs> VocIDs;
    std::unique_ptr<TZSysInfo> SysInfo;
    std::vector<std::unique_ptr<TZRefUser>> RefUsers;
    std::vector<std::unique_ptr<TZSVoc>> SVocs;
    std::unique_ptr<TZTNM> TNM;
    // The TNM vocabulary, shown in the vocabulary window.
    std::unique_ptr<TZVocTNMView> VocTNMView;
    TZVocTNM *VocTNM() const;
    // The registration-card layout tree; the extract objects only borrow it.
    std::unique_ptr<TZVocRK> VocRK;
    std::unique_ptr<TZQueryLists> QueryLists;
    // The territory and report-template codes the report dialog looks up
    // on its first opening.
    std::unique_ptr<TZRepCodes> RepCodes;
    // The application's clipboard, taken by the loader.
    QClipboard *Clipboard = nullptr;

    // A hosted tree vocabulary by its component name; raises when none.
    TZVocabulary *Voc(const char *AName) const;
    TZCheckedVocTree &VocTree(const char *AName) const;
    // A reference of the session by its key, as the small vocabulary it is.
    TZSVoc *RefUserSVoc(TZRefUserID AID) const;
    // Every server-bound dataset, in the loader's order.
    QList<TZClientDataSet *> ServerDataSets() const;
    // The session's global objects are forgotten and released.
    void ReleaseSession();
};
