/*
 * Checks that ZPassSessionEnd, called inside a catch-all handler, rethrows an
 * EZRuntimeError_VmSrTerminate with its message intact and lets every other caught exception end
 * there.
 */
#include "codec/ZSessionEnd.h"
#include "codec/ZSystem.h"
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <stdexcept>

// A catch that handles failures itself lets the session's end go on,
// unchanged, and keeps everything else.
TEST(ZSessionEnd, ACatchPassesOnlyTheSessionsEnd)
{
    // Returns the message that escapes the inner catch-all, or nullopt when the inner handler
    // swallowed the exception.
    const auto passed = [](const std::function<void()> &raise) -> std::optional<QString> {
        try {
            try {
                raise();
            } catch (...) {
                ZPassSessionEnd();
            }
        } catch (const EZRuntimeError_VmSrTerminate &e) {
            return e.Message();
        }
        return std::nullopt;
    };
    EXPECT_EQ(passed([] { throw EZRuntimeError_VmSrTerminate(QStringLiteral("Сеанс закрыт")); }),
              QStringLiteral("Сеанс закрыт"));
    EXPECT_EQ(passed([] { throw EZRuntimeError(QStringLiteral("отказ")); }), std::nullopt);
    EXPECT_EQ(passed([] { throw EZInputError(QStringLiteral("ввод")); }), std::nullopt);
    EXPECT_EQ(passed([] { throw std::runtime_error("disk"); }), std::nullopt);
    // Even a non-class exception must be absorbed without a type error.
    EXPECT_EQ(passed([] { throw 1; }), std::nullopt);
}
