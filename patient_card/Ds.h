#pragma once
// The editor of one diagnosis of the open patient: date, topography,
// morphology, TNM and stage, registration, the special treatment, the
// monitoring at the observations and the lists of the diagnosis's
// operations, courses and examinations. A diagnosis whose topography needs
// no observation keeps only its date and topography.
#include "foundation/CommDX.h"
#include "patient_card/TZCardEditor.h"
#include "patient_card/ZSVocSetField.h"
#include <array>
#include <functional>
#include <memory>

class QCheckBox;
class QHBoxLayout;
class QPushButton;
class QScrollArea;
class QStatusBar;
class QTabWidget;
class QTreeWidget;
class TfrmChem;
class TfrmHorm;
class TfrmIGX;
class TfrmOper;
class TfrmRay;
class TZID_Sick;
class TZID_Tops;

struct TZCardDateEditors;

class TfrmDs : public TZCardEditor
{
    Q_OBJECT
public:
    // The lists of the diagnosis, in the order of their pages.
    enum TList { lsOper, lsRay, lsHorm, lsChem, lsIGX, lsCount };

    TfrmDs(const TZCardContext &AContext, QWidget *AParent = nullptr);
    ~TfrmDs() override;

    void Load(TZMode AMode) override;
    void ZSaveData() override;
    void ZLoadData() override;
    bool ZValidate() override;
    bool ZCanClose() override;
    bool ZIsChangeAfterSavePoint() override;

    // The editor of a list's rows; a list without one shows its rows only.
    void SetListEditor(TList AList, std::function<void(TZMode)> AOpen);
    // Deletes the current row of a list after the confirmation.
    void DeleteListRow(TList AList);
    bool ZIsList(TList AList) const { return FLists[AList].HasRows; }

    // The editors of the treatment and examination rows of the diagnosis.
    TfrmOper *FrmOper() const { return FfrmOper.get(); }
    TfrmRay *FrmRay() const { return FfrmRay.get(); }
    TfrmChem *FrmChem() const { return FfrmChem.get(); }
    TfrmHorm *FrmHorm() const { return FfrmHorm.get(); }
    TfrmIGX *FrmIGX() const { return FfrmIGX.get(); }
    // "Копия": a new chemotherapy course made from the latest one.
    void CopyChem();
    QPushButton *BitBtn_ChemCopy = nullptr;

    // The topography and morphology as the vocabulary buttons choose them.
    void ChooseTop();
    void ChooseMorph();
    qint32 ZTop() const { return FTop.Code; }
    void SetZTop(qint32 ACode);
    void ShowStatus();
    qint32 ZMorph() const { return FMorph.Code; }
    // The distant metastases as a set of out codes of "02/13".
    void ChooseLocMet();
    quint16 ZLocMet() const { return FLocMet.Value; }
    QPushButton *BitBtn_LocMet() const { return FLocMet.Button; }
    bool ZTop_IsZNO() const { return FZTop_IsZNO; }
    // No caller in this program; kept as part of the unit's named interface.
    qint32 ZPrimaryTreat() const { return FZPrimaryTreat; }
    // The registration-type rule: "впервые" forced for a first registration.
    void ApplyRegTpRule();
    // The stage the TNM edition gives for the chosen categories.
    void ApplyStageFromTNM();

    QTabWidget *PageControl;
    QScrollArea *ScrollBox_Ds = nullptr;
    // "Пациент: ..." and "Ds: ..." of the diagnosis being edited.
    QStatusBar *StatusBar = nullptr;
    QLabel *StatusBar_Patient = nullptr;
    QLabel *StatusBar_Ds = nullptr;
    QWidget *TabSheet_Ds;
    QWidget *TabSheet_SpecTreat;
    QWidget *TabSheet_Mon;
    QLabel *Label_Number;
    TZMaskEditSDate *ZMaskEditSDate_Ds;
    TZComboBox *ZComboBox_DsRegTp;
    QCheckBox *CheckBox_Main;
    TZComboBox *ZComboBox_Side;
    TZComboBox *ZComboBox_Plural;
    TZComboBox *ZComboBox_TNM_T;
    TZComboBox *ZComboBox_TNM_N;
    TZComboBox *ZComboBox_TNM_M;
    // The additional categories: grade, lymphatic, venous and perineural
    // invasion (small vocabularies "02/09_G", "02/09_L", "02/09_V", "02/09_Pn").
    TZComboBox *ZCB_TNM_G;
    TZComboBox *ZCB_TNM_L;
    TZComboBox *ZCB_TNM_V;
    TZComboBox *ZCB_TNM_Pn;
    TZComboBox *ZComboBox_Stage;
    TZComboBox *ZComboBox_HowDiscover;
    TZComboBox *ZComboBox_Method;
    QLabel *Label_LocMet;
    TZComboBox *ZComboBox_WhyOld;
    TZComboBox *ZComboBox_ResAutopsy;
    TZComboBox *ZComboBox_DetectedDoc;
    TZMaskEditSDate *ZMaskEditSDate_BegSpecTreat;
    TZMaskEditSDate *ZMaskEditSDate_EndSpecTreat;
    TZComboBox *ZComboBox_PrimaryTreat;
    TZComboBox *ZComboBox_WhyIncomplete;
    TZComboBox *ZComboBox_LateComp;
    QTreeWidget *ListView_Mon;

    struct TListSection
    {
        QWidget *Page = nullptr;
        TDBGrid *Grid = nullptr;
        QPushButton *Add = nullptr;
        QPushButton *Edit = nullptr;
        QPushButton *View = nullptr;
        QPushButton *Delete = nullptr;
        QHBoxLayout *ButtonRow = nullptr;
        TZCDSInfo *Info = nullptr;
        std::function<void(TZMode)> Open;
        bool HasRows = false;
    };
    const TListSection &List(TList AList) const { return FLists[AList]; }

protected:
    void ZSaveOwn() override;
    void ZClearData() override;
    void ZEnableData(bool AEnabled) override;
    void ZAfterLoad() override;

private:
    void CreateListEditors();
    void BuildDsPage();
    void BuildSpecTreatPage();
    void BuildListPage(TList AList, const QString &ACaption, const QString &ATitle, TZCDSInfo *AInfo,
                       const TZGridColumns &AColumns, const QList<TZRowDetail> &ADetails);
    void SetZTop_IsZNO(bool AValue);
    void SetZPrimaryTreat(qint32 ACode);
    void SetListRows(TList AList);
    void OpenList(TList AList, TZMode AMode);
    // Malignant to not: the fields and the courses of the diagnosis go.
    void ClearTreatment();
    void SetPagesVisible();
    void FillMon();
    QList<QWidget *> MalignantControls() const;
    // The descriptors of the topography and morphology vocabularies.
    TZID_Sick *SickID() const;
    TZID_Tops *MorphID() const;
    void LoadPatientIntoSickID();
    // A topography the chosen morphology rules out is refused with its message.
    bool MorphAllowsTop(qint32 ATop);
    void CheckAge();
    void CheckAgeOfChangedDate();
    bool ValidatePlural();
    bool ValidateSpecTreat();
    void WarnTreatAim();

    TZVocField FTop;
    TZVocField FMorph;
    TZSVocSetField FLocMet;
    bool FZTop_IsZNO = true;
    qint32 FZPrimaryTreat = -1;
    qint32 FOldDsCount_ZNO = 0;
    bool FOldDsMain = false;
    bool FOldIsDsMain = false;
    bool FComparing = false;
    SDate FLoadedDsSDate = ZNullSDate;
    SDate FAgeCheckedSDate = ZNullSDate;
    std::array<TListSection, lsCount> FLists;
    std::unique_ptr<TfrmOper> FfrmOper;
    std::unique_ptr<TfrmRay> FfrmRay;
    std::unique_ptr<TfrmChem> FfrmChem;
    std::unique_ptr<TfrmHorm> FfrmHorm;
    std::unique_ptr<TfrmIGX> FfrmIGX;
    QList<QWidget *> FDsPageControls;
};

// The date fields of the diagnosis's treatment and examination editors,
// for the date rules of the card.
void ZAddTreatmentDates(const TfrmDs &ADs, TZCardDateEditors &ADates);
