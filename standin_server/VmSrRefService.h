#pragma once
// User references: their providers, the apply of an editor's change packet
// in one transaction, new codes, the treating doctors' open and close, the
// system-data packets (query-test templates, TNM editions), the
// supplementary blobs of templates, and the delete mode that one session at
// a time may hold (shared with the card service, whose edits it keeps
// out), taken under the session's latest edit bracket, and the references
// changed since a session was told of them.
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

// The user references a session's program offers on its cards, as they
// stood at its login or when it was last told of them: the references whose
// rows changed since then are told once, when a card is opened (1) and when
// the program asks (41), so that the program rebuilds its copy before it
// offers their rows. A read of a reference's provider notes nothing: the
// windows that read one keep a copy of their own, and the program's copy
// follows only what the two calls told.

// Notes every reference as it stands now; a login calls it before its
// answer, so that the program's start-up reads see at least as much and a
// fresh session is not told everything. A reference the session was not
// given so (a session logged in otherwise) counts as changed.
void ZVmSrNoteRefsAtLogin(TVmSrSession &session, TVmSrDatabase &db);

// The references whose rows changed since the session's login or since it
// was last told (bit n: reference n), now noted as told.
qint32 ZVmSrTakeChangedRefs(TVmSrSession &session, TVmSrDatabase &db);
