#pragma once
// A TCP connection on a plain non-blocking socket, for a caller that waits
// on it itself: every wait is a poll() bounded by the caller's time, no
// event loop runs and nothing is buffered between the kernel and the
// caller's memory.
#include <QByteArrayList>
#include <QDeadlineTimer>
#include <QString>

class TZTcpStream
{
public:
    // What a read brought.
    enum class TZReadResult { Data, NoneYet, Closed, Failed };

    TZTcpStream() = default;
    ~TZTcpStream();
    TZTcpStream(const TZTcpStream &) = delete;
    TZTcpStream &operator=(const TZTcpStream &) = delete;

    // Resolves the host (a name, an IPv4 or an IPv6 address) and connects
    // to the first of its addresses that answers within the time. False
    // with ErrorString() when none does.
    bool Connect(const QString &host, quint16 port, int timeoutMs);
    bool IsOpen() const { return FFd >= 0; }
    void Close();

    // Sends the parts one after the other as one stream, without joining
    // them. False when the peer is gone or the deadline passes first.
    bool WriteAll(const QByteArrayList &parts, QDeadlineTimer deadline);
    // Reads what has come, up to count bytes, without waiting; got is the
    // number of bytes read for Data.
    TZReadResult Read(char *at, qint64 count, qint64 &got);
    // Waits up to ms for bytes (or the peer's end) to read; false when the
    // time passes first.
    bool WaitReadable(qint64 ms);

    QString ErrorString() const { return FError; }

private:
    bool ConnectTo(const struct addrinfo &address, QDeadlineTimer deadline);
    bool WaitFor(short events, qint64 ms);
    bool Fail(const QString &text);
    bool FailErrno(int error);

    int FFd = -1;
    QString FError;
};
