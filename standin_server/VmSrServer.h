#pragma once
// The stand-in server's network side: accepts connections, one session
// each, reads frames and answers them through the dispatcher, all in the
// thread of its event loop. A connection that breaks the frame protocol is
// answered with a protocol error and dropped; the others go on.
#include <QHostAddress>
#include <QObject>

class QTcpServer;
class TVmSrDispatcher;

class TVmSrServer : public QObject
{
    Q_OBJECT
public:
    explicit TVmSrServer(TVmSrDispatcher &dispatcher, QObject *parent = nullptr);
    ~TVmSrServer() override;

    // Port 0 picks a free port; Port() then tells which.
    bool Listen(const QHostAddress &address, quint16 port);
    quint16 Port() const;
    QString ErrorString() const;
    int ConnectionCount() const { return FConnectionCount; }

private:
    void AcceptPending();

    TVmSrDispatcher &FDispatcher;
    QTcpServer *FServer;
    int FConnectionCount = 0;
    qint16 FNextUserIndex = 1;
};
