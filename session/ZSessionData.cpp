/*
 * Binds each global name to the matching member of the connection's session during static
 * initialisation, so reads and writes through either name reach the same object.
 */
#include "session/ZSessionData.h"
#include "session/T_dmCON.h"

TZUserInfo *&ZUserInfo = T_dmCON::Session().UserInfo;
TZSysInfo *&ZSysInfo = T_dmCON::Session().SysInfo;
qint32 &ZCD_Sex_Male = T_dmCON::Session().CD_Sex_Male;
qint32 &ZCD_Sex_Female = T_dmCON::Session().CD_Sex_Female;
qint32 &ZCD_Sex_Unknown = T_dmCON::Session().CD_Sex_Unknown;
qint32 &ZCD_RegTp_AliveFirst = T_dmCON::Session().CD_RegTp_AliveFirst;
qint32 &ZCD_RegTp_DeadNotKnown = T_dmCON::Session().CD_RegTp_DeadNotKnown;
TZSVoc *&ZSVocRegion = T_dmCON::Session().SVocRegion;
