#pragma once
// The session's global state that the class-less routines every editor
// shares read, and the small vocabularies of the session. The routines
// themselves are declared by concern in the headers included here.
#include "session/TZCDSInfo.h"
#include "session/ZControls.h"
#include "session/ZDataProc.h"
#include "session/ZInputChecks.h"
#include "session/ZKeyFilters.h"
#include "session/ZNumText.h"
#include "session/ZVocServer.h"
#include <QByteArray>
#include <QString>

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

// ---- small vocabularies of the session by the ID of their node in the
// system vocabulary ("01/08"), registered by the start-up loader, and the
// one of the regions, which is filled from the regions vocabulary.
void ZSetSVoc(const QByteArray &AID, TZSVoc *ASVoc);
TZSVoc *ZSVoc(const QByteArray &AID);
void ZClearSVocs();
extern TZSVoc *ZSVocRegion;
// Every small vocabulary makes its item texts again with the user's code
// visibility; a few always hide their codes.
void ZReloadSVocItems();
// The name of the system data's region.
QString ZGetRegionName();
