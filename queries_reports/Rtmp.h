#pragma once
// The report-template form: it owns the templates of form No. 7, form
// No. 35 and the rates and the three line lists that hold their lines
// (form No. 7 and the rates use the first list, form No. 35 all three, one
// per part), and shows the template of a chosen kind.
#include "foundation/TZFRoot.h"
#include "foundation/TZRTmp.h"
#include <memory>

class QLineEdit;
class QTabWidget;
class TClientDataSet;
class TZComboBox;
class TZLVocRTmp;
class TZLVocView;
class TZRTmps;

class TfrmRTmp : public TZFRoot_
{
    Q_OBJECT

public:
    // loader fetches a stored template by its code; the dataset of the
    // stored templates (not owned) has its pending changes cancelled when
    // the form is cancelled.
    explicit TfrmRTmp(TZProcedure_LoadRTmpData loader, TClientDataSet *cdsRTmps = nullptr, QWidget *parent = nullptr);
    ~TfrmRTmp() override;

    TZRTmps *ZRTmps() const { return FZRTmps.get(); }
    TZRTmp *ZRTmp_F7() const { return FZRTmp_F7.get(); }
    TZRTmp *ZRTmp_F35() const { return FZRTmp_F35.get(); }
    TZRTmp *ZRTmp_RT() const { return FZRTmp_RT.get(); }
    // The template of the chosen kind; none before a kind is chosen.
    TZRTmp *ZRTmp() const { return FZRTmp; }
    // Line list 1 to 3.
    TZLVocRTmp &ZLVocRTmp(int number) const;

    qint32 ZRTmpTp() const { return FZRTmpTp; }
    // Chooses the template of the kind (1 and 3: page "№1" only, 2: all
    // three) and shows page "№1"; a code of no kind changes nothing else.
    void SetZRTmpTp(qint32 value);
    // The kind chosen in the kind drop-down: the drop-down is locked and
    // the pages take the focus.
    void ZChooseRTmpTp(qint32 code);

    TZComboBox *ZComboBox_RTmpTp() const { return ComboBox_RTmpTp; }
    TZComboBox *ZComboBox_GAccess() const { return ComboBox_GAccess; }
    QTabWidget *PageControl() const { return PageControl_RTmp; }

    void ZLoadData() override {}
    void ZSaveData() override {}
    bool ZCanClose() override;

protected:
    bool event(QEvent *event) override;

private:
    void Test();

    TClientDataSet *FCDS_RTmps;
    QLineEdit *Edit_RTmpName;
    TZComboBox *ComboBox_RTmpTp;
    TZComboBox *ComboBox_GAccess;
    QTabWidget *PageControl_RTmp;
    TZLVocView *ZLVocRTmp_[3];
    std::unique_ptr<TZRTmp> FZRTmp_F7;
    std::unique_ptr<TZRTmp> FZRTmp_F35;
    std::unique_ptr<TZRTmp> FZRTmp_RT;
    std::unique_ptr<TZRTmps> FZRTmps;
    TZRTmp *FZRTmp = nullptr;
    qint32 FZRTmpTp = 0;
};
