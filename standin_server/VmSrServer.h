#pragma once
// The stand-in server's network side: accepts connections, one session
// each, reads frames and answers them through the dispatcher, all in the
// thread of its event loop. A connection that breaks the frame protocol is
// answered with a protocol error and dropped; the others go on. The caps,
// frame sizes, idle times and shares of threads and memory are the
// dispatcher's limits.
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QTcpSocket>

class QTcpServer;
class QTimer;
class QThreadPool;
class TVmSrConnection;
class TVmSrDispatcher;
enum class TVmSrLane;

// Request bytes by the size of their frame: a frame's length and frames of
// at most a small frame's size may use the memory kept for them, larger
// frames and replies may not.
struct TVmSrHeld
{
    qint64 Small = 0;
    qint64 Large = 0;

    qint64 Total() const { return Small + Large; }
    TVmSrHeld operator-() const { return {-Small, -Large}; }
    TVmSrHeld operator+(const TVmSrHeld &other) const { return {Small + other.Small, Large + other.Large}; }
    TVmSrHeld operator-(const TVmSrHeld &other) const { return *this + -other; }
};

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

    // What the connections share: a place among an account's requests in
    // flight, the threads of each lane, and request memory.
    bool TakeRequestSlot(qint16 userCd, TVmSrConnection *connection);
    void ReleaseRequestSlot(qint16 userCd);
    QThreadPool &Lane(TVmSrLane lane);
    // Counts bytes a connection holds (negative: gives them back); false,
    // unless forced, when taking them would go beyond the account's share,
    // the server's or, for large frames, what the small ones leave. User 0:
    // not logged in.
    bool HoldBytes(qint16 userCd, const TVmSrHeld &bytes, bool force = false);
    // Holds bytes the reader is about to read; when they do not fit, the
    // connections holding larger unfinished frames than the reader's go
    // first, largest first (those of its account when the account's share
    // is what is short). False when that is not enough.
    bool HoldForReading(TVmSrConnection *reader, qint16 userCd, const TVmSrHeld &bytes);
    // Holds a reply's bytes: false only when they would pass its account's
    // share. When the server's memory is short, connections holding
    // unfinished frames go first, largest first; failing that the reply is
    // held anyway: it is made already, and its account keeps to its share.
    bool HoldReply(TVmSrConnection *owner, qint16 userCd, qint64 bytes);
    // The grace of a stranger greeting from the peer: its address's, from
    // the first greeting of the strangers that address has held without a
    // break, one that went less than a grace ago included.
    QDeadlineTimer AddressGrace(const QHostAddress &peer, const TVmSrConnection *greeting) const;
    // A stranger that greeted went: its address's grace is kept for a grace.
    void StrangerLeft(const QHostAddress &peer, const QDeadlineTimer &grace);
    // A stranger logged in or a connection went: the newcomers waiting for
    // a place try again.
    void PlaceFreed();

private:
    struct TAccount
    {
        int InFlight = 0;
        qint64 Bytes = 0;
        QList<QPointer<TVmSrConnection>> Waiting;
    };

    struct TLeftGrace
    {
        QDeadlineTimer Grace;
        QDeadlineTimer Forget;
    };

    struct TAcceptBucket
    {
        double Tokens = 0;
        qint64 AtMs = 0;
    };

    // A newcomer waiting for a place, at most the time to log in.
    struct TWaiting
    {
        QPointer<QTcpSocket> Socket;
        QDeadlineTimer Deadline;
    };

    void AcceptPending();
    // Gives places to the newcomers waiting, first come first served, as
    // long as the first finds one.
    void AdmitWaiting();
    // Still connected and within its time to log in.
    static bool IsWaiting(const TWaiting &waiting);
    void Admit(QTcpSocket *socket);
    // Whether the peer may open another connection this second.
    bool TakeAcceptToken(const QHostAddress &peer);
    // Makes room for a new connection from the peer when the strangers of
    // that peer, all strangers or all connections are at their caps: a
    // stranger of the peer, else one of the address holding the most
    // strangers, goes. False when none may go.
    bool MakeRoomForStranger(const QHostAddress &peer);
    // The stranger to close for a newcomer from the peer, of the peer alone
    // or of any address: one past its grace, whatever it asks, first, else
    // of the richest address in strangers, the oldest first. For a newcomer
    // of its own address a stranger's grace runs once from its first
    // greeting, for one of another address its address's grace counts.
    // Within its grace never one whose login is being answered (a login
    // step of its own computed by a thread, within the time to log in), nor
    // one of the peer's that is logging in (asked for the login keys or to
    // log in since its greeting), nor one of another address, in its grace
    // or its first second, unless that address is richer than the
    // newcomer's by two. The grace shields a bounded share only: when none
    // of these may go, the one BeyondTheShield.
    TVmSrConnection *StrangerToClose(const QHostAddress &peer, bool peerOnly) const;
    // When strangers within their grace hold more than half of the
    // strangers' places, the oldest stranger of another address than the
    // peer, past its first second, whose login is neither being answered
    // nor waiting for its password check, whatever its grace; else none.
    // However its addresses churn, the grace keeps no more than half of the
    // places from newcomers; a login checked in its turn keeps its place.
    TVmSrConnection *BeyondTheShield(const QHostAddress &peer) const;
    // The connection other than except holding the largest unfinished frame
    // above the bytes given, of the account given (any when negative).
    TVmSrConnection *LargestUnfinished(const TVmSrConnection *except, qint64 above, int userCd) const;
    QHash<QHostAddress, int> StrangersByPeer() const;
    int StrangerCount() const;

    TVmSrDispatcher &FDispatcher;
    QTcpServer *FServer;
    QThreadPool *FReportPool;
    QThreadPool *FQuickPool;
    QThreadPool *FPasswordPool;
    QTimer *FRoomTimer; // the first newcomer waiting tries again
    QSet<TVmSrConnection *> FConnections;
    QHash<qint16, TAccount> FAccounts; // by user code; 0 for strangers
    QHash<QHostAddress, TAcceptBucket> FAccepts;
    QHash<QHostAddress, TLeftGrace> FLeftGraces; // of addresses whose strangers went
    QList<TWaiting> FWaiting;                    // newcomers waiting for a place, the first first
    QElapsedTimer FClock;
    qint64 FBytes = 0;
    qint64 FLargeBytes = 0;
    qint16 FNextUserIndex = 1;
    quint64 FNextSerial = 1;
};
