#pragma once
// User references: their providers, the apply of an editor's change packet
// in one transaction, new codes, the treating doctors' open and close, the
// system-data packets (query-test templates, TNM editions), the
// supplementary blobs of templates, and the delete mode that one session at
// a time may hold (shared with the card service, whose edits it keeps
// out), taken under the session's latest edit bracket, and the references
// changed since a session read them.
#include <QString>
#include <QVariantList>
#include <memory>

class TVmSrDatabase;
class TVmSrDeleteMode;
class TVmSrDispatcher;
class TVmSrEditBrackets;
class TVmSrSession;

void ZVmSrRegisterRefService(TVmSrDispatcher &dispatcher, const std::shared_ptr<TVmSrDeleteMode> &deleteMode,
                             const std::shared_ptr<TVmSrEditBrackets> &brackets);

// The table that keeps a reference's rows; empty for a number the server
// does not keep.
QString ZVmSrRefTableName(qint32 refNo);

// Raises EDatabaseError, naming the row, when a row of the table that the
// condition (with its bound values) keeps names, in a column that holds a
// reference's codes, a row the reference does not store. A save calls it
// in its transaction once its rows are written, so that no row it leaves
// refers to a row that is not there.
void ZVmSrCheckReferredRowsStand(TVmSrDatabase &db, const QString &table, const QString &rows,
                                 const QVariantList &binds);

// What the row of the table that the condition keeps names in each column
// that holds a reference's codes: the code, or null where the column names
// no row (its condition, such as the kind of a supplementary value, does
// not hold). Empty for a table without such columns or a row not stored.
QVariantList ZVmSrNamedCodes(TVmSrDatabase &db, const QString &table, const QString &row, const QVariantList &binds);
// Raises EDatabaseError as ZVmSrCheckReferredRowsStand for a code the row
// names now (as ZVmSrNamedCodes read it) and did not name before (empty:
// a new row): codes a row kept are left to the references' deletions.
void ZVmSrCheckNamedCodesStand(TVmSrDatabase &db, const QString &table, const QVariantList &before,
                               const QVariantList &now);

// The user references a session's program holds, as it last read them or
// was last told of them: the references whose rows changed since then are
// told once, when a card is opened (1) and when the program asks (41), so
// that the program reads them again before it offers their rows.

// Notes that the session read the reference's rows as they are stored now.
// A reference it never read, nor was told of, counts as changed.
void ZVmSrNoteRefRead(TVmSrSession &session, TVmSrDatabase &db, qint32 refNo);

// The references whose rows changed since the session read them or was
// last told (bit n: reference n), now noted as told.
qint32 ZVmSrTakeChangedRefs(TVmSrSession &session, TVmSrDatabase &db);
