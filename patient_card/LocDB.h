#pragma once
// The district registries window: the registries beside the districts of
// the selected one, the addition, change and deletion of registries in the
// item editor of the user references, and all changes sent to the server
// in one call when the window closes with OK.
#include "foundation/TZFormInfo.h"
#include "patient_card/ZRefUserGlobals.h"
#include <memory>

class QCheckBox;
class QFrame;
class QLabel;
class QPushButton;
class QToolBar;
class QToolButton;
class TDBGrid;
class TDataSetTableModel;
class TZRefUserLocDB;
class TfrmID_RU;

class TfrmLocDB : public TfrmFormInfo, public IZRefUserEditor
{
    Q_OBJECT
public:
    explicit TfrmLocDB(QWidget *parent = nullptr);
    ~TfrmLocDB() override;

    // The most registries, and the most pending changes before the rest
    // must wait for a save.
    static constexpr int MaxLocDB = 99;
    static constexpr int MaxChanges = 250;

    using TfrmFormInfo::Load;
    void Load(TZMode AMode, TZRefUser *AZRU);

    void ZLoadRefUser(TZRefUser &ARefUser, TZMode AMode) override { Load(AMode, &ARefUser); }
    int ZShowModal(QWidget *AFormToHide) override;

    TfrmID_RU *ItemEditor() const { return FItemEditor.get(); }
    bool ZDeleteOn() const { return FZDeleteOn; }

    QToolBar *ToolBar_RU;
    QToolButton *ToolButton_Add;
    QToolButton *ToolButton_Edit;
    QToolButton *ToolButton_View;
    QToolButton *ToolButton_Delete;
    QToolButton *ToolButton_DeleteOn;
    QFrame *Panel_LocDB;
    QLabel *Label_LocDB;
    TDBGrid *DBGrid_LocDB;
    QLabel *Label_Areas;
    TDBGrid *DBGrid_Area;
    QCheckBox *CheckBox_SortID;
    QPushButton *BitBtn_Ok;
    QPushButton *BitBtn_Cancel;

public slots:
    void done(int r) override;

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void SetButtonStates();
    void ShowAreas();
    bool ChangeLimitReached();
    void OpenRow(TZMode AMode);
    void ToolButton_AddClick();
    void ToolButton_EditClick();
    void ToolButton_ViewClick();
    void ToolButton_DeleteClick();
    void ToolButton_DeleteOnClick();
    void BitBtn_OkClick();
    void ZCloseQuery(int AModalResult);

    TZRefUserLocDB *FZRU = nullptr;
    bool FZAllowEdit = false;
    bool FZRUNoEmpty = false;
    bool FZDeleteOn = false;
    bool FApplied = false;
    SDate FNowSDate = ZNullSDate;
    TDataSetTableModel *DataSource_RU = nullptr;
    TDataSetTableModel *DataSource_Area = nullptr;
    std::unique_ptr<TfrmID_RU> FItemEditor;
};
