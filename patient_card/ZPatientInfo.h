#pragma once
// The in-memory model of the one patient card that is open at a time: it
// opens the patient on the server (with the edit lock when the card is
// edited), loads every table of the card into the patient data module,
// steers the save points and the narrowing of the card editors, sends the
// whole card in one call and releases the patient again. Also the key and
// the automatic card number of a new patient and a few texts of the card.
#include "foundation/CommDX.h"
#include "foundation/ZDataSetFields.h"
#include "foundation/ZEditModes.h"
#include "patient_card/ZDsList.h"
#include "platform/core/TZResult.h"
#include "session/TZCDSInfo.h"
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <array>
#include <functional>
#include <memory>

class IAppServer;
class T_dmPI;
class TZCheckedVocTree;
class TZClientDataSet;
class TZRc6RApi;
class TZRefUsers;
class TZSession;
class TZSysInfo;
class TZUserHist;
class TZUserInfo;

// The text of an automatic card number: the low 24 bits in decimal, "/" and
// the top byte as two digits.
QString ZMapNumberAutoCardText(qint32 AMapNumberAuto);

// The code of the item of a small vocabulary with the text; -1 for none.
qint32 ZSVocCodeOfText(const TZSession &ASession, const char *AID, const QString &AText);

// One line of a diagnosis's monitoring list: the observation date and the
// state of the tumour process at it.
struct TZMonItem
{
    QString Date;
    QString State;
    bool operator==(const TZMonItem &) const = default;
};

class TZPatientInfo
{
public:
    // The session gives the fixed codes of its vocabularies (sex, card-number
    // type) the checks and the card number go by.
    // The references the server reports changed on opening, or before a
    // new card, are reloaded.
    TZPatientInfo(const TZSession &ASession, const TZRefUsers &ARefUsers, TZSysInfo *AZSysInfo, TZUserInfo *AZUserInfo,
                  TZClientDataSet *ACDS_FP, TZClientDataSet *ACDS_Id_Check, TZClientDataSet *ACDS_UserHist,
                  IAppServer *ARemoteServer, const QString &AUserHistProviderName);
    ~TZPatientInfo();
    TZPatientInfo(const TZPatientInfo &) = delete;
    TZPatientInfo &operator=(const TZPatientInfo &) = delete;

    // Binds every wrapper to its dataset of the data module with the
    // provider, key and parent columns of its table; the packets travel
    // enciphered with the session's cipher when the session says so.
    void Load_DataSets(T_dmPI *AdmPI, IAppServer *ARemoteServer, TZRc6RApi *ACipher, bool AIsDataEncryption);

    // ---- opening and closing a card
    // The steps that the server may refuse give the refusal's text and the
    // notices for the user in their result; the window shows them.
    // View and edit take the key of the current working-list row.
    TZResult Load(TZMode AMode);
    // View and edit of the given patient.
    TZResult Load(TZMode AMode, qint32 ADBCD, qint32 APatientCD);
    bool UnLoad();
    TZResult Load_ID(qint32 ADBCD, qint32 APatientCD);
    bool UnLoad_ID();
    TZResult Delete();
    TZResult Load_ServerNow();

    // ---- saving
    // Refused when the server refused the save; the card then keeps every
    // change.
    TZResult Save_Ext();
    TZResult Save_Id();
    // Takes the edit lock of the open patient again before a refused save
    // is retried (the server may have let it go and another user have held
    // the card meanwhile).
    TZResult RetakeLock() { return OpenOnServer(true); }
    void IsChange_Ext(bool &AIsChange_Id, bool &AIsChange) const;

    // ---- key and card number of a new patient
    TZResult Load_NewValues(qint32 &ADBCD, qint32 &APatientCD, qint32 &AMapNumberAuto, QString &AMapNumber);
    TZResult ZLoad_NewValues(qint32 &ADBCD, qint32 &APatientCD, qint32 &AMapNumberAuto, QString &AMapNumber);
    void ZBefore_Save_Id(qint32 ADBCD, qint32 APatientCD, qint32 AMapNumberAuto, const QString &AMapNumber);
    void ZBefore_Save(qint32 ADBCD, qint32 APatientCD);
    void Load_DBCD_And_PatientCD(qint32 ADBCD, qint32 APatientCD);
    // A new automatic card number of the year from the server; the card
    // remembers the last one it was given.
    TZResult DoGetNewMapNumberAuto(quint8 AShortYear, qint32 &ANewMapNumberAuto);
    // Whether the server gave this card the number (it is then above the
    // highest stored one and yet the card's own to take).
    bool IsGivenMapNumberAuto(qint32 AMapNumberAuto) const
    {
        return AMapNumberAuto != 0 && AMapNumberAuto == FGivenMapNumberAuto;
    }
    TZResult GetNewMapNumberAuto(QString &ANewMapNumber);
    bool Check_MapNumberAuto(qint32 AMapNumberAuto);
    // The highest automatic card number the server has given for the year
    // (the number's high byte).
    qint32 MaxMapNumberAuto(quint8 AShortYear) const;

    // ---- save points of the editors
    void LoadSavePoint_Ds();
    void UndoDsChanges();
    void UndoCourseChanges();
    void UndoObsChanges();
    void UndoIGXChanges();

    // ---- narrowing to the diagnosis or observation being edited
    void LoadDs();
    void UnLoadDs();
    void LoadObsDs();
    void ConnectSource_Obs();
    void DisConnectSource_Obs();

    void ClearDeathInfo();

    // ---- the diagnosis list and the consistency checks of the card
    // The vocabularies the checks read: topographies and operations.
    void SetVocs(TZCheckedVocTree *AZVocSick, TZCheckedVocTree *AZVocOper);
    TZCheckedVocTree *ZVocSick() const { return FZVocSick; }
    void LoadDsList() { DsList->LoadDsList(); }
    void LoadDsInfo() { DsList->LoadDsInfo(); }
    void AddDsInfo(qint32 ADsCd) { DsList->AddDsInfo(ADsCd); }
    qint32 GetDsNumber(qint32 ADsCD) const { return DsList->GetDsNumber(ADsCD); }
    bool GetIsDsMain() const { return DsList->GetIsDsMain(); }
    qint32 GetDsMain() const { return DsList->GetDsMain(); }
    bool Check_Sex_DsList(qint16 ASexCD) const;
    bool Check_Age_Top(SDate ABirthSDate) const;
    bool Check_Top_Oper(qint16 ATop) const;
    bool Check_DeathCause(qint16 ADeathCause) const;
    bool Check_DsMain() const;
    // Whether every course of the diagnosis the course tables are narrowed
    // to was ambulatory; raises outside such a narrowing.
    bool GetOnlyAmbulantOfLoadedDs() const;
    // Courses for the primary tumour that end after the special treatment
    // of the current diagnosis: refused with a warning that lists them, one
    // line each.
    TZResult Check_Ds_TreatAim() const;
    // The lines of such courses of one course type.
    QStringList Check_Ds_TreatAim_Course(qint32 ACourseTp) const;

    // ---- monitoring of the diagnoses at the observations
    bool TopNeedObs(qint32 ATop) const;
    bool TopIsZNO(qint32 ATop) const { return TopNeedObs(ATop); }
    qint32 GetDsCount_ZNO() const;
    // Whether the monitoring matches the diagnoses; with a correction, the
    // notice for the user when recorded states went (when one is asked for).
    bool Test_ObsDs(bool AIsCorrection, QString *ARebuildNotice = nullptr);
    // The notice for the user about the states added or removed, when asked
    // for and any were; else empty.
    QString RebuildObsDs_ChangeObsSDate(SDate AOldObsSDate, SDate ANewObsSDate, bool ADoMessageAboutRebuild);
    QList<TZMonItem> LoadMon(qint32 ADsCD) const;
    void DeleteObs();
    qint32 DeleteObsDsOfObs(qint32 AObsCD);
    qint32 DeleteObsDsOfDs(qint32 ADsCD);

    // ---- texts
    QString GetFIO() const;
    QString GetOldPass() const;
    QString GetNewPass() const;

    // ---- properties
    TZMode Mode() const { return FMode; }
    const TZSession &Session() const { return FSession; }
    const TZRefUsers &RefUsers() const { return FRefUsers; }
    TZSysInfo *ZSysInfo() const { return FZSysInfo; }
    TZUserInfo *UserInfo() const { return FUI; }
    IAppServer *RemoteServer() const { return FRemoteServer; }
    SDate NowSDate() const { return FNowSDate; }
    qint32 DBCD() const { return FDBCD; }
    qint32 PatientCD() const { return FPatientCD; }
    QString ZMapNumber() const { return FMapNumber; }
    TZUserHist *UH() const { return FUH.get(); }

    TZClientDataSet *CDS_FP;
    TZClientDataSet *CDS_Id_Check;
    qint32 DoubleCD = 0;
    std::array<TZCDSInfo *, 4> Courses{};
    TZCDSInfo *CDSI_Course = nullptr;

    TZCDSInfo *CDSI_WL;
    TZCDSInfo *CDSI_Id;
    TZCDSInfo *CDSI_WL_Receiver;
    TZCDSInfo *CDSI_Patient;
    TZCDSInfo *CDSI_Ds;
    TZCDSInfo *CDSI_Oper;
    TZCDSInfo *CDSI_Ray;
    TZCDSInfo *CDSI_Horm;
    TZCDSInfo *CDSI_Chem;
    TZCDSInfo *CDSI_Prep;
    TZCDSInfo *CDSI_Obs;
    TZCDSInfo *CDSI_ObsDs;
    TZCDSInfo *CDSI_Hosp;
    TZCDSInfo *CDSI_IGX;
    TZCDSInfo *CDSI_IGXRES;
    TZCDSInfo *CDSI_ZData;
    std::unique_ptr<TZDsList> DsList;

private:
    TZResult OpenOnServer(bool AIsEdit);
    TZResult DeleteOnServer();
    qint32 CloseOnServer(bool AIsEdit);
    void LoadKeyFromWL();
    void DeleteWLRow();
    // The patient is gone: released again, dropped from the working list.
    TZResult NotFound(bool AIsEdit);
    // The thirteen tables that follow the identification in a card.
    QList<TZCDSInfo *> CardTables() const;
    // Sets the identification row's save dates and posts it.
    void StampId(bool AIsSDate);
    // Runs a save call: 8 ends the session; anything but 0 is a refusal.
    TZResult SaveOnServer(qint32 ADispID, QVariantList &AArgs);
    bool IsAutoMapNumber() const;
    void InsertObsDs(qint32 AObsCD, qint32 ADsCD);
    bool CourseAfter(qint32 ACourseTp, SDate AEnd, qint32 AAimPrimary, QString &ALine) const;

    const TZSession &FSession;
    const TZRefUsers &FRefUsers;
    TZMode FMode = mdNONE;
    TZSysInfo *FZSysInfo;
    TZUserInfo *FUI;
    IAppServer *FRemoteServer;
    bool FZIsLoadDs = false;
    SDate FNowSDate = ZNullSDate;
    qint32 FDBCD = 0;
    qint32 FPatientCD = 0;
    QString FMapNumber;
    // The last automatic card number the server gave the open card; 0 none.
    qint32 FGivenMapNumberAuto = 0;
    std::unique_ptr<TZUserHist> FUH;
    double FServerNow = 0;
    std::array<std::unique_ptr<TZCDSInfo>, 16> FOwned;
    std::function<qint32()> FPreviousCDSource;
    TZCheckedVocTree *FZVocSick = nullptr;
    TZCheckedVocTree *FZVocOper = nullptr;
};
