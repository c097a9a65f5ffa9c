#pragma once
// The stand-in server's limits on memory, connections, time and login
// attempts. The defaults suit a registry office; vmsr_standin takes the
// main ones from its command line (README).
#include <QtGlobal>

struct TVmSrLimits
{
    // Connections at once, and of those not yet logged in.
    int MaxConnections = 200;
    int MaxStrangers = 32;
    // A frame before the login: a greeting and a login fit in a few KiB.
    quint32 MaxFrameBeforeLogin = 16 * 1024;
    // Seconds without a request before a connection is closed.
    int IdleSecondsBeforeLogin = 30;
    int IdleSecondsLoggedIn = 4 * 60 * 60;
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
    // One stored vocabulary, template or other blob.
    qint64 MaxStoredBlob = 4 * 1024 * 1024;
    // Failed logins: from this many on, a login (a peer address) is
    // locked for LockSeconds, doubled with every further failure up to
    // MaxLockSeconds. A failure older than ForgetSeconds is forgotten.
    int FailuresPerLogin = 5;
    int FailuresPerPeer = 20;
    int LockSeconds = 30;
    int MaxLockSeconds = 60 * 60;
    int ForgetSeconds = 60 * 60;
    // Client-built SQL (query lists) that runs longer is stopped.
    int QuerySeconds = 60;
};
