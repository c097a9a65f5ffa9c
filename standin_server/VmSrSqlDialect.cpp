#include "standin_server/VmSrSqlDialect.h"
#include "codec/ZStringProc.h"
#include "platform/core/AnsiText.h"
#include <QDate>
#include <QList>
#include <QtNumeric>
#include <cmath>
#include <optional>
#include <sqlite3.h>
#include <vector>

namespace {

using TStop = std::function<bool()>;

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

// 1 when text holds needle, 0 when not, -1 when stop said so first: one
// pass over the text (Knuth-Morris-Pratt), whatever the two hold.
int Find(const QString &text, const QString &needle, const TStop &stop)
{
    const qsizetype size = needle.size();
    if (size == 0)
        return 1;
    std::vector<qsizetype> border(size_t(size), 0);
    for (qsizetype i = 1, k = 0; i < size; ++i) {
        while (k > 0 && needle.at(i) != needle.at(k))
            k = border[size_t(k - 1)];
        if (needle.at(i) == needle.at(k))
            ++k;
        border[size_t(i)] = k;
    }
    qsizetype k = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if ((i & 0x3FFF) == 0x3FFF && stop && stop())
            return -1;
        while (k > 0 && text.at(i) != needle.at(k))
            k = border[size_t(k - 1)];
        if (text.at(i) == needle.at(k) && ++k == size)
            return 1;
    }
    return 0;
}

// match(y, x), which "x MATCH y" calls: whether x holds y, capitals and
// small letters alike; it stops where the statement would.
void Containing(sqlite3_context *context, int argc, sqlite3_value **argv)
{
    if (AnyNull(argc, argv))
        return sqlite3_result_null(context);
    const TStop &stop = *static_cast<const TStop *>(sqlite3_user_data(context));
    const int found = Find(TextOf(argv[1]).toCaseFolded(), TextOf(argv[0]).toCaseFolded(), stop);
    if (found < 0)
        return sqlite3_result_error_code(context, SQLITE_INTERRUPT);
    sqlite3_result_int(context, found);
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

// The date of a day number; none beyond the dates a calendar holds (some
// two billion years each way).
std::optional<QDate> DateOf(qint64 day)
{
    constexpr qint64 beyondAnyDate = qint64(1) << 40;
    const QDate date =
        day > -beyondAnyDate && day < beyondAnyDate ? QDate::fromJulianDay(BaseDate().toJulianDay() + day) : QDate();
    return date.isValid() ? std::optional<QDate>(date) : std::nullopt;
}

QString PartOf(sqlite3_value *value)
{
    return TextOf(value).toUpper();
}

void ZExtract(sqlite3_context *context, int argc, sqlite3_value **argv)
{
    if (AnyNull(argc, argv))
        return sqlite3_result_null(context);
    const std::optional<QDate> date = DateOf(sqlite3_value_int64(argv[1]));
    const QString part = PartOf(argv[0]);
    if (!date)
        sqlite3_result_null(context);
    else if (part == QLatin1String("YEAR"))
        sqlite3_result_int(context, date->year());
    else if (part == QLatin1String("MONTH"))
        sqlite3_result_int(context, date->month());
    else if (part == QLatin1String("DAY"))
        sqlite3_result_int(context, date->day());
    else if (part == QLatin1String("WEEKDAY"))
        sqlite3_result_int(context, date->dayOfWeek() % 7);
    else if (part == QLatin1String("YEARDAY"))
        sqlite3_result_int(context, date->dayOfYear() - 1);
    else
        sqlite3_result_error(context, "EXTRACT: unknown part", -1);
}

// Days and weeks from any day number to any other: a difference beyond 64
// bits answers as a real number. Years and months between dates a calendar
// holds; null beyond them.
void ZDateDiff(sqlite3_context *context, int argc, sqlite3_value **argv)
{
    if (AnyNull(argc, argv))
        return sqlite3_result_null(context);
    const qint64 x = sqlite3_value_int64(argv[1]);
    const qint64 y = sqlite3_value_int64(argv[2]);
    const QString part = PartOf(argv[0]);
    const bool week = part == QLatin1String("WEEK");
    if (week || part == QLatin1String("DAY")) {
        qint64 days = 0;
        if (qSubOverflow(y, x, &days))
            sqlite3_result_double(context, std::trunc((double(y) - double(x)) / (week ? 7 : 1)));
        else
            sqlite3_result_int64(context, days / (week ? 7 : 1));
        return;
    }
    const bool year = part == QLatin1String("YEAR");
    if (!year && part != QLatin1String("MONTH"))
        return sqlite3_result_error(context, "DATEDIFF: unknown part", -1);
    const std::optional<QDate> from = DateOf(x), to = DateOf(y);
    if (!from || !to)
        return sqlite3_result_null(context);
    const qint64 years = qint64(to->year()) - from->year();
    sqlite3_result_int64(context, year ? years : years * 12 + to->month() - from->month());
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

// An integer where 64 bits hold it, else the real number cut to its whole
// part.
void Trunc(sqlite3_context *context, int argc, sqlite3_value **argv)
{
    if (AnyNull(argc, argv))
        return sqlite3_result_null(context);
    if (sqlite3_value_numeric_type(argv[0]) == SQLITE_INTEGER)
        return sqlite3_result_int64(context, sqlite3_value_int64(argv[0]));
    const double whole = std::trunc(sqlite3_value_double(argv[0]));
    if (whole >= -0x1p63 && whole < 0x1p63)
        sqlite3_result_int64(context, qint64(whole));
    else
        sqlite3_result_double(context, whole);
}

// ---------------------------------------------------------------- tokens

enum class TTok { Space, Word, Number, String, QuotedId, Punct };

// A token of the text. A rewrite changes tokens in place and adds text
// before or after them, so that positions (and the brackets' partners)
// stay valid and the result is built once at the end.
struct TToken
{
    TToken(TTok kind, const QString &text, const QString &before = {}, const QString &after = {})
        : Kind(kind), Text(text), Before(before), After(after)
    {}

    TTok Kind;
    QString Text;
    QString Before;
    QString After;
    bool Folded = false; // a column that keeps a name folded

    bool Is(TTok kind, const char *text) const
    {
        return Kind == kind && Text.compare(QLatin1String(text), Qt::CaseInsensitive) == 0;
    }
    bool IsWord(const char *text) const { return Is(TTok::Word, text); }
    bool IsPunct(char c) const { return Kind == TTok::Punct && Text == QLatin1Char(c); }
};

using TTokens = QList<TToken>;

// The tokens with their brackets: the partner of each bracket and the
// opening bracket around each token (-1 at the top).
struct TText
{
    TTokens T;
    std::vector<int> Partner;
    std::vector<int> Outer;
};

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

bool InRange(const TTokens &t, int i)
{
    return i >= 0 && i < t.size();
}

int SkipSpace(const TTokens &t, int i, int step)
{
    while (InRange(t, i) && t.at(i).Kind == TTok::Space)
        i += step;
    return i;
}

bool IsCall(const TTokens &t, int i)
{
    const int next = SkipSpace(t, i + 1, 1);
    return InRange(t, next) && t.at(next).IsPunct('(');
}

// Refuses the words a text never needs and brackets that do not pair or
// nest deeper than the dialect allows; pairs the rest.
TText Checked(TTokens tokens, const TVmSrDialectRules &rules)
{
    // REPLACE is refused as a statement only: the function is the dialect's.
    static const char *const never[] = {"ATTACH",    "DETACH",  "PRAGMA",  "INSERT",  "UPDATE", "DELETE", "DROP",
                                        "CREATE",    "ALTER",   "VACUUM",  "REINDEX", "BEGIN",  "COMMIT", "ROLLBACK",
                                        "SAVEPOINT", "RELEASE", "ANALYZE", "EXPLAIN", "MATCH",  "REGEXP"};
    static const char *const subqueries[] = {"SELECT", "UNION", "INTERSECT", "EXCEPT", "WITH", "VALUES", "FROM"};
    TText text{std::move(tokens), {}, {}};
    const TTokens &t = text.T;
    text.Partner.assign(size_t(t.size()), -1);
    text.Outer.assign(size_t(t.size()), -1);
    std::vector<int> open;
    // The depth the rewrite gives: BIN_AND's brackets count twice, as its
    // rewrite brackets each argument inside them.
    std::vector<int> depth{0};
    for (int i = 0; i < t.size(); ++i) {
        const TToken &token = t.at(i);
        for (const char *word : never)
            if (token.IsWord(word))
                Refuse(QStringLiteral("слово %1 не допускается").arg(token.Text));
        if (token.IsWord("REPLACE") && !IsCall(t, i))
            Refuse(QStringLiteral("слово %1 не допускается").arg(token.Text));
        if (!rules.AllowSubqueries)
            for (const char *word : subqueries)
                if (token.IsWord(word))
                    Refuse(QStringLiteral("вложенные запросы не допускаются"));
        if (token.IsPunct(')')) {
            if (open.empty())
                Refuse(QStringLiteral("лишняя закрывающая скобка"));
            text.Partner[size_t(open.back())] = i;
            text.Partner[size_t(i)] = open.back();
            open.pop_back();
            depth.pop_back();
        }
        text.Outer[size_t(i)] = open.empty() ? -1 : open.back();
        if (token.IsPunct('(')) {
            const int before = SkipSpace(t, i - 1, -1);
            depth.push_back(depth.back() + (InRange(t, before) && t.at(before).IsWord("BIN_AND") ? 2 : 1));
            if (depth.back() > VmSr_MaxSqlNesting)
                throw EVmSrClientSql(ZVmSrTooDeepText());
            open.push_back(i);
        }
    }
    if (!open.empty())
        Refuse(QStringLiteral("незакрытая скобка"));
    return text;
}

bool IsName(const TToken &token)
{
    return token.Kind == TTok::Word || token.Kind == TTok::QuotedId;
}

void Blank(TTokens &t, int from, int to)
{
    for (int i = from; i <= to; ++i)
        t[i] = {TTok::Space, QString()};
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
//
// Each pass looks at a token and a few of its neighbours, or walks one
// select's own level jumping over bracketed groups, so that a text is
// rewritten in time and space in proportion to its length.

bool IsLiteral(const TToken &token, const char16_t *text)
{
    return token.Kind == TTok::String && LiteralText(token.Text) == QStringView(text);
}

// "REPLACE(UPPER(x),'Ё','Е')", the form in which names compare, over a
// column the registry keeps folded: that column, which an index serves.
void UseFoldedColumns(TText &x, const QHash<QString, QString> &folded)
{
    TTokens &t = x.T;
    for (int i = 0; i < t.size() && !folded.isEmpty(); ++i) {
        const int open = SkipSpace(t, i + 1, 1);
        if (!t.at(i).IsWord("REPLACE") || !InRange(t, open) || !t.at(open).IsPunct('(')
            || x.Partner[size_t(open)] - open > 24)
            continue;
        const int close = x.Partner[size_t(open)];
        QList<int> at;
        for (int k = SkipSpace(t, open + 1, 1); k < close; k = SkipSpace(t, k + 1, 1))
            at << k;
        const auto token = [&](qsizetype n) -> const TToken & { return t.at(at.at(n)); };
        const qsizetype size = at.size();
        const bool qualified = size == 10 && IsName(token(2)) && token(3).IsPunct('.');
        const qsizetype column = size - 6;
        if ((size != 8 && !qualified) || !token(0).IsWord("UPPER") || !token(1).IsPunct('(') || !IsName(token(column))
            || !token(column + 1).IsPunct(')') || !token(column + 2).IsPunct(',') || !IsLiteral(token(column + 3), u"Ё")
            || !token(column + 4).IsPunct(',') || !IsLiteral(token(column + 5), u"Е"))
            continue;
        const QString folding = folded.value(token(column).Text.toUpper());
        if (folding.isEmpty())
            continue;
        const QString name = qualified ? token(2).Text + QLatin1Char('.') + folding : folding;
        Blank(t, i, close);
        t[i] = {TTok::Word, name};
        t[i].Folded = true;
    }
}

void RenameCaseFunctions(TTokens &t)
{
    for (int i = 0; i < t.size(); ++i) {
        if (!IsCall(t, i))
            continue;
        if (t.at(i).IsWord("LOWER"))
            t[i].Text = QStringLiteral("ZLOWER");
        else if (t.at(i).IsWord("UPPER"))
            t[i].Text = QStringLiteral("ZUPPER");
    }
}

// "x CONTAINING y" becomes "x MATCH y": SQLite's MATCH operator, of the
// same precedence as LIKE, calls match(y, x), which the dialect defines as
// the containing test. No operand is copied.
void RewriteContaining(TTokens &t)
{
    for (int i = 0; i < t.size(); ++i) {
        if (!t.at(i).IsWord("CONTAINING"))
            continue;
        const int before = SkipSpace(t, i - 1, -1);
        const int after = SkipSpace(t, i + 1, 1);
        if (!InRange(t, before) || !InRange(t, after) || t.at(before).IsPunct('(') || t.at(before).IsPunct(',')
            || t.at(after).IsPunct(')') || t.at(after).IsPunct(','))
            Refuse(QStringLiteral("неполное выражение CONTAINING"));
        t[i].Text = QStringLiteral("MATCH");
    }
}

// "BIN_AND(a, b)" becomes "((a)&(b))", SQLite's own operator, so that an
// index over "CD & 16777215" serves the search by number and the registry
// needs no function of the server's for its indexes.
void RewriteBinAnd(TText &x)
{
    TTokens &t = x.T;
    for (int i = 0; i < t.size(); ++i) {
        const int open = SkipSpace(t, i + 1, 1);
        if (!t.at(i).IsWord("BIN_AND") || !InRange(t, open) || !t.at(open).IsPunct('('))
            continue;
        const int close = x.Partner[size_t(open)];
        QList<int> commas;
        for (int k = open + 1; k < close; ++k) {
            if (t.at(k).IsPunct('('))
                k = x.Partner[size_t(k)];
            else if (t.at(k).IsPunct(','))
                commas << k;
        }
        if (commas.size() != 1)
            continue; // SQLite says what is wrong with the call
        Blank(t, i, i);
        t[open].After = QStringLiteral("(");
        t[commas.first()] = {TTok::Punct, QStringLiteral("&"), QStringLiteral(")"), QStringLiteral("(")};
        t[close].Before = QStringLiteral(")");
    }
}

// "col LIKE 'abc%'" over a column that keeps a name folded also compares
// with the prefix's range, which the column's index serves; the LIKE alone
// decides the rows as before.
void AddLikeRanges(TTokens &t)
{
    for (int i = 0; i < t.size(); ++i) {
        if (!t.at(i).IsWord("LIKE"))
            continue;
        const int column = SkipSpace(t, i - 1, -1);
        const int literal = SkipSpace(t, i + 1, 1);
        const int after = SkipSpace(t, literal + 1, 1);
        if (!InRange(t, column) || !t.at(column).Folded || !InRange(t, literal) || t.at(literal).Kind != TTok::String
            || (InRange(t, after) && t.at(after).IsWord("ESCAPE")))
            continue;
        const QString pattern = LiteralText(t.at(literal).Text);
        qsizetype cut = 0;
        while (cut < pattern.size() && pattern.at(cut) != QLatin1Char('%') && pattern.at(cut) != QLatin1Char('_'))
            ++cut;
        if (cut == 0)
            continue;
        const QString name = t.at(column).Text;
        const QString prefix = pattern.left(cut);
        t[column].Before += QLatin1Char('(');
        t[literal].After += QStringLiteral(" AND %1>=%2 AND %1<%3)")
                                .arg(name, QuotedLiteral(prefix), QuotedLiteral(prefix + LastCharacter()));
    }
}

// "SELECT FIRST n ..." becomes "SELECT ... LIMIT n" at the end of the
// select's own brackets.
void RewriteFirst(TText &x)
{
    TTokens &t = x.T;
    for (int i = 0; i < t.size(); ++i) {
        if (!t.at(i).IsWord("SELECT"))
            continue;
        const int first = SkipSpace(t, i + 1, 1);
        const int count = SkipSpace(t, first + 1, 1);
        if (!InRange(t, count) || !t.at(first).IsWord("FIRST") || t.at(count).Kind != TTok::Number)
            continue;
        const QString limit = QStringLiteral(" LIMIT ") + t.at(count).Text + QLatin1Char(' ');
        const int spaceAfter = InRange(t, count + 1) && t.at(count + 1).Kind == TTok::Space ? 1 : 0;
        Blank(t, first, count + spaceAfter);
        const int outer = x.Outer[size_t(i)];
        if (outer < 0)
            t.last().After += limit;
        else
            t[x.Partner[size_t(outer)]].Before += limit;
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
        Blank(t, i, k[4]);
        t[i] = {TTok::Number, QLatin1Char('(') + QString::number(BaseDate().daysTo(date)) + QLatin1Char(')')};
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
        Blank(t, part + 1, sep - 1);
        t[sep] = {TTok::Punct, QStringLiteral(",")};
    }
}

// The aliases ("AS name") of a select list by position from 1.
QHash<QString, int> SelectAliases(const TText &x, int select, int end)
{
    const TTokens &t = x.T;
    QHash<QString, int> aliases;
    int position = 1;
    for (int k = select + 1; k < end; ++k) {
        if (t.at(k).IsPunct('(')) {
            k = x.Partner[size_t(k)];
        } else if (t.at(k).IsPunct(',')) {
            ++position;
        } else if (t.at(k).IsWord("FROM")) {
            break;
        } else if (t.at(k).IsWord("AS")) {
            const int alias = SkipSpace(t, k + 1, 1);
            if (InRange(t, alias) && t.at(alias).Kind == TTok::Word)
                aliases.insert(t.at(alias).Text.toUpper(), position);
        }
    }
    return aliases;
}

bool EndsGroupBy(const TToken &token)
{
    for (const char *word : {"HAVING", "ORDER", "LIMIT", "UNION", "INTERSECT", "EXCEPT", "GROUP", "SELECT", "WINDOW"})
        if (token.IsWord(word))
            return true;
    return false;
}

// The names of a GROUP BY list that are aliases of its select list become
// their positions.
void GroupByPositions(TText &x, int by, const QHash<QString, int> &aliases)
{
    TTokens &t = x.T;
    for (int k = by + 1; k < t.size(); ++k) {
        if (t.at(k).IsPunct('(')) {
            k = x.Partner[size_t(k)];
            continue;
        }
        if (t.at(k).IsPunct(')') || EndsGroupBy(t.at(k)))
            break;
        if (t.at(k).Kind != TTok::Word)
            continue;
        const int before = SkipSpace(t, k - 1, -1);
        const int after = SkipSpace(t, k + 1, 1);
        const bool alone = (t.at(before).IsPunct(',') || before == by)
                           && (!InRange(t, after) || t.at(after).IsPunct(',') || t.at(after).IsPunct(')')
                               || t.at(after).Kind == TTok::Word);
        if (alone && aliases.contains(t.at(k).Text.toUpper()))
            t[k] = {TTok::Number, QString::number(aliases.value(t.at(k).Text.toUpper()))};
    }
}

// "GROUP BY name" where name is an alias of the select list at the same
// depth becomes the alias's position: the server's dialect groups by
// aliases, SQLite would first look for a column of that name in the
// joined tables.
void GroupByAliases(TText &x)
{
    TTokens &t = x.T;
    std::vector<int> select{-1}; // per bracket depth, the SELECT whose list is open
    for (int i = 0; i < t.size(); ++i) {
        if (t.at(i).IsPunct('(')) {
            select.push_back(-1);
            continue;
        }
        if (t.at(i).IsPunct(')')) {
            select.pop_back();
            continue;
        }
        if (t.at(i).IsWord("SELECT")) {
            select.back() = i;
            continue;
        }
        const int by = SkipSpace(t, i + 1, 1);
        if (!t.at(i).IsWord("GROUP") || !InRange(t, by) || !t.at(by).IsWord("BY") || select.back() < 0)
            continue;
        GroupByPositions(x, by, SelectAliases(x, select.back(), i));
        select.back() = -1;
    }
}

// The tokens as one text, refused as soon as it grows past the limit.
QString Joined(const TTokens &t, int maxLength)
{
    QString result;
    for (const TToken &token : t) {
        result += token.Before;
        result += token.Text;
        result += token.After;
        if (result.size() > maxLength)
            Refuse(QStringLiteral("преобразованный текст длиннее %1 символов").arg(maxLength));
    }
    return result;
}

} // namespace

QString ZVmSrTooDeepText()
{
    return QStringLiteral("Недопустимый текст условия: скобки вложены слишком глубоко (не более %1 уровней)")
        .arg(VmSr_MaxSqlNesting);
}

void ZVmSrRegisterDialectFunctions(sqlite3 *db, const std::function<bool()> &stop)
{
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
    sqlite3_create_function_v2(db, "ZLOWER", 1, flags, nullptr, ZLower, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "ZUPPER", 1, flags, nullptr, ZUpper, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "ZFOLD", 1, flags, nullptr, ZFold, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "match", 2, flags, new TStop(stop), Containing, nullptr, nullptr,
                               [](void *kept) { delete static_cast<TStop *>(kept); });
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
    TText x = Checked(Tokenize(text, rules.AllowComments), rules);
    CheckQualifiers(x.T);
    RewriteDateLiterals(x.T);
    RewriteDateParts(x.T);
    UseFoldedColumns(x, rules.FoldedColumns);
    RenameCaseFunctions(x.T);
    RewriteContaining(x.T);
    RewriteBinAnd(x);
    AddLikeRanges(x.T);
    RewriteFirst(x);
    GroupByAliases(x);
    return Joined(x.T, rules.MaxLength);
}
