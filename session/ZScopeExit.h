#pragma once
// Runs a clean-up when the scope ends, also when it ends by an exception:
// the one way to put back what a step changed for its duration.
#include <utility>

template <typename TAction>
class TZScopeExit
{
public:
    explicit TZScopeExit(TAction AAction) : FAction(std::move(AAction)) {}
    ~TZScopeExit() { FAction(); }
    TZScopeExit(const TZScopeExit &) = delete;
    TZScopeExit &operator=(const TZScopeExit &) = delete;

private:
    TAction FAction;
};
