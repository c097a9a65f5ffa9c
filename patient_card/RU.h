#pragma once
// The reference window of the user references: the rows of one reference
// in a grid, their addition, change, viewing and deletion (deletion under
// the server's delete mode), and all changes sent to the server in one
// call when the window closes with OK.
#include "patient_card/RefUserBase.h"
#include <QStringList>
#include <functional>

class QToolButton;
class TDBGrid;
class TZRefUser;

// Opens a stored template in the query-template editor of the query lists
// (mode, reference); the editor's modal result. Set by the query lists.
using TZTemplateEditor = std::function<int(TZMode, TZRefUser &)>;
void ZSetTemplateEditor(TZTemplateEditor AEditor);

// Shows the named fields of the grid's dataset in that order with the
// titles given (a field past the titles keeps its own), and hides every
// other column. Fitted to contents, the columns but the last are as wide as
// their texts and the last takes the rest, after every reload of the rows;
// ALayout, when given, lays the shown columns out after every reload.
void ZShowGridFields(TDBGrid *AGrid, const QStringList &AFields, const QStringList &ATitles, bool AFitContents = false,
                     const std::function<void()> &ALayout = {});

class TfrmRefUser : public TfrmRefUserBase
{
    Q_OBJECT
public:
    TfrmRefUser(TZSession &ASession, const TZRefUsers &ARefUsers, QWidget *parent = nullptr);
    ~TfrmRefUser() override;

    using TfrmRefUserBase::Load;
    void Load(TZMode AMode, TZRefUser *AZRU) override;

    TDBGrid *VisibleGrid() const { return FDBGrid_RU; }

    TDBGrid *DBGrid_RU_NoData;
    TDBGrid *DBGrid_RU_IsData;

protected:
    bool IsEditing() const override { return FZAllowEdit; }
    QToolButton *EnterButton() const override;
    TDBGrid *RowGrid() const override { return FDBGrid_RU; }
    void SetButtonStates() override;
    bool ApplyAndReload() override;
    void DetachRef(TZRefUser &ARef) override;
    void ReleaseServer() override;
    void ToolButton_AddClick() override;
    void ToolButton_EditClick() override;
    void ToolButton_ViewClick() override;
    void ToolButton_DeleteClick() override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool IsTemplate() const;
    void SetSortOrder();
    void OpenRow(TZMode AMode);
    bool CanDeleteRow();
    void LayoutColumns();

    bool FZIsSortID = false;
    TDBGrid *FDBGrid_RU = nullptr;
    qint32 ZLastModifiedCD = 0;
};
