#pragma once
// The editor of one operation of the diagnosis open in the diagnosis
// editor: date, the operation checked against the diagnosis's topography,
// conditions, place, surgeon, the two complications and the resection
// margins.
#include "patient_card/TZCardEditor.h"
#include <functional>

class TfrmOper : public TZCardEditor
{
    Q_OBJECT
public:
    // ADsTop gives the topography of the diagnosis being edited.
    TfrmOper(const TZCardContext &AContext, std::function<qint32()> ADsTop, QWidget *AParent = nullptr);

    void Load(TZMode AMode) override;
    bool ZValidate() override;
    bool ZInsertNew() override;

    // The operation as its button chooses it: the choice stands whatever
    // the check against the topography says.
    void ChooseOper();
    // Each code's setter writes the node text of the code into its value
    // label. No caller in this program of the setters and of the two
    // complications' getters; kept as part of the unit's named interface.
    qint32 ZOper() const { return FZOper.Code; }
    void SetZOper(qint32 ACode) { FZOper.Set(ACode); }
    qint32 ZCompIntra() const { return FZCompIntra.Code; }
    void SetZCompIntra(qint32 ACode) { FZCompIntra.Set(ACode); }
    qint32 ZCompAfter() const { return FZCompAfter.Code; }
    void SetZCompAfter(qint32 ACode) { FZCompAfter.Set(ACode); }

    QLabel *Label_Number;
    TZMaskEditSDate *ZMaskEditSDate_Oper;
    TZComboBox *ZComboBox_OperCond;
    TZComboBox *ZComboBox_OperWhere;
    TZComboBox *ZComboBox_OperWho;
    TZComboBox *ZCB_TNM_R;
    // No caller in this program; kept as part of the unit's named interface.
    QPushButton *BitBtn_Oper() const { return FZOper.Button; }

protected:
    void ZClearData() override;
    void ZEnableData(bool AEnabled) override;
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
    std::function<qint32()> FDsTop;
    TZVocField FZOper;
    TZVocField FZCompIntra;
    TZVocField FZCompAfter;
};
