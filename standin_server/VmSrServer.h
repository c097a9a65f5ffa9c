#pragma once
// The stand-in server's network side: accepts connections, one session
// each, reads frames and answers them through the dispatcher, all in the
// thread of its event loop. A connection that breaks the frame protocol is
// answered with a protocol error and dropped; the others go on. The caps,
// frame sizes and idle times are the dispatcher's limits.
#include <QHostAddress>
#include <QObject>

#include <QSet>

class QTcpServer;
class QThreadPool;
class TVmSrConnection;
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
    int ConnectionCount() const { return int(FConnections.size()); }

private:
    void AcceptPending();
    int StrangerCount() const;

    TVmSrDispatcher &FDispatcher;
    QTcpServer *FServer;
    QThreadPool *FPool;
    QSet<TVmSrConnection *> FConnections;
    qint16 FNextUserIndex = 1;
};
