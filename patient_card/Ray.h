#pragma once
// The editor of one radiation course of the diagnosis open in the diagnosis
// editor: dates, way, kind, method, radiomodifiers, aim, the doses on the
// tumour and on the regional metastasis zones, conditions, place and the
// complication.
#include "patient_card/TZCardEditor.h"

class TZNumberEdit;

class TfrmRay : public TZCardEditor
{
    Q_OBJECT
public:
    TfrmRay(const TZCardContext &AContext, QWidget *AParent = nullptr);

    void Load(TZMode AMode) override;
    bool ZValidate() override;
    bool ZInsertNew() override;

    qint32 ZComp() const { return FZComp.Code; }

    QLabel *Label_Number;
    TZMaskEditSDate *ZMaskEditSDate_Ray;
    TZMaskEditSDate *ZMaskEditSDate_RayEnd;
    TZComboBox *ZComboBox_RayWay;
    TZComboBox *ZComboBox_RayKind;
    TZComboBox *ZComboBox_RayMethod;
    TZComboBox *ZComboBox_RayRadio;
    TZComboBox *ZComboBox_RayAim;
    TZNumberEdit *Memo_RayDsDose;
    TZNumberEdit *Memo_RayMetDose;
    TZComboBox *ZComboBox_RayCond;
    TZComboBox *ZComboBox_RayWhere;

protected:
    void ZClearData() override;
    void ZEnableData(bool AEnabled) override;

private:
    TZVocField FZComp;
};
