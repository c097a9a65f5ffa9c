#pragma once
// The editor of one chemotherapy course of the diagnosis open in the
// diagnosis editor, with the drugs given in it; it can also start a new
// course as a copy of the latest one.
#include "patient_card/ZDrugCourse.h"

class TfrmChem : public TZDrugCourseEditor
{
    Q_OBJECT
public:
    TfrmChem(const TZCardContext &AContext, QWidget *AParent = nullptr);

    TZComboBox *ZComboBox_ChemKind = nullptr;

protected:
    void LoadKind() override;
    void SaveKind() override;
    void ClearKind() override;
    bool ValidateKind() override;

private:
    void AddKindField();
};
