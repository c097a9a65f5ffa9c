/*
 * Gives blocking TCP with bounded waits on top of a non-blocking POSIX socket. Connect resolves
 * the host and tries each address in turn until one connects or the deadline passes. WriteAll
 * gathers a list of byte arrays into sendmsg calls, and Read takes one recv. Whenever the kernel
 * would block, poll waits on the same deadline. Each failure leaves a readable text in FError and
 * reports false or Failed rather than throwing.
 */
#include "platform/remote/TZTcpStream.h"
#include <QList>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

namespace {

// Room in the kernel for replies on their way, so that a large reply
// streams without the server waiting for the client to read.
constexpr int ReceiveBufferBytes = 4 * 1024 * 1024;

QString ErrnoText(int error)
{
    switch (error) {
    case ECONNREFUSED:
        return QStringLiteral("сервер отказал в соединении");
    case ECONNRESET:
    case EPIPE:
        return QStringLiteral("соединение разорвано сервером");
    case ETIMEDOUT:
        return QStringLiteral("сервер не ответил за отведенное время");
    case EHOSTUNREACH:
    case ENETUNREACH:
        return QStringLiteral("сервер недоступен");
    default:
        // Other errors fall back to the system's own localized message.
        return QString::fromLocal8Bit(strerror(error));
    }
}

// poll()'s time: -1 waits for ever.
int Remaining(QDeadlineTimer deadline)
{
    if (deadline.isForever())
        return -1;
    // An expired deadline gives 0, so poll only checks and returns; very long waits are clamped to
    // what int can hold.
    return int(qBound<qint64>(0, deadline.remainingTime(), qint64(INT_MAX)));
}

void SetOption(int fd, int level, int name, int value)
{
    // A refused option leaves the kernel's default, which still works.
    setsockopt(fd, level, name, &value, sizeof value);
}

} // namespace

TZTcpStream::~TZTcpStream()
{
    Close();
}

void TZTcpStream::Close()
{
    if (FFd >= 0)
        ::close(FFd);
    FFd = -1;
}

bool TZTcpStream::Fail(const QString &text)
{
    FError = text;
    return false;
}

bool TZTcpStream::FailErrno(int error)
{
    return Fail(ErrnoText(error));
}

bool TZTcpStream::Connect(const QString &host, quint16 port, int timeoutMs)
{
    // Closing first lets one stream object be connected again.
    Close();
    FError.clear();
    const QDeadlineTimer deadline(timeoutMs);
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    // AI_NUMERICSERV, since the port is passed as digits; AF_UNSPEC lets both IPv4 and IPv6
    // addresses be tried.
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo *found = nullptr;
    const int resolved = getaddrinfo(host.toUtf8().constData(), QByteArray::number(port).constData(), &hints, &found);
    if (resolved != 0)
        return Fail(resolved == EAI_NONAME || resolved == EAI_NODATA
                        ? QStringLiteral("компьютер %1 не найден").arg(host)
                        : QString::fromLocal8Bit(gai_strerror(resolved)));
    bool connected = false;
    for (const addrinfo *a = found; a && !connected && !deadline.hasExpired(); a = a->ai_next)
        connected = ConnectTo(*a, deadline);
    freeaddrinfo(found);
    // FError is still empty only when no address was tried before the deadline passed.
    if (!connected && FError.isEmpty())
        FailErrno(ETIMEDOUT);
    return connected;
}

bool TZTcpStream::ConnectTo(const addrinfo &address, QDeadlineTimer deadline)
{
    FFd = ::socket(address.ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (FFd < 0)
        return FailErrno(errno);
    // Set before connecting, so that the window offered covers it.
    SetOption(FFd, SOL_SOCKET, SO_RCVBUF, ReceiveBufferBytes);
    int error = 0;
    // A non-blocking connect normally returns EINPROGRESS; once the socket becomes writable,
    // SO_ERROR gives the real outcome, 0 on success.
    if (::connect(FFd, address.ai_addr, address.ai_addrlen) != 0) {
        error = errno;
        if (error == EINPROGRESS) {
            socklen_t length = sizeof error;
            if (!WaitFor(POLLOUT, Remaining(deadline)))
                error = ETIMEDOUT;
            else if (getsockopt(FFd, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
                error = errno;
        }
    }
    if (error != 0) {
        // Closing sets FFd to -1, so the next address starts with a fresh socket.
        Close();
        return FailErrno(error);
    }
    // Requests go out at once, not held back until the last is acknowledged.
    SetOption(FFd, IPPROTO_TCP, TCP_NODELAY, 1);
    // Clears the text left by an earlier address that failed.
    FError.clear();
    return true;
}

bool TZTcpStream::WaitFor(short events, qint64 ms)
{
    QDeadlineTimer deadline(ms);
    pollfd p{FFd, events, 0};
    for (;;) {
        const int ready = ::poll(&p, 1, Remaining(deadline));
        if (ready > 0)
            return true; // an error or hang-up shows in the read or write that follows
        // An interrupted poll is retried with the time that remains, since the deadline was fixed
        // on entry.
        if (ready == 0 || errno != EINTR)
            return false;
    }
}

bool TZTcpStream::WaitReadable(qint64 ms)
{
    // A closed stream is never readable.
    return FFd >= 0 && WaitFor(POLLIN, ms);
}

bool TZTcpStream::WriteAll(const QByteArrayList &parts, QDeadlineTimer deadline)
{
    if (FFd < 0)
        return Fail(QStringLiteral("нет соединения"));
    QList<iovec> pending;
    for (const QByteArray &part : parts) {
        // Empty parts are skipped. Each iovec points into the caller's arrays, which stay alive
        // for the call.
        if (!part.isEmpty())
            pending.append(iovec{const_cast<char *>(part.constData()), size_t(part.size())});
    }
    qsizetype first = 0;
    while (first < pending.size()) {
        msghdr message{};
        message.msg_iov = pending.data() + first;
        // At most IOV_MAX parts go into one sendmsg; the rest follow on later turns of the loop.
        message.msg_iovlen = size_t(qMin<qsizetype>(pending.size() - first, IOV_MAX));
        // MSG_NOSIGNAL makes a closed peer show up as EPIPE instead of a SIGPIPE signal.
        const ssize_t sent = ::sendmsg(FFd, &message, MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EINTR)
                continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK)
                return FailErrno(errno);
            if (deadline.hasExpired() || !WaitFor(POLLOUT, Remaining(deadline)))
                return FailErrno(ETIMEDOUT);
            continue;
        }
        // Drops the parts sent whole and moves into the one sent in part.
        size_t left = size_t(sent);
        // For example, with parts of 4 and 100 bytes and 50 sent: the first is dropped, leaving
        // 46, and the second moves 46 bytes in, with 54 still to go.
        while (left > 0 && left >= pending[first].iov_len)
            left -= pending[first++].iov_len;
        if (left > 0) {
            pending[first].iov_base = static_cast<char *>(pending[first].iov_base) + left;
            pending[first].iov_len -= left;
        }
    }
    return true;
}

TZTcpStream::TZReadResult TZTcpStream::Read(char *at, qint64 count, qint64 &got)
{
    got = 0;
    if (FFd < 0) {
        Fail(QStringLiteral("нет соединения"));
        return TZReadResult::Failed;
    }
    for (;;) {
        // One recv per call; a short read is normal and left to the caller.
        const ssize_t n = ::recv(FFd, at, size_t(count), 0);
        if (n > 0) {
            got = n;
            return TZReadResult::Data;
        }
        // A return of 0 means the peer shut the stream in an orderly way; this is told apart from
        // an error.
        if (n == 0) {
            Fail(QStringLiteral("сервер закрыл соединение"));
            return TZReadResult::Closed;
        }
        if (errno == EINTR)
            continue;
        // No data yet on the non-blocking socket; the caller decides whether to poll.
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return TZReadResult::NoneYet;
        FailErrno(errno);
        return TZReadResult::Failed;
    }
}
