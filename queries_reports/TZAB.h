#pragma once
// The base of the analytic-block report dialog: the report's parameters as
// a tree of query criteria beside the text of the chosen values, the
// report's name, row type and localisation list, and the steps a report
// dialog fills in (which parameters apply, how the rows are laid out, the
// server's computation).
#include "foundation/TZFRoot.h"
#include "queries_reports/Rep_Cho.h"
#include "queries_reports/TZID_QT_List.h"
#include <QList>
#include <QSet>
#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSplitter;
class QTextEdit;
class TZABTmp;
class TZCheckedVocTree;
class TZComboBox;
class TZRepInfo_AB;
class TZVocabulary;

class TfrmTZAB : public TZFRoot_
{
    Q_OBJECT

public:
    // The sources give the criteria their vocabularies and value editor;
    // they must outlive the dialog.
    explicit TfrmTZAB(const TZID_QT_ListSources &ASources, QWidget *parent = nullptr);
    ~TfrmTZAB() override;

    // The report information and the main parameter vocabulary are not owned.
    virtual void Load(TZMode AMode, TZRepInfo_AB *AZRepInfo_AB, qint32 AHelpContext, TZCheckedVocTree *AZVocMainAB);
    using TZFRoot_::Load;

    virtual void ZInitParams() = 0;
    virtual void ZLoadNoParams() = 0;
    virtual void ZFindParamNodes() = 0;
    virtual void ZCalc() = 0;
    virtual void ZEnableParams(bool AFlag);
    virtual void ZSetRowTp(qint32 ARowTp) = 0;
    virtual void ZSetVocLocTp(qint32 AVocLocTp) = 0;
    virtual void ZSetIsSysPopData(bool AFlag) = 0;
    virtual void ZChangeData() = 0;
    virtual void ZClearParams() = 0;
    // Validates, locks the dialog and posts the computation to itself.
    virtual void ZRunReport();

    void ZLoadData() override;
    void ZSaveData() override;
    bool ZCanClose() override;

    // The computation posted by ZRunReport; errors are shown, the dialog
    // stays open and is unlocked again.
    void DoPosted();

    qint32 RepTp() const { return FRepTp; }
    qint32 RowTp() const { return FRowTp; }
    qint32 ZVocLocTp() const { return FZVocLocTp; }
    bool ZIsSysPopData() const { return FZIsSysPopData; }
    TZPeriodTp ZPeriodTp() const { return FZPeriodTp; }
    TZID_QT_List *ZID_QT_List() const { return FZID_QT_List.get(); }
    TZABTmp *ZAB() const { return FZAB.get(); }

    // How the report reaches the reports library.
    TZShowReport ZShowReport;

    QLineEdit *Edit_Name;
    TZComboBox *ZComboBox_RowTp;
    TZComboBox *ZComboBox_VocLoc;
    QWidget *Panel_SysPopData;
    QCheckBox *CheckBox_SysPopData;
    TZVocabulary *ZVocAB;
    QTextEdit *RichEdit_Choice;
    QSplitter *Splitter;
    QPushButton *BitBtn_Clear;
    QPushButton *BitBtn_Run;
    QPushButton *BitBtn_Exit;
    QLabel *Panel_WaitInfo;

protected:
    void resizeEvent(QResizeEvent *event) override;
    // The code of a parameter of the main vocabulary by its ID, -1 when missing.
    qint32 ParamCode(const QByteArray &AId) const;
    TZCheckedVocTree &Tree() const;
    void SetRunning(bool ARunning);

    TZID_QT_ListSources FSources;
    TZCheckedVocTree *FZVocMainAB = nullptr;
    std::unique_ptr<TZABTmp> FZAB;
    qint32 FRepTp = 0;
    qint32 FZVocLocTp = 0;
    TZRepInfo_AB *FZRepInfo_AB = nullptr;
    qint32 FRowTp = 1;
    std::unique_ptr<TZID_QT_List> FZID_QT_List;
    QSet<qint32> FZAB_Params_All;
    QSet<qint32> FZAB_Is_Params;
    QSet<qint32> FZAB_No_Params;
    QList<qint32> FNoParams;
    TZPeriodTp FZPeriodTp = ptNone;
    bool FZIsSysPopData = false;
    qint32 FHelpContext = 0;

private:
    void BuildControls();
};
