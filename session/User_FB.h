#pragma once
// The editor of one user account: full name, login, type, password, rights
// and accessible districts. The account is created and changed through the
// server's own methods; the list's dataset follows what the server took.
#include "foundation/TZFRoot.h"
#include <QList>
#include <QMap>
#include <functional>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class TClientDataSet;
class TZCheckedVocTree;
class TZComboBox;
class TZSession;
class TZUserInfo;
class TfrmNewPW;

// Rights bits of an account that the editor shows, with their captions.
struct TZUserRightBox
{
    int Bit;
    const char *Caption;
};
const QList<TZUserRightBox> &ZUserRightBoxes();

class TfrmUser : public TZFRoot_
{
    Q_OBJECT
public:
    static constexpr qint32 NewAccountRights = 261500;
    static constexpr int MaxFIO = 38;
    static constexpr int MaxLogin = 31;

    // users: the list's dataset, whose current row the editor works on;
    // districts: the districts vocabulary with the root "все районы" (code
    // 0), shown by its host form for the choice; currentUser: the logged-in
    // user; region: the system data's region.
    TfrmUser(TZSession &ASession, TClientDataSet *users, TClientDataSet *userArea, TZCheckedVocTree *districts,
             TZUserInfo *currentUser, qint32 region, TfrmNewPW *newPW, QWidget *parent = nullptr);

    void Load(TZMode AMode) override;
    void ZLoadData() override;
    bool ZValidate() override;
    bool ZInsertNew() override;
    void ZSaveData() override;
    bool ZCanClose() override;

    // The rights word of the check boxes.
    qint32 PackRights() const;
    void UnpackRights(qint32 rights);
    QCheckBox *RightBox(int bit) const { return FRightBoxes.value(bit); }
    // The type of the shown type list, -1 when none is chosen.
    qint32 SelectedUType() const;
    void SetAreas(const QList<qint32> &areas);
    const QList<qint32> &Areas() const { return FUserArea; }

    // "Районы (доступные):": the districts checked in the vocabulary's
    // window become the account's; a cancelled choice changes nothing.
    void ChooseAreas();
    // The current user's own account was saved: the menus take the rights.
    std::function<void()> OnOwnAccountSaved;

    QLineEdit *Edit_UFIO = nullptr;
    QLineEdit *Edit_UserName = nullptr;
    QLineEdit *Edit_UserCD = nullptr;
    TZComboBox *ZComboBox_UType = nullptr;
    TZComboBox *ZComboBox_UType_Short = nullptr;
    TZComboBox *ZComboBox_UType_Curr = nullptr;
    QPushButton *BitBtn_Password = nullptr;
    QLineEdit *Edit_Password = nullptr;
    QPushButton *BitBtn_UserArea = nullptr;
    QPlainTextEdit *Memo_UserArea = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void SelectType(qint16 AType);
    void ApplyType();
    void KeepReadOnly();
    void ApplyEnabled();
    void ApplyAreaRights();
    void ShowAreas();
    void ChangeRight(int bit);
    bool Editing() const;
    class QWidget *RequiredFailure(QWidget *control, const QString &caption, const QString &tail = QString());

    TZSession &FSession;
    TClientDataSet *FUsers;
    TClientDataSet *FUserAreaDS;
    TZCheckedVocTree *FZVocTerr;
    TZUserInfo *FCurrentUser;
    qint32 FRegion;
    TfrmNewPW *FNewPW;
    QWidget *FPage = nullptr; // the fields, in a scrolling area
    QMap<int, QCheckBox *> FRightBoxes;
    bool FApplying = false;
    bool FSaveFailed = false;

    qint16 FUserCD = -1;
    qint16 FZUType = 0;
    qint32 FZUSysOpt = 0;
    bool FZUReadOnly = false;
    bool FZUOnlySendRenew = false;
    bool FZUIsExt = false;
    QList<qint32> FUserArea;
};

// Key filters of the editor. The full name takes Cyrillic capitals (small
// letters become capitals), the blank (not first), "-" and Backspace; the
// login Latin letters (as capitals), digits, "_" and Backspace. False: the
// key is refused.
bool ZFilterFIOKey(QChar &key, bool fieldEmpty);
bool ZFilterLoginKey(QChar &key);
