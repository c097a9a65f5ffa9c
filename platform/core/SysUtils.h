#pragma once
// The platform's base exception: every exception the program raises itself
// derives from it, so one handler can show any of them.
#include <QByteArray>
#include <QString>
#include <exception>

class Exception : public std::exception
{
public:
    explicit Exception(const QString &message);
    ~Exception() override;

    QString Message() const { return FMessage; }
    const char *what() const noexcept override;

private:
    QString FMessage;
    QByteArray FUtf8;
};

// Raised by the dataset stand-in and its packet codecs.
class EDatabaseError : public Exception
{
public:
    using Exception::Exception;
};

// Raised by the transport when the server cannot be reached or the
// connection is lost.
class ESocketError : public Exception
{
public:
    using Exception::Exception;
};
