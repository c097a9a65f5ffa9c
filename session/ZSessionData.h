#pragma once
// The session's global data that the class-less routines of every editor
// read: the current user and system data (members of the session object),
// the loaded form groups and the fixed codes found at start-up.
#include <QtGlobal>

class TZSVoc;
class TZSysInfo;
class TZUserInfo;

// ---- the session's global objects that these routines read; the start-up
// loader sets them, none until then.
extern TZUserInfo *&ZUserInfo;
extern TZSysInfo *&ZSysInfo;
// The session's fixed codes (TZSession::CD_*) and regions vocabulary.
extern qint32 &ZCD_Sex_Male;
extern qint32 &ZCD_Sex_Female;
extern qint32 &ZCD_Sex_Unknown;
extern qint32 &ZCD_RegTp_AliveFirst;
extern qint32 &ZCD_RegTp_DeadNotKnown;
extern TZSVoc *&ZSVocRegion;
