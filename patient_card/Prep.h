#pragma once
// The editor of one drug line of a drug therapy course: the drug's name,
// its total dose and the unit of the dose.
#include "patient_card/TZCardEditor.h"

class TZNumberEdit;

class TfrmPrep : public TZCardEditor
{
    Q_OBJECT
public:
    TfrmPrep(const TZCardContext &AContext, QWidget *AParent = nullptr);

    // AMode is mdEDIT or mdVIEW; the course's mode only travels along.
    void Load(TZMode AMode, TZMode AParentMode);
    bool ZValidate() override;
    bool ZCanClose() override;

    // No caller in this program; kept as part of the unit's named interface.
    qint32 ZPrep() const { return FZPrep; }
    void SetZPrep(qint32 ACode);

    QLabel *Label_PrepName;
    TZNumberEdit *Memo_PrepDose;
    TZComboBox *ZComboBox_PrepUnit;

private:
    using TZCardEditor::Load;
    qint32 FZPrep = 0;
    TZMode FParentMode = mdNONE;
};
