#pragma once
// The registration card of one patient: the registration data on its first
// page and the lists of diagnoses, observations and hospitalisations, each
// row edited in its own editor. Closing it with OK in edit or add mode
// checks the first page and sends the whole card to the server in one call;
// a refused save keeps it open with every change.
#include "patient_card/TZCardEditor.h"
#include "patient_card/ZPatientFormInfo.h"
#include "platform/core/TZResult.h"
#include <QHash>
#include <memory>
#include <optional>

class QLineEdit;
class QPlainTextEdit;
class QScrollArea;
class QStatusBar;
class QTabWidget;
class QTextEdit;
class TfrmDs;
class TfrmHosp;
class TfrmObs;
struct TZCardRefColumn;
class TZShownRefs;

class TfrmRegMap : public TZCardEditor
{
    Q_OBJECT
public:
    TfrmRegMap(const TZCardContext &AContext, QWidget *AParent = nullptr);
    ~TfrmRegMap() override;

    void Load(TZMode AMode) override;
    void ZSaveData() override;
    void ZLoadData() override;
    bool ZValidate() override;
    bool ZCanClose() override;

    void LoadIdToForm();
    // Writes the identification row; False when no new key was obtained.
    bool LoadFormToId();

    // ---- the list sections
    void OpenDs(TZMode AMode);
    void DeleteDs();
    void OpenObs(TZMode AMode);
    void DeleteObs();
    void OpenHosp(TZMode AMode);
    void DeleteHosp();

    int ZDsCount() const { return FZDsCount; }
    void SetZDsCount(int ACount);
    int ZObsCount() const { return FZObsCount; }
    int ZHospCount() const { return FZHospCount; }
    void SetZDeathSDate(SDate AValue);
    bool ZIsDeath() const;
    bool ZIsUnReg() const;
    // The patient's family name, name and patronymic, as the status bar shows.
    QString StatusText() const;

    TfrmDs *FrmDs() const { return FfrmDs.get(); }
    TfrmObs *FrmObs() const { return FfrmObs.get(); }
    TfrmHosp *FrmHosp() const { return FfrmHosp.get(); }
    TZPatientFormInfo &PFI() { return FPFI; }

    QTabWidget *PageControl_Patient;
    QWidget *TabSheet_Patient;
    QWidget *TabSheet_Ds;
    QWidget *TabSheet_Observetion;
    QWidget *TabSheet_Hosp;
    QTextEdit *RichEdit_Id;
    TZComboBox *ZComboBox_Ethnic;
    TZComboBox *ZComboBox_Region;
    TZComboBox *ZComboBox_Area;
    TZComboBox *ZComboBox_Area_Supp;
    TZVocField SubArea;
    QPlainTextEdit *Memo_Address;
    QLineEdit *Edit_Phone;
    TZComboBox *ZComboBox_AreaTP;
    TZVocField Prof;
    TZComboBox *ZComboBox_Disablement;
    QLabel *Label_DsCount;
    TZComboBox *ZComboBox_Observer;
    TZMaskEditSDate *ZMaskEditSDate_Reg;
    TZComboBox *ZComboBox_RegTP;
    TZMaskEditSDate *ZMaskEditSDate_UnReg;
    TZComboBox *ZComboBox_UnRegTp;
    TZMaskEditSDate *ZMaskEditSDate_Death;
    TZVocField DeathCause;
    TZComboBox *ZComboBox_Autopsy;
    TZComboBox *ZComboBox_ClinicalGroup;
    TZMaskEditSDate *ZMaskEditSDate_NextObs;
    TZVocField ObsDoc;
    TDBGrid *DBGrid_Ds;
    TDBGrid *DBGrid_Obs;
    TDBGrid *DBGrid_ObsDs;
    TDBGrid *DBGrid_Hosp;
    QLabel *Label_ObsDs;
    QScrollArea *ScrollBox_Patient;
    QStatusBar *StatusBar;
    struct TButtons
    {
        QPushButton *Add, *Edit, *View, *Delete;
    };
    TButtons Btn_Ds{}, Btn_Obs{}, Btn_Hosp{};

protected:
    void ZSaveOwn() override;
    void ZAfterLoad() override;
    bool ZDataControlEnabled(const QWidget *AControl, bool AEnabled) const override;
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
    void BuildPatientPage();
    void BuildListPages();
    TButtons AddButtons(QWidget *APage, const QString &AAddCaption);
    TZComboBox *AreaCombo() const { return FIsLocDBArea ? ZComboBox_Area_Supp : ZComboBox_Area; }
    void EnableControls(bool AFlag);
    void EnableLists();
    void RecountLists();
    void ObsChanged();
    void ChooseVoc(TZVocField &AField);
    // Ctrl and a page's initial, Page Up and Down on the first page; True
    // when the key was the card's.
    bool HandleScrollKey(QWidget *AWidget, QKeyEvent *AEvent);
    void ShowObsDs();
    void ShowStatus();
    void UnRegLeft();
    void DeathLeft();
    // The card's datasets as they were before a save began, and back.
    void SaveStart();
    void SaveFailed();
    void WriteObsDoc();
    // The columns of the card's tables that hold codes of the references
    // the server tells changes of, with the fields that show them.
    QList<TZCardRefColumn> RefColumns();
    void ShowRefsAgain();
    // The references another user changed are read again; refused when a
    // field to be saved holds a row changed since the card showed it.
    TZResult CheckShownRefs();
    bool IsPosthumous() const;
    bool IsDeathReason() const;

    TZPatientFormInfo FPFI;
    std::unique_ptr<TfrmDs> FfrmDs;
    std::unique_ptr<TfrmObs> FfrmObs;
    std::unique_ptr<TfrmHosp> FfrmHosp;
    int FZDsCount = 0;
    int FZObsCount = 0;
    int FZHospCount = 0;
    bool FIsLocDBArea = false;
    bool FIsChangeAreaCD = false;
    // The save run by the present close query did not go through.
    bool FSaveFailed = false;
    // The server refused a save of this card: the retry takes the lock again.
    bool FRefused = false;
    qint32 FDBCD_Old = 0;
    qint32 FPatientCD_Old = 0;
    SDate FZDeathSDate = ZNullSDate;
    // A key obtained for a save that the server then refused: the retry
    // takes its number again instead of a second one, under the district
    // chosen for the retry.
    struct TNewKey
    {
        qint32 DBCD, PatientCD, MapNumberAuto;
        QString MapNumber;
    };
    std::optional<TNewKey> FPendingKey;
    // The rows the reference fields showed, followed while the card is open.
    std::unique_ptr<TZShownRefs> FShownRefs;
};

// Opens the registration card of a patient in a mode (the patient is
// loaded, the card shown modally, the patient released); for mdADD the key
// is ignored. True when the card closed with OK.
bool ZShowRegMap(TfrmRegMap &ACard, TZMode AMode, qint32 ADBCD, qint32 APatientCD);
