#pragma once
// Data packets of provider reads, written straight from a query: one field
// per result column, typed by the column's declared type.
#include "platform/dataset/DataPacket.h"
#include "standin_server/VmSrDatabase.h"
#include "standin_server/VmSrLimits.h"
#include <QStringList>

// The rows of the query as a data packet: maxRecords -1 all, 0 the field
// descriptions alone, n at most n rows. keyFields are marked as the
// provider's key. The columns in hiddenFields keep their type and read
// null in every row (data the user has no right to). A packet that grows
// beyond the limits' result rows or bytes stops as it is written, with
// EVmSrClientSql and the reason.
QByteArray ZVmSrQueryPacket(TVmSrQuery &query, qint32 maxRecords, const TVmSrLimits &limits,
                            const QStringList &keyFields = {}, const QStringList &hiddenFields = {});

// How a query's rows become a packet's: one field per leading column of
// the query (further columns are only read). Hidden columns read null in
// every row; HiddenUnlessVisible ones in every row whose column
// VisibleColumn holds 0 (data of a patient the user may not identify).
struct TVmSrPacketLayout
{
    QList<TPacketField> Fields;
    QList<bool> Hidden;
    QList<bool> HiddenUnlessVisible;
    int VisibleColumn = -1;
};

// The rows of the query under the given layout, maxRecords and limits as
// above.
QByteArray ZVmSrLayoutPacket(TVmSrQuery &query, qint32 maxRecords, const TVmSrLimits &limits,
                             const TVmSrPacketLayout &layout);
// The rows of several queries of the same columns, one after the other.
QByteArray ZVmSrLayoutPacket(const QList<TVmSrQuery *> &queries, qint32 maxRecords, const TVmSrLimits &limits,
                             const TVmSrPacketLayout &layout);

// The characters a column declared (VAR)CHAR(n) holds: n; 0 for other types.
qint32 ZVmSrDeclaredTextLength(const QString &declType);

// The field type and size for a declared column type ("VARCHAR(38)" is a
// string of 38 characters); ftUnknown for none.
TPacketField ZVmSrFieldOfDeclType(const QString &name, const QString &declType);

// Refuses a result that grew beyond the limits' rows or bytes with
// EVmSrClientSql and the reason.
void ZVmSrCheckResultSize(qint64 rows, qint64 bytes, const TVmSrLimits &limits);
