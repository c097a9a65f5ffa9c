#pragma once
// The stand-in server's limits on memory, connections, time and login
// attempts. The defaults suit a registry office; vmsr_standin takes the
// main ones from its command line (README).
#include <QtGlobal>

struct TVmSrLimits
{
    // Connections at once, of those not yet logged in, of those from one
    // peer address, and logged in to one account (sessions ended by the
    // server count until their connections close).
    int MaxConnections = 200;
    int MaxStrangers = 32;
    int MaxStrangersPerPeer = 8;
    // Connections one peer address may open in a second (a second's worth
    // may come at once); the rest are closed as they come.
    int AcceptsPerPeerPerSecond = 64;
    // A stranger's first seconds, in which a client logs in: while it
    // moves toward a login it keeps its place for a newcomer, and while it
    // greets or calls for one of another address (README, Strangers).
    int StrangerSettleSeconds = 3;
    // A stranger moves while a request of it waits or is answered and for
    // this long after its last whole frame or answer; then it has stopped.
    int StrangerStillMs = 1000;
    // A client's pace: it greets as soon as it connects and sends each next
    // step of its login as soon as the answer before it comes. A stranger
    // idle this long after its admission or its last answer ranks below
    // one keeping the pace, and one that has its keys and no login call
    // after this long is not logging in and shows nothing.
    int StrangerPaceMs = 500;
    int MaxConnectionsPerUser = 4;
    // Requests of one account answered at once; further ones wait.
    int MaxRequestsPerUser = 2;
    // Threads that answer report work (reports, query lists, analytic
    // tables, searches), and the others (greetings, login keys, cards),
    // which never wait behind report work.
    int ReportThreads = 16;
    int QuickThreads = 8;
    // Threads that check passwords (the login's hash of some tens of
    // milliseconds), first come first served: at most this many logins are
    // being computed at once, whoever sends them.
    int PasswordThreads = 2;
    // Request bytes held in memory (frames being read or answered, and
    // replies larger than a small frame until they are sent): of one
    // account, and of all connections together. An account's share is at
    // most an eighth of all, so that a few accounts cannot fill it, and an
    // eighth of all is kept for small frames (greetings, logins, cards),
    // which large ones cannot take. When memory is short the connection
    // holding the largest unfinished frame is closed.
    qint64 MaxRequestBytesPerUser = 64 * 1024 * 1024;
    qint64 MaxRequestBytes = 512 * 1024 * 1024;
    qint64 MaxSmallFrame = 64 * 1024;
    qint64 RequestShareOfAccount() const { return qMin(MaxRequestBytesPerUser, MaxRequestBytes / 8); }
    qint64 SmallFrameReserve() const { return MaxRequestBytes / 8; }
    // A frame before the login: a greeting and a login fit in a few KiB.
    quint32 MaxFrameBeforeLogin = 16 * 1024;
    // Seconds from the connection to the login, whatever comes meanwhile,
    // and without a request after it, before a connection is closed.
    int IdleSecondsBeforeLogin = 30;
    int IdleSecondsLoggedIn = 4 * 60 * 60;
    // A session the server ended (restarted or closed by an administrator)
    // answers small requests for this many seconds, and as long again from
    // the reply that told its program of the end, which then shows the news
    // and closes: the client's server-state poll of every 360 s with the
    // 15 s the connected-users list allows before it counts a connection
    // as lost.
    int EndedSessionSeconds = 375;
    // Reply bytes a client may leave unread before the server stops
    // reading its requests.
    qint64 MaxUnsentReply = 8 * 1024 * 1024;
    // A secret on the wire: a real login secret takes at most three key
    // blocks, this allows about nine.
    int MaxSecretBytes = 4096;
    // The client information of the greeting call.
    int MaxClientInfoBytes = 4096;
    // Change packets: rows, and rows times fields, of one packet.
    qint32 MaxDeltaRows = 100000;
    qint64 MaxDeltaCells = 4000000;
    // One stored vocabulary, template or other blob, and the vocabularies
    // and templates one account keeps stored (the rows it last wrote).
    qint64 MaxStoredBlob = 4 * 1024 * 1024;
    qint64 MaxStoredBytesPerUser = 64 * 1024 * 1024;
    // Client error reports kept per user (the oldest go).
    int MaxClientErrorsPerUser = 1000;
    // Failed logins: from this many on, a login (a peer address) is
    // locked for LockSeconds, doubled with every further failure up to
    // MaxLockSeconds. A failure older than ForgetSeconds is forgotten.
    int FailuresPerLogin = 5;
    int FailuresPerPeer = 20;
    int LockSeconds = 30;
    int MaxLockSeconds = 60 * 60;
    int ForgetSeconds = 60 * 60;
    // Client-built SQL (query lists, analytic tables, drug reports) that
    // runs longer is stopped.
    int QuerySeconds = 20;
    // Rows, and bytes, of one result of client-built SQL.
    qint64 MaxResultRows = 200000;
    qint64 MaxResultBytes = 64 * 1024 * 1024;
    // Temporary files one statement of client-built SQL writes (sorts and
    // groupings larger than memory), and those all statements running at
    // once write together.
    qint64 MaxTempBytes = 256 * 1024 * 1024;
    qint64 MaxServerTempBytes = 1024 * 1024 * 1024;
    // SQLite's heap in the whole process, a backstop behind the limits of
    // client-built SQL: above half of it SQLite gives back cached pages,
    // and an allocation past it fails, which stops that statement.
    qint64 MaxSqliteHeapBytes = 512 * 1024 * 1024;
};
