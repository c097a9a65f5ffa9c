/*
 * Holds every dataset of a patient card and runs a card through its modes: view, edit, add and
 * delete. Load_DataSets binds each TZCDSInfo to its client dataset once. Load takes the key from
 * the working list or from its caller, asks the server to open the card, and then opens the
 * tables. Save_Ext or Save_Id sends stamped deltas. UnLoad closes the tables and tells the server
 * the card is closed. FDBCD and FPatientCD are the card key shared by all server calls. DsList
 * mirrors the diagnosis rows by 1-based slot. LoadDs filters the course tables to one diagnosis.
 * Other methods hand out automatic card numbers and check diagnoses, courses and observations
 * against the vocabularies.
 */
#include "patient_card/ZPatientInfo.h"
#include "codec/TZRc6RApi.h"
#include "codec/ZSystem.h"
#include "foundation/TZCheckedVocTree.h"
#include "foundation/TZID.h"
#include "foundation/TZSVoc.h"
#include "patient_card/TZID_.h"
#include "patient_card/TZRefUsers.h"
#include "patient_card/_DM_PI_FB.h"
#include "platform/core/AnsiText.h"
#include "platform/remote/DispSignatures.h"
#include "platform/remote/ResultCodes.h"
#include "session/IVmServer6JDDisp.h"
#include "session/TZSession.h"
#include "session/ZCommProc.h"
#include "session/ZDataProc.h"
#include "session/ZGlobExHandler.h"
#include "session/ZGlobProc.h"
#include "session/ZInputChecks.h"
#include "session/ZSysInfo.h"
#include "session/ZUserHist_FB.h"
#include "session/ZUserInfo.h"
#include <cmath>

namespace {

// Result codes of the card calls.
enum : qint32 {
    // Zero means success for every server call in this file. Open maps 1, 3 and 4 to their own
    // refusal texts, delete adds 5, and other codes get the server's text or the generic one.
    rcOk = 0,
    rcBusy = 1,
    rcLocked = 3,
    rcViewOnly = 4,
    rcNotFound = 5,
};

const QString TextBusy = QStringLiteral("Ресурсы заняты другими пользователями");
const QString TextLocked = QStringLiteral("С картой пациента работает другой пользователь.");
const QString TextNotFound =
    QStringLiteral("Пациент не найден в базе данных! Возможно он был удален другим пользователем.");
const QString TextUnknown = QStringLiteral("Неизвестная ошибка");

constexpr qint32 UserHistCapacity = 100;

// The table numbers of the save call, in the order of its packet rows.
constexpr std::array<qint32, 14> SaveTableNumbers{0, 1, 2, 3, 4, 6, 5, 7, 8, 9, 10, 13, 14, 11};

// The number is padded with zeros to six digits: 42 becomes "000042". A longer number is not cut.
QString PaddedNumber(const TField *AField)
{
    return QStringLiteral("%1").arg(AField->AsInteger(), 6, 10, QLatin1Char('0'));
}

} // namespace

// The low 24 bits are the number and the high byte is printed as two digits after the slash. For
// example, 0x1A000007 gives "7/26".
QString ZMapNumberAutoCardText(qint32 AMapNumberAuto)
{
    return QStringLiteral("%1/%2")
        .arg(AMapNumberAuto & 0xFFFFFF)
        .arg(quint32(AMapNumberAuto) >> 24, 2, 10, QLatin1Char('0'));
}

TZPatientInfo::TZPatientInfo(const TZSession &ASession, const TZRefUsers &ARefUsers, TZSysInfo *AZSysInfo,
                             TZUserInfo *AZUserInfo, TZClientDataSet *ACDS_FP, TZClientDataSet *ACDS_Id_Check,
                             TZClientDataSet *ACDS_UserHist, IAppServer *ARemoteServer,
                             const QString &AUserHistProviderName)
    : CDS_FP(ACDS_FP),
      CDS_Id_Check(ACDS_Id_Check),
      FSession(ASession),
      FRefUsers(ARefUsers),
      FZSysInfo(AZSysInfo),
      FUI(AZUserInfo),
      FRemoteServer(ARemoteServer)
{
    // The working list, its receiver and the Z-data take plain keys.
    auto make = [this](int i, bool plain) {
        // FOwned owns every info object. The CDSI_ pointers refer into it and stay valid for the
        // lifetime of this object. Only the keyed tables get FZSysInfo.
        FOwned[i] = std::make_unique<TZCDSInfo>(plain, plain ? nullptr : FZSysInfo);
        return FOwned[i].get();
    };
    CDSI_WL = make(0, true);
    CDSI_Id = make(1, false);
    CDSI_WL_Receiver = make(2, true);
    CDSI_Patient = make(3, false);
    CDSI_Ds = make(4, false);
    CDSI_Oper = make(5, false);
    CDSI_Ray = make(6, false);
    CDSI_Horm = make(7, false);
    CDSI_Chem = make(8, false);
    CDSI_Prep = make(9, false);
    CDSI_Obs = make(10, false);
    CDSI_ObsDs = make(11, false);
    CDSI_Hosp = make(12, false);
    CDSI_IGX = make(13, false);
    CDSI_IGXRES = make(14, false);
    CDSI_ZData = make(15, true);
    // By course type: operation 1, radiation 2, chemotherapy 3, hormone therapy 4.
    Courses = {CDSI_Oper, CDSI_Ray, CDSI_Chem, CDSI_Horm};
    DsList = std::make_unique<TZDsList>(CDSI_Ds);
    // Without user info, the history is kept under user code 0.
    FUH = std::make_unique<TZUserHist>(FUI ? FUI->CD : 0, UserHistCapacity, ACDS_UserHist, ARemoteServer,
                                       AUserHistProviderName);
    // Error logs carry the code of the open patient.
    FPreviousCDSource = ZSetPatientCDSource([this] { return FMode == mdNONE ? -1 : FPatientCD; });
}

TZPatientInfo::~TZPatientInfo()
{
    // Restores the source that ZSetPatientCDSource returned at construction, so the lambda holding
    // this pointer is no longer called after destruction.
    ZSetPatientCDSource(FPreviousCDSource);
}

void TZPatientInfo::Load_DataSets(T_dmPI *AdmPI, IAppServer *ARemoteServer, TZRc6RApi *ACipher, bool AIsDataEncryption)
{
    struct TBinding
    {
        TZCDSInfo *Info;
        TZClientDataSet *CDS;
        const char *Key;
        const char *Parent;
        bool IsSuppInfo;
        // Where a treatment was given: ambulatory courses are told by it.
        const char *Cond = "";
    };
    // Key and Parent name each table's own code field and the field that links it to its parent
    // table. Only the four course tables name a Cond field. ZData has no key.
    const TBinding bindings[] = {
        {CDSI_WL, AdmPI->CDS_WL, "CD", "", false},
        {CDSI_WL_Receiver, AdmPI->CDS_WL_Receiver, "CD", "", false},
        {CDSI_Id, AdmPI->CDS_Id, "CD", "", true},
        {CDSI_Patient, AdmPI->CDS_Patient, "CD", "", true},
        {CDSI_Ds, AdmPI->CDS_Ds, "DsCD", "", true},
        {CDSI_Oper, AdmPI->CDS_Oper, "OperCD", "DsCD", true, "OperCond"},
        {CDSI_Ray, AdmPI->CDS_Ray, "RayCD", "DsCD", true, "RayCond"},
        {CDSI_Horm, AdmPI->CDS_Horm, "HormCD", "DsCD", true, "HormCond"},
        {CDSI_Chem, AdmPI->CDS_Chem, "ChemCD", "DsCD", true, "ChemCond"},
        {CDSI_Prep, AdmPI->CDS_Prep, "CD", "CourseCD", true},
        {CDSI_Obs, AdmPI->CDS_Obs, "CD", "", true},
        {CDSI_ObsDs, AdmPI->CDS_ObsDs, "ObsDsCD", "ObsCD", true},
        {CDSI_Hosp, AdmPI->CDS_Hosp, "CD", "", true},
        {CDSI_IGX, AdmPI->CDS_IGX, "TestCD", "DsCD", true},
        {CDSI_IGXRES, AdmPI->CDS_IGXRES, "ResCD", "TestCD", true},
        {CDSI_ZData, AdmPI->CDS_ZData, "", "", false},
    };
    for (const TBinding &b : bindings) {
        // Encryption is set on each dataset before its info object is bound to it.
        b.CDS->Load_ZEncrypt(ACipher, AIsDataEncryption);
        b.Info->Load(b.CDS, ARemoteServer, b.CDS->ProviderName(), QLatin1String(b.Key), QLatin1String(b.Parent),
                     QLatin1String(b.Cond), nullptr, false, QString(), b.IsSuppInfo);
    }
}

QList<TZCDSInfo *> TZPatientInfo::CardTables() const
{
    // The identification table and the two working lists are left out. Callers handle the
    // identification table on its own, before or after these.
    return {CDSI_Patient, CDSI_Ds,    CDSI_Oper, CDSI_Ray, CDSI_Horm,   CDSI_Chem, CDSI_Prep,
            CDSI_Obs,     CDSI_ObsDs, CDSI_Hosp, CDSI_IGX, CDSI_IGXRES, CDSI_ZData};
}

// ---------------------------------------------------------------- server date

TZResult TZPatientInfo::Load_ServerNow()
{
    QVariantList args;
    IVmServer6JDDisp(FRemoteServer).Invoke(ZDisp::GetServerNow, args);
    FServerNow = ZDispOut(args, ZArg::GetServerNow::DateTime).toDouble();
    // Days since 30.12.1899; anything far outside the stored range is refused.
    TZDateConvertResult result = dcResult_Abort;
    // NaN, infinity and magnitudes of 1e7 or more are refused before floor and the qint64 cast.
    // For example, 45000.75 becomes 45000 days after the epoch. ZDateToSDate can still refuse a
    // date outside its range.
    if (std::isfinite(FServerNow) && std::abs(FServerNow) < 1e7)
        result = ZDateToSDate(QDate(1899, 12, 30).addDays(qint64(std::floor(FServerNow))), FNowSDate);
    if (result == dcResult_Ok)
        return {};
    // On failure the current date becomes null. StampId and the save deltas then carry that null
    // date.
    FNowSDate = ZNullSDate;
    return TZResult::Refused(QStringLiteral("Неверно установлена системная дата на сервере"), TZNote::nkError);
}

// ---------------------------------------------------------------- opening

void TZPatientInfo::LoadKeyFromWL()
{
    TZClientDataSet *wl = CDSI_WL->CDS();
    if (wl && wl->Active() && !wl->IsEmpty()) {
        FDBCD = wl->FieldByName(QStringLiteral("DBCD"))->AsInteger();
        FPatientCD = wl->FieldByName(QStringLiteral("CD"))->AsInteger();
    } else {
        // Without an open, non-empty working list, the key becomes (0, -1).
        FDBCD = 0;
        FPatientCD = -1;
    }
}

void TZPatientInfo::DeleteWLRow()
{
    TZClientDataSet *wl = CDSI_WL->CDS();
    // Locate moves the working list to the row matching both key fields. When no row matches,
    // nothing is deleted.
    if (wl && wl->Active() && wl->Locate(QStringLiteral("DBCD;CD"), QVariantList{FDBCD, FPatientCD}))
        wl->Delete();
}

TZResult TZPatientInfo::OpenOnServer(bool AIsEdit)
{
    QVariantList args{FDBCD, FPatientCD, AIsEdit};
    const qint32 code = IVmServer6JDDisp(FRemoteServer).InvokeForCode(ZDisp::Patient_Open, args);
    const qint32 mask = ZDispOut(args, ZArg::Patient_Open::ChangedRefs).toInt();
    const QString text = ZDispOut(args, ZArg::Patient_Open::Text).toString();
    // Changed references are reloaded even when the open is refused, because the mask is read
    // before the result code.
    if (mask != 0)
        FRefUsers.ReloadChanged(mask, FUI ? FUI->GetTypeVisibleId() : tvNone, FZSysInfo);
    switch (code) {
    case rcOk:
        return {};
    case rcBusy:
        return TZResult::Refused(TextBusy, TZNote::nkInfo);
    case rcLocked:
        return TZResult::Refused(TextLocked, TZNote::nkInfo);
    case rcViewOnly:
        return TZResult::Refused(QStringLiteral("Возможен только просмотр данных, поскольку\r\nодин из пользователей "
                                                "включил режим удаления\r\nпри редактировании одного из справочников"),
                                 TZNote::nkInfo);
    case ZVmSr_Error:
        return TZResult::Refused(text.isEmpty() ? TextUnknown : text, TZNote::nkInfo);
    case ZVmSr_Message:
        // A server message is shown as it came, even when it is empty.
        return TZResult::Refused(text, TZNote::nkInfo);
    default:
        return TZResult::Refused(TextUnknown, TZNote::nkInfo);
    }
}

TZResult TZPatientInfo::DeleteOnServer()
{
    QVariantList args{FDBCD, FPatientCD};
    IVmServer6JDDisp(FRemoteServer).Invoke(ZDisp::Patient_Delete, args);
    // Unlike open, delete reads its result code from the output arguments, not from the call's
    // return value.
    const qint32 code = ZDispOut(args, ZArg::Patient_Delete::Code).toInt();
    const QString text = ZDispOut(args, ZArg::Patient_Delete::Text).toString();
    switch (code) {
    case rcOk:
        return {};
    case rcBusy:
        return TZResult::Refused(TextBusy, TZNote::nkInfo);
    case rcLocked:
        return TZResult::Refused(TextLocked, TZNote::nkInfo);
    case rcNotFound:
        return TZResult::Refused(TextNotFound, TZNote::nkInfo);
    default:
        // The server's text is shown only for ZVmSr_Error and only when it is non-empty. Every
        // other unknown code gets the fixed deletion text.
        return TZResult::Refused(
            code == ZVmSr_Error && !text.isEmpty() ? text : QStringLiteral("Ошибка при удалении пациента!"),
            TZNote::nkInfo);
    }
}

qint32 TZPatientInfo::CloseOnServer(bool AIsEdit)
{
    QVariantList args{FDBCD, FPatientCD, AIsEdit};
    IVmServer6JDDisp(FRemoteServer).Invoke(ZDisp::Patient_Close, args);
    // The code is returned raw. UnLoad and UnLoad_ID treat anything other than rcOk as failure.
    return ZDispOut(args, ZArg::Patient_Close::Code).toInt();
}

TZResult TZPatientInfo::NotFound(bool AIsEdit)
{
    // Tells the server the card is closed, then drops the stale working-list row. The result is
    // always a refusal.
    CloseOnServer(AIsEdit);
    DeleteWLRow();
    return TZResult::Refused(TextNotFound, TZNote::nkInfo);
}

TZResult TZPatientInfo::Load(TZMode AMode)
{
    if (AMode == mdVIEW || AMode == mdEDIT || AMode == mdDEL)
        LoadKeyFromWL();
    // In add mode the key passed here is ignored, because Load replaces it with (0, 0).
    return Load(AMode, FDBCD, FPatientCD);
}

TZResult TZPatientInfo::Load(TZMode AMode, qint32 ADBCD, qint32 APatientCD)
{
    // A wrong server date is told, and the card is opened all the same.
    TZResult result = Load_ServerNow();
    // Only the note from the date check is kept. The card still loads with a null current date.
    result.Ok = true;
    FMode = AMode;
    // Each load forgets the automatic number handed out for the previous card.
    FGivenMapNumberAuto = 0;
    switch (FMode) {
    case mdVIEW:
    case mdEDIT:
        Load_DBCD_And_PatientCD(ADBCD, APatientCD);
        // Edit mode sends true to the server and view mode sends false. A refusal returns before
        // any table is opened, with FMode already set.
        if (!result.Then(OpenOnServer(FMode == mdEDIT)))
            return result;
        break;
    case mdADD:
        // A new card opens nothing on the server: it asks for the references
        // another user changed, so that it offers what is stored.
        FRefUsers.ReloadChangesOf(FSession, 0);
        Load_DBCD_And_PatientCD(0, 0);
        FMapNumber.clear();
        break;
    case mdDEL:
        // FMode stays mdDEL, so UnLoad only clears FPatientCD and closes nothing. The working-list
        // row is removed only after the server has deleted the card.
        Load_DBCD_And_PatientCD(ADBCD, APatientCD);
        if (result.Then(DeleteOnServer()))
            DeleteWLRow();
        return result;
    default:
        break;
    }

    // On success the working list stays disabled while the card is open. UnLoad, or the not-found
    // path below, enables it again.
    CDSI_WL->DisableControls();
    CDSI_Id->Open(FMode, QString());
    // An empty identification row in view or edit mode means the patient is gone. The working list
    // is enabled again before NotFound returns.
    if ((FMode == mdVIEW || FMode == mdEDIT) && !CDSI_Id->NoEmpty()) {
        CDSI_Id->Close();
        CDSI_WL->ReEnableControls();
        return result.Then(NotFound(FMode == mdEDIT));
    }
    if (FMode == mdEDIT)
        FMapNumber = CDSI_Id->CDS()->FieldByName(QStringLiteral("MapNumber"))->AsString();
    CDSI_Patient->Open(FMode, QString());
    CDSI_ZData->Open(FMode, QString());
    if (FMode == mdADD) {
        // New rows are inserted with the key (0, 0). ZBefore_Save_Id and ZBefore_Save later write
        // the key the server hands out.
        CDSI_Id->InsertRecord({FDBCD, FPatientCD});
        CDSI_Patient->InsertRecord({FDBCD, FPatientCD});
    }
    // The string argument names one field per table: a date field for the dated tables and a code
    // field for others. Identification, patient, ZData and ObsDs pass none.
    CDSI_Ds->Open(FMode, QStringLiteral("DsSDate"));
    LoadDsList();
    CDSI_Oper->Open(FMode, QStringLiteral("OperSDate"));
    CDSI_Ray->Open(FMode, QStringLiteral("RaySDate"));
    CDSI_Horm->Open(FMode, QStringLiteral("HormSDate"));
    CDSI_Chem->Open(FMode, QStringLiteral("ChemSDate"));
    CDSI_Prep->Open(FMode, QStringLiteral("PrepCD"));
    CDSI_Obs->Open(FMode, QStringLiteral("ObsSDate"));
    CDSI_ObsDs->Open(FMode, QString());
    CDSI_Hosp->Open(FMode, QStringLiteral("BegSDate"));
    CDSI_IGX->Open(FMode, QStringLiteral("TestSDate"));
    CDSI_IGXRES->Open(FMode, QStringLiteral("ResCD"));
    // Closing the last patient's tables left their views disabled: they
    // read the rows just opened.
    CDSI_Id->ReEnableControls();
    for (TZCDSInfo *table : CardTables())
        table->ReEnableControls();
    return result;
}

bool TZPatientInfo::UnLoad()
{
    bool result = true;
    // Only the modes that opened tables close them and tell the server the card is closed. The
    // result is false only when that close returns a code other than rcOk.
    if (FMode == mdVIEW || FMode == mdEDIT || FMode == mdADD) {
        CDSI_Id->Close();
        for (TZCDSInfo *table : CardTables())
            table->Close();
        result = CloseOnServer(FMode == mdEDIT) == rcOk;
    } else if (FMode == mdDEL) {
        FPatientCD = 0;
    }
    FMode = mdNONE;
    CDSI_WL->ReEnableControls();
    return result;
}

TZResult TZPatientInfo::Load_ID(qint32 ADBCD, qint32 APatientCD)
{
    const qint32 oldDBCD = FDBCD, oldPatientCD = FPatientCD;
    FDBCD = ADBCD;
    FPatientCD = APatientCD;
    FGivenMapNumberAuto = 0;
    // On refusal the previous key is restored, so a card already open keeps its own key. FMode is
    // not changed here.
    if (TZResult opened = OpenOnServer(true); !opened) {
        FDBCD = oldDBCD;
        FPatientCD = oldPatientCD;
        return opened;
    }
    // The identification editor needs only these three tables, opened for viewing, although the
    // server call above used edit mode.
    CDSI_Id->Open(mdVIEW, QString());
    CDSI_Patient->Open(mdVIEW, QString());
    CDSI_Ds->Open(mdVIEW, QStringLiteral("DsSDate"));
    if (CDSI_Id->NoEmpty()) {
        FMapNumber = CDSI_Id->CDS()->FieldByName(QStringLiteral("MapNumber"))->AsString();
        LoadDsList();
        return {};
    }
    // Closing happens in the reverse order of opening. NotFound(true) then tells the server the
    // card it opened in edit mode is closed.
    CDSI_Ds->Close();
    CDSI_Patient->Close();
    CDSI_Id->Close();
    return NotFound(true);
}

bool TZPatientInfo::UnLoad_ID()
{
    CDSI_Ds->Close();
    CDSI_Patient->Close();
    CDSI_Id->Close();
    // Edit mode, as in Load_ID. The key's patient code is cleared even when the close fails.
    const bool result = CloseOnServer(true) == rcOk;
    FPatientCD = 0;
    FMapNumber.clear();
    return result;
}

TZResult TZPatientInfo::Delete()
{
    // The key comes from the working list's current row.
    return Load(mdDEL);
}

// ---------------------------------------------------------------- saving

void TZPatientInfo::IsChange_Ext(bool &AIsChange_Id, bool &AIsChange) const
{
    // AIsChange_Id covers only the identification table. AIsChange covers it and every card table.
    AIsChange_Id = CDSI_Id->CDS()->ChangeCount() != 0;
    AIsChange = AIsChange_Id;
    for (TZCDSInfo *table : CardTables())
        AIsChange = AIsChange || table->CDS()->ChangeCount() != 0;
}

// Needs a current identification row. SDate is set only when the identification data itself
// changed. Reserve is set on every stamp.
void TZPatientInfo::StampId(bool AIsSDate)
{
    TZClientDataSet *id = CDSI_Id->CDS();
    id->Edit();
    if (AIsSDate)
        id->FieldByName(QStringLiteral("SDate"))->SetAsInteger(FNowSDate);
    id->FieldByName(QStringLiteral("Reserve"))->SetAsInteger(FNowSDate);
    id->Post();
}

TZResult TZPatientInfo::SaveOnServer(qint32 ADispID, QVariantList &AArgs)
{
    if (IVmServer6JDDisp(FRemoteServer).InvokeForCode(ADispID, AArgs) == rcOk)
        return {};
    // Any refusal keeps the card open with its changes, so nothing the user
    // entered is thrown away by the close that would follow a save.
    const QString text = IVmServer6JDDisp::ResultText(ADispID, AArgs);
    // The server's text for the call is used when there is one.
    return TZResult::Refused(text.isEmpty() ? TextUnknown : text, TZNote::nkError);
}

TZResult TZPatientInfo::Save_Ext()
{
    bool isChangeId = false, isChange = false;
    IsChange_Ext(isChangeId, isChange);
    // With no change, no server call is made and no history entry is added.
    if (!isChange)
        return {};
    // The stamp edits the identification row itself. Even when only other tables changed, the
    // packet therefore carries an identification delta.
    StampId(isChangeId);

    const qint16 userCd = FUI ? FUI->CD : 0;
    const std::array<TZCDSInfo *, 14> rows{CDSI_Id,   CDSI_Patient, CDSI_Ds,     CDSI_Oper, CDSI_Ray,
                                           CDSI_Horm, CDSI_Chem,    CDSI_Prep,   CDSI_Obs,  CDSI_ObsDs,
                                           CDSI_Hosp, CDSI_IGX,     CDSI_IGXRES, CDSI_ZData};
    QVariantList packet;
    // Each row is paired with the table number at the same index, so the two arrays must stay
    // aligned: hormone therapy goes out as 6 and chemotherapy as 5. Only ZData is sent with the
    // fourth argument set to false.
    for (size_t i = 0; i < rows.size(); ++i)
        packet.append(QVariant(QVariantList{
            SaveTableNumbers[i], ZGetStampedDelta(rows[i], FNowSDate, userCd, rows[i] != CDSI_ZData, FDBCD)}));

    QVariantList args{QVariant(packet)};
    TZResult result = SaveOnServer(ZDisp::Patient_SaveAll, args);
    // The patient goes into the user history only after a successful save.
    if (result)
        FUH->Add(FPatientCD, FDBCD);
    return result;
}

TZResult TZPatientInfo::Save_Id()
{
    if (CDSI_Id->CDS()->ChangeCount() == 0)
        return {};
    StampId(true);
    const qint16 userCd = FUI ? FUI->CD : 0;
    // Both deltas are sent together, identification first, but only when the identification data
    // changed.
    const QVariant patient = ZGetStampedDelta(CDSI_Patient, FNowSDate, userCd, true, FDBCD);
    const QVariant id = ZGetStampedDelta(CDSI_Id, FNowSDate, userCd, true, FDBCD);
    QVariantList args{id, patient};
    return SaveOnServer(ZDisp::Patient_SaveId, args);
}

// ---------------------------------------------------------------- new patient

bool TZPatientInfo::IsAutoMapNumber() const
{
    // Without system info, or with a negative automatic-type code in the session, automatic
    // numbering is off.
    return FZSysInfo && FSession.CD_MapNumberTP_Auto >= 0 && FZSysInfo->MapNumberTP() == FSession.CD_MapNumberTP_Auto;
}

TZResult TZPatientInfo::Load_NewValues(qint32 &ADBCD, qint32 &APatientCD, qint32 &AMapNumberAuto, QString &AMapNumber)
{
    AMapNumberAuto = 0;
    QVariantList args;
    IVmServer6JDDisp(FRemoteServer).Invoke(ZDisp::Patient_NewKey, args);
    const qint32 code = ZDispOut(args, ZArg::Patient_NewKey::Code).toInt();
    // When the automatic number is refused, the new key has already been written to the output
    // arguments, while AMapNumberAuto stays 0. A ZVmSr_Error from the number request is thrown,
    // not returned.
    if (code == rcOk) {
        ADBCD = ZDispOut(args, ZArg::Patient_NewKey::DBCD).toInt();
        APatientCD = ZDispOut(args, ZArg::Patient_NewKey::PatientCD).toInt();
        if (!IsAutoMapNumber()) {
            AMapNumber.clear();
            return {};
        }
        qint32 number = 0;
        TZResult result = DoGetNewMapNumberAuto(quint8(FZSysInfo->CurrYear() % 100), number);
        if (result) {
            AMapNumberAuto = number;
            AMapNumber = ZMapNumberAutoCardText(number);
        }
        return result;
    }
    // A locked new-key request is reported with the busy text. Any other unknown code gives a
    // plain failure with no note.
    if (code == rcLocked)
        return TZResult::Refused(TextBusy, TZNote::nkInfo);
    if (code == ZVmSr_Error)
        return TZResult::Refused(ZDispOut(args, ZArg::Patient_NewKey::Text).toString(), TZNote::nkInfo);
    return TZResult{false, {}};
}

TZResult TZPatientInfo::ZLoad_NewValues(qint32 &ADBCD, qint32 &APatientCD, qint32 &AMapNumberAuto, QString &AMapNumber)
{
    return Load_NewValues(ADBCD, APatientCD, AMapNumberAuto, AMapNumber);
}

void TZPatientInfo::ZBefore_Save_Id(qint32 ADBCD, qint32 APatientCD, qint32 AMapNumberAuto, const QString &AMapNumber)
{
    TZClientDataSet *id = CDSI_Id->CDS();
    // The first two fields of the identification table hold the key, by position. The card-number
    // fields are written only under automatic numbering.
    id->Fields(0)->SetAsInteger(ADBCD);
    id->Fields(1)->SetAsInteger(APatientCD);
    if (IsAutoMapNumber()) {
        id->FieldByName(QStringLiteral("MapNumberAuto"))->SetAsInteger(AMapNumberAuto);
        id->FieldByName(QStringLiteral("MapNumber"))->SetAsString(AMapNumber);
    }
}

void TZPatientInfo::ZBefore_Save(qint32 ADBCD, qint32 APatientCD)
{
    // Rewrites the key in every card table. The identification table is set separately by
    // ZBefore_Save_Id.
    for (TZCDSInfo *table : CardTables())
        table->ZCorrect_DBCD_Patient(ADBCD, APatientCD);
}

void TZPatientInfo::Load_DBCD_And_PatientCD(qint32 ADBCD, qint32 APatientCD)
{
    FDBCD = ADBCD;
    FPatientCD = APatientCD;
}

TZResult TZPatientInfo::DoGetNewMapNumberAuto(quint8 AShortYear, qint32 &ANewMapNumberAuto)
{
    QVariantList args{AShortYear};
    IVmServer6JDDisp(FRemoteServer).Invoke(ZDisp::MapNumberAuto_New, args);
    const qint32 code = ZDispOut(args, ZArg::MapNumberAuto_New::Code).toInt();
    if (code == rcOk) {
        ANewMapNumberAuto = ZDispOut(args, ZArg::MapNumberAuto_New::NewNumber).toInt();
        // Remembers the number handed out for the current card. Load and Load_ID reset it to 0.
        FGivenMapNumberAuto = ANewMapNumberAuto;
        return {};
    }
    if (code == ZVmSr_Error)
        throw EZRuntimeError_NoSave(QStringLiteral("Ошибка при создании уникального номера регистрационной карты!"),
                                    ZVmSr_Error);
    // A refused request gives no number: a card must never get an unset or
    // repeated one.
    return TZResult::Refused(code == rcLocked ? TextBusy : TextUnknown, TZNote::nkInfo);
}

TZResult TZPatientInfo::GetNewMapNumberAuto(QString &ANewMapNumber)
{
    qint32 number = 0;
    // Without system info, year 0 is requested. On refusal the output text is empty.
    const quint8 year = quint8((FZSysInfo ? FZSysInfo->CurrYear() : 0) % 100);
    TZResult result = DoGetNewMapNumberAuto(year, number);
    ANewMapNumber = result ? ZMapNumberAutoCardText(number) : QString();
    return result;
}

bool TZPatientInfo::Check_MapNumberAuto(qint32 AMapNumberAuto)
{
    QVariantList args{AMapNumberAuto};
    // The call's return value converted to bool is the answer.
    return IVmServer6JDDisp(FRemoteServer).Invoke(ZDisp::MapNumberAuto_IsFree, args).toBool();
}

qint32 TZPatientInfo::MaxMapNumberAuto(quint8 AShortYear) const
{
    QVariantList args{AShortYear};
    IVmServer6JDDisp(FRemoteServer).Invoke(ZDisp::MapNumberAuto_Max, args);
    return ZDispOut(args, ZArg::MapNumberAuto_Max::MaxNumber).toInt();
}

// ---------------------------------------------------------------- save points

void TZPatientInfo::LoadSavePoint_Ds()
{
    // Level 1 covers the diagnosis and everything that depends on it. The course-drug table and
    // the examination-result table also have a level 2, which their own undo methods use.
    for (TZCDSInfo *t : {CDSI_Ds, CDSI_Oper, CDSI_Ray, CDSI_Horm, CDSI_Chem, CDSI_Prep, CDSI_IGX, CDSI_IGXRES})
        t->LoadSavePoint(1);
}

void TZPatientInfo::UndoDsChanges()
{
    for (TZCDSInfo *t : {CDSI_Ds, CDSI_Oper, CDSI_Ray, CDSI_Horm, CDSI_Chem, CDSI_Prep, CDSI_IGX, CDSI_IGXRES})
        t->UndoToSavePoint(1);
}

void TZPatientInfo::UndoCourseChanges()
{
    CDSI_Prep->UndoToSavePoint(2);
}

void TZPatientInfo::UndoObsChanges()
{
    CDSI_Obs->UndoToSavePoint(1);
    CDSI_ObsDs->UndoToSavePoint(1);
}

void TZPatientInfo::UndoIGXChanges()
{
    CDSI_IGXRES->UndoToSavePoint(2);
}

// ---------------------------------------------------------------- narrowing

void TZPatientInfo::LoadDs()
{
    // The diagnosis code comes from the current diagnosis row. Drugs and examination results are
    // not filtered here. GetOnlyAmbulantOfLoadedDs requires this call first.
    const qint32 dsCD = CDSI_Ds->CDS()->FieldByName(QStringLiteral("DsCD"))->AsInteger();
    for (TZCDSInfo *t : Courses)
        t->Load_Filter(dsCD);
    CDSI_IGX->Load_Filter(dsCD);
    FZIsLoadDs = true;
}

void TZPatientInfo::UnLoadDs()
{
    for (TZCDSInfo *t : Courses)
        t->UnLoad_Filter();
    CDSI_IGX->UnLoad_Filter();
    CDSI_Obs->CDS()->Last();
    FZIsLoadDs = false;
}

void TZPatientInfo::LoadObsDs()
{
    // Filters the diagnosis states to the current observation row.
    CDSI_ObsDs->Load_Filter(CDSI_Obs->CDS()->FieldByName(QStringLiteral("CD"))->AsInteger());
}

void TZPatientInfo::DisConnectSource_Obs()
{
    // Both views are disabled before the filter is removed, and stay disabled until
    // ConnectSource_Obs.
    CDSI_ObsDs->DisableControls();
    CDSI_Obs->DisableControls();
    CDSI_ObsDs->UnLoad_Filter();
}

void TZPatientInfo::ConnectSource_Obs()
{
    CDSI_ObsDs->ReEnableControls();
    CDSI_Obs->ReEnableControls();
}

void TZPatientInfo::ClearDeathInfo()
{
    TZClientDataSet *ds = CDSI_Ds->CDS();
    if (ds->IsEmpty())
        return;
    // Every row the find operations reach gets -1. An empty table is left untouched.
    for (bool found = ds->FindFirst(); found; found = ds->FindNext()) {
        ds->Edit();
        ds->FieldByName(QStringLiteral("ResAutopsy"))->SetAsInteger(-1);
        ds->Post();
    }
}

// ---------------------------------------------------------------- texts

QString TZPatientInfo::GetFIO() const
{
    TZClientDataSet *id = CDSI_Id->CDS();
    if (!id || !id->Active() || id->IsEmpty())
        return QString();
    // The parts are joined with single spaces, so an empty part leaves a doubled or trailing
    // space.
    return id->FieldByName(QStringLiteral("Family"))->AsString() + QLatin1Char(' ')
           + id->FieldByName(QStringLiteral("Name"))->AsString() + QLatin1Char(' ')
           + id->FieldByName(QStringLiteral("Patronymic"))->AsString();
}

QString TZPatientInfo::GetOldPass() const
{
    TZClientDataSet *id = CDSI_Id->CDS();
    const QString letters = id->FieldByName(QStringLiteral("OldPasSer2"))->AsString();
    if (letters.isEmpty())
        return QString();
    // For example, OldPasSer2 "АБ" with OldPasNum 123 gives "серия <Roman form of OldPasSer1>-АБ №
    // 000123". An empty OldPasSer2 gives an empty text.
    return QStringLiteral("серия ") + ZIntToRoman(id->FieldByName(QStringLiteral("OldPasSer1"))->AsInteger())
           + QLatin1Char('-') + letters + QStringLiteral(" № ")
           + PaddedNumber(id->FieldByName(QStringLiteral("OldPasNum")));
}

QString TZPatientInfo::GetNewPass() const
{
    TZClientDataSet *id = CDSI_Id->CDS();
    const QString ser1 = id->FieldByName(QStringLiteral("NewPasSer1"))->AsString();
    if (ser1.isEmpty())
        return QString();
    // For example, "12", "34" and 567 give "12-34-000567".
    return ser1 + QLatin1Char('-') + id->FieldByName(QStringLiteral("NewPasSer2"))->AsString() + QLatin1Char('-')
           + PaddedNumber(id->FieldByName(QStringLiteral("NewPasNum")));
}

// ---------------------------------------------------------------- checks

namespace {

// The descriptor the checks read the diagnosis flags and limits with; its
// messages stay off.
struct TSilentSick : TZID_Sick
{
    // With messages off, the checks below only read the validation results.
    TSilentSick() : TZID_Sick(nullptr, QString(), QString()) { ErrorMessageOff = true; }
};

} // namespace

qint32 ZSVocCodeOfText(const TZSession &ASession, const char *AID, const QString &AText)
{
    const TZSVoc *voc = ASession.SVoc(AID);
    if (!voc)
        return -1;
    // The items themselves, so that the answer does not wait for their texts
    // to be made with the user's code visibility.
    const QByteArray text = AnsiFromUnicode(AText);
    for (int i = 0; i < voc->ItemCount(); ++i)
        if (voc->Item(i)->Text == text)
            return TZSVoc::OutCdOf(voc->Item(i));
    return -1;
}

namespace {

SDate DateOf(TClientDataSet *ACDS, const QString &AField)
{
    return ZFieldAsSDate(ACDS->FieldByName(AField));
}

// Walks the rows the find operations reach and puts the cursor back.
template <class F>
void ForEachRow(TClientDataSet *ACDS, F &&AStep)
{
    // The cursor returns to its starting row even when a step stops the walk early.
    const TBookmark mark = ACDS->GetBookmark();
    for (bool found = ACDS->FindFirst(); found; found = ACDS->FindNext())
        if (!AStep())
            break;
    ACDS->GotoBookmark(mark);
}

// Whether every row the find operations reach passes the check.
template <class F>
bool EveryRow(TClientDataSet *ACDS, F &&ACheck)
{
    bool ok = true;
    // The walk stops at the first failed row, and that result is returned. An empty dataset gives
    // true.
    ForEachRow(ACDS, [&] { return ok = ACheck(); });
    return ok;
}

const char *CoursePrefix(qint32 ACourseTp)
{
    switch (ACourseTp) {
    case 1:
        return "Oper";
    case 2:
        return "Ray";
    case 3:
        return "Chem";
    default:
        // Type 4 and any other value both give "Horm".
        return "Horm";
    }
}

} // namespace

void TZPatientInfo::SetVocs(TZCheckedVocTree *AZVocSick, TZCheckedVocTree *AZVocOper)
{
    FZVocSick = AZVocSick;
    FZVocOper = AZVocOper;
}

bool TZPatientInfo::TopNeedObs(qint32 ATop) const
{
    const TZVocNode *node = FZVocSick ? FZVocSick->GetNodeOfCd(ATop) : nullptr;
    if (!node)
        return false;
    TSilentSick sick;
    // Only diagnoses in these two groups need observation. With no vocabulary or an unknown code,
    // the answer is false.
    return sick.GetNode_C00_C96(node) || sick.GetNode_D00_D09(node);
}

qint32 TZPatientInfo::GetDsCount_ZNO() const
{
    qint32 count = 0;
    // Slots are 1-based and limited by both the diagnosis rows and DsList, so a list that is out
    // of step is never read past either end.
    const int used = qMin(CDSI_Ds->GetCount(), DsList->Count());
    for (int i = 1; i <= used; ++i)
        count += TopNeedObs(DsList->Slot(i).Top) ? 1 : 0;
    return count;
}

bool TZPatientInfo::Check_Sex_DsList(qint16 ASexCD) const
{
    // An unknown sex passes. A diagnosis whose SexCD is 0 suits either sex.
    if (!FZVocSick || ASexCD == FSession.CD_Sex_Unknown)
        return true;
    const int used = qMin(CDSI_Ds->GetCount(), DsList->Count());
    for (int i = 1; i <= used; ++i) {
        TSilentSick sick;
        sick.Load(FZVocSick->GetNodeOfCd(DsList->Slot(i).Top));
        if (sick.SexCD != 0 && sick.SexCD != ASexCD)
            return false;
    }
    return true;
}

bool TZPatientInfo::Check_Age_Top(SDate ABirthSDate) const
{
    if (!FZVocSick)
        return true;
    TClientDataSet *ds = CDSI_Ds->CDS();
    return EveryRow(ds, [&] {
        TSilentSick sick;
        sick.Load(FZVocSick->GetNodeOfCd(ds->FieldByName(QStringLiteral("Top"))->AsInteger()));
        // The age is counted at each diagnosis's own date, not at today.
        sick.Load_ChoiceCheckInfo(0, ZGetAgeYears(ABirthSDate, DateOf(ds, QStringLiteral("DsSDate"))));
        return sick.ValidateAge().Ok;
    });
}

bool TZPatientInfo::Check_Top_Oper(qint16 ATop) const
{
    if (!FZVocOper)
        return true;
    TClientDataSet *oper = CDSI_Oper->CDS();
    return EveryRow(oper, [&] {
        // The operations carry the states of their topographies: an
        // unlikely one fits, an impossible one does not.
        TZID_ExtTops tops(nullptr, FZVocOper, FZVocSick, nullptr, QString(), QString());
        tops.ErrorMessageOff = true;
        tops.RareMessageOff = true;
        tops.Load(FZVocOper->GetNodeOfCd(oper->FieldByName(QStringLiteral("Oper"))->AsInteger()));
        // An operation with no topographies suits any topography. A new descriptor is made for
        // each row.
        return tops.Tops.isEmpty() || tops.ValidateTop(ATop);
    });
}

bool TZPatientInfo::Check_DeathCause(qint16 ADeathCause) const
{
    const TZVocNode *node = FZVocSick ? FZVocSick->GetNodeOfCd(ADeathCause) : nullptr;
    // A cause of death outside the C00–C96 group, or unknown to the vocabulary, is accepted.
    // Otherwise it must be the topography of one of the card's diagnoses.
    if (!node || !TSilentSick().GetNode_C00_C96(node))
        return true;
    const int used = qMin(CDSI_Ds->GetCount(), DsList->Count());
    for (int i = 1; i <= used; ++i)
        if (DsList->Slot(i).Top == ADeathCause)
            return true;
    return false;
}

bool TZPatientInfo::Check_DsMain() const
{
    // Without a diagnosis that needs observation, no main diagnosis is required.
    return GetDsCount_ZNO() == 0 || GetIsDsMain();
}

bool TZPatientInfo::GetOnlyAmbulantOfLoadedDs() const
{
    if (!FZIsLoadDs)
        throw EZRuntimeError(QStringLiteral("Ошибка в процедуре TZPatientInfo.GetOnlyAmbulantOfLoadedDs"));
    const qint32 ambulant = ZSVocCodeOfText(FSession, "11/1", QStringLiteral("амбулаторно"));
    for (TZCDSInfo *course : Courses)
        if (!EveryRow(course->CDS(),
                      [&] { return course->Field_Cond() && course->Field_Cond()->AsInteger() == ambulant; }))
            return false;
    return true;
}

TZResult TZPatientInfo::Check_Ds_TreatAim() const
{
    QStringList lines;
    // All four course types are checked, and their lines are listed in type order under one
    // warning.
    for (qint32 tp = 1; tp <= 4; ++tp)
        lines += Check_Ds_TreatAim_Course(tp);
    if (lines.isEmpty())
        return {};
    return TZResult::Refused(
        QStringLiteral("У данного диагноза есть курсы лечения, у которых дата окончания больше даты "
                       "специального лечения! \r\nПри этом в графе \"Применение на этапах лечения\" "
                       "проставлено \r\n\"лечение первичной опухоли\".\r\nВозможно, дата окончания "
                       "специального лечения должна быть исправлена или неверно проставлена дата "
                       "окончания одного из курсов лечения!\r\nСПИСОК ТАКИХ КУРСОВ ЛЕЧЕНИЯ.\r\n")
            + lines.join(QStringLiteral("\r\n")),
        TZNote::nkWarning);
}

QStringList TZPatientInfo::Check_Ds_TreatAim_Course(qint32 ACourseTp) const
{
    QStringList lines;
    // Only when editing or adding, and only when the current diagnosis has an end date for special
    // treatment.
    if (FMode != mdEDIT && FMode != mdADD)
        return lines;
    const SDate end = DateOf(CDSI_Ds->CDS(), QStringLiteral("EndSpecTreatSDate"));
    if (end == ZNullSDate)
        return lines;
    const qint32 aimPrimary = ZSVocCodeOfText(FSession, "11/2", QStringLiteral("при лечении первичной опухоли"));
    TZCDSInfo *course = Courses[size_t(ACourseTp - 1)];
    TClientDataSet *cds = course->CDS();
    // The course's views are disabled only while its rows are walked.
    course->DisableControls();
    ForEachRow(cds, [&] {
        QString line;
        if (CourseAfter(ACourseTp, end, aimPrimary, line))
            lines += line;
        return true;
    });
    course->ReEnableControls();
    return lines;
}

// Whether the current row of a course table ends after the special
// treatment, with the line that names it.
bool TZPatientInfo::CourseAfter(qint32 ACourseTp, SDate AEnd, qint32 AAimPrimary, QString &ALine) const
{
    TClientDataSet *cds = Courses[size_t(ACourseTp - 1)]->CDS();
    const QString prefix = QLatin1String(CoursePrefix(ACourseTp));
    const QString dd = QStringLiteral("dd.mm.yy");
    // The name comes from "Z_Oper" for operations and "Z_<prefix>Kind" for the other courses. A
    // table without that field gives an empty name.
    const QString name =
        cds->FindField(QStringLiteral("Z_") + prefix + (ACourseTp == 1 ? "" : "Kind"))
            ? cds->FieldByName(QStringLiteral("Z_") + prefix + (ACourseTp == 1 ? "" : "Kind"))->AsString().trimmed()
            : QString();
    const SDate beg = DateOf(cds, prefix + QStringLiteral("SDate"));
    if (ACourseTp == 1) {
        // An operation has no aim and no end date, so only its date is compared. An operation on
        // the same day as the end of special treatment is not listed.
        if (beg == ZNullSDate || beg <= AEnd)
            return false;
        ALine = QStringLiteral("Проведено: ") + ZSDateToText(dd, beg) + QStringLiteral(" (") + name + QLatin1Char(')');
        return true;
    }
    const SDate fin = DateOf(cds, prefix + QStringLiteral("EndSDate"));
    // Only courses aimed at the primary tumour whose end date is strictly later count. For
    // example, with special treatment ending on day N, a chemotherapy course ending on day N+1 is
    // listed and one ending on day N is not.
    if (cds->FieldByName(prefix + QStringLiteral("Aim"))->AsInteger() != AAimPrimary || fin == ZNullSDate
        || fin <= AEnd)
        return false;
    ALine = QStringLiteral("Проведено: ") + ZSDateToText(dd, beg) + QLatin1Char('-') + ZSDateToText(dd, fin)
            + QStringLiteral(" (") + name + QLatin1Char(')');
    return true;
}

// ---------------------------------------------------------------- monitoring

void TZPatientInfo::InsertObsDs(qint32 AObsCD, qint32 ADsCD)
{
    // State -1 is the value Test_ObsDs treats as no state entered.
    CDSI_ObsDs->InsertRecord({FDBCD, FPatientCD, AObsCD, ADsCD, -1});
}

bool TZPatientInfo::Test_ObsDs(bool AIsCorrection, QString *ARebuildNotice)
{
    TClientDataSet *obs = CDSI_Obs->CDS();
    TClientDataSet *obsDs = CDSI_ObsDs->CDS();
    const int used = qMin(CDSI_Ds->GetCount(), DsList->Count());
    int differences = 0;
    bool stateLost = false;
    const TBookmark mark = obs->GetBookmark();
    for (obs->First(); !obs->Eof(); obs->Next()) {
        const qint32 obsCD = obs->FieldByName(QStringLiteral("CD"))->AsInteger();
        const SDate obsDate = DateOf(obs, QStringLiteral("ObsSDate"));
        for (int i = 1; i <= used; ++i) {
            const TZDsInfo &slot = DsList->Slot(i);
            // A state row is needed when the diagnosis needs observation and the observation is
            // dated on or after the diagnosis. For example, an observation dated after a C-group
            // diagnosis with no state row counts as one difference.
            const bool need = TopNeedObs(slot.Top) && obsDate != ZNullSDate && obsDate >= slot.DsSDate;
            const bool present = obsDs->Locate(QStringLiteral("ObsCD;ObsDsCD"), QVariantList{obsCD, slot.DsCD});
            if (need == present)
                continue;
            ++differences;
            if (!AIsCorrection)
                continue;
            // Locate has just placed the state table on the extra row, so Delete removes exactly
            // that row.
            if (need) {
                InsertObsDs(obsCD, slot.DsCD);
            } else {
                // The notice is given only when a deleted row held a state other than -1.
                stateLost = stateLost || obsDs->FieldByName(QStringLiteral("ObsDsState"))->AsInteger() != -1;
                obsDs->Delete();
            }
        }
    }
    obs->GotoBookmark(mark);
    if (ARebuildNotice && differences > 0 && stateLost)
        *ARebuildNotice = QStringLiteral("Мониторинг данного диагноза был автоматически откорректирован!");
    // After a correction the answer is still false, because it counts the differences that were
    // found, not those left over.
    return differences == 0;
}

QString TZPatientInfo::RebuildObsDs_ChangeObsSDate(SDate AOldObsSDate, SDate ANewObsSDate, bool ADoMessageAboutRebuild)
{
    if (AOldObsSDate == ANewObsSDate)
        return QString();
    TClientDataSet *obsDs = CDSI_ObsDs->CDS();
    const int used = qMin(CDSI_Ds->GetCount(), DsList->Count());
    // The date counts as later when a new date is set and the old one was empty or earlier. An
    // unchanged date has already returned.
    const bool later = ANewObsSDate != ZNullSDate && (AOldObsSDate == ZNullSDate || AOldObsSDate < ANewObsSDate);
    int changed = 0;
    for (int i = 1; i <= used; ++i) {
        const TZDsInfo &slot = DsList->Slot(i);
        if (later) {
            const bool after = AOldObsSDate == ZNullSDate || AOldObsSDate < slot.DsSDate;
            // Adds the diagnoses dated after the old date and up to the new one. For example,
            // moving from day 10 to day 20 adds a diagnosis dated day 15, and moving back removes
            // it.
            if (after && slot.DsSDate <= ANewObsSDate && TopNeedObs(slot.Top)
                && !obsDs->Locate(QStringLiteral("ObsDsCD"), slot.DsCD)) {
                InsertObsDs(CDSI_Obs->CD, slot.DsCD);
                ++changed;
            }
        } else if ((ANewObsSDate == ZNullSDate || (ANewObsSDate < slot.DsSDate && slot.DsSDate <= AOldObsSDate))
                   && obsDs->Locate(QStringLiteral("ObsDsCD"), slot.DsCD)) {
            obsDs->Delete();
            ++changed;
        }
    }
    if (changed == 0)
        return QString();
    // Taken only when something changed: the state table is put back on its first row before the
    // message is chosen.
    obsDs->First();
    if (!ADoMessageAboutRebuild)
        return QString();
    const QString table = QStringLiteral("\"Состояния опухолевых процессов\"");
    return later ? QStringLiteral("Дата наблюдения была изменена,\r\nв связи с этим в таблицу ") + table
                       + QStringLiteral("\r\nбыли добавлены диагнозы, подлежащие на данную дату мониторингу")
                 : QStringLiteral("Дата наблюдения была изменена, \r\nв связи с этим из таблицы ") + table
                       + QStringLiteral("\r\nбыли удалены диагнозы, не подлежащие на данную дату мониторингу");
}

QList<TZMonItem> TZPatientInfo::LoadMon(qint32 ADsCD) const
{
    QList<TZMonItem> items;
    TClientDataSet *obs = CDSI_Obs->CDS();
    TClientDataSet *obsDs = CDSI_ObsDs->CDS();
    // Every observation's states, not only the current observation's.
    const TZFilterText all(obsDs, QString());
    const TZSVoc *states = FSession.SVoc("08/3");
    // Items follow the observation rows in order. When the "08/3" vocabulary is missing, the state
    // text is empty.
    ForEachRow(obs, [&] {
        const QVariantList key{obs->FieldByName(QStringLiteral("CD"))->AsInteger(), ADsCD};
        if (obsDs->Locate(QStringLiteral("ObsCD;ObsDsCD"), key))
            items.append({ZSDateToText(QStringLiteral("dd.mm.yy"), DateOf(obs, QStringLiteral("ObsSDate"))),
                          states
                              ? ZSVocTextOfCode(states, obsDs->FieldByName(QStringLiteral("ObsDsState"))->AsInteger())
                              : QString()});
        return true;
    });
    return items;
}

void TZPatientInfo::DeleteObs()
{
    // The observation's states are deleted before the observation itself.
    DeleteObsDsOfObs(CDSI_Obs->CD);
    CDSI_Obs->Delete();
}

qint32 TZPatientInfo::DeleteObsDsOfObs(qint32 AObsCD)
{
    // The filter object lives until the return, so ZDeleteFound runs while the filter is in place.
    // Its result is returned as the count.
    const TZFilterText states(CDSI_ObsDs->CDS(), QStringLiteral("(ObsCD=%1)").arg(AObsCD));
    return ZDeleteFound(CDSI_ObsDs->CDS());
}

qint32 TZPatientInfo::DeleteObsDsOfDs(qint32 ADsCD)
{
    // The same as DeleteObsDsOfObs, filtered by diagnosis code instead of observation code.
    const TZFilterText states(CDSI_ObsDs->CDS(), QStringLiteral("(ObsDsCD=%1)").arg(ADsCD));
    return ZDeleteFound(CDSI_ObsDs->CDS());
}
