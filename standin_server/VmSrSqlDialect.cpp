#include "standin_server/VmSrSqlDialect.h"
#include "codec/ZStringProc.h"
#include "platform/core/AnsiText.h"
#include <QDate>
#include <QList>
#include <cmath>
#include <sqlite3.h>

namespace {

// ---------------------------------------------------------------- functions

QString TextOf(sqlite3_value *value)
{
    if (sqlite3_value_type(value) == SQLITE_BLOB)
        return UnicodeFromAnsi(
            QByteArray(static_cast<const char *>(sqlite3_value_blob(value)), sqlite3_value_bytes(value)));
    return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(value)), sqlite3_value_bytes(value));
}

void ResultText(sqlite3_context *context, const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    sqlite3_result_text64(context, bytes.constData(), sqlite3_uint64(bytes.size()), SQLITE_TRANSIENT, SQLITE_UTF8);
}

bool AnyNull(int argc, sqlite3_value **argv)
{
    for (int i = 0; i < argc; ++i)
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL)
            return true;
    return false;
}

void ZLower(sqlite3_context *context, int argc, sqlite3_value **argv)
{
    if (AnyNull(argc, argv))
        sqlite3_result_null(context);
    else
        ResultText(context, TextOf(argv[0]).toLower());
}

void ZUpper(sqlite3_context *context, int argc, sqlite3_value **argv)
{
    if (AnyNull(argc, argv))
        sqlite3_result_null(context);
    else
        ResultText(context, TextOf(argv[0]).toUpper());
}

void ZFold(sqlite3_context *context, int argc, sqlite3_value **argv)
{
    if (AnyNull(argc, argv))
        sqlite3_result_null(context);
    else
        ResultText(context, ZFoldText(TextOf(argv[0])));
}

void Containing(sqlite3_context *context, int argc, sqlite3_value **argv)
{
    if (AnyNull(argc, argv))
        sqlite3_result_null(context);
    else
        sqlite3_result_int(context, TextOf(argv[0]).contains(TextOf(argv[1]), Qt::CaseInsensitive) ? 1 : 0);
}

void BinAnd(sqlite3_context *context, int argc, sqlite3_value **argv)
{
    if (AnyNull(argc, argv))
        sqlite3_result_null(context);
    else
        sqlite3_result_int64(context, sqlite3_value_int64(argv[0]) & sqlite3_value_int64(argv[1]));
}

void BinXor(sqlite3_context *context, int argc, sqlite3_value **argv)
{
    if (AnyNull(argc, argv))
        sqlite3_result_null(context);
    else
        sqlite3_result_int64(context, sqlite3_value_int64(argv[0]) ^ sqlite3_value_int64(argv[1]));
}

void BinShr(sqlite3_context *context, int argc, sqlite3_value **argv)
{
    if (AnyNull(argc, argv))
        sqlite3_result_null(context);
    else
        sqlite3_result_int64(context, sqlite3_value_int64(argv[0]) >> (sqlite3_value_int64(argv[1]) & 63));
}

// The registry's day numbers count from this day.
QDate BaseDate()
{
    return QDate(1960, 4, 15);
}

QString PartOf(sqlite3_value *value)
{
    return TextOf(value).toUpper();
}

void ZExtract(sqlite3_context *context, int argc, sqlite3_value **argv)
{
    if (AnyNull(argc, argv))
        return sqlite3_result_null(context);
    const QDate date = BaseDate().addDays(sqlite3_value_int64(argv[1]));
    const QString part = PartOf(argv[0]);
    if (part == QLatin1String("YEAR"))
        sqlite3_result_int(context, date.year());
    else if (part == QLatin1String("MONTH"))
        sqlite3_result_int(context, date.month());
    else if (part == QLatin1String("DAY"))
        sqlite3_result_int(context, date.day());
    else if (part == QLatin1String("WEEKDAY"))
        sqlite3_result_int(context, date.dayOfWeek() % 7);
    else if (part == QLatin1String("YEARDAY"))
        sqlite3_result_int(context, date.dayOfYear() - 1);
    else
        sqlite3_result_error(context, "EXTRACT: unknown part", -1);
}

void ZDateDiff(sqlite3_context *context, int argc, sqlite3_value **argv)
{
    if (AnyNull(argc, argv))
        return sqlite3_result_null(context);
    const qint64 x = sqlite3_value_int64(argv[1]);
    const qint64 y = sqlite3_value_int64(argv[2]);
    const QDate from = BaseDate().addDays(x);
    const QDate to = BaseDate().addDays(y);
    const QString part = PartOf(argv[0]);
    if (part == QLatin1String("YEAR"))
        sqlite3_result_int64(context, to.year() - from.year());
    else if (part == QLatin1String("MONTH"))
        sqlite3_result_int64(context, (to.year() - from.year()) * 12 + to.month() - from.month());
    else if (part == QLatin1String("WEEK"))
        sqlite3_result_int64(context, (y - x) / 7);
    else if (part == QLatin1String("DAY"))
        sqlite3_result_int64(context, y - x);
    else
        sqlite3_result_error(context, "DATEDIFF: unknown part", -1);
}

// MINVALUE (sign -1) and MAXVALUE (sign 1): the extreme argument itself.
template <int Sign>
void Extreme(sqlite3_context *context, int argc, sqlite3_value **argv)
{
    if (argc == 0 || AnyNull(argc, argv))
        return sqlite3_result_null(context);
    int best = 0;
    for (int i = 1; i < argc; ++i)
        if (Sign * (sqlite3_value_double(argv[i]) - sqlite3_value_double(argv[best])) > 0)
            best = i;
    sqlite3_result_value(context, argv[best]);
}

void Trunc(sqlite3_context *context, int argc, sqlite3_value **argv)
{
    if (AnyNull(argc, argv))
        sqlite3_result_null(context);
    else
        sqlite3_result_int64(context, qint64(std::trunc(sqlite3_value_double(argv[0]))));
}

// ---------------------------------------------------------------- tokens

enum class TTok { Space, Word, Number, String, QuotedId, Punct };

struct TToken
{
    TTok Kind;
    QString Text;

    bool Is(TTok kind, const char *text) const
    {
        return Kind == kind && Text.compare(QLatin1String(text), Qt::CaseInsensitive) == 0;
    }
    bool IsWord(const char *text) const { return Is(TTok::Word, text); }
    bool IsPunct(char c) const { return Kind == TTok::Punct && Text == QLatin1Char(c); }
};

using TTokens = QList<TToken>;

[[noreturn]] void Refuse(const QString &reason)
{
    throw EVmSrClientSql(QStringLiteral("Недопустимый текст условия: %1").arg(reason));
}

// Word characters as SQLite reads them: letters, digits, "_", "$" and
// everything beyond ASCII.
bool IsWordChar(QChar c)
{
    return c.unicode() >= 0x80 || c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$');
}

// A quoted run: "'" literals and '"' identifiers, the quote doubled inside.
int QuotedEnd(const QString &text, int start)
{
    const QChar quote = text.at(start);
    for (int i = start + 1; i < text.size(); ++i) {
        if (text.at(i) != quote)
            continue;
        if (i + 1 < text.size() && text.at(i + 1) == quote) {
            ++i;
            continue;
        }
        return i + 1;
    }
    Refuse(QStringLiteral("незакрытая кавычка"));
}

// The end of the comment that starts at i.
int CommentEnd(const QString &text, int i)
{
    if (text.at(i + 1) == QLatin1Char('-')) {
        const int end = int(text.indexOf(QLatin1Char('\n'), i));
        return end < 0 ? int(text.size()) : end + 1;
    }
    const int end = int(text.indexOf(QStringLiteral("*/"), i + 2));
    if (end < 0)
        Refuse(QStringLiteral("незакрытый комментарий"));
    return end + 2;
}

TTokens Tokenize(const QString &text, bool allowComments)
{
    TTokens tokens;
    int i = 0;
    while (i < text.size()) {
        const QChar c = text.at(i);
        const QChar next = i + 1 < text.size() ? text.at(i + 1) : QChar();
        int end = i + 1;
        TTok kind = TTok::Punct;
        if (c.isSpace()) {
            kind = TTok::Space;
            while (end < text.size() && text.at(end).isSpace())
                ++end;
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            kind = c == QLatin1Char('\'') ? TTok::String : TTok::QuotedId;
            end = QuotedEnd(text, i);
        } else if ((c == QLatin1Char('-') && next == QLatin1Char('-'))
                   || (c == QLatin1Char('/') && next == QLatin1Char('*'))) {
            if (!allowComments)
                Refuse(QStringLiteral("комментарии не допускаются"));
            end = CommentEnd(text, i);
            tokens.append({TTok::Space, QStringLiteral(" ")});
            i = end;
            continue;
        } else if (c == QLatin1Char(';')) {
            Refuse(QStringLiteral("допускается только одно выражение"));
        } else if (QStringLiteral("?:@[`\\").contains(c)) {
            Refuse(QStringLiteral("символ \"%1\" не допускается").arg(c));
        } else if (c.isDigit()) {
            kind = TTok::Number;
            while (end < text.size() && (text.at(end).isDigit() || text.at(end) == QLatin1Char('.')))
                ++end;
        } else if (IsWordChar(c)) {
            kind = TTok::Word;
            while (end < text.size() && IsWordChar(text.at(end)))
                ++end;
        }
        tokens.append({kind, text.mid(i, end - i)});
        i = end;
    }
    return tokens;
}

void CheckWords(const TTokens &tokens, const TVmSrDialectRules &rules)
{
    static const char *const never[] = {"ATTACH",   "DETACH",    "PRAGMA",  "INSERT",  "UPDATE",  "DELETE", "DROP",
                                        "CREATE",   "ALTER",     "REPLACE", "VACUUM",  "REINDEX", "BEGIN",  "COMMIT",
                                        "ROLLBACK", "SAVEPOINT", "RELEASE", "ANALYZE", "EXPLAIN"};
    static const char *const subqueries[] = {"SELECT", "UNION", "INTERSECT", "EXCEPT", "WITH", "VALUES", "FROM"};
    int depth = 0;
    for (const TToken &token : tokens) {
        for (const char *word : never)
            if (token.IsWord(word))
                Refuse(QStringLiteral("слово %1 не допускается").arg(token.Text));
        if (!rules.AllowSubqueries)
            for (const char *word : subqueries)
                if (token.IsWord(word))
                    Refuse(QStringLiteral("вложенные запросы не допускаются"));
        if (token.IsPunct('('))
            ++depth;
        else if (token.IsPunct(')') && --depth < 0)
            Refuse(QStringLiteral("лишняя закрывающая скобка"));
    }
    if (depth != 0)
        Refuse(QStringLiteral("незакрытая скобка"));
}

// ---------------------------------------------------------------- operands

int SkipSpace(const TTokens &t, int i, int step)
{
    while (i >= 0 && i < t.size() && t.at(i).Kind == TTok::Space)
        i += step;
    return i;
}

bool InRange(const TTokens &t, int i)
{
    return i >= 0 && i < t.size();
}

// The bracket that matches the one at i, searching in the direction step.
int MatchingBracket(const TTokens &t, int i, int step)
{
    const char open = step > 0 ? '(' : ')';
    const char close = step > 0 ? ')' : '(';
    int depth = 0;
    for (; InRange(t, i); i += step) {
        if (t.at(i).IsPunct(open))
            ++depth;
        else if (t.at(i).IsPunct(close) && --depth == 0)
            return i;
    }
    return -1;
}

bool IsName(const TToken &token)
{
    return token.Kind == TTok::Word || token.Kind == TTok::QuotedId;
}

// The first token of the operand that ends just before i: a literal, a
// (qualified) name, a bracketed group or a function call; -1 for none.
int OperandBefore(const TTokens &t, int i)
{
    int j = SkipSpace(t, i - 1, -1);
    if (!InRange(t, j))
        return -1;
    if (t.at(j).IsPunct(')')) {
        const int open = MatchingBracket(t, j, -1);
        const int name = SkipSpace(t, open - 1, -1);
        return InRange(t, name) && t.at(name).Kind == TTok::Word ? name : open;
    }
    if (!IsName(t.at(j)) && t.at(j).Kind != TTok::Number && t.at(j).Kind != TTok::String)
        return -1;
    while (IsName(t.at(j)) && InRange(t, j - 2) && t.at(j - 1).IsPunct('.') && IsName(t.at(j - 2)))
        j -= 2;
    return j;
}

// The last token of the operand that starts after i; -1 for none.
int OperandAfter(const TTokens &t, int i)
{
    int j = SkipSpace(t, i + 1, 1);
    if (!InRange(t, j))
        return -1;
    if (t.at(j).IsPunct('('))
        return MatchingBracket(t, j, 1);
    if (t.at(j).Kind == TTok::String || t.at(j).Kind == TTok::Number)
        return j;
    if (!IsName(t.at(j)))
        return -1;
    while (InRange(t, j + 2) && t.at(j + 1).IsPunct('.') && IsName(t.at(j + 2)))
        j += 2;
    const int call = SkipSpace(t, j + 1, 1);
    return InRange(t, call) && t.at(call).IsPunct('(') ? MatchingBracket(t, call, 1) : j;
}

TToken Punct(const char *text)
{
    return {TTok::Punct, QLatin1String(text)};
}

TToken Word(const QString &text)
{
    return {TTok::Word, text};
}

QString QuotedLiteral(const QString &text)
{
    return QLatin1Char('\'') + QString(text).replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
}

// Sorts after every character: the upper end of a prefix's range.
QString LastCharacter()
{
    const char32_t last = 0x10FFFF;
    return QString::fromUcs4(&last, 1);
}

QString LiteralText(const QString &literal)
{
    return literal.mid(1, literal.size() - 2).replace(QStringLiteral("''"), QStringLiteral("'"));
}

// A schema's name before a dot, in any quoting ("main".Id, 'temp' . Id):
// a text names tables by their own names only.
void CheckQualifiers(const TTokens &t)
{
    for (int i = 0; i < t.size(); ++i) {
        const TToken &token = t.at(i);
        if (!IsName(token) && token.Kind != TTok::String)
            continue;
        const QString name = token.Kind == TTok::Word ? token.Text : token.Text.mid(1, token.Text.size() - 2);
        const int dot = SkipSpace(t, i + 1, 1);
        if (InRange(t, dot) && t.at(dot).IsPunct('.')
            && (name.compare(QLatin1String("main"), Qt::CaseInsensitive) == 0
                || name.compare(QLatin1String("temp"), Qt::CaseInsensitive) == 0))
            Refuse(QStringLiteral("имя схемы %1 перед именем таблицы не допускается").arg(token.Text));
    }
}

// ---------------------------------------------------------------- passes

void RenameCaseFunctions(TTokens &t)
{
    for (int i = 0; i < t.size(); ++i) {
        const int next = SkipSpace(t, i + 1, 1);
        if (!InRange(t, next) || !t.at(next).IsPunct('('))
            continue;
        if (t.at(i).IsWord("LOWER"))
            t[i].Text = QStringLiteral("ZLOWER");
        else if (t.at(i).IsWord("UPPER"))
            t[i].Text = QStringLiteral("ZUPPER");
    }
}

void RewriteContaining(TTokens &t)
{
    for (int i = 0; i < t.size(); ++i) {
        if (!t.at(i).IsWord("CONTAINING"))
            continue;
        const int first = OperandBefore(t, i);
        const int next = SkipSpace(t, i + 1, 1);
        if (first < 0 && InRange(t, next) && t.at(next).IsPunct('('))
            continue; // already a call
        const int last = OperandAfter(t, i);
        if (first < 0 || last < 0)
            Refuse(QStringLiteral("неполное выражение CONTAINING"));
        const int lhsEnd = SkipSpace(t, i - 1, -1);
        const int rhsStart = SkipSpace(t, i + 1, 1);
        TTokens call{Word(QStringLiteral("CONTAINING")), Punct("(")};
        call += t.mid(first, lhsEnd - first + 1);
        call << Punct(",");
        call += t.mid(rhsStart, last - rhsStart + 1);
        call << Punct(")");
        t.remove(first, last - first + 1);
        for (int k = 0; k < call.size(); ++k)
            t.insert(first + k, call.at(k));
        i = first + int(call.size()) - 1;
    }
}

// "ZLOWER(x) LIKE 'abc%'" (ZUPPER, ZFOLD alike) also compares with the
// prefix's range, which an index over ZLOWER(x) serves; the LIKE alone
// decides the rows as before.
void AddLikeRanges(TTokens &t)
{
    for (int i = 0; i < t.size(); ++i) {
        if (!t.at(i).IsWord("LIKE"))
            continue;
        const int before = SkipSpace(t, i - 1, -1);
        const int first = OperandBefore(t, i);
        const int literal = SkipSpace(t, i + 1, 1);
        const int after = SkipSpace(t, literal + 1, 1);
        if (first < 0 || !InRange(t, literal) || t.at(literal).Kind != TTok::String
            || (InRange(t, before) && t.at(before).IsWord("NOT")) || (InRange(t, after) && t.at(after).IsWord("ESCAPE"))
            || !(t.at(first).IsWord("ZLOWER") || t.at(first).IsWord("ZUPPER") || t.at(first).IsWord("ZFOLD")))
            continue;
        const QString pattern = LiteralText(t.at(literal).Text);
        qsizetype cut = 0;
        while (cut < pattern.size() && pattern.at(cut) != QLatin1Char('%') && pattern.at(cut) != QLatin1Char('_'))
            ++cut;
        if (cut == 0)
            continue;
        const QString prefix = pattern.left(cut);
        const TTokens operand = t.mid(first, before - first + 1);
        TTokens range{Punct("(")};
        range += t.mid(first, literal - first + 1);
        range << Word(QStringLiteral(" AND "));
        range += operand;
        range << Punct(">=") << TToken{TTok::String, QuotedLiteral(prefix)} << Word(QStringLiteral(" AND "));
        range += operand;
        range << Punct("<") << TToken{TTok::String, QuotedLiteral(prefix + LastCharacter())} << Punct(")");
        t.remove(first, literal - first + 1);
        for (int k = 0; k < range.size(); ++k)
            t.insert(first + k, range.at(k));
        i = first + int(range.size()) - 1;
    }
}

// "SELECT FIRST n ..." becomes "SELECT ... LIMIT n" at the end of the
// select's own brackets.
void RewriteFirst(TTokens &t)
{
    for (int i = 0; i < t.size(); ++i) {
        if (!t.at(i).IsWord("SELECT"))
            continue;
        const int first = SkipSpace(t, i + 1, 1);
        const int count = SkipSpace(t, first + 1, 1);
        if (!InRange(t, count) || !t.at(first).IsWord("FIRST") || t.at(count).Kind != TTok::Number)
            continue;
        const QString limit = t.at(count).Text;
        const int spaceAfter = InRange(t, count + 1) && t.at(count + 1).Kind == TTok::Space ? 1 : 0;
        t.remove(first, count - first + 1 + spaceAfter);
        int depth = 0;
        int end = i + 1;
        for (; end < t.size(); ++end) {
            if (t.at(end).IsPunct('('))
                ++depth;
            else if (t.at(end).IsPunct(')') && --depth < 0)
                break;
        }
        t.insert(end, Word(QStringLiteral(" LIMIT ") + limit + QLatin1Char(' ')));
    }
}

// "CAST('dd.mm.yyyy' AS DATE)": the literal's day number.
void RewriteDateLiterals(TTokens &t)
{
    for (int i = 0; i < t.size(); ++i) {
        if (!t.at(i).IsWord("CAST"))
            continue;
        int k[5];
        k[0] = SkipSpace(t, i + 1, 1);
        for (int n = 1; n < 5; ++n)
            k[n] = SkipSpace(t, k[n - 1] + 1, 1);
        if (!InRange(t, k[4]) || !t.at(k[0]).IsPunct('(') || t.at(k[1]).Kind != TTok::String || !t.at(k[2]).IsWord("AS")
            || !t.at(k[3]).IsWord("DATE") || !t.at(k[4]).IsPunct(')'))
            continue;
        const QString literal = LiteralText(t.at(k[1]).Text).trimmed();
        QDate date = QDate::fromString(literal, QStringLiteral("d.M.yyyy"));
        if (!date.isValid())
            date = QDate::fromString(literal, Qt::ISODate);
        if (!date.isValid())
            Refuse(QStringLiteral("неверная дата %1").arg(t.at(k[1]).Text));
        t.remove(i, k[4] - i + 1);
        t.insert(i, {TTok::Number, QLatin1Char('(') + QString::number(BaseDate().daysTo(date)) + QLatin1Char(')')});
    }
}

// "EXTRACT(part FROM" and "DateDiff(part," become calls with the part as text.
void RewriteDateParts(TTokens &t)
{
    for (int i = 0; i < t.size(); ++i) {
        const bool extract = t.at(i).IsWord("EXTRACT");
        if (!extract && !t.at(i).IsWord("DATEDIFF"))
            continue;
        const int open = SkipSpace(t, i + 1, 1);
        const int part = SkipSpace(t, open + 1, 1);
        const int sep = SkipSpace(t, part + 1, 1);
        if (!InRange(t, sep) || !t.at(open).IsPunct('(') || t.at(part).Kind != TTok::Word
            || !(extract ? t.at(sep).IsWord("FROM") : t.at(sep).IsPunct(',')))
            Refuse(QStringLiteral("неполное выражение %1").arg(t.at(i).Text));
        t[i].Text = extract ? QStringLiteral("ZEXTRACT") : QStringLiteral("ZDATEDIFF");
        t[part] = {TTok::String, QuotedLiteral(t.at(part).Text.toUpper())};
        t[sep] = Punct(",");
        t.remove(part + 1, sep - part - 1);
    }
}

// "GROUP BY name" where name is an alias of the select list at the same
// depth becomes the alias's position: the original dialect groups by
// aliases, SQLite would first look for a column of that name in the
// joined tables.
void GroupByAliases(TTokens &t)
{
    for (int i = 0; i < t.size(); ++i) {
        const int by = SkipSpace(t, i + 1, 1);
        if (!t.at(i).IsWord("GROUP") || !InRange(t, by) || !t.at(by).IsWord("BY"))
            continue;
        // The SELECT of this level: back over balanced brackets.
        int depth = 0;
        int select = -1;
        for (int k = i - 1; k >= 0 && select < 0; --k) {
            if (t.at(k).IsPunct(')'))
                ++depth;
            else if (t.at(k).IsPunct('(') && --depth < 0)
                break;
            else if (depth == 0 && t.at(k).IsWord("SELECT"))
                select = k;
        }
        if (select < 0)
            continue;
        QHash<QString, int> aliases;
        int position = 1;
        depth = 0;
        for (int k = select + 1; k < i; ++k) {
            if (t.at(k).IsPunct('('))
                ++depth;
            else if (t.at(k).IsPunct(')'))
                --depth;
            else if (depth == 0 && t.at(k).IsPunct(','))
                ++position;
            else if (depth == 0 && t.at(k).IsWord("FROM"))
                break;
            else if (depth == 0 && t.at(k).IsWord("AS")) {
                const int alias = SkipSpace(t, k + 1, 1);
                if (InRange(t, alias) && t.at(alias).Kind == TTok::Word)
                    aliases.insert(t.at(alias).Text.toUpper(), position);
            }
        }
        depth = 0;
        for (int k = by + 1; k < t.size(); ++k) {
            if (t.at(k).IsPunct('('))
                ++depth;
            else if (t.at(k).IsPunct(')') && --depth < 0)
                break;
            if (depth != 0 || t.at(k).Kind != TTok::Word)
                continue;
            if (t.at(k).IsWord("HAVING") || t.at(k).IsWord("ORDER") || t.at(k).IsWord("LIMIT")
                || t.at(k).IsWord("UNION"))
                break;
            const int before = SkipSpace(t, k - 1, -1);
            const int after = SkipSpace(t, k + 1, 1);
            const bool alone = (t.at(before).IsPunct(',') || before == by)
                               && (!InRange(t, after) || t.at(after).IsPunct(',') || t.at(after).IsPunct(')')
                                   || t.at(after).Kind == TTok::Word);
            if (alone && aliases.contains(t.at(k).Text.toUpper()))
                t[k] = {TTok::Number, QString::number(aliases.value(t.at(k).Text.toUpper()))};
        }
    }
}

} // namespace

void ZVmSrRegisterDialectFunctions(sqlite3 *db)
{
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
    sqlite3_create_function_v2(db, "ZLOWER", 1, flags, nullptr, ZLower, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "ZUPPER", 1, flags, nullptr, ZUpper, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "ZFOLD", 1, flags, nullptr, ZFold, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "CONTAINING", 2, flags, nullptr, Containing, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "BIN_AND", 2, flags, nullptr, BinAnd, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "BIN_XOR", 2, flags, nullptr, BinXor, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "BIN_SHR", 2, flags, nullptr, BinShr, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "ZEXTRACT", 2, flags, nullptr, ZExtract, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "ZDATEDIFF", 3, flags, nullptr, ZDateDiff, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "MINVALUE", -1, flags, nullptr, Extreme<-1>, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "MAXVALUE", -1, flags, nullptr, Extreme<1>, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "TRUNC", 1, flags, nullptr, Trunc, nullptr, nullptr, nullptr);
}

QString ZVmSrRewriteDialect(const QString &text, const TVmSrDialectRules &rules)
{
    if (text.size() > rules.MaxLength)
        Refuse(QStringLiteral("текст длиннее %1 символов").arg(rules.MaxLength));
    TTokens tokens = Tokenize(text, rules.AllowComments);
    CheckWords(tokens, rules);
    CheckQualifiers(tokens);
    RewriteDateLiterals(tokens);
    RewriteDateParts(tokens);
    RenameCaseFunctions(tokens);
    RewriteContaining(tokens);
    AddLikeRanges(tokens);
    RewriteFirst(tokens);
    GroupByAliases(tokens);
    QString result;
    for (const TToken &token : tokens)
        result += token.Text;
    return result;
}
