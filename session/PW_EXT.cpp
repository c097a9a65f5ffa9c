#include "session/PW_EXT.h"
#include "foundation/TZRc6RApi.h"
#include "foundation/TZRsaApi.h"
#include "foundation/ZDialogs.h"
#include "foundation/ZSystem.h"
#include "foundation/ZVerCompare.h"
#include "foundation/ZWinUtils.h"
#include "platform/remote/IAppServer.h"
#include "platform/remote/TSocketConnection.h"
#include "session/T_dmCON.h"
#include "session/ZGlobProc.h"
#include "session/ZLoad_Path.h"
#include "session/ZMac.h"
#include "session/ZRunParams.h"
#include "session/ZSecrets.h"
#include <QApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QVBoxLayout>

namespace {

const QString CRLF = QStringLiteral("\r\n");
const QString TextTCPIP = QStringLiteral("TCP/IP");
const QString TextDCOM = QStringLiteral("DCOM");

// Login codes with a meaning of their own.
enum : qint32 {
    lcOk = 0,
    lcWrongUser = 1,
    lcBusy = 3,
    lcActive = 6,
    lcError = 16385,
    lcMessage = 16387,
    lcAlreadyRunning = 16388,
};

// Positions of the login reply.
enum : int {
    riBackup = 0,
    riServerVer = 1,
    riDBVer = 2,
    riZRef = 3,
    riZVmRn = 4,
    riUserOpt = 5,
    riZIgx = 6,
    riZDoc = 7,
    riUpdateNeed = 8,
    riZAdd1 = 10,
};

constexpr quint32 UserOptAvtoUpdate = 1u << 24;

// An element beyond the reply's end counts as 0.
QVariant ReplyItem(const QVariant &reply, int index)
{
    const QVariantList items = reply.toList();
    return index < items.size() && !items.at(index).isNull() ? items.at(index) : QVariant(0);
}

TZUpdateNeed ToUpdateNeed(const QVariant &value)
{
    const int need = value.toInt();
    return need >= unNone && need <= unError_More ? TZUpdateNeed(need) : unNone;
}

QString BackupWarning()
{
    return QStringLiteral("Внимание!") + CRLF + QStringLiteral("Не закончено резервное копирование.") + CRLF
        + QStringLiteral("Введенные данные пишутся во временный файл.") + CRLF
        + QStringLiteral("Эта проблема может привести к потере данных!") + CRLF
        + QStringLiteral("Сообщите об этом администратору!");
}

// The reference version of the database for the population rates.
TZFileVer PopRatesDBVer()
{
    TZFileVer version;
    version.Load(6, 4, 1, 1);
    return version;
}

class TZWaitCursor
{
public:
    TZWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TZWaitCursor() { QApplication::restoreOverrideCursor(); }
};

} // namespace

QVariantList ZLoginClientInfo()
{
    return {ZClientVer().FileVersion(), false, ZIsExpert, ZIsClientFlag, int(VelmoraVerInfo().VerTp())};
}

QString ZDefaultPassword()
{
    QSettings settings(VelmoraVerInfo().SetupInfoFileName(), QSettings::IniFormat);
    return settings.value(QStringLiteral("Login/DefaultPassword"), QStringLiteral("qzv80461")).toString();
}

TfrmPW::TfrmPW(QWidget *parent)
    : QDialog(parent),
      Edit_HostName(new QLineEdit(this)),
      Edit_UserName(new QLineEdit(this)),
      Edit_Password(new QLineEdit(this)),
      BitBtn_Ok(new QPushButton(QStringLiteral("Ок"), this)),
      BitBtn_Cancel(new QPushButton(QStringLiteral("Отмена"), this))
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
    VelmoraVerInfo().Check_SetupInfo(true);
    FIniFileName = VelmoraVerInfo().FullVelmoraUserIniName();
    ZLoadIniInfo();
    for (QWidget *child : findChildren<QWidget *>())
        child->setEnabled(true);
}

void TfrmPW::ZLoadIniInfo()
{
    ZReadIniInfo(FIniFileName, FIniFile, true, FIniInfo);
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
    Edit_Password->setText(RunParams().Password());
}

void TfrmPW::Load_ZRunParams()
{
    RunParams().Load_ConnectionParams(Edit_HostName->text(), Edit_UserName->text(), Edit_Password->text());
}

bool TfrmPW::ZCheckData()
{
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
    connection.SetConnected(true);
    ZAppServer = connection.AppServer();
}

void TfrmPW::ZCloseConnection(TDispatchConnection &connection)
{
    connection.SetConnected(false);
}

void TfrmPW::ZDoConnection()
{
    if (FConnected)
        return;
    if (!_dmCON)
        throw EZRuntimeError(QStringLiteral("Модуль соединения с сервером не создан"));
    if (FConnectionTp == ctDCOM) {
        _dmCON->DCOMConnection().SetComputerName(Edit_HostName->text());
        ZActiveConnection = &_dmCON->DCOMConnection();
    } else {
        FConnectionTp = ctTCPIP;
        const QString hostText = Edit_HostName->text();
        const qsizetype colon = hostText.indexOf(QLatin1Char(':'));
        quint16 port = DefaultPort;
        if (colon >= 0) {
            const QString portText = hostText.mid(colon + 1);
            qint32 value = 0;
            if (!ZStrToIntOk(portText, value) || value <= 0 || value > 65535) {
                ZShowError(QStringLiteral("Не удалось соедениться с сервером!") + CRLF
                           + QStringLiteral("Некоректный номер порта: ") + portText);
                return;
            }
            port = quint16(value);
        }
        TSocketConnection &socket = _dmCON->SocketConnection();
        socket.SetPort(port);
        socket.SetHost(colon >= 0 ? hostText.left(colon) : hostText);
        ZActiveConnection = &socket;
    }
    try {
        {
            TZWaitCursor wait;
            ZOpenConnection(*ZActiveConnection);
        }
        FConnected = true;
        Edit_HostName->setEnabled(false);
    } catch (const std::exception &e) {
        FConnected = false;
        ZAppServer = nullptr;
        ZShowErrorBox(QStringLiteral("Не удалось соедениться с сервером!") + CRLF + ZExceptionMessage(e));
    }
}

void TfrmPW::ZDisconnect()
{
    if (!FConnected || !ZActiveConnection)
        return;
    ZAppServer = nullptr;
    try {
        ZCloseConnection(*ZActiveConnection);
    } catch (const std::exception &) {
        // Closing a connection that is already gone is not an error.
    }
    FConnected = false;
    Edit_HostName->setEnabled(true);
}

// One or more rounds of 314 and 337 leaving the login's code and text;
// False when the server's message (16387) was shown and the connection closed.
bool TfrmPW::ZHandshake(qint32 &code, QString &text, bool &isAdmin)
{
    const QVariantList clientInfo = ZLoginClientInfo();
    {
        QVariantList args{QVariant(clientInfo)};
        ZAppServer->Call(345, args);
    }
    bool isBackup = false;
    bool isUserArea = false;
    bool isDataEncryption = false;
    QVariant reply;
    qint32 restart = 0;
    for (;;) {
        QVariantList keys;
        ZAppServer->Call(314, keys);
        ZRsaApi.SetPublicKey(ZCheckedServerKey(ZDecodeServerText(keys.value(0))));
        const QString prefix = ZDecodeServerText(keys.value(1));
        ZRc6RApi.GenKey();
        QString mac;
        ZGetMacAddress(mac);
        QVariantList args{ZEncryptSecret(prefix, Edit_UserName->text()),
                          ZEncryptSecret(prefix, Edit_Password->text()),
                          ZEncryptSecret(prefix, ZRc6RApi.KeyAsStr()),
                          ZEncryptSecret(prefix, mac),
                          restart,
                          QVariant(clientInfo)};
        ZAppServer->Call(337, args);
        FWorkUserCD = args.value(6).toInt();
        isUserArea = args.value(7).toBool();
        isDataEncryption = args.value(8).toBool();
        isAdmin = args.value(9).toBool();
        reply = args.value(10);
        code = args.value(11).toInt();
        text = args.value(12).toString();

        if (code == lcOk && !reply.isNull() && ReplyItem(reply, riBackup).toBool())
            isBackup = true;
        if (code == lcMessage) {
            ZDisconnect();
            ZShowInfo(text);
            return false;
        }
        if (code != lcAlreadyRunning)
            break;
        const QString question = QStringLiteral("Пользователь с логином ") + Edit_UserName->text() + QStringLiteral(" ")
            + CRLF + QStringLiteral("уже запущен на данном компьютере.") + CRLF + CRLF
            + QStringLiteral("Перезапустить данного пользователя?") + CRLF + CRLF
            + QStringLiteral("При перзапуске пользователя могут быть потеряны данные,") + CRLF
            + QStringLiteral("которые редактировал данный пользователь!");
        if (ZConfirmBox(nullptr, question) != IDYES)
            break;
        restart = 1;
    }

    if (code == lcOk) {
        if (!reply.isNull())
            ZLoadReply(reply);
        IsPopRatesAvailable = TZFileVer::CompareVer(ZDBVer(), PopRatesDBVer(), true) >= 0;
        if ((FUpdateNeed == unYes || FUpdateNeed == unYes_AdminRequest) && !FUserOpt_AvtoUpdate)
            text = ZGetVersionMismatchText(code, text) + CRLF + QStringLiteral("Установите обновление приложения Velmora")
                + VerNumTp();
        else if (FUpdateNeed == unError_More)
            text = ZGetVersionMismatchText(code, text) + CRLF + QStringLiteral("Клиент обращается к старой версии сервера!");
        if (isBackup) {
            code = lcError;
            text += CRLF + CRLF + BackupWarning();
        }
    }
    if (code == lcOk) {
        FIsUserArea = isUserArea;
        ZIsDataEncryption = isDataEncryption;
    }
    ZIsSysVocEdit = ZIsSysVocEdit && isAdmin;
    return true;
}

void TfrmPW::ZLoadReply(const QVariant &reply)
{
    ZServerVer().LoadFromString(ReplyItem(reply, riServerVer).toString());
    ZDBVer().LoadFromString(ReplyItem(reply, riDBVer).toString());
    ZDBLevel_ZRef = ReplyItem(reply, riZRef).toInt();
    ZDBLevel_ZVmRn = ReplyItem(reply, riZVmRn).toInt();
    ZDBLevel_ZIgx = ReplyItem(reply, riZIgx).toInt();
    ZDBLevel_ZDoc = ReplyItem(reply, riZDoc).toInt();
    ZDBLevel_ZAdd1 = ReplyItem(reply, riZAdd1).toInt();
    FUserOpt_AvtoUpdate = (quint32(ReplyItem(reply, riUserOpt).toLongLong()) & UserOptAvtoUpdate) != 0;
    FUpdateNeed = ToUpdateNeed(ReplyItem(reply, riUpdateNeed));
}

QString TfrmPW::ZGetVersionMismatchText(qint32 &code, const QString &serverText) const
{
    code = lcError;
    QString text = QStringLiteral("Версия клиентского приложения Velmora") + VerNumTp() + QStringLiteral(" (")
        + ZClientVer().FileVersion() + QStringLiteral(")") + CRLF
        + QStringLiteral("не соответствует версии серверного приложения приложения VmSr") + VerNumTp()
        + QStringLiteral(" (") + ZServerVer().FileVersion() + QStringLiteral(").");
    if (!serverText.isEmpty())
        text += CRLF + serverText;
    return text;
}

bool TfrmPW::ZLogin()
{
    ZDoConnection();
    if (!FConnected)
        return false;
    ZIsAdminLogin = false;
    ZClientVer().LoadFromString(VelmoraVerInfo().ClientFileVersion());

    qint32 code = lcError;
    QString text;
    bool isAdmin = false;
    try {
        if (!ZHandshake(code, text, isAdmin))
            return false;
    } catch (const std::exception &e) {
        // The server went away or answered nonsense: start over next time.
        ZDisconnect();
        code = lcError;
        text = QStringLiteral("Не удалось соедениться с сервером!") + CRLF + ZExceptionMessage(e);
    }
    if (code == lcOk) {
        ZIsAdminLogin = isAdmin;
        if (Edit_Password->text() == ZDefaultPassword())
            ZMessageBoxInfo(nullptr, QStringLiteral("Используется ненадежный пароль! Требуется его замена!"));
        return true;
    }
    ZShowLoginResult(code, text);
    Edit_Password->clear();
    Edit_Password->setFocus();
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
    if (!RunParams().IsParams() && FIniFile
        && (Edit_HostName->text() != FIniInfo.HostName || Edit_UserName->text() != FIniInfo.UserName
            || FIniInfo.Connection != FConnectionTpAsStr)) {
        ZWriteIniConnection(*FIniFile, FConnectionTpAsStr, Edit_HostName->text(), Edit_UserName->text());
        FIniInfo.Connection = FConnectionTpAsStr;
        FIniInfo.HostName = Edit_HostName->text();
        FIniInfo.UserName = Edit_UserName->text();
    }
    ZWorkUserCD = FWorkUserCD;
    ZIsUserArea = FIsUserArea;
}

// OK closes the dialog only after a successful login.
void TfrmPW::done(int result)
{
    if (result == mrOk) {
        if (!ZLogin())
            return;
        ZSaveIniInfo();
    }
    QDialog::done(result);
}

void TfrmPW::reject()
{
    done(mrCancel);
}

void TfrmPW::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        focusNextChild();
        event->accept();
        return;
    case Qt::Key_Escape:
        if (ZActiveConnection)
            ZDisconnect();
        done(mrCancel);
        event->accept();
        return;
    case Qt::Key_Delete:
        if (event->modifiers() == Qt::ControlModifier) {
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
    if (FHostName.isEmpty())
        Edit_HostName->setFocus();
    else
        Edit_UserName->setFocus();
}
