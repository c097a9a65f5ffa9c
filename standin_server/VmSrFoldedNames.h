#pragma once
// Patients' names kept folded (capitals, Ё as Е: ZFoldText) in columns of
// their own beside them, FamilyFold, NameFold and PatronymicFold of Id, so
// that a name typed in any case is found through a plain index and the
// registry file needs no function of the server's: any SQLite tool opens
// and checks it. Every connection of the server keeps the columns on each
// write to Id through temporary triggers of its own, which the file does
// not hold.
#include <QHash>
#include <QString>

struct sqlite3;

// The folded columns by the upper-case name of the column they fold.
const QHash<QString, QString> &ZVmSrFoldedNameColumns();

// Keeps the folded columns on this connection's writes to Id; nothing while
// the registry has no such columns.
void ZVmSrKeepFoldedNames(sqlite3 *db);

// A table's columns as a select list, without the folded ones: what a
// client's dataset of the table reads.
QString ZVmSrColumnsWithoutFolds(sqlite3 *db, const QString &table);

// At start: a registry made before the folded columns gains them, and every
// row whose folded columns are not its names folded (never folded, or
// changed by another SQLite tool) is folded again.
// Raises EDatabaseError.
void ZVmSrUpgradeFoldedNames(sqlite3 *db);
