/*
 * Keeps one help routine in a function-local static and forwards each help request to it once set.
 */
#include "foundation/ZHelp.h"
#include <utility>

namespace {

TZHelpRoutine &Routine()
{
    static TZHelpRoutine routine;
    return routine;
}

} // namespace

TZHelpRoutine ZSetHelpRoutine(TZHelpRoutine ARoutine)
{
    return std::exchange(Routine(), std::move(ARoutine));
}

void ZShowHelp(qint32 AHelpContext)
{
    if (Routine())
        Routine()(AHelpContext);
}
