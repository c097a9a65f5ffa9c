/*
 * Keeps loaded form groups as bits of the session's 16-bit word. The scope object sets a group's
 * bit on construction and clears it on destruction, even if the bit was set before.
 */
#include "session/ZFormGroups.h"
#include "session/TZSession.h"

bool ZIsFormGroupLoaded(const TZSession &ASession, qint32 AGroup)
{
    // Groups outside 0..15 read as unloaded and are ignored when set.
    return AGroup >= 0 && AGroup <= 15 && (ASession.LoadedGroups >> AGroup) & 1;
}

void ZSetFormGroupLoaded(TZSession &ASession, qint32 AGroup, bool ALoaded)
{
    if (AGroup < 0 || AGroup > 15)
        return;
    const quint16 bit = quint16(1u << AGroup);
    ASession.LoadedGroups = ALoaded ? quint16(ASession.LoadedGroups | bit) : quint16(ASession.LoadedGroups & ~bit);
}

TZFormGroupScope::TZFormGroupScope(TZSession &ASession, qint32 AGroup) : FSession(ASession), FGroup(AGroup)
{
    ZSetFormGroupLoaded(FSession, FGroup, true);
}

TZFormGroupScope::~TZFormGroupScope()
{
    ZSetFormGroupLoaded(FSession, FGroup, false);
}
