#pragma once
// The editor of one hormone-immunotherapy course of the diagnosis open in
// the diagnosis editor, with the drugs given in it. Its kind is a set of
// kinds chosen from a flat list.
#include "patient_card/ZDrugCourse.h"
#include "patient_card/ZSVocSetField.h"

class TfrmHorm : public TZDrugCourseEditor
{
    Q_OBJECT
public:
    TfrmHorm(const TZCardContext &AContext, QWidget *AParent = nullptr);

    // The kinds as a set of out codes of their small vocabulary.
    void SetZHormKind(quint16 AValue) { FZHormKind.Set(AValue); }
    void ChooseHormKind();

protected:
    void LoadKind() override;
    void SaveKind() override;
    void ClearKind() override;
    bool ValidateKind() override;
    void EnableKind(bool AEnabled) override;

private:
    void AddKindField();
    // The chosen kinds.
    TZSVocSetField FZHormKind;
};
