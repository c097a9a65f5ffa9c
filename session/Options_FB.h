#pragma once
// The user's own options: region, codes shown, what Enter does in lists,
// the Ok and Cancel buttons of the card's editors, full-screen card windows
// and a new password. Saved on the server through the options dataset and
// then applied to the running client.
#include <QDialog>
#include <QVariant>
#include <functional>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QWidget;
class TZComboBox;
class TZUserInfo;
class TfrmNewPW;
class TZSession;

class TfrmOptions : public QDialog
{
    Q_OBJECT
public:
    TfrmOptions(TZUserInfo *userInfo, TZSession &ASession, TfrmNewPW *newPW, QWidget *parent = nullptr);

    void Load();

    // What the running client does after a save changed these options: the
    // small vocabularies and user references reload their texts; the
    // user-reference item editor shows or hides its button bar.
    std::function<void()> OnVisibleCodesChanged;
    std::function<void(bool)> OnRootControlsVisibleChanged;

    QLineEdit *Edit_UFIO = nullptr;
    QLineEdit *Edit_UName = nullptr;
    TZComboBox *ZComboBox_URegion = nullptr;
    QCheckBox *CheckBox_UVisibleCodes = nullptr;
    TZComboBox *ZComboBox_UDefaultMode = nullptr;
    QCheckBox *CheckBox_URootControlsVisible = nullptr;
    QCheckBox *CheckBox_UFullScreenRK = nullptr;
    QPushButton *BitBtn_Password = nullptr;
    QWidget *Panel_Password = nullptr;
    QLineEdit *Edit_UPassword = nullptr;
    QPushButton *BitBtn_Ok = nullptr;
    QPushButton *BitBtn_Cancel = nullptr;

public slots:
    void done(int result) override;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void TakeNewValues();
    bool IsChanged() const;
    void Save();
    void ApplySaved();

    TZUserInfo *FUserInfo;
    TZSession &FSession;
    TfrmNewPW *FNewPW;

    qint16 FNewURegion = -1;
    bool FNewUVisibleCodes = false;
    qint16 FNewUDefaultMode = -1;
    bool FNewURootControlsVisible = true;
    bool FNewUFullScreenRK = false;
    qint32 FNewUUserOpt = 0;
};

// The new-password dialog, and a confirmed password saved as the user's
// own; True when changed, with the new password in ANewPassword. No window
// shows the password.
bool ZChangeOwnPassword(const TZSession &ASession, QString &ANewPassword);
