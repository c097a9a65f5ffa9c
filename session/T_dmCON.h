#pragma once
// The connection module: the two ways to reach the application server for
// one session, the server-state timer, and the connection routines.
#include "codec/ZSystem.h"
#include "session/TZSession.h"
#include <QObject>
#include <QString>
#include <QTimer>
#include <exception>
#include <functional>

class IAppServer;
class TDispatchConnection;
class TSocketConnection;
class TDCOMConnection;

class T_dmCON : public QObject
{
    Q_OBJECT
public:
    static constexpr int ServerStateInterval = 360000;

    // The module connects for the session, which must outlive it.
    explicit T_dmCON(TZSession &ASession, QObject *parent = nullptr);
    ~T_dmCON() override;

    // The session this module connects for.
    TZSession &Session() const { return FSession; }

    TSocketConnection &SocketConnection() { return *FSocketConnection; }
    TDCOMConnection &DCOMConnection() { return *FDCOMConnection; }
    QTimer &Timer() { return FTimer; }

    // One tick of the server-state timer: polls while connected.
    void TimerTimer();
    // One poll of the server's state: stops the timer and raises when the
    // session must end.
    void ZPollServerState(IAppServer &server);

    // The login of the current user for the poll's message; unset while no
    // user object exists.
    void SetUserNameSource(std::function<QString()> source) { FUserNameSource = std::move(source); }
    // Receives what a timer tick raises; by default ZHandleException, which
    // hands it to the program's error handler.
    void SetExceptionHandler(std::function<void(const std::exception &)> handler)
    {
        FExceptionHandler = handler ? std::move(handler) : ZHandleException;
    }

private:
    void OnTimeout();

    TZSession &FSession;
    std::unique_ptr<TSocketConnection> FSocketConnection;
    std::unique_ptr<TDCOMConnection> FDCOMConnection;
    QTimer FTimer;
    std::function<QString()> FUserNameSource;
    std::function<void(const std::exception &)> FExceptionHandler = ZHandleException;
};

// Connects the connection and makes it the session's (ActiveConnection,
// AppServer); raises when the server cannot be reached.
void ZConnectServer(TZSession &ASession, TDispatchConnection &connection);
// Closes the session's connection in use (errors are swallowed) and forgets
// the session: nothing of the user stays behind.
void ZDisconnectServer(TZSession &ASession);
