#pragma once
// The main vocabulary window: it hosts the vocabularies of the card and of
// the references (professions, operations, districts, regions, drugs,
// morphologies, settlements, users, the form templates, ...). On the
// settlements vocabulary Ctrl+Ins opens the settlements reference.
#include "patient_card/VocHost.h"

class TZRefUsers;
class TZSession;

class TfrmVoc : public TfrmVocHost
{
    Q_OBJECT

public:
    TfrmVoc(TZSession &ASession, const TZRefUsers &ARefUsers, QWidget *parent = nullptr);

    // The settlements vocabulary.
    TZVocabulary *ZVocSubArea() const;

protected:
    QString ZStatusSuffix(const TZTreeVoc &voc) const override;
    bool ZVocSickKeyDown(TZTreeVoc &voc, QKeyEvent *event) override;
    void ZAfterUncheckChecked() override;

private:
    void EditSettlements(TZTreeVoc &voc);

    TZSession &FSession;
    const TZRefUsers &FRefUsers;
};
