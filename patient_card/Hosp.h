#pragma once
// The editor of one hospital stay of the patient: dates, purpose, referring
// institution and diagnosis, department, the special treatment given as a
// set of check boxes, the state at discharge and a free-text supplement.
#include "patient_card/TZCardEditor.h"
#include <array>

class QCheckBox;
class QPlainTextEdit;

// The bits of the treatment word and the captions of their check boxes.
struct TZHospTreatBox
{
    int Bit;
    const char *Caption;
};
extern const std::array<TZHospTreatBox, 11> ZHospTreatBoxes;

// The treatment word after the box of a bit was ticked or unticked: ticking
// one kind unticks the kinds it excludes, unticking the operation unticks
// the radiation given with it.
quint16 ZHospTreatmentClick(quint16 AWord, int ABit, bool AChecked);

class TfrmHosp : public TZCardEditor
{
    Q_OBJECT
public:
    TfrmHosp(const TZCardContext &AContext, QWidget *AParent = nullptr);

    bool ZValidate() override;
    bool ZInsertNew() override;

    quint16 ZTreatment() const;
    void SetZTreatment(quint16 AWord);
    // No caller in this program; kept as part of the unit's named interface.
    qint32 ZSendOrgDs() const { return FSendOrgDs.Code; }
    void SetZSendOrgDs(qint32 ACode) { FSendOrgDs.Set(ACode); }
    // A click on the box of a bit, as the user makes it.
    void ClickTreatment(int ABit);

    TZMaskEditSDate *ZMaskEditSDate_HospBeg;
    TZMaskEditSDate *ZMaskEditSDate_HospEnd;
    TZComboBox *ZComboBox_HospPrimary;
    TZComboBox *ZComboBox_HospAim;
    TZComboBox *ZComboBox_HospSendOrg;
    TZComboBox *ZComboBox_HospSection;
    TZComboBox *ZComboBox_HospState;
    QPlainTextEdit *Memo_Singularity;
    std::array<QCheckBox *, 11> CheckBoxes{};

protected:
    void ZClearData() override;
    void ZAfterLoad() override;
    void ZLoadOwn() override;
    void ZSaveOwn() override;

private:
    void ApplyOperationRule();

    TZVocField FSendOrgDs;
};
