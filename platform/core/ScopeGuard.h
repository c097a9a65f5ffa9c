#pragma once
// Clean-ups tied to a scope, in place of catch-and-rethrow blocks:
//   const auto close = ZFinally([&] { ds.Close(); });      // on every exit
//   const auto undo = ZOnFailure([&] { Restore(old); });   // only when an exception leaves the scope
// A clean-up that throws while an exception is already leaving the scope is
// dropped: the first error is the one to report.
#include <exception>
#include <utility>

template <typename F>
class TZScopeGuard
{
public:
    enum class TWhen { Always, OnFailure };

    TZScopeGuard(TWhen when, F cleanup)
        : FCleanup(std::move(cleanup)), FWhen(when), FExceptions(std::uncaught_exceptions())
    {}
    TZScopeGuard(const TZScopeGuard &) = delete;
    TZScopeGuard &operator=(const TZScopeGuard &) = delete;

    ~TZScopeGuard() noexcept(false)
    {
        const bool failing = std::uncaught_exceptions() > FExceptions;
        if (FDismissed || (FWhen == TWhen::OnFailure && !failing))
            return;
        if (!failing) {
            FCleanup();
            return;
        }
        try {
            FCleanup();
        } catch (...) {}
    }

    // The step succeeded: nothing to undo.
    void Dismiss() { FDismissed = true; }

private:
    F FCleanup;
    TWhen FWhen;
    int FExceptions;
    bool FDismissed = false;
};

template <typename F>
[[nodiscard]] TZScopeGuard<F> ZFinally(F cleanup)
{
    return TZScopeGuard<F>(TZScopeGuard<F>::TWhen::Always, std::move(cleanup));
}

template <typename F>
[[nodiscard]] TZScopeGuard<F> ZOnFailure(F cleanup)
{
    return TZScopeGuard<F>(TZScopeGuard<F>::TWhen::OnFailure, std::move(cleanup));
}
