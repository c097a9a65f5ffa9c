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
// The main form's loaded form groups, one bit each (bit 0 the patient card).
extern quint16 ZLoadedGroups;
// Fixed codes of the sex ("01/08") and registration-type ("01/19")
// vocabularies, found by their texts at start-up; -1 for none.
extern qint32 ZCD_Sex_Male;
extern qint32 ZCD_Sex_Female;
extern qint32 ZCD_Sex_Unknown;
extern qint32 ZCD_RegTp_AliveFirst;   // "при жизни, впервые"
extern qint32 ZCD_RegTp_DeadNotKnown; // "посмертно, ранее нигде не состоял"

// The regions vocabulary, filled from the system data's regions.
extern TZSVoc *ZSVocRegion;
