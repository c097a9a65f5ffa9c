#pragma once
// The patient extract: the rich text the client composed, printed in one
// record, and loaded into a new document (an OpenDocument text that the
// office suite opens) with the patient's name heading it. Template "EI".
#include "reports_library/TZFR_Custom.h"
#include "reports_library/TZQROBJ_EI.h"

class QTextDocument;
class QTextEdit;
class TZRichText;

class TZFR_EI : public TZFR_Of<ZRepIntf::TZRep_EI>
{
public:
    TZFR_EI(QWidget *AAppHandle, const QString &AReportName);
    ~TZFR_EI() override;

    void Load(ZRepIntf::TZRep_EI *AZRep) override;
    TZExportType ExportType() const override { return etWord; }
    // Writes a new document into the temporary folder and hands it to the
    // office application; each load makes a new document.
    void LoadToWord(const QVariant &AWordApp) override;

protected:
    void NeedData() override;

private:
    std::unique_ptr<TZQROBJ_EI> FQROBJ;
    std::unique_ptr<QTextEdit> FRichEdit_EI;
};

// Writes the extract's text as an OpenDocument text whose page header holds
// the patient's name (bold, underlined, Times New Roman) and the page number
// at the right, on every page, whole or not at all. Raises EZOutputError
// with the reason when the file cannot be written.
void ZWriteExtractDocument(const QTextDocument &AText, const QString &APatient_FIO, const QString &AFileName);
