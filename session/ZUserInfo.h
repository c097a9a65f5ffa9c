#pragma once
// The logged-in user: type, names, region, districts, rights and options,
// and the access questions the editors and menus ask. One instance, loaded
// by the start-up loader and again after the own options change.
#include "foundation/TZVocItemData.h"
#include "foundation/ZEditModes.h"
#include "foundation/ZWinUtils.h"
#include "platform/core/TZResult.h"
#include <QList>
#include <QString>

class IAppServer;
class TClientDataSet;

// Rights: bits of USysOpt (bit 0 the lowest).
enum TZUserRightBit : quint8 {
    soReadOnly = 0,
    soCanEditRU = 1,
    soEncryption = 2,
    soRep_F7 = 3,
    soRep_F35 = 4,
    soRep_RT = 5,
    soRep_AB_1 = 6,
    soRep_AB_2 = 7,
    soRep_AB_3 = 8,
    soRep_AB_5 = 10,
    soRep_AB_6 = 11,
    soRep_Prep = 12,
    soRep_OW = 13,
    soQL = 14,
    soQL_F35 = 15,
    soLoadAllToWL = 16,
    soNoObs = 17,
    soRep_OLAP = 19,
    soRep_QL_Ext = 21,
    soPatients = 22,    // set: the menu "Пациенты" is denied
    soPatients_ID = 23, // set: patients' identification data are denied
    soAvtoUpdate = 24,
    soCanOnlyAddToRU = 26,
    soIsWarnings = 27,
    soIsDisabled = 28,
    soOnlyObsMode = 29,
};

// Options: bits of UUserOpt.
enum TZUserOptionBit : quint8 {
    uoVisibleCodes = 0,
    uoRootControlsVisible = 1, // set: the record-information controls are hidden
    uoFullScreenRK = 2,
};

class TZUserInfo
{
public:
    // Binds the four datasets (not owned) to their providers. At the federal
    // level the warnings option is always off.
    TZUserInfo(TClientDataSet *cdsUsers, const QString &providerName_Users, TClientDataSet *cdsUser,
               const QString &providerName_User, TClientDataSet *cdsUserArea, const QString &providerName_UserArea,
               TClientDataSet *cdsUserOpt, const QString &providerName_UserOpt, IAppServer *remoteServer,
               bool isFederalLevel = ZIsFederalLevel);
    TZUserInfo(const TZUserInfo &) = delete;
    TZUserInfo &operator=(const TZUserInfo &) = delete;

    // Has the server prepare the user's rows and reads them; False, with
    // nothing changed, when the server has no row for the user.
    bool Load(qint16 workUserCD, bool isUserArea, bool isAdmin);

    // Whether the user may see information of the access group, and may
    // work in the mode; refused with the reason in an information box, for
    // the window to show, when not.
    TZResult IsAccess(qint32 gAccess) const;
    TZResult IsAccessMode(TZMode mode) const;
    TZResult IsAccessMode_Admin(TZMode mode) const;
    bool IsSysUType() const { return false; }
    bool DefaultEdit() const { return UDefaultMode == 1; }
    TZMode GetModeRU() const { return FSO_CanEditRU ? mdEDIT : mdVIEW; }
    TZTypeVisibleId GetTypeVisibleId() const { return FUO_VisibleCodes ? tvBegin : tvNone; }

    TClientDataSet *CDS_Users() const { return FCDS_Users; }
    TClientDataSet *CDS_User() const { return FCDS_User; }
    TClientDataSet *CDS_UserOpt() const { return FCDS_UserOpt; }
    TClientDataSet *CDS_UserArea() const { return FCDS_UserArea; }
    const QList<qint32> &UArea() const { return FUserArea; }
    bool IsUserArea() const { return FIsUserArea; }
    bool IsAdmin() const { return FIsAdmin; }
    bool ZIsLoad() const { return FZIsLoad; }

    qint32 USysOpt() const { return FUSysOpt; }
    void SetUSysOpt(qint32 value);
    qint32 UUserOpt() const { return FUUserOpt; }
    void SetUUserOpt(qint32 value);

    bool UReadOnly() const { return FSO_ReadOnly; }
    bool UCanEditRU() const { return FSO_CanEditRU; }
    bool UEncryption() const { return FSO_Encryption; }
    bool URep_F7() const { return FSO_Rep_F7; }
    bool URep_F35() const { return FSO_Rep_F35; }
    bool URep_RT() const { return FSO_Rep_RT; }
    bool URep_AB_1() const { return FSO_Rep_AB_1; }
    bool URep_AB_2() const { return FSO_Rep_AB_2; }
    bool URep_AB_3() const { return FSO_Rep_AB_3; }
    bool URep_URep_AB_4() const { return FSO_Rep_URep_AB_4; }
    bool URep_AB_5() const { return FSO_Rep_AB_5; }
    bool URep_AB_6() const { return FSO_Rep_AB_6; }
    bool URep_Prep() const { return FSO_Rep_Prep; }
    bool URep_OW() const { return FSO_Rep_OW; }
    bool UQL() const { return FSO_QL; }
    bool UQL_F35() const { return FSO_QL_F35; }
    bool ULoadAllToWL() const { return FSO_LoadAllToWL; }
    bool UNoObs() const { return FSO_NoObs; }
    bool URep_OLAP() const { return FSO_Rep_OLAP; }
    bool URep_QL_Ext() const { return FSO_Rep_QL_Ext; }
    bool UPatients() const { return FSO_Patients; }
    bool UPatients_ID() const { return FSO_Patients_ID; }
    bool UAvtoUpdate() const { return FSO_AvtoUpdate; }
    bool UCanOnlyAddToRU() const { return FSO_CanOnlyAddToRU; }
    bool UIsWarnings() const { return FSO_IsWarnings; }
    bool UIsDisabled() const { return FSO_IsDisabled; }
    bool UOnlyObsMode() const { return FSO_OnlyObsMode; }

    bool UVisibleCodes() const { return FUO_VisibleCodes; }
    bool URootControlsVisible() const { return FUO_RootControlsVisible; }
    bool UFullScreenRK() const { return FUO_FullScreenRK; }

    qint16 CD = 0;
    quint16 UType = 0;
    qint16 URegion = -1;
    qint16 UDefaultMode = 1;
    QString UName;
    QString UFIO;
    QString UPassword;

private:
    void LoadUser(qint16 workUserCD);
    void LoadAreas();
    void LoadOptions();

    TClientDataSet *FCDS_Users;
    TClientDataSet *FCDS_User;
    TClientDataSet *FCDS_UserOpt;
    TClientDataSet *FCDS_UserArea;
    IAppServer *FRemoteServer;
    QList<qint32> FUserArea;
    qint32 FUSysOpt = 0;
    qint32 FUUserOpt = 0;
    bool FIsUserArea = false;
    bool FIsAdmin = false;
    bool FZIsLoad = false;

    bool FSO_ReadOnly = false;
    bool FSO_CanEditRU = false;
    bool FSO_Encryption = false;
    bool FSO_Rep_F7 = false;
    bool FSO_Rep_F35 = false;
    bool FSO_Rep_RT = false;
    bool FSO_Rep_AB_1 = false;
    bool FSO_Rep_AB_2 = false;
    bool FSO_Rep_AB_3 = false;
    bool FSO_Rep_URep_AB_4 = false; // never set
    bool FSO_Rep_AB_5 = false;
    bool FSO_Rep_AB_6 = false;
    bool FSO_Rep_Prep = false;
    bool FSO_Rep_OW = false;
    bool FSO_QL = false;
    bool FSO_QL_F35 = false;
    bool FSO_LoadAllToWL = false;
    bool FSO_NoObs = false;
    bool FSO_Rep_OLAP = false;
    bool FSO_Rep_QL_Ext = false;
    bool FSO_Patients = true;
    bool FSO_Patients_ID = true;
    bool FSO_AvtoUpdate = false;
    bool FSO_CanOnlyAddToRU = false;
    bool FSO_IsWarnings = false;
    bool FIsFederalLevel;
    bool FSO_IsDisabled = false;
    bool FSO_OnlyObsMode = false;

    bool FUO_VisibleCodes = false;
    bool FUO_RootControlsVisible = true;
    bool FUO_FullScreenRK = false;
};
