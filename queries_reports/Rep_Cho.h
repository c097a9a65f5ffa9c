#pragma once
// The statistical report dialog: the user chooses the year or period, the
// territory, the observing institutions and the edition; the server
// computes form No. 7, form No. 35, the rates or the combined form No. 7 of
// 2016, and the reports library shows them. Opened for one cell of a form
// it has the server list the patients counted there and loads them into
// the working list instead.
#include "foundation/TZFRoot.h"
#include "platform/core/TZResult.h"
#include "platform/remote/ReportTypes.h"
#include "queries_reports/TZCustomRep.h"
#include <QVariant>
#include <functional>
#include <memory>

class IAppServer;
class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class TZCheckedVocTree;
class TZComboBox;
class TZMaskEdit;
class TZMaskEditSDate;
class TZRepInfo;
struct TZRepCalcParams;
struct TZRepCodes;
class TZSession;

// Report kinds of the dialog: its reports, and the choice of one form cell
// whose patients make a list.
enum : qint32 {
    rcF7 = rtF7,
    rcF35 = rtF35,
    rcRT = rtRT,
    rcF35_Cell = rtF35_Cell,
    rcF7_Cell = rtF7_Cell,
    rcF7_2016 = rtF7_2016,
    rcF7_2016_Cell = rtF7_2016_Cell,
};

// Shows the vocabulary as a choice with its checked items ticked; true
// when the user confirmed, the tree then holding the choice.
using TZVocChoice = std::function<bool(TZCheckedVocTree &AVoc, const QString &ACaption)>;
// Hands a report object to the reports library (the binding's
// ShowModal_RepDLL unless replaced).
using TZShowReport = std::function<void(qint32 ARepTp, ZRepIntf::TZRepObject *AZRep, ZRepIntf::TZRep_F35 *AZRep_F35,
                                        ZRepIntf::TZRep_SuppInfo_SysInfo *ASuppInfo)>;

// The codes of the checked items sorted by their texts, Null for none;
// ATexts takes their texts joined by ", ".
QVariant ZCodesOfChecked(TZCheckedVocTree &AVoc, QString &ATexts);

// Where a cell list goes: the working list of the patients list.
struct TZRepCellTarget
{
    // Closes the working list.
    std::function<void()> UnLoad;
    // Opens the list the server filled itself; false when the server's
    // resource cannot be taken.
    std::function<bool()> OpenPrepared;
    // Loads a comma-separated list of patient codes, reporting the rows
    // loaded; refused, with the text to show, when the loading failed.
    std::function<TZResult(const QString &ACodes, const std::function<void(const QString &)> &AStatus)> LoadCodes;
};

class TfrmRep_Cho : public TZFRoot_
{
    Q_OBJECT

public:
    // The session's report codes and the district and institution
    // vocabularies are not owned; the title data of form No. 7 of 2016 come
    // from the system settings.
    TfrmRep_Cho(TZSession &ASession, const TZRepCodes &ACodes, TZCheckedVocTree *AVocArea, TZCheckedVocTree *AVocObsOrg,
                const QString &AF7_OrgName, const QString &AF7_Address, const QString &AF7_KodOKPO,
                QWidget *parent = nullptr);
    ~TfrmRep_Cho() override;

    void Load(TZMode AMode, qint32 ARepTp, const QString &ATableNumAsStr, const QString &AColNumAsStr,
              const QString &ARowNumAsStr, bool AIsForm_2012, bool AIsNoObsRep, bool AIsNoObs, qint32 ARowNum,
              qint32 AColNum, qint32 ATableNum, TZRepInfo *AZRepInfo);
    using TZFRoot_::Load;

    QString QueryTitle() const;
    QString FullQueryTitle() const;
    // Whether this opening loaded the patients found into the working list:
    // Esc, "Выход" and a run that found nobody leave the list as it was.
    bool ZIsListLoaded() const { return FIsListLoaded; }

    // What the dialog works with besides its controls; the server is the
    // session's unless replaced.
    IAppServer *FServer = nullptr;
    TZVocChoice ZChooseVoc;
    TZShowReport ZShowReport;
    TZRepCellTarget ZCellTarget;

    // The run button's work, as its posted message runs it.
    void Run();
    void DoPosted(qint32 AMessage);

    qint32 RepTp() const { return FRepTp; }
    qint32 FZTerr = 0;
    QVariant FZAreas;
    QVariant FZObsOrg;

    // Controls, by their names.
    TZMaskEdit *ZMaskEdit_Year;
    QLabel *Label_Year;
    QCheckBox *CheckBox_IsPeriod;
    TZMaskEditSDate *ZMaskEditSDate_Period_Beg;
    TZMaskEditSDate *ZMaskEditSDate_Period_End;
    QLabel *Label_Period;
    QLabel *Label_Period_Beg;
    QLabel *Label_Period_End;
    TZComboBox *ZComboBox_Terr;
    QPushButton *BitBtn_Area;
    QPlainTextEdit *Memo_Areas;
    QPushButton *BitBtn_ObsOrg;
    QPlainTextEdit *Memo_ObsOrg;
    QCheckBox *CheckBox_ObsIgnore;
    QCheckBox *CheckBox_IsForm_2012;
    QCheckBox *CheckBox_SysPopData;
    QCheckBox *CheckBox_PrintTitle_F7_2016;
    QLabel *Label_TitleNote;
    QCheckBox *CheckBox_F7_2016_OnlyF7;
    QCheckBox *CheckBox_F7_2016_OnlyF35;
    QCheckBox *CheckBox_PageNum;
    QCheckBox *CheckBox_Landscape;
    QCheckBox *CheckBox_NotSplitTable2000;
    QPushButton *BitBtn_Help;
    QPushButton *BitBtn_Run;
    QPushButton *BitBtn_Exit;
    QLabel *StatusPanel[2];
    QWidget *Panel_ObsOrg;
    QWidget *Panel_ObsIgnore;
    QWidget *Panel_SysPopData;
    QWidget *Panel_Form_2012;
    QWidget *Panel_Form_2016;

    void ZLoadData() override;
    void ZSaveData() override;
    bool ZValidate() override;
    bool ZCanClose() override;

    // Applies a territory code as a change of the territory box does.
    void SetTerr(qint32 ACode);
    // The district and institution buttons' work.
    void ChooseAreas();
    void ChooseObsOrg();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void BuildControls();
    void ShowPanels();
    void SetPeriodMode(bool AIsPeriod);
    void ApplyTitleRules();
    void ChooseInto(TZCheckedVocTree *AVoc, QVariant &ACodes, QPlainTextEdit *AMemo, const QString &ACaption);
    void ClearChoice(TZCheckedVocTree *AVoc, QVariant &ACodes, QPlainTextEdit *AMemo);
    void ClearFocused();
    qint32 RTmpCdOfKind() const;
    TZRepCalcParams CalcParams() const;
    TZF7_Inall_ CalcF7() const;
    TZF35_Inall_ CalcF35() const;
    void DoPreview_F7();
    void DoPreview_F35();
    void DoPreview_RT();
    void DoPreview_F7_2016();
    void DoPreview_Cell();
    void LoadCellCodes(const QString &ACodes);
    void ClearStatus();
    void SetRunning(bool ARunning);

    TZSession &FSession;
    const TZRepCodes &FCodes;
    qint32 FRepTp = 0;
    TZRepInfo *FZRepInfo = nullptr;
    TZCheckedVocTree *FZVocTerr;
    TZCheckedVocTree *FZVocObsOrg;
    qint32 FTableNum = 0;
    qint32 FColNum = 0;
    qint32 FRowNum = 0;
    QString FTableNumAsStr;
    QString FColNumAsStr;
    QString FRowNumAsStr;
    bool FIsNoObs = false;
    bool FIsNoObsRep = false;
    bool FIsForm_2016 = false;
    bool FIsPrintTitle_F7_2016 = false;
    bool FApplyingTitleRules = false;
    bool FIsListLoaded = false;
    std::unique_ptr<TZRep_SuppInfo_SysInfo> FZRep_SuppInfo_SysInfo;
};
