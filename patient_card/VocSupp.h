#pragma once
// The second vocabulary window: the diseases and causes of death, the
// query-list and report-parameter templates, the territories and the
// templates of the analytic tables.
#include "patient_card/VocHost.h"

class TfrmVocSupp : public TfrmVocHost
{
    Q_OBJECT

public:
    explicit TfrmVocSupp(QWidget *parent = nullptr);

protected:
    void ZAfterReload(TZTreeVoc &voc) override;
};
