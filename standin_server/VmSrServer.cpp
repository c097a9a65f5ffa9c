#include "standin_server/VmSrServer.h"
#include "platform/remote/FrameCodec.h"
#include "standin_server/VmSrDispatcher.h"
#include <QDeadlineTimer>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThreadPool>
#include <QTimer>
#include <QtEndian>
#include <algorithm>
#include <atomic>
#include <optional>
#include <sys/ioctl.h>
#include <tuple>
#include <utility>

namespace {

// Bytes Qt may take from the kernel for one connection at a time: the
// rest waits in the kernel, which slows a sender down.
constexpr qint64 SocketReadBuffer = 64 * 1024;
// Bytes read from one connection before the others get their turn.
constexpr qint64 ReadSlice = 1024 * 1024;
// The length before every frame.
constexpr qint64 LengthBytes = 4;
// Requests of one client answered by one task.
constexpr qsizetype MaxBatch = 16;

// What a task made of a batch of requests: the last request it looked at,
// whether it answered it, and the requests behind it left unanswered.
struct TOutcome
{
    bool Decoded = false;
    bool Answered = false;
    TZRequest Request;
    QByteArrayList Unanswered;
};

constexpr qsizetype OpAt = 8;     // after the magic and the request number
constexpr qsizetype DispIdAt = 9; // after the operation

// The request's operation, read without decoding the rest; none when the
// payload is too short to hold one.
std::optional<TZRequestOp> OperationOf(const QByteArray &payload)
{
    if (payload.size() <= OpAt)
        return std::nullopt;
    return TZRequestOp(quint8(payload.at(OpAt)));
}

// The method a call asks for; none for another operation or a payload too
// short to name one.
std::optional<qint32> CalledMethod(const QByteArray &payload)
{
    if (OperationOf(payload) != TZRequestOp::Call || payload.size() < DispIdAt + 4)
        return std::nullopt;
    return qFromLittleEndian<qint32>(payload.constData() + DispIdAt);
}

// The lane a request waits in, as its method or provider was registered.
TVmSrLane LaneOf(const TVmSrDispatcher &dispatcher, const QByteArray &payload)
{
    if (const std::optional<qint32> dispId = CalledMethod(payload))
        return dispatcher.MethodLane(*dispId);
    // A provider read is a name and two numbers; anything longer is not
    // decoded here but sent where it cannot hold up others.
    constexpr qsizetype LongestRead = 4096;
    if (OperationOf(payload) != TZRequestOp::GetRecords)
        return TVmSrLane::Quick;
    TZRequest request;
    if (payload.size() > LongestRead || !TZRequest::Decode(payload, request))
        return payload.size() > LongestRead ? TVmSrLane::Report : TVmSrLane::Quick;
    return dispatcher.ProviderLane(request.ProviderName);
}

// The lane of a batch: report work's when it holds any, else a password
// check's when it holds one.
TVmSrLane BatchLane(const TVmSrDispatcher &dispatcher, const QByteArrayList &batch)
{
    TVmSrLane lane = TVmSrLane::Quick;
    for (const QByteArray &payload : batch) {
        const TVmSrLane own = LaneOf(dispatcher, payload);
        if (own == TVmSrLane::Report)
            return own;
        if (own == TVmSrLane::PasswordCheck)
            lane = own;
    }
    return lane;
}

// Whether a request asks for the login keys or logs in: a login step, what
// makes a stranger a client logging in.
bool IsLoginRequest(const QByteArray &payload)
{
    const std::optional<qint32> dispId = CalledMethod(payload);
    return dispId == ZDisp::GetLoginKeys || dispId == ZDisp::Login;
}

bool IsLoginCall(const QByteArray &payload)
{
    return CalledMethod(payload) == ZDisp::Login;
}

bool IsKeysRequest(const QByteArray &payload)
{
    return CalledMethod(payload) == ZDisp::GetLoginKeys;
}

// The steady clock in nanoseconds: two steps of one client a moment apart
// are told apart.
qint64 NowNs()
{
    return QDeadlineTimer::current().deadlineNSecs();
}

// What a connection and the task answering its requests both see, from
// their own threads.
struct TTaskShare
{
    std::atomic<bool> LoginComputing = false; // a thread computes a login step of the connection
    std::atomic<bool> Gone = false;           // the connection went
};

// The frames' bytes as they were held while read: each length as small,
// each payload by its size.
TVmSrHeld FrameBytes(const QByteArrayList &payloads, qint64 maxSmallFrame)
{
    TVmSrHeld bytes;
    for (const QByteArray &payload : payloads) {
        bytes.Small += LengthBytes;
        (payload.size() > maxSmallFrame ? bytes.Large : bytes.Small) += payload.size();
    }
    return bytes;
}

QString MemoryText()
{
    return QStringLiteral("Превышен объем памяти запросов: соединение закрыто");
}

} // namespace

// What a stranger has shown: whether it moves (a request of it waits or
// is answered, or a whole frame or an answer came within the last moment),
// and if so whether toward a login. One that stopped, or whose login was
// refused and that has not asked again within a client's pace, has shown
// nothing; so has one whose logins were refused more often than a client's
// are (a mistyped password, the restart round), and one that has its login
// keys and sent no login call within a client's pace (a client sends it as
// soon as the keys come). One that has its keys and asks for anything else
// greets and calls. One that has sent no whole frame yet is silent.
enum class TVmSrShown {
    Nothing,
    Silent,
    Greeting,
    LoggingIn,
};

// Which goes first: the one that has shown nothing, then the silent and
// those greeting alike (the oldest first, so that a client's connection
// just come is not taken for an idle one), then those logging in.
int ShownRank(TVmSrShown shown)
{
    switch (shown) {
    case TVmSrShown::Nothing:
        return 0;
    case TVmSrShown::Silent:
    case TVmSrShown::Greeting:
        return 1;
    case TVmSrShown::LoggingIn:
        break;
    }
    return 2;
}

// One client: its socket, the frames begun and its session. Lives as long
// as the socket. Its requests are answered one at a time in the server's
// lanes of threads, so that one client's long read does not hold up the
// others, and at most a few of one account's at once. Before the login its
// frames are limited to a few KiB and it has a fixed time to log in; a
// connection idle too long is closed; while a request is being answered,
// waits for its account's turn or its reply waits to be sent, no further
// request is read. A session the server ends still answers its requests
// (each tells the end) for a bounded time, then its connection closes.
class TVmSrConnection : public QObject
{
public:
    // loginDeadline: the end of its time to log in, which runs from its
    // arrival, the wait for a place included.
    TVmSrConnection(QTcpSocket *socket, TVmSrDispatcher &dispatcher, TVmSrServer &server, qint16 userIndex,
                    const QDeadlineTimer &loginDeadline)
        : QObject(socket),
          FSocket(socket),
          FDispatcher(dispatcher),
          FServer(server),
          FLimits(dispatcher.Limits()),
          FPeerAddress(socket->peerAddress()),
          FSession(std::make_shared<TVmSrSession>(
              userIndex, QStringLiteral("%1:%2").arg(socket->peerAddress().toString()).arg(socket->peerPort()))),
          FReader(FLimits.MaxFrameBeforeLogin)
    {
        QPointer<TVmSrConnection> self(this);
        FSession->SetOnEnd([self, home = &server] {
            QMetaObject::invokeMethod(
                home,
                [self] {
                    if (self)
                        self->EndedByServer();
                },
                Qt::QueuedConnection);
        });
        FLoginDeadline.setSingleShot(true);
        connect(&FLoginDeadline, &QTimer::timeout, this, [this] { CloseUnlessLoggedIn(); });
        FLoginDeadline.start(int(qMax<qint64>(0, loginDeadline.remainingTime())));
        FSettling.setRemainingTime(qint64(FLimits.StrangerSettleSeconds) * 1000);
        FPace.setRemainingTime(FLimits.StrangerPaceMs);
        socket->setReadBufferSize(SocketReadBuffer);
        // A reply goes out in parts: the last must not wait for the client's
        // delayed acknowledgement of the first.
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        FIdle.setSingleShot(true);
        connect(&FIdle, &QTimer::timeout, this, [this] { FSocket->abort(); });
        connect(socket, &QTcpSocket::readyRead, this, [this] { ReadFrames(); });
        connect(socket, &QTcpSocket::bytesWritten, this, [this] {
            ReleaseSent();
            ReadFrames();
        });
        connect(socket, &QTcpSocket::disconnected, this, [this] { Gone(); });
        TouchIdle();
    }

    bool LoggedIn() const { return FSession->LoggedIn(); }
    // Not logged in and not on its way out.
    bool IsStranger() const { return !FSession->LoggedIn() && !Leaving(); }
    // A thread computes a login step of its own now (its login-key request
    // or its login call, whichever login of the connection it is), within
    // the time to log in. A step waiting for its thread is none; as the
    // threads are few, so are the strangers spared at once.
    bool LoginComputed() const { return FShare->LoginComputing && FLoginDeadline.remainingTime() > 0; }
    // What it has shown so far (see TVmSrShown).
    TVmSrShown Shown() const
    {
        constexpr int ClientsRefusals = 1;
        if (FRefusals > ClientsRefusals)
            return TVmSrShown::Nothing;
        if (FBusy)
            return FLoggingIn ? TVmSrShown::LoggingIn : TVmSrShown::Greeting;
        if (FHasKeys && FLoggingIn && FPace.hasExpired())
            return TVmSrShown::Nothing;
        if (!FMoved.hasExpired())
            return FLoggingIn ? TVmSrShown::LoggingIn : TVmSrShown::Greeting;
        return FFramed ? TVmSrShown::Nothing : TVmSrShown::Silent;
    }
    // It logs in as a client does: in its first seconds, and while its
    // login call waits for the password check.
    bool Settling() const { return !FSettling.hasExpired() || AwaitsPasswordCheck(); }
    // Its login call waits for the password check or is checked.
    bool AwaitsPasswordCheck() const { return FBusy && FLoginCalled; }
    // It sent a request before the answer to the one before went out.
    bool SentAhead() const { return FSentAhead; }
    // When it last moved: now while a request of it waits or is answered,
    // else its last whole frame or answer, or its arrival.
    qint64 MovedAt() const { return FBusy ? NowNs() : FMovedAt; }
    // The account its request bytes count for, and the bytes of the frame
    // it is reading.
    qint16 HeldUser() const { return FHeldUser; }
    qint64 Unfinished() const { return FReader.Announced() == 0 ? 0 : FReader.Announced() - FReader.Missing(); }
    bool Leaving() const { return FGone || FDropping; }
    // Running statements of the session stop.
    void Cancel() { FSession->Cancel(); }
    const QHostAddress &PeerAddress() const { return FPeerAddress; }
    // Closed to make room for a newer stranger.
    void Evict()
    {
        FDropping = true;
        FSocket->abort();
    }
    // Closed to make room in request memory: what it read and has not
    // begun to answer is given back at once.
    void DropForMemory()
    {
        FUnanswered.clear();
        FReader = TZFrameReader(FLimits.MaxFrameBeforeLogin);
        Release(FHeld - (FBusy ? FTaskHeld : TVmSrHeld()));
        Evict();
    }
    // Reads on: its account's turn came.
    void Resume() { ReadFrames(); }
    // Given a place: what it sent meanwhile is read at once, also what the
    // socket has not yet taken from the kernel, so that its first steps
    // show before the next newcomer weighs it.
    void Arrive()
    {
        if (KernelUnread())
            FSocket->waitForReadyRead(0);
        ReadFrames();
    }

    ~TVmSrConnection() override
    {
        FServer.HoldBytes(FHeldUser, -FHeld - TVmSrHeld{0, FReplyHeld});
        EndSession();
    }

private:
    // The time to log in is over: a connection not logged in (or whose
    // session the server ended) closes, but not in the middle of a request
    // being answered (a login under load): then it closes when the answer
    // has not logged it in.
    void CloseUnlessLoggedIn()
    {
        FLoginTimeOver = !FSession->LoggedIn() || FEndedByServer;
        if (FLoginTimeOver && !FBusy)
            FSocket->abort();
    }

    // Reads at most a few frames' worth of bytes at a time, then lets the
    // other connections' events in.
    void ReadFrames()
    {
        qint64 taken = 0;
        while (!FDropping && !FBusy && !ReplyPending()) {
            if (!FUnanswered.isEmpty()) {
                if (!Start(std::exchange(FUnanswered, {})))
                    break;
                continue;
            }
            // A session the server ended keeps its account's limit: its
            // program hears the end whatever it asks.
            FReader.SetMaxFrameSize(FSession->LoggedIn()
                                        ? quint32(qMin<qint64>(ZMaxFrameSize, FLimits.RequestShareOfAccount()))
                                        : FLimits.MaxFrameBeforeLogin);
            QByteArray payload;
            if (FReader.Next(payload)) {
                TouchIdle();
                FMoved.setRemainingTime(FLimits.StrangerStillMs);
                FMovedAt = NowNs();
                FFramed = true;
                if (!Start(Batch(std::move(payload))))
                    break;
                continue;
            }
            if (FReader.Failed() || FSocket->bytesAvailable() == 0)
                break;
            if (taken >= ReadSlice) {
                QMetaObject::invokeMethod(
                    this, [this] { ReadFrames(); }, Qt::QueuedConnection);
                break;
            }
            const qint64 got = ReadChunk();
            if (got < 0)
                return;
            taken += got;
        }
        if (FReader.Failed() && !FBusy)
            Drop(0, QStringLiteral("Длина кадра превышает допустимую"));
    }

    // Reads what the socket holds of a frame: its length, then at most a
    // buffer's worth of the rest. -1 when the connection went.
    qint64 ReadChunk()
    {
        qint64 got = 0;
        if (FReader.Announced() == 0) {
            got = ReadPart(FReader.Missing() > 0 ? FReader.Missing() : LengthBytes, false);
            if (got <= 0 || FReader.Announced() == 0 || FSocket->bytesAvailable() == 0)
                return got;
        }
        const qint64 rest =
            ReadPart(qMin(SocketReadBuffer, FReader.Missing()), FReader.Announced() > FLimits.MaxSmallFrame);
        return rest < 0 ? -1 : got + rest;
    }

    // Reads at most count bytes, counted against the account's and the
    // server's request memory before they are read; a connection they do
    // not fit is closed. -1 when the connection went.
    qint64 ReadPart(qint64 count, bool large)
    {
        const auto held = [large](qint64 bytes) { return large ? TVmSrHeld{0, bytes} : TVmSrHeld{bytes, 0}; };
        if (!FServer.HoldForReading(this, FHeldUser, held(count))) {
            // The frame will not be read on: its bytes go back now, not when
            // the connection is gone, or the next reader would find memory
            // short for them and close another connection.
            Release(FrameBegun());
            FReader = TZFrameReader(FLimits.MaxFrameBeforeLogin);
            Drop(0, MemoryText());
            return -1;
        }
        const qint64 got = FReader.ReadFrom(*FSocket, count);
        FServer.HoldBytes(FHeldUser, held(qMax<qint64>(got, 0) - count));
        if (got < 0) {
            FSocket->abort();
            return -1;
        }
        FHeld = FHeld + held(got);
        return got;
    }

    // The bytes held of the frame being read: its length as small, what came
    // of it by the size announced.
    TVmSrHeld FrameBegun() const
    {
        if (FReader.Announced() == 0)
            return {FReader.Missing() > 0 ? LengthBytes - FReader.Missing() : 0, 0};
        return FReader.Announced() > FLimits.MaxSmallFrame ? TVmSrHeld{LengthBytes, Unfinished()}
                                                           : TVmSrHeld{LengthBytes + Unfinished(), 0};
    }

    // Answers the batch when the account has a request free; else keeps it
    // until the server resumes this connection.
    bool Start(QByteArrayList batch)
    {
        const qint16 user = FSession->LoggedIn() ? FSession->UserCd() : 0;
        if (user != 0 && !FServer.TakeRequestSlot(user, this)) {
            FUnanswered = std::move(batch);
            return false;
        }
        FSlotUser = user;
        Handle(batch);
        return true;
    }

    // The request, and after the login the method calls and provider reads
    // a client has already sent behind it: they are answered one after the
    // other by one task, so that requests sent ahead do not each wait for a
    // thread of their own.
    QByteArrayList Batch(QByteArray first)
    {
        QByteArrayList batch{std::move(first)};
        if (!FGreeted || !FSession->LoggedIn() || !IsAnswerable(batch.first()))
            return batch;
        while (batch.size() < MaxBatch) {
            QByteArray next;
            if (!FReader.Next(next)) {
                if (FSocket->bytesAvailable() == 0 || ReadChunk() <= 0 || !FReader.Next(next))
                    break;
            }
            batch.append(std::move(next));
            if (!IsAnswerable(batch.last()))
                break;
        }
        return batch;
    }

    // Whether a payload claims to be a method call or a provider read; the
    // task that decodes it has the last word.
    static bool IsAnswerable(const QByteArray &payload)
    {
        constexpr qsizetype OpAt = 8; // after the magic and the request number
        if (payload.size() <= OpAt)
            return false;
        const auto op = TZRequestOp(quint8(payload.at(OpAt)));
        return op == TZRequestOp::Call || op == TZRequestOp::GetRecords;
    }

    // A client that does not read its replies gets no further answers.
    bool ReplyPending() const { return FSocket->bytesToWrite() > FLimits.MaxUnsentReply; }

    // Before the login the deadline from the connection holds instead.
    void TouchIdle()
    {
        if (!FSession->LoggedIn())
            return;
        FIdle.start(int(qMin<qint64>(qint64(FLimits.IdleSecondsLoggedIn) * 1000, std::numeric_limits<int>::max())));
    }

    // The session was ended by a restart or by the administrator: it
    // learns so from its calls (code 8) and its server-state poll, for at
    // most the time between two polls; once a reply has told it, it has
    // that time again to show the news and close (its recent patients are
    // saved then). Then the connection closes. A frame it has begun, of
    // any size its account may send, is read on and told the end; its
    // bytes stay within the account's share.
    void EndedByServer()
    {
        FEndedByServer = true;
        FLoginTimeOver = false;
        FEndTold = FSession->EndTold();
        FLoginDeadline.start(std::chrono::seconds(FLimits.EndedSessionSeconds));
    }

    // A reply told the ended session of its end: the time to close starts.
    void NoteEndTold()
    {
        if (!FEndedByServer || FEndTold || !FSession->EndTold())
            return;
        FEndTold = true;
        FLoginDeadline.start(std::chrono::seconds(FLimits.EndedSessionSeconds));
    }

    // Decodes and answers in the pool, on that thread's own database
    // connection, so that this thread does nothing but move bytes; each
    // reply frame comes back here as soon as it is made. What needs the
    // connection itself (the greeting, the goodbye, a broken request) is
    // handled back here; a batch stops there, and the requests behind it
    // come back unanswered.
    void Handle(const QByteArrayList &batch)
    {
        NoteRequestAhead();
        FBusy = true;
        FIdle.stop();
        FTaskHeld = FrameBytes(batch, FLimits.MaxSmallFrame);
        NoteRequests(batch);
        const TVmSrLane lane = BatchLane(FDispatcher, batch);
        QPointer<TVmSrConnection> self(this);
        std::shared_ptr<TVmSrSession> session = FSession;
        std::shared_ptr<TTaskShare> share = FShare;
        TVmSrDispatcher *dispatcher = &FDispatcher;
        QObject *home = &FServer;
        const bool greeted = FGreeted;
        const qint64 maxReplyBytes = FLimits.MaxUnsentReply;
        const std::function<void()> handedOn = FServer.AnswerHandedOn();
        FServer.Lane(lane).start([self, session, share, dispatcher, home, batch, greeted, maxReplyBytes, handedOn] {
            TOutcome outcome;
            qint64 replyBytes = 0;
            for (qsizetype i = 0; i < batch.size(); ++i) {
                // A stranger that went is answered nothing more: a login it
                // left waiting costs no password check.
                if (share->Gone && !session->LoggedIn())
                    break;
                share->LoginComputing = IsLoginRequest(batch.at(i));
                outcome.Decoded = TZRequest::Decode(batch.at(i), outcome.Request);
                const bool answerable =
                    outcome.Decoded && greeted
                    && (outcome.Request.Op == TZRequestOp::Call || outcome.Request.Op == TZRequestOp::GetRecords);
                outcome.Answered = answerable;
                if (!answerable) {
                    outcome.Unanswered = batch.mid(i + 1);
                    break;
                }
                const QByteArrayList frame =
                    Answer(*dispatcher, *session, outcome.Request).EncodeFrame(outcome.Request.Op);
                // The step is computed before its answer leaves: a client
                // that has the answer is never spared for it, however late
                // this thread comes to its next request.
                share->LoginComputing = false;
                outcome.Request.Args.clear();
                for (const QByteArray &part : frame)
                    replyBytes += part.size();
                QMetaObject::invokeMethod(
                    home,
                    [self, frame, reqId = outcome.Request.ReqId, op = outcome.Request.Op] {
                        if (self)
                            self->Reply(frame, reqId, op);
                    },
                    Qt::QueuedConnection);
                if (handedOn)
                    handedOn();
                // Replies are not made faster than a client may leave them unread.
                if (replyBytes > maxReplyBytes) {
                    outcome.Unanswered = batch.mid(i + 1);
                    break;
                }
            }
            share->LoginComputing = false;
            QMetaObject::invokeMethod(
                home,
                [self, outcome] {
                    if (self)
                        self->Answered(outcome);
                },
                Qt::QueuedConnection);
        });
    }

    static TZReply Answer(TVmSrDispatcher &dispatcher, TVmSrSession &session, const TZRequest &request)
    {
        try {
            return dispatcher.Dispatch(session, request, TVmSrDatabase::ForThisThread(dispatcher.Db().FileName()));
        } catch (const std::exception &e) {
            TZReply reply;
            reply.ReqId = request.ReqId;
            reply.Status = TZReplyStatus::ServerException;
            reply.ErrorText = QString::fromLocal8Bit(e.what());
            return reply;
        }
    }

    void Answered(const TOutcome &outcome)
    {
        FBusy = false;
        if (FSlotUser != 0)
            FServer.ReleaseRequestSlot(std::exchange(FSlotUser, qint16(0)));
        Release(FTaskHeld - FrameBytes(outcome.Unanswered, FLimits.MaxSmallFrame));
        if (FGone) {
            EndSession();
            FSocket->deleteLater();
            return;
        }
        if (!outcome.Decoded)
            Drop(0, QStringLiteral("Неверный формат запроса"));
        else if (!outcome.Answered)
            HandleHere(outcome.Request);
        FUnanswered = outcome.Unanswered;
        NoteAnswer();
        if (FHeldUser == 0 && FSession->LoggedIn())
            FServer.PlaceFreed();
        MoveHeldBytes();
        NoteEndTold();
        if (FLoginTimeOver) {
            CloseUnlessLoggedIn();
            if (FLoginTimeOver)
                return;
        }
        TouchIdle();
        ReadFrames();
    }

    // A login call, or the login keys asked by one that has none unused,
    // moves it toward a login; anything else asked with its keys in hand
    // does not: a client's next step after the keys is its login call.
    void NoteRequests(const QByteArrayList &batch)
    {
        FLoginCalled = std::any_of(batch.begin(), batch.end(), IsLoginCall);
        FKeysAsked = std::any_of(batch.begin(), batch.end(), IsKeysRequest);
        if (FLoginCalled)
            FLoggingIn = true;
        else if (FHasKeys)
            FLoggingIn = false;
        else
            FLoggingIn = FLoggingIn || FKeysAsked;
        FHasKeys = FHasKeys && !FLoginCalled;
    }

    // An answer moves a stranger on and gives it a client's pace to send
    // its next request (its keys answered, its login call). One that
    // refused its login shows nothing of a login unless it asks again
    // within that pace (a client's login round asks for fresh keys at once).
    void NoteAnswer()
    {
        FMovedAt = NowNs();
        FPace.setRemainingTime(FLimits.StrangerPaceMs);
        if (FLoginCalled && !FSession->LoggedIn()) {
            FLoggingIn = false;
            FHasKeys = false;
            ++FRefusals;
            FMoved.setRemainingTime(FLimits.StrangerPaceMs);
            return;
        }
        FMoved.setRemainingTime(FLimits.StrangerStillMs);
        FHasKeys = FHasKeys || (FKeysAsked && !FLoginCalled);
    }

    void Release(const TVmSrHeld &bytes)
    {
        FHeld = FHeld - bytes;
        FServer.HoldBytes(FHeldUser, -bytes);
    }

    // The bytes held count for the account logged in now.
    void MoveHeldBytes()
    {
        const qint16 user = FSession->LoggedIn() ? FSession->UserCd() : 0;
        if (user == FHeldUser)
            return;
        const TVmSrHeld all = FHeld + TVmSrHeld{0, FReplyHeld};
        FServer.HoldBytes(FHeldUser, -all);
        FHeldUser = user;
        FServer.HoldBytes(FHeldUser, all, true);
    }

    // A request about the connection itself.
    void HandleHere(const TZRequest &request)
    {
        if (request.Op == TZRequestOp::Hello) {
            Hello(request);
        } else if (request.Op == TZRequestOp::Bye) {
            FDropping = true;
            FSocket->disconnectFromHost();
        } else {
            Drop(request.ReqId, QStringLiteral("Запрос до приветствия"));
        }
    }

    void EndSession()
    {
        if (FEnded)
            return;
        FEnded = true;
        FDispatcher.EndSession(*FSession);
    }

    void Hello(const TZRequest &request)
    {
        TZReply reply;
        reply.ReqId = request.ReqId;
        if (request.ServerName.compare(QLatin1String(ZVmSrServerName), Qt::CaseInsensitive) != 0
            || request.ServerGUID.compare(QLatin1String(ZVmSrServerGUID), Qt::CaseInsensitive) != 0) {
            reply.Status = TZReplyStatus::ServerException;
            reply.ErrorText = QStringLiteral("Класс не зарегистрирован");
        } else {
            FGreeted = true;
        }
        Send(reply, TZRequestOp::Hello);
    }

    void Send(const TZReply &reply, TZRequestOp op) { Write(reply.EncodeFrame(op)); }

    // A reply larger than a small frame counts against request memory
    // until the socket has handed it on; one beyond its account's share is
    // answered with a refusal instead, so that replies a client leaves
    // unread stay within that share.
    void Reply(const QByteArrayList &frame, quint32 reqId, TZRequestOp op)
    {
        qint64 bytes = 0;
        for (const QByteArray &part : frame)
            bytes += part.size();
        if (bytes > FLimits.MaxSmallFrame) {
            if (!FServer.HoldReply(this, FHeldUser, bytes)) {
                TZReply refusal;
                refusal.ReqId = reqId;
                refusal.Status = TZReplyStatus::ServerException;
                refusal.ErrorText =
                    QStringLiteral("Недостаточно памяти сервера для ответа: прочитайте прежние ответы или "
                                   "повторите запрос позже");
                Send(refusal, op);
                return;
            }
            FReplyHeld += bytes;
        }
        Write(frame);
        ReleaseSent();
    }

    // Gives back the reply bytes the socket has handed on.
    void ReleaseSent()
    {
        const qint64 kept = qMin(FReplyHeld, FSocket->bytesToWrite());
        if (kept == FReplyHeld)
            return;
        FServer.HoldBytes(FHeldUser, {0, kept - FReplyHeld});
        FReplyHeld = kept;
    }

    // The parts of a frame go to the socket as they are: the socket keeps
    // a large part without copying it. They are handed to the kernel at
    // once rather than on the next turn of the event loop.
    void Write(const QByteArrayList &frame)
    {
        NoteRequestAhead();
        for (const QByteArray &part : frame)
            FSocket->write(part);
        FSocket->flush();
    }

    // A stranger's request already there, read or not, when the one before
    // it begins to be answered or its answer goes out was sent without
    // waiting for that answer, as no client does before its login.
    void NoteRequestAhead()
    {
        if (FSentAhead || FSession->LoggedIn())
            return;
        FSentAhead = FReader.Missing() > 0 || BytesUnread();
    }

    // Bytes it sent wait to be read, in the socket or still in the kernel.
    bool BytesUnread() const { return FSocket->bytesAvailable() > 0 || KernelUnread(); }
    bool KernelUnread() const
    {
        int unread = 0;
        return ioctl(int(FSocket->socketDescriptor()), FIONREAD, &unread) == 0 && unread > 0;
    }

    // Answers a request the protocol does not allow and closes the
    // connection: the byte stream can no longer be trusted.
    void Drop(quint32 reqId, const QString &text)
    {
        if (FDropping)
            return;
        FDropping = true;
        TZReply reply;
        reply.ReqId = reqId;
        reply.Status = TZReplyStatus::ProtocolError;
        reply.ErrorText = text;
        Send(reply, TZRequestOp::Bye);
        FSocket->disconnectFromHost();
    }

    // A request still being answered ends the session when it is done.
    void Gone()
    {
        if (FGone)
            return;
        FGone = true;
        FShare->Gone = true;
        FSession->Cancel();
        if (FBusy)
            return;
        EndSession();
        FSocket->deleteLater();
    }

    QTcpSocket *FSocket;
    TVmSrDispatcher &FDispatcher;
    TVmSrServer &FServer;
    TVmSrLimits FLimits;
    QHostAddress FPeerAddress;
    std::shared_ptr<TVmSrSession> FSession; // shared with the request being answered
    std::shared_ptr<TTaskShare> FShare = std::make_shared<TTaskShare>();
    TZFrameReader FReader;
    QByteArrayList FUnanswered; // requests read, left over from a batch
    QTimer FIdle;
    QTimer FLoginDeadline;
    QDeadlineTimer FSettling;  // its first seconds
    QDeadlineTimer FMoved;     // a while after its last whole frame or answer; expired at first
    QDeadlineTimer FPace;      // a client's pace after its last answer, or its admission
    qint64 FMovedAt = NowNs(); // its last whole frame or answer, else its arrival
    TVmSrHeld FHeld;           // request bytes read and not yet answered
    TVmSrHeld FTaskHeld;       // of them, the batch being answered
    qint64 FReplyHeld = 0;     // large reply bytes not yet handed on
    qint16 FHeldUser = 0;      // the account they count for
    qint16 FSlotUser = 0;      // the account whose request slot the batch holds
    bool FEndedByServer = false;
    bool FEndTold = false; // of the end, by a reply
    bool FLoginTimeOver = false;
    bool FBusy = false;
    bool FEnded = false;
    bool FGreeted = false;
    bool FLoggingIn = false;   // it asked to log in, and no login was refused since
    bool FLoginCalled = false; // the batch being answered holds a login call
    bool FKeysAsked = false;   // the batch being answered holds a login-key request
    bool FHasKeys = false;     // its keys were answered and no login call came since
    int FRefusals = 0;         // logins refused
    bool FFramed = false;      // a whole frame came
    bool FSentAhead = false;   // a request came before the answer to the one before went out
    bool FDropping = false;
    bool FGone = false;
};

TVmSrServer::TVmSrServer(TVmSrDispatcher &dispatcher, QObject *parent)
    : QObject(parent),
      FDispatcher(dispatcher),
      FServer(new QTcpServer(this)),
      FReportPool(new QThreadPool(this)),
      FQuickPool(new QThreadPool(this)),
      FPasswordPool(new QThreadPool(this)),
      FRoomTimer(new QTimer(this))
{
    // The newcomers waiting for a place try again this often.
    constexpr int RoomRetryMs = 100;
    FRoomTimer->setSingleShot(true);
    FRoomTimer->setInterval(RoomRetryMs);
    connect(FRoomTimer, &QTimer::timeout, this, &TVmSrServer::AdmitWaiting);
    FReportPool->setMaxThreadCount(dispatcher.Limits().ReportThreads);
    FQuickPool->setMaxThreadCount(dispatcher.Limits().QuickThreads);
    FPasswordPool->setMaxThreadCount(dispatcher.Limits().PasswordThreads);
    FClock.start();
    connect(FServer, &QTcpServer::newConnection, this, &TVmSrServer::AcceptPending);
}

TVmSrServer::~TVmSrServer()
{
    // Requests being answered finish first; sessions end before the server
    // goes: their sockets must not report a disconnection to a
    // half-destroyed server.
    for (TVmSrConnection *connection : std::as_const(FConnections))
        connection->Cancel();
    FReportPool->waitForDone();
    FQuickPool->waitForDone();
    FPasswordPool->waitForDone();
    const auto sockets = findChildren<QTcpSocket *>(Qt::FindDirectChildrenOnly);
    for (QTcpSocket *socket : sockets) {
        socket->disconnect();
        delete socket;
    }
}

QThreadPool &TVmSrServer::Lane(TVmSrLane lane)
{
    switch (lane) {
    case TVmSrLane::Report:
        return *FReportPool;
    case TVmSrLane::PasswordCheck:
        return *FPasswordPool;
    case TVmSrLane::Quick:
        break;
    }
    return *FQuickPool;
}

bool TVmSrServer::Listen(const QHostAddress &address, quint16 port)
{
    return FServer->listen(address, port);
}

quint16 TVmSrServer::Port() const
{
    return FServer->serverPort();
}

QString TVmSrServer::ErrorString() const
{
    return FServer->errorString();
}

bool TVmSrServer::TakeRequestSlot(qint16 userCd, TVmSrConnection *connection)
{
    TAccount &account = FAccounts[userCd];
    if (account.InFlight < FDispatcher.Limits().MaxRequestsPerUser) {
        ++account.InFlight;
        return true;
    }
    if (!account.Waiting.contains(connection))
        account.Waiting.append(connection);
    return false;
}

void TVmSrServer::ReleaseRequestSlot(qint16 userCd)
{
    TAccount &account = FAccounts[userCd];
    --account.InFlight;
    while (!account.Waiting.isEmpty()) {
        const QPointer<TVmSrConnection> next = account.Waiting.takeFirst();
        if (next) {
            QMetaObject::invokeMethod(
                next,
                [next] {
                    if (next)
                        next->Resume();
                },
                Qt::QueuedConnection);
            break;
        }
    }
    if (account.InFlight == 0 && account.Bytes == 0 && account.Waiting.isEmpty())
        FAccounts.remove(userCd);
}

bool TVmSrServer::HoldBytes(qint16 userCd, const TVmSrHeld &bytes, bool force)
{
    const TVmSrLimits &limits = FDispatcher.Limits();
    TAccount &account = FAccounts[userCd];
    if (bytes.Total() > 0 && !force
        && (FBytes + bytes.Total() > limits.MaxRequestBytes
            || (bytes.Large > 0 && FLargeBytes + bytes.Large > limits.MaxRequestBytes - limits.SmallFrameReserve())
            || (userCd != 0 && account.Bytes + bytes.Total() > limits.RequestShareOfAccount())))
        return false;
    account.Bytes += bytes.Total();
    FBytes += bytes.Total();
    FLargeBytes += bytes.Large;
    if (account.InFlight == 0 && account.Bytes == 0 && account.Waiting.isEmpty())
        FAccounts.remove(userCd);
    return true;
}

bool TVmSrServer::HoldForReading(TVmSrConnection *reader, qint16 userCd, const TVmSrHeld &bytes)
{
    while (!HoldBytes(userCd, bytes)) {
        const bool accountShort =
            userCd != 0 && FAccounts.value(userCd).Bytes + bytes.Total() > FDispatcher.Limits().RequestShareOfAccount();
        TVmSrConnection *largest =
            LargestUnfinished(reader, reader->Unfinished() + bytes.Total(), accountShort ? userCd : -1);
        if (!largest)
            return false;
        largest->DropForMemory();
    }
    return true;
}

bool TVmSrServer::HoldReply(TVmSrConnection *owner, qint16 userCd, qint64 bytes)
{
    if (userCd != 0 && FAccounts.value(userCd).Bytes + bytes > FDispatcher.Limits().RequestShareOfAccount())
        return false;
    while (!HoldBytes(userCd, {0, bytes})) {
        TVmSrConnection *largest = LargestUnfinished(owner, 0, -1);
        if (!largest)
            return HoldBytes(userCd, {0, bytes}, true);
        largest->DropForMemory();
    }
    return true;
}

TVmSrConnection *TVmSrServer::LargestUnfinished(const TVmSrConnection *except, qint64 above, int userCd) const
{
    TVmSrConnection *largest = nullptr;
    for (TVmSrConnection *connection : FConnections)
        if (connection != except && !connection->Leaving() && connection->Unfinished() > above
            && (userCd < 0 || connection->HeldUser() == userCd)
            && (!largest || connection->Unfinished() > largest->Unfinished()))
            largest = connection;
    return largest;
}

// Connections beyond a peer's accepts in a second are closed at once,
// before anything of theirs is read, so that a churning address costs
// little. The others join the newcomers waiting for a place and take one
// in turn (AdmitWaiting); one that finds none waits only while its address
// has fewer waiting than an address may hold. When the line is longer than
// the strangers' places, a newcomer waiting takes the place of a stranger
// that guards no login (AdmitAtTheDoor); else the newest is closed.
void TVmSrServer::AcceptPending()
{
    const TVmSrLimits &limits = FDispatcher.Limits();
    while (QTcpSocket *socket = FServer->nextPendingConnection()) {
        const QHostAddress peer = socket->peerAddress();
        if (!TakeAcceptToken(peer)) {
            Refuse(socket);
            continue;
        }
        socket->setParent(this);
        socket->setReadBufferSize(limits.MaxFrameBeforeLogin);
        FWaiting.append({socket, peer, QDeadlineTimer(qint64(limits.IdleSecondsBeforeLogin) * 1000)});
        AdmitWaiting();
        if (FWaiting.isEmpty() || FWaiting.last().Socket != socket)
            continue;
        const auto sameAddress = [&peer](const TWaiting &waiting) { return waiting.Peer == peer; };
        if (std::count_if(FWaiting.cbegin(), FWaiting.cend(), sameAddress) > limits.MaxStrangersPerPeer
            || (FWaiting.size() > limits.MaxStrangers && !AdmitAtTheDoor())) {
            FWaiting.removeLast();
            Refuse(socket);
        }
    }
}

void TVmSrServer::Refuse(QTcpSocket *socket)
{
    socket->abort();
    socket->deleteLater();
}

void TVmSrServer::PlaceFreed()
{
    QMetaObject::invokeMethod(
        this, [this] { AdmitWaiting(); }, Qt::QueuedConnection);
}

bool TVmSrServer::IsWaiting(const TWaiting &waiting)
{
    return waiting.Socket && waiting.Socket->state() == QAbstractSocket::ConnectedState
           && !waiting.Deadline.hasExpired();
}

void TVmSrServer::AdmitWaiting()
{
    for (qsizetype i = 0; i < FWaiting.size();) {
        const TWaiting waiting = FWaiting.at(i);
        if (IsWaiting(waiting) && !MakeRoomForStranger(waiting.Peer)) {
            ++i;
            continue;
        }
        FWaiting.removeAt(i);
        if (IsWaiting(waiting))
            Admit(waiting);
        else if (waiting.Socket)
            Refuse(waiting.Socket);
    }
    // Strangers settle, stop or leave: those still waiting try again.
    if (FWaiting.isEmpty())
        FRoomTimer->stop();
    else if (!FRoomTimer->isActive())
        FRoomTimer->start();
}

bool TVmSrServer::AdmitAtTheDoor()
{
    for (qsizetype i = 0; i < FWaiting.size(); ++i) {
        const TWaiting waiting = FWaiting.at(i);
        if (IsWaiting(waiting) && MakeRoomForStranger(waiting.Peer, true)) {
            FWaiting.removeAt(i);
            Admit(waiting);
            return true;
        }
    }
    return false;
}

void TVmSrServer::Admit(const TWaiting &waiting)
{
    const qint16 userIndex = FUserIndexes.Take();
    auto *connection = new TVmSrConnection(waiting.Socket, FDispatcher, *this, userIndex, waiting.Deadline);
    FConnections.insert(connection);
    connect(connection, &QObject::destroyed, this, [this, connection, userIndex] {
        FConnections.remove(connection);
        FUserIndexes.Give(userIndex);
        PlaceFreed();
    });
    // What came while it waited is read at once: it has shown what it sent.
    connection->Arrive();
}

bool TVmSrServer::TakeAcceptToken(const QHostAddress &peer)
{
    const double perSecond = FDispatcher.Limits().AcceptsPerPeerPerSecond;
    const qint64 now = FClock.elapsed();
    // An address is forgotten once its bucket is full again.
    FAccepts.removeIf([now](const auto &entry) { return now - entry.value().AtMs >= 1000; });
    const auto found = FAccepts.constFind(peer);
    TAcceptBucket bucket = found == FAccepts.constEnd() ? TAcceptBucket{perSecond, now} : *found;
    bucket.Tokens = qMin(perSecond, bucket.Tokens + double(now - bucket.AtMs) * perSecond / 1000.0);
    bucket.AtMs = now;
    const bool taken = bucket.Tokens >= 1.0;
    if (taken)
        bucket.Tokens -= 1.0;
    FAccepts.insert(peer, bucket);
    return taken;
}

TVmSrServer::TStrangers TVmSrServer::Strangers() const
{
    TStrangers strangers;
    for (const TVmSrConnection *connection : FConnections) {
        strangers.Open += connection->Leaving() ? 0 : 1;
        if (connection->IsStranger())
            ++strangers.ByPeer[connection->PeerAddress()];
    }
    for (const int count : std::as_const(strangers.ByPeer))
        strangers.Total += count;
    return strangers;
}

int TVmSrServer::Share(const TStrangers &strangers, const QHostAddress &peer) const
{
    const TVmSrLimits &limits = FDispatcher.Limits();
    const qsizetype addresses = strangers.ByPeer.size() + (strangers.ByPeer.contains(peer) ? 0 : 1);
    return std::clamp(int(limits.MaxStrangers / addresses), 1, limits.MaxStrangersPerPeer);
}

bool TVmSrServer::MakeRoomForStranger(const QHostAddress &peer, bool atTheDoor)
{
    const TVmSrLimits &limits = FDispatcher.Limits();
    const TStrangers strangers = Strangers();
    const int own = strangers.ByPeer.value(peer);
    const bool full = strangers.Total >= limits.MaxStrangers || strangers.Open >= limits.MaxConnections;
    if (own < limits.MaxStrangersPerPeer && !full)
        return true;
    const bool ownOnly = own >= limits.MaxStrangersPerPeer || own > Share(strangers, peer);
    TVmSrConnection *stranger = StrangerToClose(strangers, peer, ownOnly, atTheDoor);
    if (stranger)
        stranger->Evict();
    return stranger != nullptr;
}

TVmSrConnection *TVmSrServer::StrangerToClose(const TStrangers &strangers, const QHostAddress &peer, bool ownOnly,
                                              bool atTheDoor) const
{
    const int share = Share(strangers, peer);
    // Who goes first: of an address over its share, then one that sent
    // ahead of its answers, then by what it has shown, then by when it
    // moved (its pace restarts when it moves, so one idle past a client's
    // pace moved less lately than one keeping it).
    using TRank = std::tuple<int, bool, int, qint64>;
    TVmSrConnection *chosen = nullptr;
    TRank chosenRank;
    for (TVmSrConnection *connection : FConnections) {
        if (!connection->IsStranger() || connection->LoginComputed() || (ownOnly && connection->PeerAddress() != peer))
            continue;
        const int held = strangers.ByPeer.value(connection->PeerAddress());
        const bool overShare = !ownOnly && held > share;
        const TVmSrShown shown = connection->Shown();
        // A stranger logging in keeps its place while it settles, and one
        // that greets or calls does against another address's newcomer:
        // else every newcomer would close one, strangers coming back at once
        // would close the next, and so on at the speed of reconnection
        // through every place.
        // At the door only a client's login call waiting for its check keeps
        // it: a greeting and the keys' answer cost little, what a place
        // guards is a client's login being computed, and one that sent ahead
        // of its answers is no client. A client keeping its pace goes only
        // after every stranger that does not, so that a flood moving more
        // lately does not close it between two of its steps.
        const bool keeps = shown == TVmSrShown::LoggingIn || (shown == TVmSrShown::Greeting && !ownOnly);
        const bool guardsALogin = connection->AwaitsPasswordCheck() && !connection->SentAhead();
        if (keeps && (atTheDoor ? guardsALogin : connection->Settling()))
            continue;
        const int shownRank = atTheDoor ? std::min(ShownRank(shown), 1) : ShownRank(shown);
        const TRank rank(overShare ? -held : 0, !connection->SentAhead(), shownRank, connection->MovedAt());
        if (!chosen || rank < chosenRank) {
            chosen = connection;
            chosenRank = rank;
        }
    }
    return chosen;
}
