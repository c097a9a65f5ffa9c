#pragma once
// SQL texts the client builds in the server's SQL dialect (search
// conditions, duplicate filters, query lists, analytic tables) made
// runnable on SQLite: the dialect's functions registered on a connection,
// and one rewrite over the text outside its string literals, in time and
// space in proportion to the text. The rewrite also refuses what a
// condition never needs: several statements, comments, parameter markers,
// unbalanced or too deeply nested brackets, a schema before a table's name
// and, unless allowed, sub-selects.
#include "platform/core/SysUtils.h"
#include <QHash>
#include <QString>
#include <functional>

struct sqlite3;

// A client SQL text the server will not run; the message says why.
class EVmSrClientSql : public Exception
{
public:
    using Exception::Exception;
};

// Brackets of a client SQL text nest at most this deep, as rewritten for
// SQLite (a BIN_AND call's brackets count twice).
constexpr int VmSr_MaxSqlNesting = 64;

// The refusal of brackets nested too deep, the dialect's or SQLite's
// parser's (whose stack an expression of many operators per level may fill
// sooner).
QString ZVmSrTooDeepText();

// Registers on the connection, deterministic so that indexes may use them:
// ZLOWER(x) and ZUPPER(x), Unicode case conversion (SQLite's own fold ASCII
// only); ZFOLD(x), the form in which names compare (ZFoldText: capitals,
// Ё as Е); match(y, x), which "x MATCH y" calls, a case-insensitive
// substring test in one pass over x that reads a blob as 8-bit text and
// stops when stop says so; BIN_AND(a, b), BIN_XOR(a, b), BIN_SHR(a, b);
// over day numbers ZEXTRACT(part, x) (YEAR, MONTH, DAY, WEEKDAY with 0 for
// Sunday, YEARDAY from 0) and ZDATEDIFF(part, x, y) (YEAR, MONTH, WEEK,
// DAY: boundaries crossed); MINVALUE and MAXVALUE of any number of values
// and TRUNC(x) toward zero. A null argument gives null. Each costs time in
// proportion to its arguments, which the connection's value limit bounds.
void ZVmSrRegisterDialectFunctions(sqlite3 *db, const std::function<bool()> &stop = {});

struct TVmSrDialectRules
{
    // Sub-selects (and FIRST n inside them) are allowed: query lists.
    bool AllowSubqueries = false;
    // The longest text accepted, and the longest it may become, in
    // characters.
    int MaxLength = 8192;
    // Comments are dropped instead of refused: whole SELECT texts.
    bool AllowComments = false;
    // Columns the registry keeps folded, by the upper-case name of the
    // column they fold: REPLACE(UPPER(x),'Ё','Е') over x reads them.
    QHash<QString, QString> FoldedColumns = {};
};

// The text rewritten for SQLite: LOWER and UPPER become ZLOWER and ZUPPER,
// "x CONTAINING y" becomes "x MATCH y", BIN_AND(a, b) becomes "((a)&(b))",
// "SELECT FIRST n ..." gets "LIMIT n" at the end of its select, and
// REPLACE(UPPER(x),'Ё','Е') over a folded column that column, whose
// "LIKE 'abc%'" also gains the range of its fixed prefix so that the
// column's index can serve it.
// The dialect's dates become day numbers from 15.04.1960, as the registry
// stores them: "CAST('dd.mm.yyyy' AS DATE)" the literal's day number,
// "EXTRACT(part FROM x)" ZEXTRACT('part', x) and "DateDiff(part, x, y)"
// ZDATEDIFF('part', x, y).
// String literals are kept byte for byte. Raises EVmSrClientSql.
QString ZVmSrRewriteDialect(const QString &text, const TVmSrDialectRules &rules = {});
