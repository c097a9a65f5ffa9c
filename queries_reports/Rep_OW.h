#pragma once
// The data-entry report dialog: the user chooses a period of days and the
// users; the server counts, per user, the card records each entered in the
// period, and the reports library prints one line per user.
#include "foundation/TZFRoot.h"
#include "queries_reports/Rep_Cho.h"
#include <QVariant>
#include <memory>

class IAppServer;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class TClientDataSet;
class TZCheckedVocTree;
class TZMaskEditSDate;
class TZSession;
class T_dmOW;

class TfrmRep_OW : public TZFRoot_
{
    Q_OBJECT

public:
    // The users vocabulary is not owned; Load fills it.
    TfrmRep_OW(IAppServer *AServer, TZCheckedVocTree *AZVocUsers, QWidget *parent = nullptr);
    ~TfrmRep_OW() override;

    // Only mdCHOICE; the users list is not owned (fields "CD" and "UFIO").
    void Load(TZMode AMode, qint32 ARepTp, qint32 ARowNum, qint32 AColNum, qint32 ATableNum,
              TClientDataSet *ACDSI_Users);
    using TZFRoot_::Load;

    // What the dialog works with besides its controls.
    TZVocChoice ZChooseVoc;
    TZShowReport ZShowReport;

    // The buttons' work; Run posts the calculation to the dialog itself.
    void ChooseUsers();
    void Run();
    void DoPosted();

    QVariant Users() const { return FZUsers; }
    T_dmOW *DM() const { return FDM.get(); }

    QPushButton *BitBtn_Users;
    QPlainTextEdit *Memo_Users;
    TZMaskEditSDate *ZMaskEditSDate_Beg;
    TZMaskEditSDate *ZMaskEditSDate_End;
    QPushButton *BitBtn_Run;
    QPushButton *BitBtn_Exit;
    QLabel *StatusPanel[2];

    void ZLoadData() override;
    void ZSaveData() override {}
    bool ZValidate() override;
    bool ZCanClose() override;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void BuildControls();
    void SetRunning(bool ARunning);
    void ClearStatus();
    void Calc();

    IAppServer *FServer;
    TZCheckedVocTree *FZVocUsers;
    std::unique_ptr<T_dmOW> FDM;
    QVariant FZUsers;
    qint32 FRepTp = 32;
    TClientDataSet *FCDSI_Users = nullptr;
    qint32 FTableNum = 0;
    qint32 FColNum = 0;
    qint32 FRowNum = 0;
};

// The menu's entry: the dialog over the administration data's users.
void ZShowRep_OW(TZSession &ASession);
