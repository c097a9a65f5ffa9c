/*
 * Refreshes the session's small vocabularies with the current user's code visibility and finds the
 * region's name from the system data's region code.
 */
#include "session/ZSVocs.h"
#include "foundation/TZSVoc.h"
#include "session/TZSession.h"
#include "session/ZDataProc.h"
#include "session/ZSysInfo.h"
#include "session/ZUserInfo.h"
#include <QSet>

void ZReloadSVocItems(const TZSession &ASession)
{
    static const QSet<QByteArray> codesHidden{"02/09_T", "02/09_N", "02/09_M", "06/3", "15/3", "15/5",
                                              "16/1",    "16/2",    "17/1",    "18/2", "18/3", "18/4"};
    // Without a user, no codes are shown.
    const TZTypeVisibleId visibility = ASession.UserInfo ? ASession.UserInfo->GetTypeVisibleId() : tvNone;
    const auto &svocs = ASession.SVocs();
    for (auto it = svocs.cbegin(); it != svocs.cend(); ++it)
        it.value()->LoadItems(codesHidden.contains(it.key()) ? tvNone : visibility);
    // The regions vocabulary always takes the user's visibility and is never subject to the
    // hidden-code set.
    if (ASession.SVocRegion)
        ASession.SVocRegion->LoadItems(visibility);
}

QString ZGetRegionName(const TZSession &ASession)
{
    return ASession.SVocRegion && ASession.SysInfo ? ZSVocTextOfCode(ASession.SVocRegion, ASession.SysInfo->RegionCD())
                                                   : QString();
}
