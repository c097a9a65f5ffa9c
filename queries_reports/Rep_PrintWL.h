#pragma once
// The titled working-list print: the user types a report title and prints
// the working list under it through the reports library (report type 6),
// as often as he likes while the dialog is open. The status bar counts the
// records while the library loads them.
#include "foundation/ZEditModes.h"
#include "reports_library/ZRepIntf.h"
#include <QDialog>
#include <functional>

class IAppServer;
class QLabel;
class QLineEdit;
class QPushButton;
class TClientDataSet;
class TZRc6RApi;
class TZSVoc;
class TZSession;
class TZVocTree;

// What the print reads: the session whose small vocabularies name the
// codes (required), the working list, the server and its cipher, the
// vocabularies of the texts, and how a report is shown (the library's
// binding unless a caller says otherwise).
struct TZPrintWLEnv
{
    const TZSession *Session = nullptr;
    TClientDataSet *CDS_WL = nullptr;
    IAppServer *RemoteServer = nullptr;
    TZRc6RApi *Cipher = nullptr;
    bool IsEncryption = false;
    const TZVocTree *ZVocSick = nullptr;
    const TZVocTree *ZVocSubArea = nullptr;
    const TZSVoc *ZSVocArea = nullptr;
    std::function<void(qint32 ARepTp, ZRepIntf::TZRepObject *AZRep)> ShowReport;
};

class TfrmRep_PrintWL : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmRep_PrintWL(const TZPrintWLEnv &AEnv, QWidget *parent = nullptr);
    ~TfrmRep_PrintWL() override;

    // Raises EZRuntimeError for any mode but mdEDIT.
    void Load(TZMode AMode, const QString &AReportTitle);

    QLineEdit *Edit_PrintWL_Header;
    QPushButton *BitBtn_Rep;
    QPushButton *BitBtn_Exit;
    QLabel *StatusBar_Info[2];

    // The messages the print sends: 1430 the record counter, 1431 the end.
    void Perform(quint32 AMsg, qintptr ALParam);

private:
    void BitBtn_RepClick();
    // The posted part: runs the print with the dialog disabled.
    void DoReport();
    void RunPrint();
    void SetControlsEnabled(bool AEnabled);

    TZPrintWLEnv FEnv;
    QString FReportTitle;
};

// Shows the dialog for the working list; the title the list was loaded
// under is offered.
void ZShowRep_PrintWL(const TZPrintWLEnv &AEnv, const QString &ATitle, QWidget *AParent);
