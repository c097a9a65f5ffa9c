#include "session/ZFormGroups.h"
#include "session/Globals.h"

#include <QHash>

void ZSetFormGroupLoaded(qint32 AGroup, bool ALoaded)
{
    if (AGroup < 0 || AGroup > 15)
        return;
    const quint16 bit = quint16(1u << AGroup);
    ZLoadedGroups = ALoaded ? quint16(ZLoadedGroups | bit) : quint16(ZLoadedGroups & ~bit);
}

TZFormGroupScope::TZFormGroupScope(qint32 AGroup) : FGroup(AGroup)
{
    ZSetFormGroupLoaded(FGroup, true);
}

TZFormGroupScope::~TZFormGroupScope()
{
    ZSetFormGroupLoaded(FGroup, false);
}

qint32 ZReportTypeOfABItem(const QString &AItem)
{
    static const QHash<QString, qint32> types = {
        {"NRep_AB_1_1", 8},  {"NRep_AB_1_2", 9},  {"NRep_AB_1_3", 10}, {"NRep_AB_1_4", 11},
        {"NRep_AB_1_5", 12}, {"NRep_AB_1_6", 13}, {"NRep_AB_2_1", 14}, {"NRep_AB_3_1", 18},
        {"NRep_AB_3_2", 19}, {"NRep_AB_3_3", 20}, {"NRep_AB_5_1", 23}, {"NRep_AB_5_2", 24},
        {"NRep_AB_5_3", 25}, {"NRep_AB_6_1", 26}, {"NRep_AB_6_2", 27}, {"NRep_AB_6_3", 28},
    };
    return types.value(AItem, 0);
}
