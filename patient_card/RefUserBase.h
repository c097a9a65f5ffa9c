#pragma once
// What the reference windows share: the tool bar of addition, change,
// viewing, deletion and the delete mode, the sort box with OK and Cancel,
// the grid's keys, the session's date for the item editor, and the close
// that applies the pending changes with OK and drops them otherwise.
#include "foundation/CommDX.h"
#include "foundation/TZFormInfo.h"
#include "patient_card/TZRefUsers.h"
#include <QList>
#include <array>
#include <memory>

class QCheckBox;
class QHBoxLayout;
class QPushButton;
class QToolBar;
class QToolButton;
class TDBGrid;
class TDataSetTableModel;
class TZRefUser;
class TZSession;
class TfrmID_RU;

// A tool button of a tool bar is shown or hidden through its action; the
// button remembers it, whether or not the bar has laid it out yet.
void ZSetToolButtonShown(QToolButton *AButton, bool AShown);
bool ZIsToolButtonShown(const QToolButton *AButton);

class TfrmRefUserBase : public TfrmFormInfo, public IZRefUserEditor
{
    Q_OBJECT
public:
    ~TfrmRefUserBase() override;

    using TfrmFormInfo::Load;
    virtual void Load(TZMode AMode, TZRefUser *AZRU) = 0;

    void ZTell(const TZResult &ANotes) override;
    void ZLoadRefUser(TZRefUser &ARefUser, TZMode AMode) override { Load(AMode, &ARefUser); }
    int ZShowModal(QWidget *AFormToHide) override;

    SDate NowSDate() const { return FNowSDate; }
    TfrmID_RU *ItemEditor() const { return FItemEditor.get(); }

    QToolBar *ToolBar_RU;
    QToolButton *ToolButton_Add;
    QToolButton *ToolButton_Edit;
    QToolButton *ToolButton_View;
    QToolButton *ToolButton_Delete;
    QToolButton *ToolButton_DeleteOn;
    QCheckBox *CheckBox_SortID;
    QPushButton *BitBtn_Ok;
    QPushButton *BitBtn_Cancel;

public slots:
    void done(int r) override;

protected:
    // The hints of the add, edit, view, delete and delete-mode buttons.
    using TToolHints = std::array<QString, 5>;

    TfrmRefUserBase(TZSession &ASession, const TZRefUsers &ARefUsers, QWidget *parent, QSize ADesignSize);

    // The tool bar with its five buttons (a button size of 0 keeps the
    // style's), and the bottom row of the sort box, OK and Cancel.
    void BuildToolBar(const TToolHints &AHints, int AButtonSize);
    QHBoxLayout *BuildBottomRow();
    // A read-only grid of whole rows, and one whose keys also open, add and
    // delete the reference's rows.
    static TDBGrid *NewGrid(QWidget *AParent);
    TDBGrid *NewRowGrid(QWidget *AParent);
    // The buttons run their actions; what they raise is handled.
    void ConnectButtons();

    // The load of either window: the server's date, the help topic, the
    // mode and the reference, no delete mode, the grid's model of the rows
    // and the reference opened.
    void LoadRef(TZMode AMode, TZRefUser *AZRU);

    // Whether the window's changes are applied with OK.
    virtual bool IsEditing() const = 0;
    // The button that Enter on the grid presses; none for nothing.
    virtual QToolButton *EnterButton() const = 0;
    // The grid that shows the reference's rows.
    virtual TDBGrid *RowGrid() const = 0;
    virtual void SetButtonStates() = 0;
    // Sends the pending changes and reloads the reference and every list
    // built from it; False when the server refused them (the window stays
    // open on the stored rows).
    virtual bool ApplyAndReload() = 0;
    // Takes the window's models off the reference's datasets before it is
    // closed.
    virtual void DetachRef(TZRefUser &ARef) = 0;
    // What the window still holds of the server when it closes.
    virtual void ReleaseServer() {}

    virtual void ToolButton_AddClick() = 0;
    virtual void ToolButton_EditClick() = 0;
    virtual void ToolButton_ViewClick() = 0;
    virtual void ToolButton_DeleteClick() = 0;

    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

    // The button is enabled and shown.
    static bool IsActive(const QToolButton *AButton);
    // The user's visibility of codes (none without a user).
    TZTypeVisibleId UserTypeVisibleId() const;
    // Asks the server for the delete mode; True when it is on now. A refusal
    // shows its text; granting shows the warning for the other users.
    bool TurnDeleteModeOn();

    TZSession &FSession;
    // The session's references: the reload handler runs after an apply.
    const TZRefUsers &FRefUsers;
    TZRefUser *FZRU = nullptr;
    bool FZAllowEdit = false;
    bool FZRUNoEmpty = false;
    bool FZDeleteOn = false;
    bool FApplied = false;
    SDate FNowSDate = ZNullSDate;
    TDataSetTableModel *DataSource_RU = nullptr;
    std::unique_ptr<TfrmID_RU> FItemEditor;

private:
    QList<QObject *> FRowGrids;

    void ToolButton_DeleteOnClick();
    void BitBtn_OkClick();
    void ZCloseQuery(int AModalResult);
    void Activate();
};
