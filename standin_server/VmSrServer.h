#pragma once
// The stand-in server's network side: accepts connections, one session
// each, reads frames and answers them through the dispatcher, all in the
// thread of its event loop. A connection that breaks the frame protocol is
// answered with a protocol error and dropped; the others go on. The caps,
// frame sizes, idle times and shares of threads and memory are the
// dispatcher's limits.
#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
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

    // What the connections share: a place among an account's requests in
    // flight, the threads of each lane, and request memory.
    bool TakeRequestSlot(qint16 userCd, TVmSrConnection *connection);
    void ReleaseRequestSlot(qint16 userCd);
    QThreadPool &Lane(bool reportWork) { return reportWork ? *FReportPool : *FQuickPool; }
    // Counts bytes a connection holds (negative: gives them back); false,
    // unless forced, when taking them would go beyond the account's or the
    // server's share. User 0: not logged in.
    bool HoldBytes(qint16 userCd, qint64 bytes, bool force = false);

private:
    struct TAccount
    {
        int InFlight = 0;
        qint64 Bytes = 0;
        QList<QPointer<TVmSrConnection>> Waiting;
    };

    void AcceptPending();
    // Makes room for a new connection from the peer: the oldest stranger of
    // that peer, or of all, goes when their cap or the connections' is
    // full. False when only logged-in connections fill the server.
    bool MakeRoomForStranger(const QHostAddress &peer);
    TVmSrConnection *OldestStranger(const QHostAddress *peer) const;
    int StrangerCount(const QHostAddress *peer) const;

    TVmSrDispatcher &FDispatcher;
    QTcpServer *FServer;
    QThreadPool *FReportPool;
    QThreadPool *FQuickPool;
    QSet<TVmSrConnection *> FConnections;
    QHash<qint16, TAccount> FAccounts; // by user code; 0 for strangers
    qint64 FBytes = 0;
    qint16 FNextUserIndex = 1;
    quint64 FNextSerial = 1;
};
