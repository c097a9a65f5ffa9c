#pragma once
// SQL texts the client builds in the original server's dialect (search
// conditions, duplicate filters, query lists) made runnable on SQLite: the
// dialect's functions registered on a connection, and one rewrite pass over
// the text outside its string literals. The pass also refuses what a
// condition never needs: several statements, comments, parameter markers,
// unbalanced brackets, a schema before a table's name and, unless allowed,
// sub-selects.
#include "platform/core/SysUtils.h"
#include <QHash>
#include <QString>

struct sqlite3;

// A client SQL text the server will not run; the message says why.
class EVmSrClientSql : public Exception
{
public:
    using Exception::Exception;
};

// Registers on the connection, deterministic so that indexes may use them:
// ZLOWER(x) and ZUPPER(x), Unicode case conversion (SQLite's own fold ASCII
// only); ZFOLD(x), the form in which names compare (ZFoldText: capitals,
// Ё as Е); CONTAINING(x, y), a case-insensitive substring test that reads a
// blob as 8-bit text; BIN_AND(a, b), BIN_XOR(a, b), BIN_SHR(a, b); over day numbers
// ZEXTRACT(part, x) (YEAR, MONTH, DAY, WEEKDAY with 0 for Sunday, YEARDAY
// from 0) and ZDATEDIFF(part, x, y) (YEAR, MONTH, WEEK, DAY: boundaries
// crossed); MINVALUE and MAXVALUE of any number of values and TRUNC(x)
// toward zero. A null argument gives null. Every connection that writes a
// table with an index over one of them must have them.
void ZVmSrRegisterDialectFunctions(sqlite3 *db);

struct TVmSrDialectRules
{
    // Sub-selects (and FIRST n inside them) are allowed: query lists.
    bool AllowSubqueries = false;
    // The longest text accepted, in characters.
    int MaxLength = 8192;
    // Comments are dropped instead of refused: whole SELECT texts.
    bool AllowComments = false;
};

// The text rewritten for SQLite: LOWER and UPPER become ZLOWER and ZUPPER,
// "x CONTAINING y" becomes CONTAINING(x, y), "SELECT FIRST n ..." gets
// "LIMIT n" at the end of its select, and "ZLOWER(x) LIKE 'abc%'" (or ZUPPER,
// ZFOLD) gains the range of its fixed prefix so that an index over ZLOWER(x)
// can serve it.
// The dialect's dates become day numbers from 15.04.1960, as the registry
// stores them: "CAST('dd.mm.yyyy' AS DATE)" the literal's day number,
// "EXTRACT(part FROM x)" ZEXTRACT('part', x) and "DateDiff(part, x, y)"
// ZDATEDIFF('part', x, y).
// String literals are kept byte for byte. Raises EVmSrClientSql.
QString ZVmSrRewriteDialect(const QString &text, const TVmSrDialectRules &rules = {});
