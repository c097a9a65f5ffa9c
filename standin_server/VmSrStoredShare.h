#pragma once
// What one account keeps stored of vocabularies and templates: the bytes
// of the vocabulary data and query, test and analytic-table templates
// whose rows it last wrote. Each such table carries the writer's code in
// UserCd; a save that would take an account beyond its share
// (TVmSrLimits::MaxStoredBytesPerUser) is refused and rolled back, so that
// one account cannot fill the registry's disk.
#include "standin_server/VmSrDatabase.h"
#include "standin_server/VmSrLimits.h"

// Adds the writer's column where a registry made before it lacks one.
void ZVmSrEnsureStoredShareColumns(TVmSrDatabase &db);

// The table is one whose blobs count against the writer's share.
bool ZVmSrIsStoredShareTable(const QString &table);

// The bytes of the rows the user (his code, or its negation) last wrote.
qint64 ZVmSrStoredBytesOf(TVmSrDatabase &db, qint16 user);

// Raises EDatabaseError with the reason when the user's stored bytes are
// beyond the limit; called inside the saving transaction.
void ZVmSrCheckStoredShare(TVmSrDatabase &db, qint16 user, const TVmSrLimits &limits);
