#pragma once
// Applies a client's change packet to one table: deletes, then modifies
// (found by the original key values), then inserts. Every field of the
// packet must be a column of the table; values reach SQL only as bound
// parameters. Runs inside the caller's transaction.
#include "platform/dataset/DataPacket.h"
#include "standin_server/VmSrDatabase.h"
#include "standin_server/VmSrLimits.h"
#include <QHash>
#include <optional>

class TVmSrCall;
#include <QStringList>
#include <functional>

// The audit columns the server writes itself: the day (SDate, and AddSDate
// of a new row) from its own clock and the user (UserCd, AddUserCd) from
// the session, whatever code the client sent; a row the client stamps with
// a negative code (the basic local registry keeps its users' codes negated)
// gets the session user's code negated. A modify never changes AddSDate or
// AddUserCd. A column of the target's key is never stamped, whatever its
// name: an insert writes it as sent (the target's checks decide), and a
// modify leaves it as stored, as it leaves every audit column sent.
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
    // Checks one change, its values of their columns' types, before it is
    // applied; raises EDatabaseError with the reason to refuse it.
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
    // Judges the rows as the whole packet leaves them, once every change is
    // applied, in the same transaction; raises EDatabaseError with the
    // reason to refuse the packet whole.
    std::function<void()> Applied = {};
};

// A column of a table as declared.
struct TVmSrTableColumn
{
    QString Name;    // as declared
    qint32 Length;   // the characters a (VAR)CHAR(n) column holds, else 0
    TFieldType Type; // of its declared type; ftUnknown for none
    bool NotNull;    // declared NOT NULL: a value written there is never null
    bool Defaulted;  // with a default, which an insert that gives none takes
};

// A change packet read against its table, before any check: each field is
// a column of the table, named and typed as declared, and every value is
// converted to its column's type once, so that the checks and the writes
// read the same value. A key column (the key fields given and the columns
// the stored share notes rows by) of an integer type holds an integer within
// its type's range, sent as an integer, and a row written names its key.
struct TVmSrTableDelta
{
    QString Table;
    TDeltaPacket Packet;
    // Every column of the table by lower-case name, as read once for the
    // packet: the writes take names and lengths from here.
    QHash<QString, TVmSrTableColumn> Columns;
};

// Raises EDatabaseError when the packet is larger than the limits allow
// (checked before it is decoded), does not parse, names an unknown column,
// or carries a value that is not of its column's type (a key as above).
TVmSrTableDelta ZVmSrReadDelta(TVmSrDatabase &db, const QString &table, const QStringList &keyFields,
                               const QByteArray &packet, const TVmSrLimits &limits);

// Applies a packet read against the target's table. Raises EDatabaseError
// when it carries a text or blob above the stored-blob limit, fails a
// check, names a column the writer may not read, a modified row is no
// longer stored with the original values the packet carries (another user
// changed it: no lost update), or an inserted key, or the key a modify
// gives a row, is taken, or a row written leaves a NOT NULL column null
// (an insert's null takes the column's default where it has one). A
// deleted row that is already gone counts as deleted.
void ZVmSrApplyDelta(TVmSrDatabase &db, const TVmSrDeltaTarget &target, const TVmSrTableDelta &delta,
                     const TVmSrLimits &limits = TVmSrLimits());
// Reads the packet against the target's table and its key, then applies it.
void ZVmSrApplyDelta(TVmSrDatabase &db, const TVmSrDeltaTarget &target, const QByteArray &packet,
                     const TVmSrLimits &limits = TVmSrLimits());

// The value of a field in a row of the packet, by name without regard to case.
QVariant ZVmSrDeltaValue(const TDeltaPacket &packet, const QVariantList &row, const QString &fieldName);
// The value a change that writes a row leaves in a field: an insert's, a
// modify's where it marks the field changed, else the original.
QVariant ZVmSrWrittenValue(const TDeltaPacket &packet, const TDeltaChange &change, const QString &fieldName);

// Applies the change packet Delta of a save call in one
// transaction, deciphered first when the session enciphers its data. The
// call answers 0, or ZVmSr_Error with errorPrefix and the reason after a rollback.
void ZVmSrApplyCallDelta(TVmSrCall &call, const TVmSrDeltaTarget &target, const QString &errorPrefix);
