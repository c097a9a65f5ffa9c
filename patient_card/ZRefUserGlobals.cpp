/*
 * Decides when user references open view-only, by reference number and database, and fills the
 * session's territory code from the regions vocabulary.
 */
#include "patient_card/ZRefUserGlobals.h"
#include "foundation/TZVocTree.h"
#include "patient_card/RefUser.h"
#include "patient_card/TZID_.h"
#include "session/TZSession.h"
#include "session/ZSysInfo.h"

TZMode ZRefUserMode(const TZRefUser &ARefUser, TZMode AMode, bool AIsBasicLocDB, bool AIsAdminLogin)
{
    const qint32 n = ARefUser.ID_RU();
    bool viewOnly = false;
    // Other numbers keep AMode. For example, reference 2 without an admin login, or 5 outside the
    // basic local database, gives mdVIEW.
    if (ARefUser.ZIsZRef())
        viewOnly = (n == 1 || n == 17) && !AIsBasicLocDB;
    else if (n == 2 || n == 12)
        viewOnly = !(AIsBasicLocDB && AIsAdminLogin);
    else if (n == 1 || (n >= 3 && n <= 10))
        viewOnly = !AIsBasicLocDB;
    return viewOnly ? mdVIEW : AMode;
}

void ZLoad_MedStat_TerrCd(TZSession &ASession, const TZVocTree &AVocRegion)
{
    const TZSysInfo *sys = ASession.SysInfo;
    // Without system data or a matching node, the code is left empty.
    const TZVocNode *node = sys ? AVocRegion.GetNodeOfCd(sys->RegionCD()) : nullptr;
    ASession.MedStat_TerrCdAsStr = node ? TZID_Region::GetTerrCdAsStr(node) : QString();
}
