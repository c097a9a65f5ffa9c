#pragma once
// The state of the client's one session with the application server: the
// connection in use, the session cipher and RSA key holder of the login,
// what the login answered, the system data and the current user. The
// program's main block owns it and hands it to every module and form that
// needs it, through their constructors.
#include "codec/TZRc6RApi.h"
#include "codec/TZRsaApi.h"
#include "foundation/ZVerCompare.h"
#include <QByteArray>
#include <QHash>
#include <QString>
#include <QtGlobal>
#include <memory>

class IAppServer;
class TDispatchConnection;
class TZSVoc;
class TZSysInfo;
class TZUserInfo;

class TZSession
{
public:
    TZSession() = default;
    TZSession(const TZSession &) = delete;
    TZSession &operator=(const TZSession &) = delete;

    // Forgets everything a login left: user, rights, the server's and the
    // database's versions, levels, keys, system data and user objects. The
    // connection and the client's own version stay.
    void ClearLogin();
    // ClearLogin, and the connection is forgotten as well.
    void Clear();

    // The small vocabularies by the ID of their node in the system
    // vocabulary ("01/08"); the start-up loader makes and owns them and
    // registers them here after the login. Null for an ID not registered.
    TZSVoc *SVoc(const QByteArray &AID) const { return FSVocs.value(AID); }
    void SetSVoc(const QByteArray &AID, TZSVoc *ASVoc) { FSVocs.insert(AID, ASVoc); }
    const QHash<QByteArray, TZSVoc *> &SVocs() const { return FSVocs; }
    void ClearSVocs() { FSVocs.clear(); }

    // Makes the connection's server the session's AppServer, seen through
    // the recognition of the session's end (TZSessionServer).
    void UseServer(IAppServer &AServer);

    TDispatchConnection *ActiveConnection = nullptr;
    IAppServer *AppServer = nullptr;

    bool IsLoggedIn = false;
    qint32 WorkUserCD = 0;
    bool IsUserArea = false;
    bool IsDataEncryption = false;
    bool IsAdminLogin = false;
    TZFileVer ClientVer;
    TZFileVer ServerVer;
    TZFileVer DBVer;
    qint32 DBLevel_ZRef = 0;
    qint32 DBLevel_ZVmRn = 0;
    qint32 DBLevel_ZIgx = 0;
    qint32 DBLevel_ZDoc = 0;
    qint32 DBLevel_ZAdd1 = 0;
    bool IsPopRatesAvailable = false;

    TZRc6RApi Cipher;
    TZRsaApi RsaKeys;

    // Made by the start-up loader from its data modules, which own them.
    TZSysInfo *SysInfo = nullptr;
    TZUserInfo *UserInfo = nullptr;

    // The main form's loaded form groups, one bit each (bit 0 the patient
    // card); they outlive a login.
    quint16 LoadedGroups = 0;
    // Fixed codes of the sex ("01/08") and registration-type ("01/19")
    // vocabularies, found by their texts at start-up; -1 for none.
    qint32 CD_Sex_Male = -1;
    qint32 CD_Sex_Female = -1;
    qint32 CD_Sex_Unknown = -1;
    qint32 CD_RegTp_AliveFirst = -1;   // "при жизни, впервые"
    qint32 CD_RegTp_AliveAgain = -1;   // "при жизни, повторно"
    qint32 CD_RegTp_DeadNotKnown = -1; // "посмертно, ранее нигде не состоял"
    // The card-number type "формировать автоматически" ("14/3").
    qint32 CD_MapNumberTP_Auto = -1;
    // The territory code of the system data's region, read by the report
    // dialogs; empty when the region has no item.
    QString MedStat_TerrCdAsStr;
    // The regions vocabulary, filled from the system data's regions.
    TZSVoc *SVocRegion = nullptr;

private:
    QHash<QByteArray, TZSVoc *> FSVocs;
    std::shared_ptr<IAppServer> FServer;
};
