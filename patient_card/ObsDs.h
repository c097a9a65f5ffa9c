#pragma once
// The editor of the state of one tumour process at an observation: the
// state and the response to treatment; its rows are made by the model.
#include "patient_card/TZCardEditor.h"

class QLabel;

class TfrmObsDs : public TZCardEditor
{
    Q_OBJECT
public:
    TfrmObsDs(const TZCardContext &AContext, QWidget *AParent = nullptr);

    QLabel *Label_Number;
    QLabel *Label_Top;
    TZComboBox *ZComboBox_ObsDsState;
    TZComboBox *ZCB_ObsDs_RECIST;
};
