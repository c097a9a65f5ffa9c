#pragma once
// The administrator's list of user accounts: sorted by login, code or full
// name, with new, edit, view and delete.
#include "foundation/TZFRoot.h"
#include <functional>

class QComboBox;
class QPushButton;
class TClientDataSet;
class TDataSetTableModel;
class TZSession;
class TZUserInfo;
class TfrmUser;

class TfrmAdmin : public TZFRoot_
{
    Q_OBJECT
public:
    // users: the accounts' dataset (provider "Provider_Users"), with the
    // calculated type caption when typeCaption is given.
    TfrmAdmin(TZSession &ASession, TClientDataSet *users, TZUserInfo *currentUser, qint32 region, TfrmUser *editor,
              std::function<QString(qint32 uType)> typeCaption = {}, QWidget *parent = nullptr);
    ~TfrmAdmin() override;

    void Load(TZMode AMode) override;
    void ZLoadData() override {}
    void ZSaveData() override {}
    bool ZValidate() override { return true; }

    void ZNew();
    void ZEdit(TZMode mode);
    void ZDelete();
    // 0 unsorted, 1 by login, 2 by code, 3 by full name.
    void SetZAdminSortTp(int sort);

    // Shows the editor modally; tests replace it.
    std::function<void(TfrmUser *editor)> ShowEditor;

    TDBGrid *DBGrid_Users = nullptr;
    QPushButton *BitBtn_New = nullptr;
    QPushButton *BitBtn_Edit = nullptr;
    QPushButton *BitBtn_View = nullptr;
    QPushButton *BitBtn_Delete = nullptr;
    QComboBox *ComboBox_Sort = nullptr;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void EnableButtons();
    void FocusAfter();
    bool MayOpen() const;

    TZSession &FSession;
    TClientDataSet *FUsers;
    TZUserInfo *FCurrentUser;
    qint32 FRegion;
    TfrmUser *FEditor;
    TDataSetTableModel *FModel = nullptr;
    int FZAdminSortTp = 0;
    qint32 FZUsersCount = 0;
};
