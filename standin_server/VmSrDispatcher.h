#pragma once
// Routes a session's requests to the services: custom methods by dispatch
// number and provider reads by name. Arguments are checked against the
// method signatures before a handler runs; a handler reads its
// in-arguments and writes its out-arguments through TVmSrCall.
//
// Requests of different sessions come from several threads at once, each
// with a database connection of its own, and run in parallel: a long report
// of one user holds up nobody else. A session sends one request at a time,
// so its own state needs no locking. A service whose handlers share state
// between sessions (edit locks, delete mode) guards it with a lock of its
// own; handlers that look at or end other sessions (logins, the connected
// users) are registered as sharing the sessions and run one at a time under
// the dispatcher's lock, as do the ends of sessions.
#include "platform/remote/DispSignatures.h"
#include "platform/remote/FrameCodec.h"
#include "platform/remote/ResultCodes.h"
#include "standin_server/VmSrDatabase.h"
#include "standin_server/VmSrLimits.h"
#include "standin_server/VmSrSession.h"
#include <QHash>
#include <functional>
#include <memory>
#include <mutex>

enum class TVmSrAccess {
    Anyone,              // also before the login
    LoggedIn,            // a session the server ended answers code 8 instead
    LoggedInEvenIfEnded, // the handler reports the end itself (SetEndTold), or
                         // serves an ended session as it closes
};

// What a method handler touches besides the database.
enum class TVmSrShares {
    OwnSession, // its own session's state: runs in parallel with everything
    Sessions,   // other sessions too: runs under the dispatcher's lock
};

// Where a request waits for a thread: report work may run for seconds and
// has a lane of its own, so that greetings, logins and cards never wait
// behind it; password checks (the login's hash) have a small lane of their
// own, so that logins sent by the many hold up neither greetings, login keys
// nor the calls of users logged in.
enum class TVmSrLane {
    Quick,
    Report,
    PasswordCheck,
};

class TVmSrDispatcher;
class TVmSrTempCount;

class TVmSrCall
{
public:
    TVmSrCall(TVmSrDispatcher &dispatcher, TVmSrSession &session, TVmSrDatabase &db, const TZDispSignature &sig,
              QVariantList &args, std::unique_lock<std::mutex> *lock = nullptr)
        : Session(session), Db(db), Sig(sig), Args(args), FDispatcher(dispatcher), FLock(lock)
    {}

    TVmSrSession &Session;
    TVmSrDatabase &Db;
    const TZDispSignature &Sig;
    QVariantList &Args; // every parameter in order; out ones start as null

    // In-arguments by name, call.Int(ZArg::Patient_Open::DBCD); their types
    // are already checked. Code that serves several methods names what they
    // share, call.Text(ZArgAny::JoinWhere1). A parameter this method does not
    // take raises Exception.
    const QVariant &Arg(TZDispInArg arg) const;
    const QVariant &Arg(TZDispArgName name) const;
    template <class TName>
    qint32 Int(TName name) const
    {
        return Arg(name).toInt();
    }
    template <class TName>
    qint16 Small(TName name) const
    {
        return qint16(Arg(name).toInt());
    }
    template <class TName>
    bool Bool(TName name) const
    {
        return Arg(name).toBool();
    }
    template <class TName>
    double Double(TName name) const
    {
        return Arg(name).toDouble();
    }
    template <class TName>
    QString Text(TName name) const
    {
        return Arg(name).toString();
    }
    template <class TName>
    QByteArray Bytes(TName name) const
    {
        return Arg(name).toByteArray();
    }
    // Whether this method takes the in-parameter.
    bool Has(TZDispArgName name) const { return IndexOf(name, TZParamDir::In) >= 0; }

    // Sets an out-argument, converted to its declared type where no value
    // is lost; by a shared name as above.
    void Set(TZDispOutArg arg, const QVariant &value);
    void Set(TZDispArgName name, const QVariant &value);
    // Sets the out-arguments Code and Text where the method has them.
    void SetCode(qint32 code, const QString &text = QString());
    // Answers code 8 with the end's text, as the session's further calls
    // are, when the server has ended the session under the call; false, and
    // nothing set, while it runs. For a call whose refusal may come from
    // the end itself (what the end gave back or stopped).
    bool AnswerEnd();
    // Ends the login of the session, as if its connection had closed, and
    // leaves it a session nobody logged in to.
    void EndLogin();
    // Ends a session from the server's side (see TVmSrDispatcher::EndByServer),
    // from a handler that shares the sessions.
    void EndByServer(TVmSrSession &session, TVmSrSession::TEndReason reason, const QString &text);
    const TVmSrLimits &Limits() const;
    // What the temporary files of all the server's reads count against.
    const std::shared_ptr<TVmSrTempCount> &ServerTemp() const;

    // Runs work that touches nothing shared (a password hash, key work on
    // the caller's own session) with the dispatcher's lock released, for a
    // handler that holds it.
    template <class F>
    auto Unlocked(F work)
    {
        struct TRelock
        {
            std::unique_lock<std::mutex> *Lock;
            ~TRelock()
            {
                if (Lock)
                    Lock->lock();
            }
        };
        if (FLock)
            FLock->unlock();
        const TRelock relock{FLock};
        return work();
    }

private:
    // The position of an argument of the method dispId in this call.
    int IndexOf(qint32 dispId, int index) const;
    // The position of a named argument, -1 when the method has none; as
    // the one argument of a method that must have it.
    int IndexOf(TZDispArgName name, TZParamDir dir) const;
    int MustIndexOf(TZDispArgName name, TZParamDir dir) const;

    TVmSrDispatcher &FDispatcher;
    std::unique_lock<std::mutex> *FLock;
};

// Returns the function result (null for methods without one). Throwing
// answers the client with a server exception carrying the message.
using TVmSrHandler = std::function<QVariant(TVmSrCall &)>;

struct TVmSrProviderRead
{
    TVmSrSession &Session;
    TVmSrDatabase &Db;
    qint32 MaxRecords; // -1 all, 0 field descriptions only
    const TVmSrLimits &Limits;
    const std::shared_ptr<TVmSrTempCount> &ServerTemp; // as TVmSrCall's
};

// Returns the provider's data packet in clear.
using TVmSrProvider = std::function<QByteArray(TVmSrProviderRead &)>;

class TVmSrDispatcher
{
public:
    explicit TVmSrDispatcher(TVmSrDatabase &db);
    ~TVmSrDispatcher();

    // The method must be in the signature table; a second registration
    // replaces the first.
    void RegisterMethod(qint32 dispId, TVmSrAccess access, TVmSrHandler handler,
                        TVmSrShares shares = TVmSrShares::OwnSession, TVmSrLane lane = TVmSrLane::Quick);
    // Provider names are matched without regard to case.
    void RegisterProvider(const QString &name, TVmSrAccess access, TVmSrProvider provider,
                          TVmSrLane lane = TVmSrLane::Quick);
    // The lanes declared at registration; an unknown method or provider is
    // quick, as its answer is a refusal.
    TVmSrLane MethodLane(qint32 dispId) const;
    TVmSrLane ProviderLane(const QString &name) const;
    // Run when a session ends, by the server or with its connection:
    // services free what the session held that keeps other sessions out
    // (card locks, edit brackets, the delete mode) or that it alone may use.
    void RegisterSessionRelease(std::function<void(TVmSrSession &)> release);
    // Run when a session's connection closed: services forget the session.
    void RegisterSessionEnd(std::function<void(TVmSrSession &)> cleanup);

    // Set before the services register: they read the limits then.
    void SetLimits(const TVmSrLimits &limits);
    const TVmSrLimits &Limits() const { return FLimits; }
    // The temporary files of all the sessions' reads together, bound by
    // the limits.
    const std::shared_ptr<TVmSrTempCount> &ServerTemp() const { return FServerTemp; }

    TVmSrDatabase &Db() { return FDb; }
    // The sessions that have sent a request and not yet ended, in the order
    // they first came. Only under the lock: from handlers that share the
    // sessions.
    const QList<TVmSrSession *> &Sessions() const { return FSessions; }

    // The reply to a CALL or GET_RECORDS request, on the given database
    // connection (the dispatcher's own by default).
    TZReply Dispatch(TVmSrSession &session, const TZRequest &request) { return Dispatch(session, request, FDb); }
    TZReply Dispatch(TVmSrSession &session, const TZRequest &request, TVmSrDatabase &db);
    void EndSession(TVmSrSession &session);
    // Frees what the session held and logs it out; the connection stays.
    // Only from a handler that shares the sessions (under the lock).
    void EndLogin(TVmSrSession &session);
    // Ends the session from the server's side (an administrator's close, the
    // same login restarted elsewhere): its further calls answer code 8, and
    // what it held is freed at once rather than when its connection closes.
    // Only under the lock, as EndLogin.
    void EndByServer(TVmSrSession &session, TVmSrSession::TEndReason reason, const QString &text);

private:
    struct TMethod
    {
        TVmSrAccess Access;
        TVmSrHandler Handler;
        TVmSrShares Shares;
        TVmSrLane Lane;
    };
    struct TProviderEntry
    {
        TVmSrAccess Access;
        TVmSrProvider Provider;
        TVmSrLane Lane;
    };

    TZReply Call(TVmSrSession &session, const TZRequest &request, TVmSrDatabase &db);
    // The reply of a call that the session's end refused: code 8 with the
    // end's text, its other out-arguments empty as in reply.
    TZReply EndReply(TVmSrSession &session, TVmSrDatabase &db, const TZDispSignature &sig, TZReply reply);
    TZReply GetRecords(TVmSrSession &session, const TZRequest &request, TVmSrDatabase &db);
    void Release(TVmSrSession &session);

    std::mutex FLock;
    TVmSrDatabase &FDb;
    TVmSrLimits FLimits;
    std::shared_ptr<TVmSrTempCount> FServerTemp;
    QHash<qint32, TMethod> FMethods;
    QHash<QString, TProviderEntry> FProviders;
    QList<std::function<void(TVmSrSession &)>> FSessionRelease;
    QList<std::function<void(TVmSrSession &)>> FSessionEnd;
    QList<TVmSrSession *> FSessions;
};
