#pragma once
// The patients list: the working list with the identification details of
// the current patient, the actions on one patient (new card, edit, view,
// search, delete, identification data, extract, printed card) and a tool
// bar that fills the list by load kinds, query lists and report cells and
// prints it. Shown modally from the main menu's "Пациенты":
//     ZShowPatients(env, mainWindow);
#include "foundation/TZFormInfo.h"
#include "patient_card/ZPatientsServices.h"
#include "session/ZCommType.h"
#include <QPointer>
#include <functional>

class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QStatusBar;
class QToolButton;
class TDBGrid;
class TDataSetTableModel;
class TfrmID;
class TZPatientInfo;
class TZSysInfo;
class TZUserInfo;
class TZWorkingList;
class T_dmFP;
class T_dmID;
class T_dmPI;

// What the patients' windows work with, made once after the login.
struct TZPatientsEnv
{
    TZPatientInfo *PI = nullptr;
    TZWorkingList *WL = nullptr;
    TZUserInfo *UI = nullptr;
    TZSysInfo *SysInfo = nullptr;
    T_dmPI *dmPI = nullptr;
    T_dmFP *dmFP = nullptr;
    T_dmID *dmID = nullptr;
    // The client's functions, read when called.
    const TZPatientsServices *Services = nullptr;
};

class TfrmPatients : public TfrmFormInfo
{
    Q_OBJECT
public:
    explicit TfrmPatients(const TZPatientsEnv &AEnv, QWidget *parent = nullptr);
    ~TfrmPatients() override;

    // Loads the empty list and clears the query state; before showing.
    void Load();
    // Hides the regional export button and its separator: the regional
    // export belongs to another edition (every opening of the list calls it).
    void Load_ZExport_UXA();

    // No caller in this program; kept as part of the unit's named interface.
    bool ZIsQT_Load() const { return FZIsQT_Load; }
    void SetZIsQT_Load(bool AValue);
    // No caller in this program; kept as part of the unit's named interface.
    ZCommType::TZFindParams *PFindParams() { return &FFindParams; }
    QString QueryTitle() const { return FQueryTitle; }
    QString StatusText(int APanel) const;

    void RefreshButtons();
    // Fills the working list with a load kind (0 clears it).
    void LoadWL(qint32 AKind);

    void DoNew();
    void DoEdit();
    void DoView();
    void DoFind();
    void DoDelete();
    void DoID();
    void DoExtract();
    void DoRK();
    void DoRemove();
    void DoClear();
    void DoRefresh();
    void DoPrintList();
    void DoQueryList(qint32 AType);
    void DoQueryTemplates(const QString &AProvider);
    void DoCellList(qint32 ARepType, bool AIs2011, bool AIs2016);
    void DoNoObs();
    void TakeListTitle(bool ALoaded, const QString &ATitle);

    TDBGrid *DBGrid_Patients;
    QLabel *Label_CD;
    QLabel *Label_OldPas;
    QLabel *Label_NewPas;
    QLabel *Label_ID;
    QPushButton *BitBtn_New;
    QPushButton *BitBtn_Edit;
    QPushButton *BitBtn_View;
    QPushButton *BitBtn_Find;
    QPushButton *BitBtn_Delete;
    QPushButton *BitBtn_ID;
    QPushButton *BitBtn_Extract;
    QPushButton *BitBtn_RK;
    QToolButton *ToolButton_LoadCodesToWL;
    QToolButton *ToolButton_LoadAllToWL;
    QToolButton *ToolButton_QL;
    QToolButton *ToolButton_RU_QLT;
    QToolButton *ToolButton_QL_System;
    QToolButton *ToolButton_NoObs;
    QToolButton *ToolButton_RemoveFromWL;
    QToolButton *ToolButton_ClearWL;
    QToolButton *ToolButton_RefreshWL;
    QToolButton *ToolButton_PrintWL;
    QToolButton *ToolButton_QL_Test;
    QToolButton *ToolButton_RU_QLT_Test;
    QToolButton *ToolButton_Export_Uxa;
    QAction *Separator_Export_Uxa;
    QStatusBar *StatusBar;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void LayoutColumns();
    void BuildControls();
    QToolButton *AddTool(const QString &AHint, int AIcon, std::function<void()> AAction);
    void ShowCurrentRow();
    // The query title of the status bar's first panel, shown whole.
    void SetStatusTitle(const QString &ATitle);
    void FitStatusTitle();
    bool HasRows() const;
    bool CanChange() const;
    // Runs an action; what it raises goes to the program's handler, and
    // the buttons follow the list afterwards.
    void Guarded(const std::function<void()> &AAction);
    // Opens the current row's patient in the mode, runs the window and
    // releases the patient in every case.
    void WithPatient(TZMode AMode, const std::function<void()> &AWindow);
    void ShowCard(TZMode AMode);
    // The card window takes AMaster's maximised state.
    void MaximiseCardWith(QWidget *AMaster) const;
    // An identification editor passes its maximised state to the card and
    // opens maximised when the user wants the card full screen.
    void PrepareIdEditor(TfrmID &AForm) const;

    TZPatientsEnv FEnv;
    TDataSetTableModel *FModel;
    QLabel *FPanel0;
    QLabel *FPanel1;
    QMenu *FMenuLoadAll;
    QList<QAction *> FLoadAllActions;
    bool FZIsQT_Load = false;
    QString FQueryTitle;
    QString FStatusBarQueryTitle;
    qint32 FID_WLLOADTP = 0;
    TZRK_Format FZRK_Format = foTextDoc;
    ZCommType::TZFindParams FFindParams;
    // The card window the list's maximised state is passed to.
    QPointer<QWidget> FMaximisedCard;
};

// Creates the patients list, loads it and shows it modally; the modal result.
int ZShowPatients(const TZPatientsEnv &AEnv, QWidget *AParent);
