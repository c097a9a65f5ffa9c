#include "session/T_dmCON.h"
#include "codec/ZSystem.h"
#include "foundation/ZDialogs.h"
#include "foundation/ZVerCompare.h"
#include "platform/remote/DispSignatures.h"
#include "platform/remote/FrameCodec.h"
#include "platform/remote/IAppServer.h"
#include "platform/remote/TSocketConnection.h"
#include <QCoreApplication>

TZSession &T_dmCON::Session()
{
    static TZSession session;
    return session;
}

TDispatchConnection *&ZActiveConnection = T_dmCON::Session().ActiveConnection;
IAppServer *&ZAppServer = T_dmCON::Session().AppServer;
bool &ZIsLoggedIn = T_dmCON::Session().IsLoggedIn;
qint32 &ZWorkUserCD = T_dmCON::Session().WorkUserCD;
bool &ZIsUserArea = T_dmCON::Session().IsUserArea;
bool &ZIsDataEncryption = T_dmCON::Session().IsDataEncryption;
bool &ZIsAdminLogin = T_dmCON::Session().IsAdminLogin;
qint32 &ZDBLevel_ZRef = T_dmCON::Session().DBLevel_ZRef;
qint32 &ZDBLevel_ZVmRn = T_dmCON::Session().DBLevel_ZVmRn;
qint32 &ZDBLevel_ZIgx = T_dmCON::Session().DBLevel_ZIgx;
qint32 &ZDBLevel_ZDoc = T_dmCON::Session().DBLevel_ZDoc;
qint32 &ZDBLevel_ZAdd1 = T_dmCON::Session().DBLevel_ZAdd1;
bool &IsPopRatesAvailable = T_dmCON::Session().IsPopRatesAvailable;
TZRc6RApi &ZRc6RApi = T_dmCON::Session().Cipher;
TZRsaApi &ZRsaApi = T_dmCON::Session().RsaKeys;
T_dmCON *_dmCON = nullptr;

TZFileVer &ZClientVer()
{
    return T_dmCON::Session().ClientVer;
}

TZFileVer &ZServerVer()
{
    return T_dmCON::Session().ServerVer;
}

TZFileVer &ZDBVer()
{
    return T_dmCON::Session().DBVer;
}

T_dmCON::T_dmCON(QObject *parent)
    : QObject(parent),
      FSocketConnection(std::make_unique<TSocketConnection>()),
      FDCOMConnection(std::make_unique<TDCOMConnection>())
{
    for (TDispatchConnection *connection : {static_cast<TDispatchConnection *>(FSocketConnection.get()),
                                            static_cast<TDispatchConnection *>(FDCOMConnection.get())}) {
        connection->SetServerGUID(QString::fromLatin1(ZVmSrServerGUID));
        connection->SetServerName(QString::fromLatin1(ZVmSrServerName));
    }
    connect(&FTimer, &QTimer::timeout, this, &T_dmCON::OnTimeout);
    if (!_dmCON)
        _dmCON = this;
}

// Only the module in use ends the session.
T_dmCON::~T_dmCON()
{
    if (_dmCON == this || ZActiveConnection == FSocketConnection.get() || ZActiveConnection == FDCOMConnection.get())
        ZDisconnectServer();
    if (_dmCON == this)
        _dmCON = nullptr;
}

void T_dmCON::TimerTimer()
{
    if (ZAppServer && ZActiveConnection && ZActiveConnection->Connected())
        ZPollServerState(*ZAppServer);
}

void T_dmCON::ZPollServerState(IAppServer &server)
{
    qint32 code = 0;
    try {
        QVariantList args;
        server.Call(ZDisp::CheckClientState, args);
        code = ZDispOut(args, ZArg::CheckClientState::Code).toInt();
    } catch (const std::exception &) {
        FTimer.stop();
        throw EZRuntimeError(QStringLiteral("Потеряно соединение с сервером!"));
    }
    if (code == 0)
        return;
    QString text;
    if (code == 8) {
        text = FUserNameSource
                   ? QStringLiteral("Пользователь с логином ") + FUserNameSource() + QStringLiteral(" был перезапущен!")
                   : QStringLiteral("Пользователь был перезапущен!");
        text += QStringLiteral("\r\nЭтот экземпляр клиентского приложения будет закрыт!");
    } else if (code == 1) {
        text = QStringLiteral("Приложение по техническим причинам закрыто администратором!");
    } else {
        text = QStringLiteral("Необработааная ошибка на сервере при проверке таймера!");
    }
    FTimer.stop();
    throw EZRuntimeError_VmSrTerminate(text);
}

// No exception may leave a timer tick into the event loop.
void T_dmCON::OnTimeout()
{
    try {
        TimerTimer();
    } catch (const std::exception &e) {
        if (FExceptionHandler) {
            FExceptionHandler(e);
        } else {
            ZShowError(ZExceptionMessage(e));
            QCoreApplication::exit(1);
        }
    }
}

void ZConnectServer(TDispatchConnection &connection)
{
    ZActiveConnection = &connection;
    connection.SetConnected(true);
    ZAppServer = connection.AppServer();
}

void ZDisconnectServer()
{
    if (ZActiveConnection) {
        try {
            ZAppServer = nullptr;
            ZActiveConnection->SetConnected(false);
        } catch (const std::exception &) {
            // A failure to close is not reported: the session ends anyway.
        }
    }
    T_dmCON::Session().Clear();
}
