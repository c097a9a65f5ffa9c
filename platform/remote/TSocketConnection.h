#pragma once
// Connections to the application server. Both kinds speak the same frames
// over TCP: TSocketConnection to a host and port, TDCOMConnection to a
// computer by name (port 211). Calls block the calling thread until the
// reply arrives, without running an event loop, so nothing re-enters while
// the server works; every wait is bounded.
#include "platform/remote/FrameCodec.h"
#include "platform/remote/IAppServer.h"
#include <QString>
#include <memory>

class TZTcpStream;

class TDispatchConnection
{
public:
    TDispatchConnection();
    virtual ~TDispatchConnection();
    TDispatchConnection(const TDispatchConnection &) = delete;
    TDispatchConnection &operator=(const TDispatchConnection &) = delete;

    QString ServerName() const { return FServerName; }
    void SetServerName(const QString &name) { FServerName = name; }
    QString ServerGUID() const { return FServerGUID; }
    void SetServerGUID(const QString &guid) { FServerGUID = guid; }

    // Bounds of the waits, in milliseconds.
    int ConnectTimeout() const { return FConnectTimeout; }
    void SetConnectTimeout(int ms) { FConnectTimeout = ms; }
    int CallTimeout() const { return FCallTimeout; }
    void SetCallTimeout(int ms) { FCallTimeout = ms; }
    // A reply begun that brings no further bytes for this long ends the
    // call with the transport error (the server may think as long as the
    // call timeout before its first byte).
    int StallTimeout() const { return FStallTimeout; }
    void SetStallTimeout(int ms) { FStallTimeout = ms; }

    bool Connected() const { return FConnected; }
    void SetConnected(bool value);
    // Connects and names the server's class; ESocketError when the server
    // cannot be reached, EAppServerError when it refuses the class.
    void Open();
    void Close();

    // The server's dispatch interface; nullptr while not connected.
    IAppServer *AppServer();

protected:
    virtual QString TargetHost() const = 0;
    virtual quint16 TargetPort() const = 0;

private:
    class TRemoteAppServer;
    friend class TRemoteAppServer;

    // Sends a request and waits for its reply. A lost connection or a
    // garbled reply closes the connection and raises.
    TZReply Exchange(const TZRequest &request);
    // The two halves of an exchange, for requests sent ahead of the
    // replies: Send numbers and sends the request, Receive waits for the
    // next reply, which must answer the request numbered reqId.
    quint32 Send(const TZRequest &request);
    QList<quint32> Send(const QList<TZRequest> &requests);
    TZReply Receive(TZRequestOp op, quint32 reqId);
    // Takes what has come of the replies; false when nothing had.
    bool ReadReplies();
    [[noreturn]] void Lost(const QString &reason);
    QString TargetText() const;

    QString FServerName;
    QString FServerGUID;
    int FConnectTimeout = 15000;
    int FCallTimeout = 30 * 60 * 1000;
    int FStallTimeout = 60 * 1000;
    bool FConnected = false;
    quint32 FNextReqId = 1;
    std::unique_ptr<TZTcpStream> FSocket;
    TZFrameReader FReader; // bytes of replies not yet taken
    std::unique_ptr<TRemoteAppServer> FAppServer;
};

class TSocketConnection : public TDispatchConnection
{
public:
    static constexpr quint16 DefaultPort = 211;

    QString Host() const { return FHost; }
    void SetHost(const QString &host) { FHost = host; }
    quint16 Port() const { return FPort; }
    void SetPort(quint16 port) { FPort = port; }

protected:
    QString TargetHost() const override { return FHost; }
    quint16 TargetPort() const override { return FPort; }

private:
    QString FHost;
    quint16 FPort = DefaultPort;
};

// Reaches the named computer through the same transport on port 211.
class TDCOMConnection : public TDispatchConnection
{
public:
    QString ComputerName() const { return FComputerName; }
    void SetComputerName(const QString &name) { FComputerName = name; }

protected:
    QString TargetHost() const override;
    quint16 TargetPort() const override { return TSocketConnection::DefaultPort; }

private:
    QString FComputerName;
};
