#include "platform/core/ScopeGuard.h"
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

// Leaves a scope holding a guard made by make, by an error when fail is set;
// reports how often the clean-up ran and which error, if any, left the scope.
template <typename Make>
std::pair<int, std::string> Exit(Make make, bool fail, bool cleanupThrows = false)
{
    int ran = 0;
    try {
        const auto guard = make([&] {
            ++ran;
            if (cleanupThrows)
                throw std::runtime_error("clean-up");
        });
        if (fail)
            throw std::runtime_error("work");
    } catch (const std::exception &e) {
        return {ran, e.what()};
    }
    return {ran, std::string()};
}

const auto Finally = [](auto f) { return ZFinally(std::move(f)); };
const auto OnFailure = [](auto f) { return ZOnFailure(std::move(f)); };

} // namespace

TEST(ScopeGuard, FinallyRunsOnEveryExitOnFailureOnlyOnAnError)
{
    EXPECT_EQ(Exit(Finally, false), std::make_pair(1, std::string()));
    EXPECT_EQ(Exit(Finally, true), std::make_pair(1, std::string("work")));
    EXPECT_EQ(Exit(OnFailure, false), std::make_pair(0, std::string()));
    EXPECT_EQ(Exit(OnFailure, true), std::make_pair(1, std::string("work")));
}

TEST(ScopeGuard, AFailingCleanUpNeverHidesTheFirstError)
{
    EXPECT_EQ(Exit(Finally, true, true), std::make_pair(1, std::string("work")));
    EXPECT_EQ(Exit(OnFailure, true, true), std::make_pair(1, std::string("work")));
    // With no error under way, the clean-up's own failure is reported.
    EXPECT_EQ(Exit(Finally, false, true), std::make_pair(1, std::string("clean-up")));
}

TEST(ScopeGuard, ADismissedGuardDoesNothing)
{
    int ran = 0;
    {
        auto guard = ZFinally([&] { ++ran; });
        guard.Dismiss();
    }
    EXPECT_EQ(ran, 0);
}
