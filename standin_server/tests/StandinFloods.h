#pragma once
// Strangers flooding a stand-in's login lane, as the strangers' rows run
// them in the test's process and standin_flood runs them in a process of
// its own: the frames they send, their connections from chosen loopback
// addresses, and the floods themselves.
#include "StandinLoginClient.h"
#include "platform/remote/DispCatalogue.h"
#include "platform/remote/FrameCodec.h"
#include "testing/TestWait.h"
#include <QElapsedTimer>
#include <QtEndian>
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <deque>
#include <fcntl.h>
#include <functional>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

// The greeting's frame.
inline QByteArray HelloFrame()
{
    TZRequest hello;
    hello.Op = TZRequestOp::Hello;
    hello.ServerName = QString::fromLatin1(ZVmSrServerName);
    hello.ServerGUID = QString::fromLatin1(ZVmSrServerGUID);
    return ZFrame(hello.Encode());
}

// The frame of a method call, its arguments filled up to the signature's.
inline QByteArray CallFrame(qint32 dispId, QVariantList args = {})
{
    TZRequest call;
    call.Op = TZRequestOp::Call;
    call.DispId = dispId;
    call.Args = std::move(args);
    call.Args.resize(ZFindDispSignature(dispId)->Params.size());
    return ZFrame(call.Encode());
}

// Takes the first whole frame from the front of the bytes read, its payload
// into payload when one is given; false while none is whole.
inline bool TakeFrame(QByteArray &unread, QByteArray *payload = nullptr)
{
    if (unread.size() < 4 || unread.size() < 4 + qFromBigEndian<quint32>(unread.constData()))
        return false;
    const qsizetype length = qFromBigEndian<quint32>(unread.constData());
    if (payload)
        *payload = unread.mid(4, length);
    unread.remove(0, 4 + length);
    return true;
}

// A connection to the server's port from the loopback address given; -1
// when it cannot be made within a second (a server flooded with
// connections drops some before it accepts them).
inline int ConnectFrom(quint16 port, const char *address)
{
    sockaddr_in local{};
    local.sin_family = AF_INET;
    inet_pton(AF_INET, address, &local.sin_addr);
    sockaddr_in server{};
    server.sin_family = AF_INET;
    server.sin_port = htons(port);
    inet_pton(AF_INET, "127.0.0.1", &server.sin_addr);
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    const int flags = fcntl(fd, F_GETFL);
    fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    pollfd connected{fd, POLLOUT, 0};
    int error = 0;
    socklen_t size = sizeof error;
    if (bind(fd, reinterpret_cast<sockaddr *>(&local), sizeof local) == 0
        && (connect(fd, reinterpret_cast<sockaddr *>(&server), sizeof server) == 0
            || (errno == EINPROGRESS && poll(&connected, 1, 1000) == 1
                && getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0))) {
        fcntl(fd, F_SETFL, flags);
        return fd;
    }
    close(fd);
    return -1;
}

// A login call of a name no account has with a wrong password, its secrets
// enciphered as the keys' reply asks.
inline QByteArray WrongLogin(const QVariantList &keys, const QString &name)
{
    TZRsaApi rsa;
    rsa.SetPublicKey(FromWire(ZDispOut(keys, ZArg::GetLoginKeys::KeyText)));
    const QString prefix = FromWire(ZDispOut(keys, ZArg::GetLoginKeys::Prefix));
    return CallFrame(ZDisp::Login, {Secret(rsa, prefix + name), Secret(rsa, prefix + "wrong-password"),
                                    Secret(rsa, prefix + "session-key"), Secret(rsa, prefix + "00-00-00-00-00-00"), 0,
                                    QVariantList{"6.0.0.1", false, false, true, 4}});
}

// Strangers that ask for the login keys on each of their connections, until
// the object goes: each place connects from its next address, greets, asks
// for the login keys (with its greeting at once, or at a client's pace once
// the greeting's answer came) and then, as the object was made, leaves, logs
// in once with a name no account has and a wrong password, or does so again
// and again on that connection; it closes once done and, then or as soon as
// the server closes it, starts again on a fresh connection.
class TWrongLogins
{
public:
    // The address of a place's connection of the turn given.
    using TAddress = std::function<QString(int place, int turn)>;
    enum class TUntil {
        TheKeys,
        OneWrongLogin,
        NoEnd,
    };

    TWrongLogins(quint16 port, int places, const TAddress &address, TUntil until = TUntil::OneWrongLogin,
                 bool atAClientsPace = false)
    {
        for (int place = 0; place < places; ++place)
            FThreads.emplace_back([this, port, place, address, until, atAClientsPace] {
                Run(port, place, address, until, atAClientsPace);
            });
    }
    ~TWrongLogins()
    {
        FStop = true;
        for (std::thread &thread : FThreads)
            thread.join();
    }

    // Logins the server answered (login keys when they leave after them).
    int Answered() const { return FAnswered; }

private:
    void Run(quint16 port, int place, const TAddress &address, TUntil until, bool atAClientsPace)
    {
        const QByteArray keysRequest = CallFrame(ZDisp::GetLoginKeys);
        const QByteArray opening = atAClientsPace ? HelloFrame() : HelloFrame() + keysRequest;
        for (int turn = 0; !FStop; ++turn) {
            const int fd = ConnectFrom(port, address(place, turn).toLatin1().constData());
            if (fd < 0)
                continue;
            QByteArray unread;
            bool on = Send(fd, opening) && Await(fd, unread, TZRequestOp::Hello)
                      && (!atAClientsPace || Send(fd, keysRequest));
            for (int login = 0; on && !FStop; ++login) {
                const std::optional<TZReply> keys = Await(fd, unread, TZRequestOp::Call);
                if (!keys || until == TUntil::TheKeys) {
                    FAnswered += keys ? 1 : 0;
                    break;
                }
                const QString name = QStringLiteral("NOBODY-%1-%2-%3").arg(place).arg(turn).arg(login);
                on = Send(fd, WrongLogin(keys->Args, name)) && Await(fd, unread, TZRequestOp::Call);
                FAnswered += on ? 1 : 0;
                on = on && until == TUntil::NoEnd && Send(fd, keysRequest);
            }
            close(fd);
            // As a client greeting again and again, ten times a second.
            if (until == TUntil::TheKeys)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }

    static bool Send(int fd, const QByteArray &bytes)
    {
        return send(fd, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL) == bytes.size();
    }

    // The next reply, to a request of the operation; none when the
    // connection went, the object is going or nothing came for a while.
    std::optional<TZReply> Await(int fd, QByteArray &unread, TZRequestOp op) const
    {
        QByteArray payload;
        QElapsedTimer waited;
        waited.start();
        while (!TakeFrame(unread, &payload)) {
            if (FStop || waited.elapsed() > VmTest::WaitDeadline.count())
                return std::nullopt;
            pollfd readable{fd, POLLIN, 0};
            if (poll(&readable, 1, 100) <= 0)
                continue;
            char buffer[4096];
            const ssize_t got = recv(fd, buffer, sizeof buffer, 0);
            if (got <= 0)
                return std::nullopt;
            unread.append(buffer, got);
        }
        TZReply reply;
        if (!TZReply::Decode(payload, op, reply))
            return std::nullopt;
        return reply;
    }

    std::atomic<bool> FStop = false;
    std::atomic<int> FAnswered = 0;
    std::vector<std::thread> FThreads;
};

// Connections opened so many a second until the object goes, each from
// the address given for its number, the newest of them kept open (the
// server may close them first). Each sends nothing, or its greeting and
// the login-key request at once and reads nothing more, or then, once its
// keys came, a wrong login, and reads nothing more; or it logs in wrongly
// at a client's pace: it greets, asks for the keys once the greeting's
// answer came, sends the wrong login once the keys came, and closes once
// the login's answer came.
class TFlood
{
public:
    using TAddress = std::function<QString(int number)>;
    enum class TOpening {
        Nothing,
        GreetingAndKeys,
        WrongLoginAfterKeys,
        WrongLoginAtAClientsPace,
    };

    TFlood(quint16 port, int perSecond, TAddress address, TOpening opening)
        : FThread(
            [this, port, perSecond, address = std::move(address), opening] { Run(port, perSecond, address, opening); })
    {}
    ~TFlood()
    {
        FStop = true;
        FThread.join();
    }

    int Opened() const { return FOpened; }
    int WrongLogins() const { return FLogins; }
    int WrongLoginsAnswered() const { return FAnswered; }
    // The longest its connections waited for their next step to be looked
    // at: at a client's pace while well below the server's.
    int SlowestTurnMs() const { return FSlowestTurnMs; }

private:
    // A connection waiting for its next reply, and what came of its replies.
    struct TAwaiting
    {
        int Fd = -1;
        QByteArray Unread;
        int Replies = 0;
    };

    void Run(quint16 port, int perSecond, const TAddress &address, TOpening opening)
    {
        constexpr size_t Kept = 600;
        const bool paced = opening == TOpening::WrongLoginAtAClientsPace;
        const QByteArray greeting = paced ? HelloFrame() : HelloFrame() + CallFrame(ZDisp::GetLoginKeys);
        std::deque<int> kept;
        std::vector<TAwaiting> awaiting;
        QElapsedTimer clock;
        clock.start();
        QElapsedTimer turn;
        turn.start();
        for (int number = 0; !FStop;) {
            FSlowestTurnMs = std::max(FSlowestTurnMs.load(), int(turn.restart()));
            for (; !FStop && number < clock.elapsed() * perSecond / 1000; ++number) {
                const int fd = ConnectFrom(port, address(number).toLatin1().constData());
                if (fd < 0)
                    continue;
                ++FOpened;
                if (opening != TOpening::Nothing)
                    send(fd, greeting.constData(), size_t(greeting.size()), MSG_NOSIGNAL);
                if (opening == TOpening::WrongLoginAfterKeys || paced)
                    awaiting.push_back({fd, {}, 0});
                kept.push_back(fd);
                if (kept.size() > Kept) {
                    std::erase_if(awaiting, [fd = kept.front()](const TAwaiting &a) { return a.Fd == fd; });
                    close(kept.front());
                    kept.pop_front();
                }
            }
            std::erase_if(awaiting, [&](TAwaiting &a) {
                const bool done = paced ? LoggedInAtAClientsPace(a, number) : LoggedInWrongly(a, number);
                if (done && paced) {
                    std::erase(kept, a.Fd);
                    close(a.Fd);
                }
                return done;
            });
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        for (const int fd : kept)
            close(fd);
    }

    // Takes what the server sent; false when the connection went.
    static bool Receive(TAwaiting &awaiting)
    {
        char buffer[4096];
        ssize_t got = 0;
        while ((got = recv(awaiting.Fd, buffer, sizeof buffer, MSG_DONTWAIT)) > 0)
            awaiting.Unread.append(buffer, got);
        return got != 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }

    // Sends the wrong login once the greeting's and the keys' replies came;
    // true when it is sent or the connection went.
    bool LoggedInWrongly(TAwaiting &awaiting, int number)
    {
        if (!Receive(awaiting))
            return true;
        QByteArray replies = awaiting.Unread;
        QByteArray keys;
        TZReply reply;
        if (!TakeFrame(replies) || !TakeFrame(replies, &keys) || !TZReply::Decode(keys, TZRequestOp::Call, reply))
            return false;
        SendWrongLogin(awaiting, reply, number);
        return true;
    }

    // Sends each step once the answer before it came: the keys' request
    // after the greeting's, the wrong login after the keys; true once the
    // login was answered or the connection went.
    bool LoggedInAtAClientsPace(TAwaiting &awaiting, int number)
    {
        if (!Receive(awaiting))
            return true;
        QByteArray payload;
        while (TakeFrame(awaiting.Unread, &payload)) {
            switch (++awaiting.Replies) {
            case 1: {
                const QByteArray keys = CallFrame(ZDisp::GetLoginKeys);
                send(awaiting.Fd, keys.constData(), size_t(keys.size()), MSG_NOSIGNAL);
                break;
            }
            case 2: {
                TZReply reply;
                if (!TZReply::Decode(payload, TZRequestOp::Call, reply))
                    return true;
                SendWrongLogin(awaiting, reply, number);
                break;
            }
            default:
                ++FAnswered;
                return true;
            }
        }
        return false;
    }

    void SendWrongLogin(const TAwaiting &awaiting, const TZReply &keys, int number)
    {
        const QByteArray login = WrongLogin(keys.Args, QStringLiteral("NOBODY-%1").arg(number));
        FLogins += send(awaiting.Fd, login.constData(), size_t(login.size()), MSG_NOSIGNAL) == login.size() ? 1 : 0;
    }

    std::atomic<bool> FStop = false;
    std::atomic<int> FOpened = 0;
    std::atomic<int> FLogins = 0;
    std::atomic<int> FAnswered = 0;
    std::atomic<int> FSlowestTurnMs = 0;
    std::thread FThread;
};

// The flood's addresses: a fresh one for each connection, or one of its
// own for each connection logging in again and again.
inline QString FloodFreshAddress(int number)
{
    return QStringLiteral("127.1.%1.%2").arg(number / 250 % 250).arg(2 + number % 250);
}

inline QString AddressOfItsOwn(int place, int)
{
    return QStringLiteral("127.0.10.%1").arg(2 + place);
}
