/*
 * Prints the patient extract as a one-record report. Load copies the extract window's formatted
 * text and default font into the library's control, sets the patient and document names, and
 * restarts the record count.
 */
#include "queries_reports/TZRep_EI.h"
#include "reports_library/TZQROBJ_EI.h"
#include <QTextEdit>

TZRep_EI::TZRep_EI(QTextEdit *ARichEdit_Text, const QString &APatient_FIO, const QString &ADocumentName)
    : FZRichEdit_Text(ARichEdit_Text), FPatient_FIO(APatient_FIO), FDocumentName(ADocumentName)
{}

void TZRep_EI::Load(QTextEdit *ARichEdit, TZQROBJ_EI *AQROBJ)
{
    // The formatted text travels as HTML, which keeps every fragment's
    // style, size and colour.
    ARichEdit->document()->setDefaultFont(FZRichEdit_Text->document()->defaultFont());
    ARichEdit->setHtml(FZRichEdit_Text->toHtml());
    FQROBJ = AQROBJ;
    FRichEdit = ARichEdit;
    FQROBJ->Patient_FIO = FPatient_FIO;
    FQROBJ->DocumentName = FDocumentName;
    RepInitialize();
}

void TZRep_EI::QuickRepNeedData(bool &MoreData)
{
    // Only the first call after RepInitialize reports data, so the report prints exactly one
    // record.
    MoreData = FCurrIndex == 0;
    ++FCurrIndex;
}
