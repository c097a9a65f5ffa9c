#pragma once
// What one account keeps stored of vocabularies and templates: the bytes
// of the vocabulary data and of the query, test and analytic-table
// templates whose rows it last wrote. STOREDBY notes the writer of each
// such row by its table and key; a save that would take an account beyond
// its share (TVmSrLimits::MaxStoredBytesPerUser) is refused and rolled
// back, so that one account cannot fill the registry's disk.
#include "standin_server/VmSrDatabase.h"
#include "standin_server/VmSrLimits.h"

// Creates the notes' table where the registry lacks it.
void ZVmSrEnsureStoredShareTable(TVmSrDatabase &db);

// The table is one whose blobs count against the writer's share.
bool ZVmSrIsStoredShareTable(const QString &table);

// Notes the user as the writer of a row: VOCDATA by DTCD and CD, the
// template tables by CD (key2 0).
void ZVmSrNoteStored(TVmSrDatabase &db, const QString &table, qint32 key1, qint32 key2, qint16 user);

// The bytes of the rows the user last wrote.
qint64 ZVmSrStoredBytesOf(TVmSrDatabase &db, qint16 user);

// Raises EDatabaseError with the reason when the user's stored bytes are
// beyond the limit; called inside the saving transaction.
void ZVmSrCheckStoredShare(TVmSrDatabase &db, qint16 user, const TVmSrLimits &limits);
