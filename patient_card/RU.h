#pragma once
// The reference window of the user references: the rows of one reference
// in a grid, their addition, change, viewing and deletion (deletion under
// the server's delete mode), and all changes sent to the server in one
// call when the window closes with OK.
#include "foundation/TZFormInfo.h"
#include "patient_card/ZRefUserGlobals.h"
#include <functional>
#include <memory>

class QCheckBox;
class QPushButton;
class QToolBar;
class QToolButton;
class TDBGrid;
class TDataSetTableModel;
class TZRefUser;
class TfrmID_RU;
class TfrmFormInfo;

// Opens a stored template in the query-template editor of the query lists
// (mode, reference); the editor's modal result. Set by the query lists.
using TZTemplateEditor = std::function<int(TZMode, TZRefUser &)>;
void ZSetTemplateEditor(TZTemplateEditor AEditor);

// Called after a reference was applied and reloaded, so that the
// vocabulary trees built from it are built again. Set by the vocabulary
// host forms.
using TZRefUserReloaded = std::function<void(TZRefUser &)>;
void ZSetRefUserReloaded(TZRefUserReloaded AHandler);
// Runs the handler, when set, for the reference.
void ZRefUserReloaded(TZRefUser &ARefUser);

// Asks the server for the delete mode; True when it is on now. A refusal
// shows its text; granting shows the warning for the other users.
bool ZTurnDeleteModeOn();
// Shows the named fields of the grid's dataset in that order with the
// titles given (a field past the titles keeps its own), and hides every
// other column.
void ZShowGridFields(TDBGrid *AGrid, const QStringList &AFields, const QStringList &ATitles);
// A tool button of a tool bar is shown or hidden through its action; the
// button remembers it, whether or not the bar has laid it out yet.
void ZSetToolButtonShown(QToolButton *AButton, bool AShown);
bool ZIsToolButtonShown(const QToolButton *AButton);
// The user's visibility of codes (none without a user).
TZTypeVisibleId ZUserTypeVisibleId();

class TfrmRefUser : public TfrmFormInfo, public IZRefUserEditor
{
    Q_OBJECT
public:
    explicit TfrmRefUser(QWidget *parent = nullptr);
    ~TfrmRefUser() override;

    using TfrmFormInfo::Load;
    void Load(TZMode AMode, TZRefUser *AZRU);

    // IZRefUserEditor
    void ZLoadRefUser(TZRefUser &ARefUser, TZMode AMode) override { Load(AMode, &ARefUser); }
    int ZShowModal(QWidget *AFormToHide) override;

    SDate NowSDate() const { return FNowSDate; }
    TfrmID_RU *ItemEditor() const { return FItemEditor.get(); }
    TDBGrid *VisibleGrid() const { return FDBGrid_RU; }
    bool ZDeleteOn() const { return FZDeleteOn; }

    QToolBar *ToolBar_RU;
    QToolButton *ToolButton_Add;
    QToolButton *ToolButton_Edit;
    QToolButton *ToolButton_View;
    QToolButton *ToolButton_Delete;
    QToolButton *ToolButton_DeleteOn;
    TDBGrid *DBGrid_RU_NoData;
    TDBGrid *DBGrid_RU_IsData;
    QCheckBox *CheckBox_SortID;
    QPushButton *BitBtn_Ok;
    QPushButton *BitBtn_Cancel;

public slots:
    void done(int r) override;

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    bool IsActive(const QToolButton *AButton) const;
    bool IsTemplate() const;
    void SetButtonStates();
    void SetSortOrder();
    void OpenRow(TZMode AMode);
    void ToolButton_AddClick();
    void ToolButton_EditClick();
    void ToolButton_ViewClick();
    void ToolButton_DeleteClick();
    void ToolButton_DeleteOnClick();
    bool CanDeleteRow();
    void BitBtn_OkClick();
    void ZCloseQuery(int AModalResult);
    void Activate();

    TZRefUser *FZRU = nullptr;
    bool FZAllowEdit = false;
    bool FZRUNoEmpty = false;
    bool FZIsSortID = false;
    TDBGrid *FDBGrid_RU = nullptr;
    bool FZDeleteOn = false;
    SDate FNowSDate = ZNullSDate;
    qint32 ZLastModifiedCD = 0;
    bool FApplied = false;
    TDataSetTableModel *DataSource_RU = nullptr;
    std::unique_ptr<TfrmID_RU> FItemEditor;
};
