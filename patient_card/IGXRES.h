#pragma once
// The editor of one result of a pathomorphology examination: laboratory,
// the kind of the result, its value in the one control that fits the kind's
// value type, the mutation type, the clinical significance and a
// description.
#include "patient_card/TZCardEditor.h"
#include "patient_card/ZSuppSVoc.h"

class QGroupBox;
class QLineEdit;
class QStackedWidget;
class TZNumberEdit;

class TfrmIGX_Res : public TZCardEditor
{
    Q_OBJECT
public:
    TfrmIGX_Res(const TZCardContext &AContext, QWidget *AParent = nullptr);

    void Load(TZMode AMode, qint32 ATestCD);
    bool ZValidate() override;
    bool ZInsertNew() override;

    // Choosing a kind clears the value and the mutation type and opens only
    // the control of the kind's value type; -1 closes them all.
    // No caller in this program; kept as part of the unit's named interface.
    qint32 ZResKind() const { return FZResKind; }
    void SetZResKind(qint32 AKind);
    qint32 ZResBasicTp() const { return FZResBasicTp; }
    void SetZResBasicTp(qint32 ATp);
    // No caller in this program; kept as part of the unit's named interface.
    TZScaleTp ZScaleTp() const { return FZScaleTp; }
    // The control that holds the value of a value type; null for none.
    QWidget *ValueControl(qint32 ATp) const;

    QLabel *Label_Number;
    TZComboBox *ZCB_ResLab;
    TZComboBox *ZCB_ResKind;
    QGroupBox *GB_ResBasic;
    TZComboBox *ZCB_ResBasic_Mut;
    TZComboBox *ZCB_ResBasic_Score;
    QStackedWidget *Stack_Scale;
    TZComboBox *ZCB_ResBasic_Scale;
    TZComboBox *ZCB_Resbasic_Scale_RCB;
    TZComboBox *ZCB_Resbasic_Scale_LAV;
    TZComboBox *ZCB_ResBasic_Scale_MP;
    TZNumberEdit *Memo_ResBasic_Percent;
    TZComboBox *ZCB_ResGenTp;
    TZComboBox *ZCB_ResSign;
    QLineEdit *Edit_ResGenInfo;

protected:
    void ZClearData() override;
    void ZEnableData(bool AEnabled) override;
    void ZLoadOwn() override;
    void ZSaveOwn() override;

private:
    using TZCardEditor::Load;
    QList<QWidget *> ValueControls() const;
    void SetZScaleTp(TZScaleTp ATp);
    void ClearValue();

    qint32 FZResKind = -1;
    qint32 FZResBasicTp = rktNone;
    TZScaleTp FZScaleTp = scltNone;
    qint32 FZTestCD = 0;
    qint32 FZResCD = 0;
};
