#include "session/T_dmCON.h"
#include "foundation/ZDialogs.h"
#include "foundation/ZSystem.h"
#include "foundation/ZVerCompare.h"
#include "platform/remote/FrameCodec.h"
#include "platform/remote/IAppServer.h"
#include "platform/remote/TSocketConnection.h"
#include <QCoreApplication>

TDispatchConnection *ZActiveConnection = nullptr;
IAppServer *ZAppServer = nullptr;
bool ZIsLoggedIn = false;
qint32 ZWorkUserCD = 0;
bool ZIsUserArea = false;
bool ZIsDataEncryption = false;
bool ZIsAdminLogin = false;
qint32 ZDBLevel_ZRef = 0;
qint32 ZDBLevel_ZVmRn = 0;
qint32 ZDBLevel_ZIgx = 0;
qint32 ZDBLevel_ZDoc = 0;
qint32 ZDBLevel_ZAdd1 = 0;
bool IsPopRatesAvailable = false;
T_dmCON *_dmCON = nullptr;

TZFileVer &ZClientVer()
{
    static TZFileVer version;
    return version;
}

TZFileVer &ZServerVer()
{
    static TZFileVer version;
    return version;
}

TZFileVer &ZDBVer()
{
    static TZFileVer version;
    return version;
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

T_dmCON::~T_dmCON()
{
    ZDisconnectServer();
    if (ZActiveConnection == FSocketConnection.get() || ZActiveConnection == FDCOMConnection.get())
        ZActiveConnection = nullptr;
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
        server.Call(330, args);
        code = args.value(0).toInt();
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
    ZIsLoggedIn = false;
}
