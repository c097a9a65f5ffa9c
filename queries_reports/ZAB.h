#pragma once
// The analytic-block report dialog: which parameters each report takes, the
// rows by territory or by line of form No. 7 (the two first parameter nodes
// change places), the region-only territory of the system population, the
// checks before a run, and the run itself: the server computes the table
// in one call and the reports library shows it.
#include "queries_reports/TZAB.h"
#include <QByteArray>

class IAppServer;
class TZVocNode;
struct TZAB_Inall_;

class TfrmAB : public TfrmTZAB
{
    Q_OBJECT

public:
    TfrmAB(IAppServer *AServer, const TZID_QT_ListSources &ASources, QWidget *parent = nullptr);
    ~TfrmAB() override;

    void Load(TZMode AMode, TZRepInfo_AB *AZRepInfo_AB, qint32 AHelpContext, TZCheckedVocTree *AZVocMainAB) override;
    using TfrmTZAB::Load;

    void ZInitParams() override;
    void ZLoadNoParams() override;
    void ZFindParamNodes() override;
    void ZCalc() override;
    void ZEnableParams(bool AFlag) override;
    void ZSetRowTp(qint32 ARowTp) override;
    void ZSetVocLocTp(qint32 AVocLocTp) override;
    void ZSetIsSysPopData(bool AFlag) override;
    void ZChangeData() override;
    void ZClearParams() override;
    void ZRunReport() override;
    void ZLoadData() override;
    bool ZValidate() override;

    // Space on the tree's selected node: the value editor of its criterion;
    // true when the key was used up.
    bool ZActivateSelected();

    // The registry's region, sent with the computation.
    qint32 ZRegionCD = 0;

    TZVocNode *Node_A_1() const { return FNode_A_1; }
    TZVocNode *Node_Period() const { return FNode_Period; }
    TZVocNode *Node_Sex() const { return FNode_Sex; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Reloads the template text and shows the whole tree.
    void RefreshTree();
    bool CheckNode(TZVocNode *ANode);
    QVariantList CalcArgs() const;

    IAppServer *FServer;
    bool FIsRowTp_Terr_OnlyRegion = false;
    TZVocNode *FNode_A_1 = nullptr;
    TZVocNode *FNode_B_1 = nullptr;
    TZVocNode *FNode_Period = nullptr;
    TZVocNode *FNode_Sex = nullptr;
    TZVocNode *FNode_Age = nullptr;
    TZVocNode *FNode_AreaTp = nullptr;
    TZVocNode *FNode_Stage = nullptr;
    TZVocNode *FNode_CalcSDate = nullptr;
};
