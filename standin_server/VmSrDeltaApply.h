#pragma once
// Applies a client's change packet to one table: deletes, then modifies
// (found by the original key values), then inserts. Every field of the
// packet must be a column of the table; values reach SQL only as bound
// parameters. Runs inside the caller's transaction.
#include "platform/dataset/DataPacket.h"
#include "standin_server/VmSrDatabase.h"

class TVmSrCall;
#include <QStringList>
#include <functional>

struct TVmSrDeltaTarget
{
    QString Table;
    QStringList KeyFields;
    // Checks one change before it is applied; raises EDatabaseError with
    // the reason to refuse it.
    std::function<void(const TDeltaPacket &, const TDeltaChange &)> Check;
};

// Raises EDatabaseError when the packet does not parse, names an unknown
// column, fails a check, a modified row is no longer there, or an inserted
// key is taken by another row. A deleted row that is already gone counts as
// deleted, an inserted row already stored with the same values as inserted.
void ZVmSrApplyDelta(TVmSrDatabase &db, const TVmSrDeltaTarget &target, const QByteArray &packet);

// The value of a field in a row of the packet, by name without regard to case.
QVariant ZVmSrDeltaValue(const TDeltaPacket &packet, const QVariantList &row, const QString &fieldName);

// Applies the change packet in argument argIndex of a save call in one
// transaction, deciphered first when the session enciphers its data. The
// call answers 0, or 16385 with errorPrefix and the reason after a rollback.
void ZVmSrApplyCallDelta(TVmSrCall &call, int argIndex, const TVmSrDeltaTarget &target, const QString &errorPrefix);
