#pragma once
// The editor of one observation: its date and the general state, and the
// list of the states of the tumour processes, which the model builds from
// the malignant diagnoses whenever the date is set or changed.
#include "foundation/CommDX.h"
#include "patient_card/TZCardEditor.h"

class QPushButton;

class TfrmObs : public TZCardEditor
{
    Q_OBJECT
public:
    TfrmObs(const TZCardContext &AContext, QWidget *AParent = nullptr);

    void Load(TZMode AMode) override;
    bool ZValidate() override;
    bool ZCanClose() override;
    bool ZIsChangeAfterSavePoint() override;

    // Opens the state of the current tumour process in a mode.
    void OpenObsDs(TZMode AMode);
    int ZObsDsCount() const { return FZObsDsCount; }

    TZMaskEditSDate *ZMaskEditSDate_Obs;
    TZComboBox *ZComboBox_ObsState;
    TDBGrid *DBGrid_ObsDs;
    QPushButton *BitBtn_Edit;
    QPushButton *BitBtn_View;

protected:
    void ZClearData() override;
    void ZAfterLoad() override;
    void ZLoadOwn() override;

private:
    // The date field was left: the tumour states follow a changed date.
    void DateChanged();
    void CountObsDs();

    int FZObsDsCount = 0;
    SDate FObsSDate_Value = ZNullSDate;
    bool FZDoMessageAboutRebuild = false;
};
