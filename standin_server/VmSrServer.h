#pragma once
// The stand-in server's network side: accepts connections, one session
// each, reads frames and answers them through the dispatcher, all in the
// thread of its event loop. A connection that breaks the frame protocol is
// answered with a protocol error and dropped; the others go on. The caps,
// frame sizes, idle times and shares of threads and memory are the
// dispatcher's limits.
#include "standin_server/VmSrUserIndexes.h"
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QTcpSocket>
#include <functional>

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
    // A stranger logged in or a connection went: the newcomers waiting for
    // a place try again.
    void PlaceFreed();
    // Run on the answering thread each time it has handed an answer on to
    // its connection, before it goes on: a test holds the thread there.
    void SetAnswerHandedOn(std::function<void()> step) { FAnswerHandedOn = std::move(step); }
    const std::function<void()> &AnswerHandedOn() const { return FAnswerHandedOn; }

private:
    struct TAccount
    {
        int InFlight = 0;
        qint64 Bytes = 0;
        QList<QPointer<TVmSrConnection>> Waiting;
    };

    struct TAcceptBucket
    {
        double Tokens = 0;
        qint64 AtMs = 0;
    };

    // A newcomer waiting for a place, at most its time to log in.
    struct TWaiting
    {
        QPointer<QTcpSocket> Socket;
        QHostAddress Peer;
        QDeadlineTimer Deadline;
    };

    // The strangers held by address, all of them, and the connections open.
    struct TStrangers
    {
        QHash<QHostAddress, int> ByPeer;
        int Total = 0;
        int Open = 0;
    };

    void AcceptPending();
    // Gives places to the newcomers waiting, in their order of arrival:
    // each that finds one takes it, the others wait on.
    void AdmitWaiting();
    // Still connected and within its time to log in.
    static bool IsWaiting(const TWaiting &waiting);
    static void Refuse(QTcpSocket *socket);
    void Admit(const TWaiting &waiting);
    // Whether the peer may open another connection this second.
    bool TakeAcceptToken(const QHostAddress &peer);
    TStrangers Strangers() const;
    // The places an address may hold when they are full: the strangers'
    // places shared among the addresses holding strangers and the peer's,
    // at least one, at most an address's cap.
    int Share(const TStrangers &strangers, const QHostAddress &peer) const;
    // The line is longer than the strangers' places: the first newcomer
    // waiting that finds a stranger to close at the door takes its place.
    // False when none does.
    bool AdmitAtTheDoor();
    // The one admission rule for connections not logged in. While the
    // strangers' places, the peer's or all connections are not full, a
    // newcomer of the peer takes a place; else it takes the place of the
    // stranger StrangerToClose names, or finds none and waits. False when
    // none may go.
    bool MakeRoomForStranger(const QHostAddress &peer, bool atTheDoor = false);
    // The stranger that has shown least: of an address holding more than
    // its share first (the most first), then one that sent a request before
    // the answer to the one before went out, then one idle past a client's
    // pace since its admission or last answer; of each of those one that
    // shows nothing (stopped, its login refused, its keys unused), then one
    // silent so far or greeting and calling without logging in, then one
    // logging in; the one that moved least lately first. Never one whose
    // login step a thread computes now. Of the peer's own address alone when
    // it holds its cap or more than its share (ownOnly). A stranger logging
    // in keeps its place while it settles (Settling), and one that greets or
    // calls does against another address's newcomer. At the door (the line
    // full) only a client's login call waiting for its check keeps its
    // place, and all but those that show nothing rank alike. None when none
    // may go.
    TVmSrConnection *StrangerToClose(const TStrangers &strangers, const QHostAddress &peer, bool ownOnly,
                                     bool atTheDoor) const;
    // The connection other than except holding the largest unfinished frame
    // above the bytes given, of the account given (any when negative).
    TVmSrConnection *LargestUnfinished(const TVmSrConnection *except, qint64 above, int userCd) const;

    TVmSrDispatcher &FDispatcher;
    QTcpServer *FServer;
    QThreadPool *FReportPool;
    QThreadPool *FQuickPool;
    QThreadPool *FPasswordPool;
    QTimer *FRoomTimer; // the newcomers waiting try again
    QSet<TVmSrConnection *> FConnections;
    QHash<qint16, TAccount> FAccounts; // by user code; 0 for strangers
    QHash<QHostAddress, TAcceptBucket> FAccepts;
    QList<TWaiting> FWaiting; // newcomers waiting for a place, in their order of arrival
    QElapsedTimer FClock;
    qint64 FBytes = 0;
    qint64 FLargeBytes = 0;
    std::function<void()> FAnswerHandedOn;
    TVmSrUserIndexes FUserIndexes;
};
