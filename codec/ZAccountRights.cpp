#include "codec/ZAccountRights.h"

namespace {

constexpr quint32 Bit(int ABit)
{
    return 1u << ABit;
}

constexpr quint32 ReadOnly = Bit(0);
constexpr quint32 CanEditRU = Bit(1);
constexpr quint32 OnlySendRenew = Bit(18);
constexpr quint32 IsExt = Bit(20);
// Stored inverted: a set bit denies.
constexpr quint32 NoPatients = Bit(22);
constexpr quint32 NoPatientsID = Bit(23);
constexpr quint32 CanOnlyAddToRU = Bit(26);

// Reports (forms No. 7 and No. 35, rates, the analytic block, drugs, data
// entry), queries (lists, form cells, loading all, no information), the
// analytic tables, field-choice query lists and automatic update.
constexpr quint32 ReportsQueriesAndUpdate = Bit(3) | Bit(4) | Bit(5) | Bit(6) | Bit(8) | Bit(10) | Bit(11) | Bit(12)
                                            | Bit(13) | Bit(14) | Bit(15) | Bit(16) | Bit(17) | Bit(19) | Bit(21)
                                            | Bit(24);

// What both kinds of account lose: the reports, queries and update, and
// the "Пациенты" section with the identification data.
quint32 ViewerOnly(quint32 ARights)
{
    return (ARights & ~ReportsQueriesAndUpdate) | NoPatients | NoPatientsID;
}

} // namespace

bool ZIsOutsideUser(quint32 ARights)
{
    return (ARights & IsExt) != 0;
}

quint32 ZOutsideUserRights(quint32 ARights)
{
    return (ViewerOnly(ARights) & ~(CanEditRU | CanOnlyAddToRU | OnlySendRenew)) | ReadOnly | IsExt;
}

quint32 ZFederalUserRights(quint32 ARights)
{
    return (ViewerOnly(ARights) & ~(ReadOnly | IsExt)) | CanEditRU | OnlySendRenew;
}

void ZNormaliseAccount(qint16 &AUType, quint32 &ARights)
{
    if (AUType >= ZUTypeAdmin) {
        ARights &= ~IsExt;
        return;
    }
    if (!ZIsOutsideUser(ARights))
        return;
    AUType = ZUTypeViewer;
    ARights = ZOutsideUserRights(ARights);
}
