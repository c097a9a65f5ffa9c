#pragma once
// The administrator's window of the users working with the server: the
// server's list of connections with how long each has been connected and
// whether it is still heard from, sortable, and the closing of one user's
// or every user's connection with a message.
#include "foundation/TZFRoot.h"
#include <functional>

class QLabel;
class QPushButton;
class QRadioButton;
class QToolButton;
class TClientDataSet;
class TDataSetTableModel;
class TField;
class TZSession;

enum TZUserStateSortTp { usstNone, usstLogin, usstId, usstTotalTime, usstUserState };

class TfrmUserState : public TZFRoot_
{
    Q_OBJECT
public:
    explicit TfrmUserState(TZSession &ASession, QWidget *parent = nullptr);
    ~TfrmUserState() override;

    using TZFRoot_::Load;
    void Load();

    // No caller in this program; kept as part of the unit's named interface.
    TZUserStateSortTp ZUserStateSortTp() const { return FZUserStateSortTp; }
    void SetZUserStateSortTp(TZUserStateSortTp sort);

    // "Закрыть", "Закрыть всех", "Обновить".
    void ZCloseUser();
    void ZCloseAll();
    void ZRenew();

    TClientDataSet *CDS_UserState() const { return FCDS_UserState; }
    // Asks for the message to the users; Cancel gives an empty text.
    std::function<QString(const QString &prompt, const QString &caption)> InputBox;

    TDBGrid *DBGrid_UserState = nullptr;
    QRadioButton *RB_Login = nullptr;
    QRadioButton *RB_ID = nullptr;
    QRadioButton *RB_TotalTime = nullptr;
    QRadioButton *RB_UserState = nullptr;
    QToolButton *SpeedButton_CloseUser = nullptr;
    QToolButton *SpeedButton_CloseAll = nullptr;
    QPushButton *BitBtn_Renew = nullptr;

    bool ZValidate() override { return true; }
    void ZSaveData() override {}
    void ZLoadData() override {}
    bool ZCanClose() override;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void CreateDataSet();
    void CalcFields(TClientDataSet *dataSet);
    void FillList();
    void UpdateCloseButton();
    void LayOutColumns();
    void CloseUsers(qint32 userIndex, const QString &question, const QString &prompt);

    TZSession &FSession;
    TClientDataSet *FCDS_UserState;
    TDataSetTableModel *FModel = nullptr;
    TZUserStateSortTp FZUserStateSortTp = usstNone;
    bool FIsCloseAll = false;
    int FCreateWidth = 0;

    TField *Field_UserName = nullptr;
    TField *Field_UserCD = nullptr;
    TField *Field_UserIndex = nullptr;
    TField *Field_ServerTime = nullptr;
    TField *Field_StartTime = nullptr;
    TField *Field_TotalTime = nullptr;
    TField *Field_TimerTime = nullptr;
    TField *Field_UserState = nullptr;
    TField *Field_IsUsing = nullptr;
    TField *Field_IsClose = nullptr;
    TField *Field_Z_StartTime = nullptr;
    TField *Field_Z_TotalTime = nullptr;
    TField *Field_Z_UserState = nullptr;
};
