#pragma once
// What one account keeps stored: the bytes of every column of the
// vocabulary data, templates and user-reference rows it last wrote. STOREDBY
// notes the writer of each such row by its table and key; a save that would
// take an account beyond its share (TVmSrLimits::MaxStoredBytesPerUser) is
// refused and rolled back, so that one account cannot fill the registry's
// disk.
#include "standin_server/VmSrDatabase.h"
#include "standin_server/VmSrLimits.h"
#include <QStringList>

// Creates the notes' table where the registry lacks it.
void ZVmSrEnsureStoredShareTable(TVmSrDatabase &db);

// The key columns by which the rows of a table counting against the
// writer's share are noted (one or two); none for other tables.
QStringList ZVmSrStoredKeyColumns(const QString &table);

// Notes the user as the writer of a row by its key columns' values (key2 0
// for a table of one key column).
void ZVmSrNoteStored(TVmSrDatabase &db, const QString &table, qint32 key1, qint32 key2, qint16 user);

// The bytes of the rows the user last wrote.
qint64 ZVmSrStoredBytesOf(TVmSrDatabase &db, qint16 user);

// Raises EDatabaseError with the reason when the user's stored bytes are
// beyond the limit; called inside the saving transaction.
void ZVmSrCheckStoredShare(TVmSrDatabase &db, qint16 user, const TVmSrLimits &limits);
