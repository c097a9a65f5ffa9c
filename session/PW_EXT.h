#pragma once
// The login dialog: chooses the connection, connects, has the login service
// run the handshake, shows its outcome and publishes the session's results;
// after the login it offers the update the login found.
// The same object logs in without being shown when the client is started
// with a command line.
#include "foundation/ZVerCompare.h"
#include "platform/core/TZResult.h"
#include "session/TZLoginService.h"
#include "session/ZCommType.h"
#include "session/ZIniInfo.h"
#include <QDialog>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QSettings;
class TDispatchConnection;
class T_dmCON;
class TZSession;

// The password whose use draws the weak-password notice. Kept in the
// installation's settings file (group "Login", key "DefaultPassword") so
// that it can be changed without a new build.
QString ZDefaultPassword();

class TfrmPW : public QDialog
{
    Q_OBJECT
public:
    static constexpr quint16 DefaultPort = 211;

    // Logs in through the module's connections for the module's session.
    explicit TfrmPW(T_dmCON &AConnection, QWidget *parent = nullptr);
    ~TfrmPW() override;

    // Installation check (raises EZRuntimeError_NoSave on a mismatch) and
    // the settings file into the dialog.
    void Load();
    // Host, user and password between the run parameters and the edits.
    void Load_Params();
    void Load_ZRunParams();
    // Login without the dialog; the settings are written back only after a
    // dialog login.
    bool ZCheckData();
    void ZDoDisconnection();
    bool ZLogin();
    void ZSaveIniInfo();

    // After a dialog login that found an update: asks whether to install it;
    // Yes runs AInstall (the download and the hand-over to the updater) and
    // shows why it failed; No to a required update says why it is needed.
    // False when the program is to end: the updater runs, or a required
    // update was declined.
    bool ZOfferUpdate(bool ARequired, const std::function<TZResult()> &AInstall);

    TZUpdateNeed NeedUpdate() const { return FUpdateNeed; }
    bool IsAvtoUpdate() const { return FUserOpt_AvtoUpdate; }
    bool Connected() const { return FConnected; }
    TZConnectionTp ConnectionTp() const { return FConnectionTp; }

    QLineEdit *Edit_HostName;
    QLineEdit *Edit_UserName;
    QLineEdit *Edit_Password;
    QPushButton *BitBtn_Ok;
    QPushButton *BitBtn_Cancel;

public slots:
    void done(int result) override;
    void reject() override;

protected:
    // Connects the chosen connection and takes its dispatch interface into
    // the session; raises when the server cannot be reached.
    virtual void ZOpenConnection(TDispatchConnection &connection);
    virtual void ZCloseConnection(TDispatchConnection &connection);

    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void ZLoadIniInfo();
    void ZDoConnection();
    void ZDisconnect();
    void ZShowLoginResult(qint32 code, const QString &text);
    void OfferPasswordChange();

    T_dmCON &FConnection;
    TZSession &FSession;
    qint32 FWorkUserCD = 0;
    TZIniInfo FIniInfo;
    std::unique_ptr<QSettings> FIniFile;
    QString FIniFileName;
    QString FHostName;
    QString FUserName;
    QString FConnectionTpAsStr = QStringLiteral("TCP/IP");
    bool FConnected = false;
    // The host text of the open connection.
    QString FConnectedHost;
    TZConnectionTp FConnectionTp = ctNone;
    bool FIsUserArea = false;
    bool FUserOpt_AvtoUpdate = false;
    TZUpdateNeed FUpdateNeed = unNone;
};
