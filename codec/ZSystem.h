#pragma once
// The program's exception family: every failure the program detects itself
// is an EZRuntimeError (or a subclass) with a Russian message and a code.
#include "platform/core/SysUtils.h"
#include <QtGlobal>
#include <functional>

class EZRuntimeError : public Exception
{
public:
    explicit EZRuntimeError(const QString &message, qint32 errorCode = 0);

    qint32 ErrorCode() const { return FErrorCode; }

    // Raises a new EZRuntimeError: the caught exception's message, CR LF, the text.
    [[noreturn]] static void ZRaise(const std::exception &caught, const QString &text, qint32 errorCode = 0);

private:
    qint32 FErrorCode;
};

// Invalid user input: the global handler only shows it and the program goes on.
class EZInputError : public EZRuntimeError
{
public:
    using EZRuntimeError::EZRuntimeError;
};

// A report or file that could not be printed or written where the user
// asked (a folder that does not exist, a printer that failed): the user's
// to mend, not a fault of the program. The global handler shows its reason
// and the program goes on.
class EZOutputError : public EZRuntimeError
{
public:
    using EZRuntimeError::EZRuntimeError;
};

// A failure shown without being logged on the server.
class EZRuntimeError_NoSave : public EZRuntimeError
{
public:
    using EZRuntimeError::EZRuntimeError;
};

// The application server ended the session: the program ends.
class EZRuntimeError_VmSrTerminate : public EZRuntimeError
{
public:
    using EZRuntimeError::EZRuntimeError;
};

// The message of any exception, the program's own or the runtime's.
QString ZExceptionMessage(const std::exception &e);

// Event handlers and slots never let an exception reach the event loop: they
// pass it here, and the program's global handler (installed at start-up)
// shows it. Without an installed handler the message is only logged.
using TZExceptionHandler = std::function<void(const std::exception &)>;
TZExceptionHandler ZSetExceptionHandler(TZExceptionHandler handler);
void ZHandleException(const std::exception &e);
// The action as a slot that passes what it raises to ZHandleException.
std::function<void()> ZGuarded(std::function<void()> action);
