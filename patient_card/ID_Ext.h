#pragma once
// The identification editor of one patient: card number, identification
// code, insurance policy, names, birth date, sex, passports, insurance
// certificate and access group of the identification row. The first step
// of a new card, and the list's view of a patient's identification that
// may switch to editing and saves at once. Before data are accepted it
// lists the patients with similar identification data, and the user may
// take one of them instead of registering a new patient.
#include "foundation/CommDX.h"
#include "foundation/TZFRoot.h"
#include "patient_card/ZFieldBindings.h"
#include <functional>
#include <memory>

class QFocusEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class TZComboBox;
class TZMaskEdit;
class TZMaskEditSDate;
class TZPatientFormInfo;
class TZPatientInfo;
class TZRefUser;
class TZSVoc;
class TZShownRefs;
class TZWorkingList;
class T_dmID;

class TfrmID : public TZFRoot_
{
    Q_OBJECT
public:
    TfrmID(TZPatientInfo *API, TZWorkingList *AWL, T_dmID *AdmID, QWidget *parent = nullptr);
    ~TfrmID() override;

    // mdVIEW or mdADD; editing starts from the view with "Правка".
    void Load(TZMode AMode) override;

    void ZLoadData() override;
    void ZSaveData() override;
    bool ZValidate() override;
    bool ZCanClose() override;
    void ZShowRecInfo() override;

    // "Правка": edit mode when the access group and the user's rights allow.
    void DoEdit();
    // The modal result of the duplicate list this time; mrNone when none showed.
    // No caller in this program; kept as part of the unit's named interface.
    TModalResult ID_Check_Result() const { return FID_Check_Result; }
    // Opens the insurance companies on Ctrl+Insert in their list.
    void SetEditRefUser(std::function<void(TZRefUser &, QWidget *, QWidget *)> AEditRefUser);
    // The sex chosen now (-1 for none).
    qint32 ZSex() const { return FZSex; }
    // Ctrl+Insert in the card number: "/yy" becomes the next automatic
    // number of that year; False when the text is not of that form.
    bool DoInsertMapNumber();
    // A sex chosen in edit mode that the diagnoses' topographies refuse
    // brings the previous one back.
    void SexChanged();

    QLineEdit *Edit_MapNumber;
    QPushButton *BitBtn_NewMapNumber;
    QLineEdit *Edit_ID;
    QLineEdit *Edit_PolicyNumber;
    TZMaskEditSDate *ZMaskEditSDate_PolicyDate;
    TZComboBox *ZComboBox_PolicyCompany;
    QLineEdit *Edit_Family;
    QLineEdit *Edit_Name;
    QLineEdit *Edit_Patronymic;
    TZMaskEditSDate *ZMaskEditSDate_BirthDate;
    TZComboBox *ZComboBox_Sex;
    TZMaskEdit *ZMaskEdit_NewPas;
    TZMaskEdit *ZMaskEdit_InsuranceNum;
    QLineEdit *Edit_OldPasSer1;
    TZMaskEdit *ZMaskEdit_OldPasSer2;
    TZMaskEdit *ZMaskEdit_OldPasNum;
    TZComboBox *ZComboBox_GAccess;
    QLabel *Label_RegNumber;
    QPushButton *BitBtn_Edit;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void BuildControls();
    void BindFields();
    void ClearInputs();
    void EnableInputs(bool AEnabled);
    QWidget *FirstField() const;
    bool IsIdentityModified() const;
    // Required names, birth date and sex; False after the message.
    bool CheckRequired();
    bool CheckMapNumberAuto();
    // The duplicate check; False keeps the editor open.
    bool DoIdCheck();
    bool TakeExisting();
    // Refused when the insurer the window holds changed after it was shown;
    // AAsk asks the server for the references changed first.
    TZResult CheckShownRefs(bool AAsk);
    void DoNewMapNumber();
    // The birth date may not be after today: checked when the clerk leaves
    // it (not for another window taking the focus for a while, nor on a
    // cancel) and before a save.
    void BirthDateLeft(const QFocusEvent &AEvent);

    TZPatientInfo *FPI;
    TZWorkingList *FWL;
    T_dmID *FdmID;
    QScrollArea *FScrollBox;
    std::unique_ptr<TZPatientFormInfo> FDateRules;
    QList<QWidget *> FInputs;
    // The identification row's columns and their controls.
    QList<TZFieldBinding> FBindings;
    TModalResult FID_Check_Result = mrNone;
    std::function<void(TZRefUser &, QWidget *, QWidget *)> FEditRefUser;
    // The insurer shown, followed while the window is open to add or edit.
    std::unique_ptr<TZShownRefs> FShownRefs;
    bool FTaken = false;
    bool FSaveFailed = false;
    SDate ID_BirthSDate = ZNullSDate;
    qint32 ID_Sex = -1;
    qint32 FZSex = -1;
};
