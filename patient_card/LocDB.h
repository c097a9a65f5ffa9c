#pragma once
// The district registries window: the registries beside the districts of
// the selected one, the addition, change and deletion of registries in the
// item editor of the user references, and all changes sent to the server
// in one call when the window closes with OK.
#include "patient_card/RefUserBase.h"

class QFrame;
class QLabel;
class TZRefUserLocDB;

class TfrmLocDB : public TfrmRefUserBase
{
    Q_OBJECT
public:
    TfrmLocDB(TZSession &ASession, const TZRefUsers &ARefUsers, QWidget *parent = nullptr);
    ~TfrmLocDB() override;

    // The most registries, and the most pending changes before the rest
    // must wait for a save.
    static constexpr int MaxLocDB = 99;
    static constexpr int MaxChanges = 250;

    using TfrmRefUserBase::Load;
    void Load(TZMode AMode, TZRefUser *AZRU) override;

    QFrame *Panel_LocDB;
    QLabel *Label_LocDB;
    TDBGrid *DBGrid_LocDB;
    QLabel *Label_Areas;
    TDBGrid *DBGrid_Area;

protected:
    bool IsEditing() const override;
    QToolButton *EnterButton() const override;
    TDBGrid *RowGrid() const override { return DBGrid_LocDB; }
    void SetButtonStates() override;
    bool ApplyAndReload() override;
    void DetachRef(TZRefUser &ARef) override;
    void ToolButton_AddClick() override;
    void ToolButton_EditClick() override;
    void ToolButton_ViewClick() override;
    void ToolButton_DeleteClick() override;
    void resizeEvent(QResizeEvent *event) override;

private:
    TZRefUserLocDB *Ref() const;
    void ShowAreas();
    // The grids over the registries and their districts, the districts
    // following the current registry.
    void BindGrids();
    bool ChangeLimitReached();
    void OpenRow(TZMode AMode);

    TDataSetTableModel *DataSource_Area = nullptr;
};
