#pragma once
// Data packets of provider reads, written straight from a query: one field
// per result column, typed by the column's declared type.
#include "platform/dataset/DataPacket.h"
#include "standin_server/VmSrDatabase.h"
#include <QStringList>

// The rows of the query as a data packet: maxRecords -1 all, 0 the field
// descriptions alone, n at most n rows. keyFields are marked as the
// provider's key. The columns in hiddenFields keep their type and read
// null in every row (data the user has no right to).
QByteArray ZVmSrQueryPacket(TVmSrQuery &query, qint32 maxRecords, const QStringList &keyFields = {},
                            const QStringList &hiddenFields = {});

// The field type and size for a declared column type ("VARCHAR(38)" is a
// string of 38 characters); ftUnknown for none.
TPacketField ZVmSrFieldOfDeclType(const QString &name, const QString &declType);
