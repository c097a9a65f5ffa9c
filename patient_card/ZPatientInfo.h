#pragma once
// The in-memory model of the one patient card that is open at a time: it
// opens the patient on the server (with the edit lock when the card is
// edited), loads every table of the card into the patient data module,
// steers the save points and the narrowing of the card editors, sends the
// whole card in one call and releases the patient again. Also the key and
// the automatic card number of a new patient and a few texts of the card.
#include "foundation/CommDX.h"
#include "session/Globals.h"

#include <QString>
#include <QtGlobal>
#include <array>
#include <functional>
#include <memory>

class IAppServer;
class T_dmPI;
class TZClientDataSet;
class TZSysInfo;
class TZUserHist;
class TZUserInfo;

// Code of the card-number type "формировать автоматически" in its small
// vocabulary, looked up by that text at start-up; -1 for none.
extern qint32 ZCD_MapNumberTP_Auto;

// The text of an automatic card number: the low 24 bits in decimal, "/" and
// the top byte as two digits.
QString ZMapNumberAutoCardText(qint32 AMapNumberAuto);

class TZPatientInfo
{
public:
    TZPatientInfo(TZSysInfo *AZSysInfo, TZUserInfo *AZUserInfo, TZClientDataSet *ACDS_FP,
                  TZClientDataSet *ACDS_Id_Check, TZClientDataSet *ACDS_UserHist, IAppServer *ARemoteServer,
                  const QString &AUserHistProviderName);
    ~TZPatientInfo();
    TZPatientInfo(const TZPatientInfo &) = delete;
    TZPatientInfo &operator=(const TZPatientInfo &) = delete;

    // Binds every wrapper to its dataset of the data module with the
    // provider, key and parent columns of its table.
    void Load_DataSets(T_dmPI *AdmPI, IAppServer *ARemoteServer);

    // ---- opening and closing a card
    // View and edit take the key of the current working-list row.
    bool Load(TZMode AMode);
    // View and edit of the given patient.
    bool Load(TZMode AMode, qint32 ADBCD, qint32 APatientCD);
    bool UnLoad();
    bool Load_ID(qint32 ADBCD, qint32 APatientCD);
    bool UnLoad_ID();
    bool Delete();
    bool Load_ServerNow();

    // ---- saving
    // False when the server refused the save; the card then keeps every
    // change.
    bool Save_Ext();
    bool Save_Id();
    void IsChange_Ext(bool &AIsChange_Id, bool &AIsChange) const;

    // ---- key and card number of a new patient
    bool Load_NewValues(qint32 &ADBCD, qint32 &APatientCD, qint32 &AMapNumberAuto, QString &AMapNumber);
    bool ZLoad_NewValues(qint32 &ADBCD, qint32 &APatientCD, qint32 &AMapNumberAuto, QString &AMapNumber);
    void ZBefore_Save_Id(qint32 ADBCD, qint32 APatientCD, qint32 AMapNumberAuto, const QString &AMapNumber);
    void ZBefore_Save(qint32 ADBCD, qint32 APatientCD);
    void Load_DBCD_And_PatientCD(qint32 ADBCD, qint32 APatientCD);
    bool DoGetNewMapNumberAuto(quint8 AShortYear, qint32 &ANewMapNumberAuto);
    bool GetNewMapNumberAuto(QString &ANewMapNumber);
    bool Check_MapNumberAuto(qint32 AMapNumberAuto);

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

    // ---- texts
    QString GetFIO() const;
    QString GetOldPass() const;
    QString GetNewPass() const;

    // ---- properties
    TZMode Mode() const { return FMode; }
    TZSysInfo *ZSysInfo() const { return FZSysInfo; }
    SDate NowSDate() const { return FNowSDate; }
    qint32 DBCD() const { return FDBCD; }
    qint32 PatientCD() const { return FPatientCD; }
    QString ZMapNumber() const { return FMapNumber; }
    TZUserHist *UH() const { return FUH.get(); }
    bool ZIsLoadDs() const { return FZIsLoadDs; }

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

private:
    bool OpenOnServer(bool AIsEdit);
    bool DeleteOnServer();
    qint32 CloseOnServer(bool AIsEdit);
    void LoadKeyFromWL();
    void DeleteWLRow();
    // The patient is gone: released again, dropped from the working list.
    void NotFound(bool AIsEdit);
    // The thirteen tables that follow the identification in a card.
    QList<TZCDSInfo *> CardTables() const;
    // Sets the identification row's save dates and posts it.
    void StampId(bool AIsSDate);
    // The end of a save call: 8 ends the session; anything but 0 is a refusal.
    bool CheckSaveResult(qint32 ACode, const QString &AText);
    bool IsAutoMapNumber() const;

    TZMode FMode = mdNONE;
    TZSysInfo *FZSysInfo;
    TZUserInfo *FUI;
    IAppServer *FRemoteServer;
    bool FZIsLoadDs = false;
    SDate FNowSDate = ZNullSDate;
    qint32 FDBCD = 0;
    qint32 FPatientCD = 0;
    QString FMapNumber;
    std::unique_ptr<TZUserHist> FUH;
    double FServerNow = 0;
    std::array<std::unique_ptr<TZCDSInfo>, 16> FOwned;
    std::function<qint32()> FPreviousCDSource;
};
