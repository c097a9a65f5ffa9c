#pragma once
// The report object of the patient extract (report type 5): one record,
// the extract window's rich text copied into the library's control.
#include "queries_reports/ZDLLF.h"
#include <QString>

class QTextEdit;

class TZRep_EI : public TZRep_Custom_EI
{
public:
    TZRep_EI(QTextEdit *ARichEdit_Text, const QString &APatient_FIO, const QString &ADocumentName);

    void Load(QTextEdit *ARichEdit, TZQROBJ_EI *AQROBJ) override;
    void RepInitialize() override { FCurrIndex = 0; }
    void QuickRepNeedData(bool &MoreData) override;

private:
    QTextEdit *FZRichEdit_Text;
    qint32 FCurrIndex = 0;
    QString FPatient_FIO;
    QString FDocumentName;
};
