/*
 * Login dialog. Load reads the last server and user from the user's ini file, and "Ок" goes
 * through done to ZLogin. ZLogin connects through ZDoConnection and runs TZLoginService with a
 * shortened call timeout. A failed login leaves the dialog open; a successful one puts the work
 * user code and area flag into the session and writes changed connection data back to the ini.
 * FConnected and FConnectedHost tie the open connection to the typed server, so a retry with the
 * same host reuses it.
 */
#include "session/PW_EXT.h"
#include "codec/ZSystem.h"
#include "foundation/ZDialogs.h"
#include "foundation/ZEnterMovesFocus.h"
#include "foundation/ZWaitCursor.h"
#include "platform/core/ScopeGuard.h"
#include "platform/remote/IAppServer.h"
#include "platform/remote/TSocketConnection.h"
#include "session/Options_FB.h"
#include "session/TZLoginService.h"
#include "session/T_dmCON.h"
#include "session/ZGlobProc.h"
#include "session/ZLoad_Path.h"
#include "session/ZRunParams.h"
#include <QApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QVBoxLayout>
#include <functional>

namespace {

// Runs work with the connection's call timeout cut to its connect and
// stall times: a silent server fails the greeting and the login in
// seconds, not after the long timeout that reports may need.
void WithShortCalls(TDispatchConnection &connection, const std::function<void()> &work)
{
    const int callTimeout = connection.CallTimeout();
    // The larger of the two times becomes the call timeout. E.g. connect 5000 and stall 15000 give
    // 15000 while work runs.
    connection.SetCallTimeout(qMax(connection.ConnectTimeout(), connection.StallTimeout()));
    // The old timeout comes back even when work throws.
    const auto restore = ZFinally([&connection, callTimeout] { connection.SetCallTimeout(callTimeout); });
    work();
}

const QString CRLF = QStringLiteral("\r\n");
const QString TextTCPIP = QStringLiteral("TCP/IP");
const QString TextDCOM = QStringLiteral("DCOM");

} // namespace

QString ZDefaultPassword()
{
    // Read from the setup info file, with a built-in fallback when the key is absent.
    QSettings settings(VelmoraVerInfo().SetupInfoFileName(), QSettings::IniFormat);
    return settings.value(QStringLiteral("Login/DefaultPassword"), QStringLiteral("qzv80461")).toString();
}

TfrmPW::TfrmPW(T_dmCON &AConnection, QWidget *parent)
    : QDialog(parent),
      Edit_HostName(new QLineEdit(this)),
      Edit_UserName(new QLineEdit(this)),
      Edit_Password(new QLineEdit(this)),
      BitBtn_Ok(new QPushButton(QStringLiteral("Ок"), this)),
      BitBtn_Cancel(new QPushButton(QStringLiteral("Отмена"), this)),
      FConnection(AConnection),
      FSession(AConnection.Session())
{
    setWindowTitle(QStringLiteral("ВЕЛМОРА ") + VerNumTp());
    Edit_HostName->setObjectName(QStringLiteral("Edit_HostName"));
    Edit_UserName->setObjectName(QStringLiteral("Edit_UserName"));
    Edit_Password->setObjectName(QStringLiteral("Edit_Password"));
    BitBtn_Ok->setObjectName(QStringLiteral("BitBtn_Ok"));
    BitBtn_Cancel->setObjectName(QStringLiteral("BitBtn_Cancel"));
    Edit_HostName->setMaxLength(255);
    Edit_UserName->setMaxLength(32);
    Edit_Password->setMaxLength(32);
    Edit_Password->setEchoMode(QLineEdit::Password);
    // Enter moves between the fields; only a click or Space presses a button.
    for (QPushButton *button : {BitBtn_Ok, BitBtn_Cancel}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    // In the password, the last field, Enter logs in.
    ZEnterMovesFocus(this, {.Actions = {{Edit_Password, [this] { done(mrOk); }}}});

    auto *form = new QFormLayout;
    form->addRow(new QLabel(QStringLiteral("Сервер:"), this), Edit_HostName);
    form->addRow(new QLabel(QStringLiteral("Пользователь (логин):"), this), Edit_UserName);
    form->addRow(new QLabel(QStringLiteral("Пароль:"), this), Edit_Password);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn_Ok);
    buttons->addWidget(BitBtn_Cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);

    connect(BitBtn_Ok, &QPushButton::clicked, this, [this] { done(mrOk); });
    connect(BitBtn_Cancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
}

TfrmPW::~TfrmPW() = default;

void TfrmPW::Load()
{
    // The setup info is checked before the user ini name is built from it.
    VelmoraVerInfo().Check_SetupInfo(true);
    FIniFileName = VelmoraVerInfo().FullVelmoraUserIniName();
    ZLoadIniInfo();
    // Every child widget is enabled again, so a new Load starts usable.
    for (QWidget *child : findChildren<QWidget *>())
        child->setEnabled(true);
}

void TfrmPW::ZLoadIniInfo()
{
    ZReadIniInfo(FIniFileName, FIniFile, true, FIniInfo);
    // Only the text "DCOM" selects DCOM; any other value, including an empty one, means TCP/IP.
    if (FIniInfo.Connection == TextDCOM) {
        FConnectionTp = ctDCOM;
        FConnectionTpAsStr = TextDCOM;
    } else {
        FConnectionTp = ctTCPIP;
        FConnectionTpAsStr = TextTCPIP;
    }
    FHostName = FIniInfo.HostName;
    FUserName = FIniInfo.UserName;
    Edit_HostName->setText(FHostName);
    Edit_UserName->setText(FUserName);
}

void TfrmPW::Load_Params()
{
    Edit_HostName->setText(RunParams().HostName());
    Edit_UserName->setText(RunParams().UserName());
    // Run parameters fill the password too, unlike the ini, which holds only server and user.
    Edit_Password->setText(RunParams().Password());
}

void TfrmPW::Load_ZRunParams()
{
    // The fields as typed go back into the run parameters.
    RunParams().Load_ConnectionParams(Edit_HostName->text(), Edit_UserName->text(), Edit_Password->text());
}

bool TfrmPW::ZCheckData()
{
    // The ini and session data are written whether or not the login succeeded.
    const bool result = ZLogin();
    ZSaveIniInfo();
    return result;
}

void TfrmPW::ZDoDisconnection()
{
    ZDisconnect();
}

void TfrmPW::ZOpenConnection(TDispatchConnection &connection)
{
    ZConnectServer(FSession, connection);
}

void TfrmPW::ZCloseConnection(TDispatchConnection &connection)
{
    connection.SetConnected(false);
}

void TfrmPW::ZDoConnection()
{
    // A corrected server name ends the connection to the server typed before.
    if (FConnected && Edit_HostName->text() == FConnectedHost)
        return;
    // Any other open connection is closed, and the session cleared, before a new one is set up.
    ZDisconnect();
    if (FConnectionTp == ctDCOM) {
        FConnection.DCOMConnection().SetComputerName(Edit_HostName->text());
        FSession.ActiveConnection = &FConnection.DCOMConnection();
    } else {
        FConnectionTp = ctTCPIP;
        const QString hostText = Edit_HostName->text();
        // "host:port" is split at the first colon. E.g. "srv:8080" connects to "srv" on 8080;
        // "srv" uses DefaultPort; "srv:0" or "srv:70000" is refused and nothing connects.
        const qsizetype colon = hostText.indexOf(QLatin1Char(':'));
        quint16 port = DefaultPort;
        if (colon >= 0) {
            const QString portText = hostText.mid(colon + 1);
            qint32 value = 0;
            if (!ZStrToIntOk(portText, value) || value <= 0 || value > 65535) {
                ZShowError(QStringLiteral("Не удалось соединиться с сервером!") + CRLF
                           + QStringLiteral("Некорректный номер порта: ") + portText);
                // FConnected is false here, so ZLogin stops without calling the server.
                return;
            }
            port = quint16(value);
        }
        TSocketConnection &socket = FConnection.SocketConnection();
        socket.SetPort(port);
        socket.SetHost(colon >= 0 ? hostText.left(colon) : hostText);
        FSession.ActiveConnection = &socket;
    }
    try {
        {
            // The wait cursor ends before the success state is set or an error box is shown.
            const TZWaitCursor wait;
            WithShortCalls(*FSession.ActiveConnection, [this] { ZOpenConnection(*FSession.ActiveConnection); });
        }
        // Only a connection that opened is remembered, with the host text it was opened for.
        FConnected = true;
        FConnectedHost = Edit_HostName->text();
    } catch (const std::exception &e) {
        FConnected = false;
        // After a failed connect, no server object is left in the session.
        FSession.AppServer = nullptr;
        ZShowErrorBox(QStringLiteral("Не удалось соединиться с сервером!") + CRLF + ZExceptionMessage(e));
    }
}

void TfrmPW::ZDisconnect()
{
    if (!FConnected || !FSession.ActiveConnection)
        return;
    // The server object is dropped before the connection is closed.
    FSession.AppServer = nullptr;
    try {
        ZCloseConnection(*FSession.ActiveConnection);
    } catch (const std::exception &) {
        // Closing a connection that is already gone is not an error.
    }
    // Nothing of this session is kept for the next one.
    FSession.Clear();
    FConnected = false;
    FConnectedHost.clear();
}

bool TfrmPW::ZLogin()
{
    ZDoConnection();
    // Without a connection there is nothing to log in to; ZDoConnection has already shown why.
    if (!FConnected)
        return false;

    TZLoginResult result;
    try {
        WithShortCalls(*FSession.ActiveConnection, [&] {
            TZLoginService login(*FSession.AppServer, FSession);
            // The service asks yes/no questions through this callback; only "Yes" counts as
            // agreement.
            result = login.Login(Edit_UserName->text(), Edit_Password->text(),
                                 [](const QString &question) { return ZConfirmBox(nullptr, question) == IDYES; });
        });
    } catch (const std::exception &e) {
        // The server went away or answered nonsense: start over next time.
        ZDisconnect();
        result.Code = lcError;
        result.Text = QStringLiteral("Не удалось соединиться с сервером!") + CRLF + ZExceptionMessage(e);
    }
    // The work user code is kept whatever the outcome, and ZSaveIniInfo copies it into the
    // session.
    FWorkUserCD = result.WorkUserCD;
    // A message from the server ends the attempt: the connection is closed and the text shown.
    if (result.Code == lcMessage) {
        ZDisconnect();
        ZShowInfo(result.Text);
        return false;
    }
    FUserOpt_AvtoUpdate = result.Reply.UserOpt_AvtoUpdate;
    FUpdateNeed = result.Reply.UpdateNeed;
    if (result.Code == lcOk) {
        FIsUserArea = result.IsUserArea;
        // Typing the default password leads to the offer to replace it; the login succeeds either
        // way.
        if (Edit_Password->text() == ZDefaultPassword())
            OfferPasswordChange();
        return true;
    }
    ZShowLoginResult(result.Code, result.Text);
    // After a refused login, only the password is cleared, so server and user stay for the next
    // try.
    Edit_Password->clear();
    Edit_Password->setFocus();
    return false;
}

// The weak password is to be replaced: the user may do it at once; a
// changed password is what the session (and an update's restart) logs in
// with from now on.
void TfrmPW::OfferPasswordChange()
{
    if (ZConfirmBox(nullptr, QStringLiteral("Используется ненадежный пароль! Требуется его замена!") + CRLF
                                 + QStringLiteral("Заменить пароль сейчас?"))
        != IDYES)
        return;
    QString changed;
    // A changed password replaces the typed one in the edit.
    if (ZChangeOwnPassword(FSession, changed))
        Edit_Password->setText(changed);
}

// Returns whether the program goes on without installing. Yes and installed gives false; yes with
// a failed install gives true; no when the update is optional gives true; no when it is required
// shows the warning and gives false.
bool TfrmPW::ZOfferUpdate(bool ARequired, const std::function<TZResult()> &AInstall)
{
    const QString question = QStringLiteral("На сервере выложено новое обновление программы ") + CRLF
                             + VelmoraVerInfo().VelmoraName() + QStringLiteral("( версия ")
                             + FSession.ServerVer.FileVersion() + QStringLiteral(").") + CRLF
                             + QStringLiteral("Для установки обновления требуются права администратора!") + CRLF
                             + QStringLiteral("Устанавливать?");
    if (ZMessageBox(question, QStringLiteral("Подтвердите"), MB_YESNO | MB_ICONQUESTION) == IDYES) {
        // Installed: the updater runs and the program ends; else it goes on.
        const bool installed = ZShowResult(AInstall());
        return !installed;
    }
    if (!ARequired)
        return true;
    ZMessageBoxInfo(nullptr, QStringLiteral("Требуется установить обновление, так как несоответствие") + CRLF
                                 + QStringLiteral("версий клиента и сервера может привести к ошибкам!"));
    return false;
}

void TfrmPW::ZShowLoginResult(qint32 code, const QString &text)
{
    switch (code) {
    case lcWrongUser:
        ZShowErrorBox(QStringLiteral("Введено неверное имя пользователя или пароль!"));
        break;
    case lcBusy:
        ZMessageBoxInfo(nullptr, QStringLiteral("Ресурсы заняты другими пользователями"));
        break;
    case lcActive:
    case lcAlreadyRunning:
        ZMessageBoxInfo(nullptr, QStringLiteral("Пользователь с таким логином уже активизирован!"));
        break;
    // A login error also closes the connection, so the next try connects again.
    case lcError:
        ZDisconnect();
        ZShowErrorBox(text);
        break;
    default:
        break;
    }
}

void TfrmPW::ZSaveIniInfo()
{
    // Written only when RunParams reports no parameters, an ini is open and server, user or
    // connection kind differ from what was read; the cached values are then updated, so an
    // unchanged second call writes nothing.
    if (!RunParams().IsParams() && FIniFile
        && (Edit_HostName->text() != FIniInfo.HostName || Edit_UserName->text() != FIniInfo.UserName
            || FIniInfo.Connection != FConnectionTpAsStr)) {
        ZWriteIniConnection(*FIniFile, FConnectionTpAsStr, Edit_HostName->text(), Edit_UserName->text());
        FIniInfo.Connection = FConnectionTpAsStr;
        FIniInfo.HostName = Edit_HostName->text();
        FIniInfo.UserName = Edit_UserName->text();
    }
    // The session gets the login's work user code and area flag on every call.
    FSession.WorkUserCD = FWorkUserCD;
    FSession.IsUserArea = FIsUserArea;
}

// OK closes the dialog only after a successful login.
void TfrmPW::done(int result)
{
    if (result == mrOk) {
        // A failed login leaves the dialog open.
        if (!ZLogin())
            return;
        ZSaveIniInfo();
    }
    QDialog::done(result);
}

void TfrmPW::reject()
{
    // Closing the window and Esc take the same path as "Отмена".
    done(mrCancel);
}

void TfrmPW::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        // Esc closes any open connection before cancelling, so no session is left half open.
        if (FSession.ActiveConnection)
            ZDisconnect();
        done(mrCancel);
        event->accept();
        return;
    case Qt::Key_Delete:
        if (event->modifiers() == Qt::ControlModifier) {
            // Ctrl+Del empties the focused line edit; on any other control, the key is simply used
            // up.
            if (auto *edit = qobject_cast<QLineEdit *>(focusWidget()))
                edit->clear();
            event->accept();
            return;
        }
        break;
    default:
        break;
    }
    QDialog::keyPressEvent(event);
}

void TfrmPW::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Focus goes to the server field when no server was read from the ini, and to the user name
    // otherwise.
    if (FHostName.isEmpty())
        Edit_HostName->setFocus();
    else
        Edit_UserName->setFocus();
}
