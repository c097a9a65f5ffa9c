/*
 * Stores the message twice: as text for Message() and as UTF-8 for what().
 */
#include "platform/core/SysUtils.h"

Exception::Exception(const QString &message) : FMessage(message), FUtf8(message.toUtf8()) {}

Exception::~Exception() = default;

const char *Exception::what() const noexcept
{
    return FUtf8.constData();
}
