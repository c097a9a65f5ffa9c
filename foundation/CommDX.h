#pragma once
// The common routines of the foundation in one place: stored dates, number
// texts, packed bits, groups of controls, dataset fields, the sortable list,
// memory status and the shared modes. A file that needs one topic only may
// include that topic's header alone.
#include "foundation/TZList.h"
#include "foundation/ZBits.h"
#include "foundation/ZControlGroups.h"
#include "foundation/ZDataSetFields.h"
#include "foundation/ZEditModes.h"
#include "foundation/ZMemoryStatus.h"
#include "foundation/ZNumberTexts.h"
#include "foundation/ZSDate.h"
