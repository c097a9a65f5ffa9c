/*
 * Keeps one session's two ways to the server, a socket connection and a DCOM connection, both
 * given the same server GUID and name, and polls the server's client state on a QTimer. Each tick
 * goes from OnTimeout to TimerTimer and then ZPollServerState, and anything raised goes to
 * FExceptionHandler, so no exception leaves the tick. ZPollServerState stops the timer before it
 * raises. ZConnectServer and ZDisconnectServer set and clear the session's ActiveConnection and
 * AppServer. The destructor disconnects only when one of this module's own connections is the one
 * in use.
 */
#include "session/T_dmCON.h"
#include "codec/ZSessionEnd.h"
#include "codec/ZSystem.h"
#include "foundation/ZVerCompare.h"
#include "platform/remote/DispSignatures.h"
#include "platform/remote/FrameCodec.h"
#include "platform/remote/IAppServer.h"
#include "platform/remote/TSocketConnection.h"
#include "session/IVmServer6JDDisp.h"

T_dmCON::T_dmCON(TZSession &ASession, QObject *parent)
    : QObject(parent),
      FSession(ASession),
      FSocketConnection(std::make_unique<TSocketConnection>()),
      FDCOMConnection(std::make_unique<TDCOMConnection>())
{
    // Both connections get the same server identity, so ZConnectServer can later be handed either
    // one.
    for (TDispatchConnection *connection : {static_cast<TDispatchConnection *>(FSocketConnection.get()),
                                            static_cast<TDispatchConnection *>(FDCOMConnection.get())}) {
        connection->SetServerGUID(QString::fromLatin1(ZVmSrServerGUID));
        connection->SetServerName(QString::fromLatin1(ZVmSrServerName));
    }
    connect(&FTimer, &QTimer::timeout, this, &T_dmCON::OnTimeout);
}

// Only the module whose connection is in use ends the session.
T_dmCON::~T_dmCON()
{
    // A session that is using some other module's connection is left alone.
    if (FSession.ActiveConnection == FSocketConnection.get() || FSession.ActiveConnection == FDCOMConnection.get())
        ZDisconnectServer(FSession);
}

void T_dmCON::TimerTimer()
{
    // Ticks that arrive while there is no server or the line is down do nothing, and the timer
    // keeps running.
    if (FSession.AppServer && FSession.ActiveConnection && FSession.ActiveConnection->Connected())
        ZPollServerState(*FSession.AppServer);
}

void T_dmCON::ZPollServerState(IAppServer &server)
{
    qint32 code = 0;
    try {
        QVariantList args;
        IVmServer6JDDisp(&server).Invoke(ZDisp::CheckClientState, args);
        code = ZDispOut(args, ZArg::CheckClientState::Code).toInt();
    } catch (const std::exception &) {
        // A failed call runs ZPassSessionEnd before the generic lost-connection error replaces the
        // exception, and the timer is stopped so no further tick polls a dead line.
        ZPassSessionEnd();
        FTimer.stop();
        throw EZRuntimeError(QStringLiteral("Потеряно соединение с сервером!"));
    }
    // Code 0 returns quietly. Code 8 (user restarted, with the login when FUserNameSource is set),
    // code 1 (closed by the administrator) and any other code all stop the timer and raise
    // EZRuntimeError_VmSrTerminate.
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
        FExceptionHandler(e);
    }
}

void ZConnectServer(TZSession &ASession, TDispatchConnection &connection)
{
    ASession.ActiveConnection = &connection;
    connection.SetConnected(true);
    ASession.UseServer(*connection.AppServer());
}

void ZDisconnectServer(TZSession &ASession)
{
    if (ASession.ActiveConnection) {
        try {
            // AppServer is cleared before SetConnected(false), so the session is already without a
            // server if the close throws, and Clear runs in every case.
            ASession.AppServer = nullptr;
            ASession.ActiveConnection->SetConnected(false);
        } catch (const std::exception &) {
            // A failure to close is not reported: the session ends anyway.
        }
    }
    ASession.Clear();
}
