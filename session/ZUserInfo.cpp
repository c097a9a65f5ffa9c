/*
 * Reads the logged-in user's row, districts and options from three of its four server-bound
 * datasets, and turns the two option words into flags. It also answers the access questions the
 * editors and menus ask. Load first asks the server to prepare the user's data, then reads the
 * user row. Only when that row exists are the districts and options read and the instance marked
 * as loaded. Each dataset is open only for its own read, and a scope object closes it again, also
 * on errors. Refusals come with their text for an information box.
 */
#include "session/ZUserInfo.h"
#include "platform/dataset/ClientDataSet.h"
#include "session/IVmServer6JDDisp.h"

namespace {

// The unsigned cast keeps a shift of a negative word logical. For value 0x09 and bit 3 the result
// is 1.
bool Bit(qint32 value, int bit)
{
    return (quint32(value) >> bit) & 1u;
}

void Bind(TClientDataSet *dataSet, IAppServer *server, const QString &providerName)
{
    dataSet->SetRemoteServer(server);
    dataSet->SetProviderName(providerName);
}

// Opens the dataset for the scope and closes it again, also on errors.
class TOpenScope
{
public:
    // Positions on the first row, so single-row reads can take their fields at once.
    explicit TOpenScope(TClientDataSet *dataSet) : FDataSet(dataSet)
    {
        FDataSet->Open();
        FDataSet->First();
    }
    ~TOpenScope() { FDataSet->Close(); }
    TOpenScope(const TOpenScope &) = delete;
    TOpenScope &operator=(const TOpenScope &) = delete;

private:
    TClientDataSet *FDataSet;
};

// Built once and shared by both mode checks.
const QString &NoRightsText()
{
    static const QString text = QStringLiteral("Недостаточно прав для правки информации!");
    return text;
}

} // namespace

TZUserInfo::TZUserInfo(TClientDataSet *cdsUsers, const QString &providerName_Users, TClientDataSet *cdsUser,
                       const QString &providerName_User, TClientDataSet *cdsUserArea,
                       const QString &providerName_UserArea, TClientDataSet *cdsUserOpt,
                       const QString &providerName_UserOpt, IAppServer *remoteServer, bool isFederalLevel)
    : FCDS_Users(cdsUsers),
      FCDS_User(cdsUser),
      FCDS_UserOpt(cdsUserOpt),
      FCDS_UserArea(cdsUserArea),
      FRemoteServer(remoteServer),
      FIsFederalLevel(isFederalLevel)
{
    // The users list dataset is only bound here; Load never reads it.
    Bind(FCDS_Users, remoteServer, providerName_Users);
    Bind(FCDS_User, remoteServer, providerName_User);
    Bind(FCDS_UserArea, remoteServer, providerName_UserArea);
    Bind(FCDS_UserOpt, remoteServer, providerName_UserOpt);
}

bool TZUserInfo::Load(qint16 workUserCD, bool isUserArea, bool isAdmin)
{
    QVariantList none;
    // Sent with an empty argument list before any dataset is opened, so the provider datasets read
    // what the server has just prepared.
    IVmServer6JDDisp(FRemoteServer).Invoke(ZDisp::UserData_Begin, none);
    FIsUserArea = isUserArea;
    FIsAdmin = isAdmin;

    bool exists = false;
    {
        // The scope ends before LoadAreas and LoadOptions, so the user dataset is already closed
        // when theirs open.
        TOpenScope open(FCDS_User);
        exists = !FCDS_User->IsEmpty();
        if (exists)
            LoadUser(workUserCD);
    }
    if (exists) {
        LoadAreas();
        LoadOptions();
        FZIsLoad = true;
    }
    return exists;
}

void TZUserInfo::LoadUser(qint16 workUserCD)
{
    // The code comes from the argument, not from the row. The stored password is cleared, and the
    // rights word goes through SetUSysOpt so that the flags match it.
    CD = workUserCD;
    UType = quint16(FCDS_User->FieldByName(QStringLiteral("UType"))->AsInteger());
    UFIO = FCDS_User->FieldByName(QStringLiteral("UFIO"))->AsString();
    UName = FCDS_User->FieldByName(QStringLiteral("UName"))->AsString();
    UPassword.clear();
    SetUSysOpt(FCDS_User->FieldByName(QStringLiteral("USysOpt"))->AsInteger());
}

void TZUserInfo::LoadAreas()
{
    TOpenScope open(FCDS_UserArea);
    const TField *areaCd = FCDS_UserArea->FieldByName(QStringLiteral("AreaCD"));
    // Cleared first, so a reload does not append districts twice. Every row adds its AreaCD in
    // dataset order, and an empty dataset leaves the list empty.
    FUserArea.clear();
    for (; !FCDS_UserArea->Eof(); FCDS_UserArea->Next())
        FUserArea.append(areaCd->AsInteger());
}

void TZUserInfo::LoadOptions()
{
    TOpenScope open(FCDS_UserOpt);
    URegion = qint16(FCDS_UserOpt->FieldByName(QStringLiteral("URegion"))->AsInteger());
    UDefaultMode = qint16(FCDS_UserOpt->FieldByName(QStringLiteral("UDefaultMode"))->AsInteger());
    SetUUserOpt(FCDS_UserOpt->FieldByName(QStringLiteral("UUserOpt"))->AsInteger());
}

void TZUserInfo::SetUSysOpt(qint32 value)
{
    // The whole word is kept. Bits that no enum member names, such as 9 and 18, are kept only
    // here.
    FUSysOpt = value;
    FSO_ReadOnly = Bit(value, soReadOnly);
    FSO_CanEditRU = Bit(value, soCanEditRU);
    FSO_Encryption = Bit(value, soEncryption);
    FSO_Rep_F7 = Bit(value, soRep_F7);
    FSO_Rep_F35 = Bit(value, soRep_F35);
    FSO_Rep_RT = Bit(value, soRep_RT);
    FSO_Rep_AB_1 = Bit(value, soRep_AB_1);
    FSO_Rep_AB_2 = Bit(value, soRep_AB_2);
    FSO_Rep_AB_3 = Bit(value, soRep_AB_3);
    FSO_Rep_AB_5 = Bit(value, soRep_AB_5);
    FSO_Rep_AB_6 = Bit(value, soRep_AB_6);
    FSO_Rep_Prep = Bit(value, soRep_Prep);
    FSO_Rep_OW = Bit(value, soRep_OW);
    FSO_QL = Bit(value, soQL);
    FSO_QL_F35 = Bit(value, soQL_F35);
    FSO_LoadAllToWL = Bit(value, soLoadAllToWL);
    FSO_NoObs = Bit(value, soNoObs);
    FSO_Rep_OLAP = Bit(value, soRep_OLAP);
    FSO_Rep_QL_Ext = Bit(value, soRep_QL_Ext);
    // These two are inverted: a set bit denies. For example, 0x00400000 (bit 22) makes UPatients
    // false.
    FSO_Patients = !Bit(value, soPatients);
    FSO_Patients_ID = !Bit(value, soPatients_ID);
    FSO_AvtoUpdate = Bit(value, soAvtoUpdate);
    FSO_CanOnlyAddToRU = Bit(value, soCanOnlyAddToRU);
    // On the federal level the warnings flag stays false whatever bit 27 holds.
    FSO_IsWarnings = Bit(value, soIsWarnings) && !FIsFederalLevel;
    FSO_IsDisabled = Bit(value, soIsDisabled);
    FSO_OnlyObsMode = Bit(value, soOnlyObsMode);
}

void TZUserInfo::SetUUserOpt(qint32 value)
{
    FUUserOpt = value;
    FUO_VisibleCodes = Bit(value, uoVisibleCodes);
    // Inverted like the patient rights: the value 2 sets bit 1 and makes URootControlsVisible
    // false.
    FUO_RootControlsVisible = !Bit(value, uoRootControlsVisible);
    FUO_FullScreenRK = Bit(value, uoFullScreenRK);
}

TZResult TZUserInfo::IsAccess(qint32 gAccess) const
{
    // Compared as a signed number: a user type at or above the access group passes. For example,
    // UType 3 against gAccess 5 is refused.
    if (qint32(UType) >= gAccess)
        return {};
    return TZResult::Refused(QStringLiteral("Недостаточно прав для доступа к информации!"), TZNote::nkInfo,
                             TZNote::nfBox);
}

TZResult TZUserInfo::IsAccessMode(TZMode mode) const
{
    // View mode is always allowed. Any other mode is allowed only when the read-only right is
    // clear.
    if (!FSO_ReadOnly || mode == mdVIEW)
        return {};
    return TZResult::Refused(NoRightsText(), TZNote::nkInfo, TZNote::nfBox);
}

TZResult TZUserInfo::IsAccessMode_Admin(TZMode mode) const
{
    // Beyond view mode, only an administrator passes, whatever the other rights say.
    if (FIsAdmin || mode == mdVIEW)
        return {};
    return TZResult::Refused(NoRightsText(), TZNote::nkInfo, TZNote::nfBox);
}
