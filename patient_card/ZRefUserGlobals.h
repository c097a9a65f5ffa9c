#pragma once
// The routines of the user references that need none of the session's
// references: the mode a reference may be opened in, and the territory code
// of the registry's region.
#include "foundation/CommDX.h"

class TZRefUser;
class TZSession;
class TZVocTree;

// The mode a reference may be opened in by this user in this database.
TZMode ZRefUserMode(const TZRefUser &ARefUser, TZMode AMode, bool AIsBasicLocDB, bool AIsAdminLogin);

// Finds the territory code of the session's region (its system data's) in
// the regions vocabulary: the session's MedStat_TerrCdAsStr, empty when the
// region has no item.
void ZLoad_MedStat_TerrCd(TZSession &ASession, const TZVocTree &AVocRegion);
