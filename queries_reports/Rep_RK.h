#pragma once
// The printed registration card: the user chooses the card's format, and
// the card is shown as text in the extract window or printed as a table
// through the reports library (report type 33).
#include "foundation/ZEditModes.h"
#include "patient_card/ZPatient.h"
#include "platform/core/TZResult.h"
#include "reports_library/ZRepIntf.h"
#include <QDialog>
#include <functional>

class QRadioButton;
class QPushButton;
class TZExtractInfo;
class TZPatientInfo;

class TfrmRep_RK : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmRep_RK(QWidget *parent = nullptr);
    ~TfrmRep_RK() override;

    // Raises EZRuntimeError for any mode but mdEDIT.
    void Load(TZMode AMode, TZRK_Format AZRK_Format);
    TZRK_Format Format() const;

    QRadioButton *RadioButton_TextDoc;
    QRadioButton *RadioButton_Table;
    QPushButton *BitBtn_Run;
    QPushButton *BitBtn_Cancel;
};

struct TZPrintRKEnv
{
    TZPatientInfo *PI = nullptr;
    TZExtractInfo *ZEI = nullptr;
    // Whether the user may open the patient printed (refused with the reason
    // to show); unset leaves it to the server's check on opening.
    std::function<TZResult()> IsAccess;
    // How a report is shown and a dialog run (the library's binding and
    // exec unless a caller says otherwise).
    std::function<void(qint32 ARepTp, ZRepIntf::TZRepObject *AZRep)> ShowReport;
    std::function<int(QDialog &ADialog)> Exec;
};

// The card of the patient of the key, the format read from and written
// back to AFormat. The patient is opened for viewing and released again,
// and the extract cleared, however the print ends; errors of the library
// pass on after that.
void Print_RK(TZRK_Format &AFormat, qint32 ADBCD, qint32 APatientCD, const TZPrintRKEnv &AEnv);
