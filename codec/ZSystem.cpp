/*
 * Builds the program's own exceptions and routes caught exceptions to one replaceable global
 * handler. ZGuarded wraps a slot so that whatever std::exception it throws goes to
 * ZHandleException, which calls the installed handler or, without one, logs the message with
 * qWarning.
 */
#include "codec/ZSystem.h"
#include <QtDebug>
#include <utility>

EZRuntimeError::EZRuntimeError(const QString &message, qint32 errorCode) : Exception(message), FErrorCode(errorCode) {}

void EZRuntimeError::ZRaise(const std::exception &caught, const QString &text, qint32 errorCode)
{
    throw EZRuntimeError(ZExceptionMessage(caught) + QStringLiteral("\r\n") + text, errorCode);
}

QString ZExceptionMessage(const std::exception &e)
{
    // The program's own exceptions carry a QString message; any other exception has only the bytes
    // of what(), decoded as local 8-bit text.
    if (auto *own = dynamic_cast<const Exception *>(&e))
        return own->Message();
    return QString::fromLocal8Bit(e.what());
}

namespace {
TZExceptionHandler &ExceptionHandler()
{
    // Created on first use and shared by every call.
    static TZExceptionHandler handler;
    return handler;
}
} // namespace

TZExceptionHandler ZSetExceptionHandler(TZExceptionHandler handler)
{
    // Returns the previous handler, so a caller can put it back later.
    return std::exchange(ExceptionHandler(), std::move(handler));
}

void ZHandleException(const std::exception &e)
{
    if (ExceptionHandler())
        ExceptionHandler()(e);
    else
        qWarning().noquote() << ZExceptionMessage(e);
}

std::function<void()> ZGuarded(std::function<void()> action)
{
    return [action = std::move(action)] {
        try {
            action();
        } catch (const std::exception &e) {
            ZHandleException(e);
        }
    };
}
