#pragma once
// Applies a client's change packet to one table: deletes, then modifies
// (found by the original key values), then inserts. Every field of the
// packet must be a column of the table; values reach SQL only as bound
// parameters. Runs inside the caller's transaction.
#include "platform/dataset/DataPacket.h"
#include "standin_server/VmSrDatabase.h"
#include "standin_server/VmSrLimits.h"
#include <optional>

class TVmSrCall;
#include <QStringList>
#include <functional>

// The audit columns the server writes itself: the day (SDate, and AddSDate
// of a new row) from its own clock and the user (UserCd, AddUserCd) from
// the session, whatever code the client sent; a row the client stamps with
// a negative code (the basic local registry keeps its users' codes negated)
// gets the session user's code negated. A modify never changes AddSDate or
// AddUserCd.
struct TVmSrAuditStamp
{
    qint16 UserCd = 0;
    qint16 Day = 0;
};

// Today as the server's clock gives it, in the day numbers of the tables.
qint16 ZVmSrToday();

struct TVmSrDeltaTarget
{
    QString Table;
    QStringList KeyFields;
    // Checks one change before it is applied; raises EDatabaseError with
    // the reason to refuse it.
    std::function<void(const TDeltaPacket &, const TDeltaChange &)> Check;
    // Stamps the audit columns the table has; none for tables without them.
    std::optional<TVmSrAuditStamp> Stamp;
    // The columns the writer reads as nulls. A modify or delete that carries
    // an original value there, or writes one, is refused whatever the stored
    // value, and rows are found without them; a modify that leaves one null
    // or empty, as it was read, does not write it. An insert may fill them
    // only where NewRow says so.
    QStringList Unread = {};
    std::function<bool(const TDeltaPacket &, const TDeltaChange &)> NewRow = {};
};

// Raises EDatabaseError when the packet is larger than the limits allow
// (checked before it is decoded) or carries a text or blob above the
// stored-blob limit, does not parse, names an unknown column, fails a
// check, names a column the writer may not read, a modified row is no
// longer stored with the original values the packet carries (another user
// changed it: no lost update), or an inserted key is taken. A deleted row that is already gone counts as
// deleted.
void ZVmSrApplyDelta(TVmSrDatabase &db, const TVmSrDeltaTarget &target, const QByteArray &packet,
                     const TVmSrLimits &limits = TVmSrLimits());

// Decodes a change packet after checking its row count, and rows times
// fields, against the limits and against its size.
TDeltaPacket ZVmSrDecodeDelta(const QByteArray &packet, const TVmSrLimits &limits);

// The value of a field in a row of the packet, by name without regard to case.
QVariant ZVmSrDeltaValue(const TDeltaPacket &packet, const QVariantList &row, const QString &fieldName);

// Applies the change packet Delta of a save call in one
// transaction, deciphered first when the session enciphers its data. The
// call answers 0, or ZVmSr_Error with errorPrefix and the reason after a rollback.
void ZVmSrApplyCallDelta(TVmSrCall &call, const TVmSrDeltaTarget &target, const QString &errorPrefix);
