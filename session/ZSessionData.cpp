#include "session/ZSessionData.h"
#include "session/T_dmCON.h"

TZUserInfo *&ZUserInfo = T_dmCON::Session().UserInfo;
TZSysInfo *&ZSysInfo = T_dmCON::Session().SysInfo;
quint16 ZLoadedGroups = 0;
qint32 ZCD_Sex_Male = -1;
qint32 ZCD_Sex_Female = -1;
qint32 ZCD_Sex_Unknown = -1;
qint32 ZCD_RegTp_AliveFirst = -1;
qint32 ZCD_RegTp_DeadNotKnown = -1;
TZSVoc *ZSVocRegion = nullptr;
