#pragma once
// The value editor "Введите данные": the small dialog in which the value of
// one value or interval criterion is typed. It shows the panel of the
// criterion's kind, loads the controls from the criterion, checks the
// input and hands the values back through the criterion's Load.
#include "foundation/TZFRoot.h"
#include "queries_reports/ZQueries.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class TZMaskEditSDate;

class TfrmID_QT : public TZFRoot_, public IZID_QT_Editor
{
    Q_OBJECT
public:
    explicit TfrmID_QT(QWidget *parent = nullptr);
    ~TfrmID_QT() override;

    // Prepares itself for the criterion and shows itself modally.
    TModalResult ZActivate(TZID_QT &criterion, quint32 suppInfo) override;
    // The activation without the showing: panel, flags, controls and size.
    void Prepare(TZID_QT &criterion, quint32 suppInfo);

    void ZLoadData() override;
    void ZSaveData() override;
    bool ZValidate() override;

    // The editor kind of a criterion's exact class; idtqNone for the code lists.
    static TZID_QT_Type KindOfCriterion(const TZID_QT &criterion);

    TZID_QT_Type ZID_QT_Type() const { return FZID_QT_Type; }
    QString Format() const { return FFormat; }
    // The panel of the current kind.
    QWidget *CurrentPanel() const;

    // Controls, by panel.
    QWidget *Panel_Interval_SDate = nullptr;
    TZMaskEditSDate *MaskEdit_SDate_Beg = nullptr;
    TZMaskEditSDate *MaskEdit_SDate_End = nullptr;
    QCheckBox *CheckBox_NotValue = nullptr;
    QWidget *Panel_Interval_SDate_Long = nullptr;
    TZMaskEditSDate *MaskEdit_SDateLong_Beg = nullptr;
    TZMaskEditSDate *MaskEdit_SDateLong_End = nullptr;
    QWidget *Panel_Interval_Float = nullptr;
    QLineEdit *Memo_Beg = nullptr;
    QLineEdit *Memo_End = nullptr;
    QLabel *Label_Unit_Beg = nullptr;
    QLabel *Label_Unit_End = nullptr;
    QWidget *Panel_Interval_MapNumberAuto = nullptr;
    QLineEdit *Memo_Map_Beg = nullptr;
    QLineEdit *Memo_Map_End = nullptr;
    QLineEdit *Edit_Map_Year = nullptr;
    QWidget *Panel_Boolean = nullptr;
    QRadioButton *RadioButton_Yes = nullptr;
    QRadioButton *RadioButton_No = nullptr;
    QWidget *Panel_String = nullptr;
    QLineEdit *Edit_String = nullptr;
    QWidget *Panel_Street_And_House = nullptr;
    QLineEdit *Edit_Street = nullptr;
    QLineEdit *Edit_House = nullptr;
    QWidget *Panel_Year = nullptr;
    QLineEdit *Edit_Year = nullptr;
    QWidget *Panel_Interval_Year = nullptr;
    QLineEdit *Edit_Year_Beg = nullptr;
    QLineEdit *Edit_Year_End = nullptr;
    QWidget *Panel_SDate_Until = nullptr;
    TZMaskEditSDate *MaskEdit_SDate_Until = nullptr;
    QWidget *GroupBox_Data = nullptr;
    QCheckBox *CheckBox_Choice = nullptr;
    QPushButton *Button_Clear = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void BuildControls();
    QList<QWidget *> Panels() const;
    QList<QWidget *> Inputs(QWidget *panel) const;
    bool IsPanelEmpty(QWidget *panel) const;
    void ClearPanel(QWidget *panel);
    void SetInputLimits();
    void SizeByKind();
    void FocusFirst();
    // The checks of the kinds.
    bool ValidateDates(TZMaskEditSDate *beg, TZMaskEditSDate *end);
    bool ValidateFloat();
    bool ValidateWholeNumbers(bool strictlyGreater);
    bool ValidateMapNumbers();
    bool ValidateSeveralYears();
    bool ValidateYear(QLineEdit *edit, const QString &missing, const QString &wrong) const;
    // Shows "Начальное значение больше конечного значения!" at the begin control.
    bool RefuseOrder(QWidget *begin);
    qint32 WholeNumber(const QLineEdit *edit) const;

    TZID_QT *FZID_QT = nullptr;
    TZID_QT_Type FZID_QT_Type = idtqNone;
    QString FFormat;
    bool FZIsChecked = false;
    bool FZAllowEdit_Checked = false;
    bool FZNotValue = false;
    bool FZAllowEdit_NotValue = false;
};
