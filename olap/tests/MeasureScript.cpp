/*
 * Runs measure formula texts written in a small Pascal-like language over one cube cell. Tokens
 * turns the text into lower-cased names, numbers, quoted texts and symbols, and TParser reads them
 * once by recursive descent into a TProgram of closures: a TExpr yields a value and a TStmt a flow
 * signal. TMeasureScript::Run creates a TRun for each evaluation, with freshly zeroed globals, a
 * stack of routine frames and a step counter, runs the main block and returns global slot 0, the
 * formula's Result. The builtins reach the cell's detail rows, captions and filters, and the
 * population, through TRun. Every parse or run error raises std::runtime_error carrying the line.
 */
#include "MeasureScript.h"
#include "olap/ZScriptLoad.h"
#include "platform/cube/TfcSlice.h"
#include <QHash>
#include <QLocale>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <vector>

namespace {

[[noreturn]] void Fail(int line, const QString &message)
{
    throw std::runtime_error(QStringLiteral("line %1: %2").arg(line).arg(message).toStdString());
}

// ---- values

enum class TScalar { Any, Integer, Extended, Boolean };

// The declared type of a variable or function result. Low and High are array bounds and matter
// only when IsArray is set. Any is the type of a Result that no declaration gives; it takes every
// value unconverted.
struct TVarType
{
    TScalar Scalar = TScalar::Any;
    bool IsArray = false;
    qint64 Low = 0;
    qint64 High = -1;
};

// Only qint64 and double count as numbers, which is why every value from the cell passes through
// Normalized first. Without that, an int or float QVariant would be refused.
bool IsNumber(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Double:
        return true;
    default:
        return false;
    }
}

// Values as the script holds them: null, Boolean, whole (qint64), decimal
// (double), text or list.
QVariant Normalized(const QVariant &v)
{
    // Invalid and null variants both become the invalid QVariant, the script's null. Arithmetic
    // passes a null on, and Comparison treats it as false.
    if (!v.isValid() || v.isNull())
        return {};
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return v.toLongLong();
    case QMetaType::Double:
    case QMetaType::Float:
        return v.toDouble();
    case QMetaType::Bool:
    case QMetaType::QString:
    case QMetaType::QVariantList:
        return v;
    default:
        // Any other type, a date for instance, is held as its text, so it compares and joins only
        // as text.
        return v.toString();
    }
}

double ToNumber(int line, const QVariant &v)
{
    if (!IsNumber(v))
        Fail(line, QStringLiteral("'%1' where a number is needed").arg(v.toString()));
    return v.toDouble();
}

// A decimal counts as whole only when it has no fraction: 3.0 gives 3, while 3.5 fails.
qint64 ToWhole(int line, const QVariant &v)
{
    if (v.typeId() == QMetaType::LongLong)
        return v.toLongLong();
    const double x = ToNumber(line, v);
    if (x != std::trunc(x))
        Fail(line, QStringLiteral("%1 where a whole number is needed").arg(x));
    return qint64(x);
}

// There is no conversion, so 0 or 1 is never taken for a truth value.
bool ToBoolean(int line, const QVariant &v)
{
    if (v.typeId() != QMetaType::Bool)
        Fail(line, QStringLiteral("'%1' where a truth value is needed").arg(v.toString()));
    return v.toBool();
}

// Any has no zero, so a variable of that type starts as null, as the formula's Result does.
QVariant Zero(TScalar scalar)
{
    switch (scalar) {
    case TScalar::Integer:
        return qint64(0);
    case TScalar::Extended:
        return 0.0;
    case TScalar::Boolean:
        return false;
    case TScalar::Any:
        break;
    }
    return {};
}

QVariant Zero(const TVarType &type)
{
    if (!type.IsArray)
        return Zero(type.Scalar);
    // An array starts as a list of High - Low + 1 zeros; array[1..18] of Extended starts as
    // eighteen 0.0 values.
    return QVariantList(type.High - type.Low + 1, Zero(type.Scalar));
}

// A value put into a variable of the type; a null stays null, a text
// goes into no number.
QVariant Converted(int line, const QVariant &v, TScalar scalar)
{
    // Null passes into every type, so an Integer variable can hold null after taking a cell value
    // that has none.
    if (v.isNull() || scalar == TScalar::Any)
        return v;
    switch (scalar) {
    case TScalar::Integer:
        return ToWhole(line, v);
    case TScalar::Extended:
        return ToNumber(line, v);
    default:
        return ToBoolean(line, v);
    }
}

QVariant Arithmetic(int line, const QString &op, const QVariant &a, const QVariant &b)
{
    // A null operand makes the result null, so a missing detail value spreads to the measure
    // instead of failing.
    if (a.isNull() || b.isNull())
        return {};
    // Only + joins texts. Any other operator given a text fails in ToNumber.
    if (op == QLatin1String("+") && a.typeId() == QMetaType::QString && b.typeId() == QMetaType::QString)
        return a.toString() + b.toString();
    const double x = ToNumber(line, a), y = ToNumber(line, b);
    // The result stays whole only when both operands are qint64; one decimal operand makes it
    // decimal.
    const bool whole = a.typeId() == QMetaType::LongLong && b.typeId() == QMetaType::LongLong;
    // Division always gives a decimal, even of two wholes: 7 / 2 is 3.5. A zero divisor fails
    // rather than giving infinity.
    if (op == QLatin1String("/")) {
        if (y == 0)
            Fail(line, QStringLiteral("division by zero"));
        return x / y;
    }
    if (whole) {
        const qint64 i = a.toLongLong(), j = b.toLongLong();
        // Any operator other than + and - that reaches here is *, the only other arithmetic
        // operator the parser passes in.
        return op == QLatin1String("+") ? i + j : op == QLatin1String("-") ? i - j : i * j;
    }
    return op == QLatin1String("+") ? x + y : op == QLatin1String("-") ? x - y : x * y;
}

QVariant Comparison(int line, const QString &op, const QVariant &a, const QVariant &b)
{
    // A null operand makes every comparison false, <> included, so a null never equals and never
    // differs.
    if (a.isNull() || b.isNull())
        return false;
    int order = 0;
    // Numbers compare by value whatever their kind, so 2 = 2.0 is true. Texts compare
    // case-sensitively with QString::compare, and a number against a text fails.
    if (IsNumber(a) && IsNumber(b))
        order = a.toDouble() < b.toDouble() ? -1 : a.toDouble() > b.toDouble() ? 1 : 0;
    else if (a.typeId() == QMetaType::QString && b.typeId() == QMetaType::QString)
        order = a.toString().compare(b.toString());
    else
        Fail(line, QStringLiteral("'%1' and '%2' do not compare").arg(a.toString(), b.toString()));
    if (op == QLatin1String("="))
        return order == 0;
    if (op == QLatin1String("<>"))
        return order != 0;
    if (op == QLatin1String("<"))
        return order < 0;
    if (op == QLatin1String(">"))
        return order > 0;
    if (op == QLatin1String("<="))
        return order <= 0;
    // Only >= is left here, since Expression passes just the six comparison operators.
    return order >= 0;
}

// The number format %[width][.decimals]n: the number with the thousands
// separators and decimal point of the user's locale.
QString Formatted(int line, const QString &pattern, const QVariantList &args)
{
    QString text;
    qsizetype next = 0;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != u'%') {
            text += pattern[i];
            continue;
        }
        qsizetype j = i + 1;
        // A width of 0 means no padding. Without a point the number gets 2 decimals, and a point
        // with no digits after it gives 0 decimals.
        int width = 0, decimals = 2;
        for (; j < pattern.size() && pattern[j].isDigit(); ++j)
            width = width * 10 + pattern[j].digitValue();
        if (j < pattern.size() && pattern[j] == u'.')
            for (decimals = 0, ++j; j < pattern.size() && pattern[j].isDigit(); ++j)
                decimals = decimals * 10 + pattern[j].digitValue();
        // Every % must begin a number format, so a pattern with %% or %d fails, as does one with
        // more formats than values. Values left over are ignored.
        if (j >= pattern.size() || pattern[j] != u'n' || next >= args.size())
            Fail(line, QStringLiteral("format '%1' is not understood").arg(pattern));
        // rightJustified pads on the left up to the width and never cuts. For example, "%8.1n" of
        // 1234.56 in a locale that groups with commas gives "1,234.6" with one leading space.
        text += QLocale().toString(ToNumber(line, args[next++]), 'f', decimals).rightJustified(width);
        i = j;
    }
    return text;
}

// The index must be a whole number within the declared bounds. Callers subtract Low to reach the
// list position, so index 1 of array[1..18] is item 0.
qint64 Checked(int line, const TVarType &type, const QVariant &index)
{
    const qint64 i = ToWhole(line, index);
    if (i < type.Low || i > type.High)
        Fail(line, QStringLiteral("index %1 outside %2..%3").arg(i).arg(type.Low).arg(type.High));
    return i;
}

QVariant Assigned(int line, const TVarType &type, const QVariant &value)
{
    if (!type.IsArray)
        return Converted(line, value, type.Scalar);
    // A whole array can be assigned only from a list of exactly its length, such as [1, 2, 3] for
    // array[1..3]. Each item is converted to the element type.
    const QVariantList items = value.toList();
    if (value.typeId() != QMetaType::QVariantList || items.size() != type.High - type.Low + 1)
        Fail(line, QStringLiteral("a list of %1 values expected").arg(type.High - type.Low + 1));
    QVariantList converted;
    for (const QVariant &item : items)
        converted << Converted(line, item, type.Scalar);
    return converted;
}

// ---- the program

struct TRun;
using TExpr = std::function<QVariant(TRun &)>;
// A Break goes up through every enclosing Sequence, If and Case until the innermost loop stops on
// it.
enum class TFlow { Next, Break };
using TStmt = std::function<TFlow(TRun &)>;

// Locals[0] is the function's Result, of type Any for a procedure. Routines take no parameters, so
// the other locals are those of the var section.
struct TRoutine
{
    std::vector<TVarType> Locals; // Result first
    TStmt Body;
};

// Says where a name lives: Local chooses the innermost frame over the globals, and Index is the
// position there. Type drives conversion and index checks at run time.
struct TSlot
{
    bool Local = false;
    int Index = 0;
    TVarType Type;
};

} // namespace

// Globals[0] is the formula's Result, which Run reads. Routines are indexed in the order they are
// declared.
struct TMeasureScript::TProgram
{
    std::vector<TVarType> Globals; // Result first
    std::vector<TRoutine> Routines;
    TStmt Main;
};

namespace {

// The state of one evaluation, built afresh for each cell, so nothing carries over from one cell
// to the next.
struct TRun
{
    // Every statement, loop pass and routine call counts one step. Past this limit the formula is
    // taken not to end, so an endless loop fails instead of hanging.
    static constexpr long MaxSteps = 10'000'000;

    const TMeasureScript::TProgram &Program;
    const TfcCellContext &Cell;
    const TZOLAP_Population *Population;
    std::vector<QVariant> Globals;
    std::vector<std::vector<QVariant>> Frames;
    long Steps = 0;

    // Locals resolve only against the innermost frame, and the parser never lets a routine name
    // its caller's locals.
    QVariant &At(const TSlot &slot) { return slot.Local ? Frames.back()[slot.Index] : Globals[slot.Index]; }

    void Step(int line)
    {
        if (++Steps > MaxSteps)
            Fail(line, QStringLiteral("the formula does not end"));
    }

    // Each call gets its own frame of zeroed locals, so a recursive call leaves the caller's
    // locals alone. The returned value is the frame's slot 0, the Result, which is null for a
    // procedure.
    QVariant Call(int routine)
    {
        const TRoutine &r = Program.Routines[routine];
        std::vector<QVariant> frame;
        for (const TVarType &type : r.Locals)
            frame.push_back(Zero(type));
        Frames.push_back(std::move(frame));
        r.Body(*this);
        QVariant result = Frames.back().front();
        Frames.pop_back();
        return result;
    }
};

// ---- reading the text

struct TToken
{
    // Value holds a number's qint64 or double, or a text's contents without the quotes. Line is
    // the line the token starts on, used by Fail.
    enum TKind { Name, Number, Text, Symbol, End } Kind = End;
    QString Spelling; // names in lower case
    QVariant Value;
    int Line = 1;
};

std::vector<TToken> Tokens(const QString &text)
{
    static const QStringList pairs{QStringLiteral(":="), QStringLiteral("<="), QStringLiteral(">="),
                                   QStringLiteral("<>"), QStringLiteral("..")};
    std::vector<TToken> tokens;
    int line = 1;
    for (qsizetype i = 0; i < text.size();) {
        const QChar c = text[i];
        // The line is counted before the token is read, so each token carries the line it starts
        // on.
        if (c == u'\n')
            ++line;
        if (c.isSpace()) {
            ++i;
            continue;
        }
        TToken token;
        qsizetype j = i + 1;
        if (c.isLetter() || c == u'_') {
            while (j < text.size() && (text[j].isLetterOrNumber() || text[j] == u'_'))
                ++j;
            token = {TToken::Name, text.mid(i, j - i).toLower(), {}, line};
        } else if (c.isDigit()) {
            while (j < text.size() && text[j].isDigit())
                ++j;
            // A point makes a decimal only when a digit follows it, so 1..18 reads as 1, .., 18
            // rather than "1." followed by ".18". Decimals are read in the C locale, so the point
            // is always the separator.
            const bool decimal = j + 1 < text.size() && text[j] == u'.' && text[j + 1].isDigit();
            if (decimal)
                for (++j; j < text.size() && text[j].isDigit();)
                    ++j;
            const QString digits = text.mid(i, j - i);
            token = {TToken::Number, digits,
                     decimal ? QVariant(QLocale::c().toDouble(digits)) : QVariant(digits.toLongLong()), line};
        } else if (c == u'\'') {
            QString value;
            for (;; ++j) {
                if (j >= text.size())
                    Fail(line, QStringLiteral("a text without its closing quote"));
                // Two quotes inside a text stand for one: 'it''s' gives it's.
                if (text[j] == u'\'') {
                    if (j + 1 < text.size() && text[j + 1] == u'\'')
                        ++j;
                    else
                        break;
                }
                value += text[j];
            }
            ++j;
            token = {TToken::Text, {}, value, line};
        } else {
            const QString two = text.mid(i, 2);
            // Two-character symbols win over their first character, so := is one token and not :
            // followed by =. Any character outside the listed symbols fails, braces included.
            if (pairs.contains(two))
                j = i + 2;
            else if (!QStringLiteral(";:,.()[]+-*/=<>").contains(c))
                Fail(line, QStringLiteral("unexpected '%1'").arg(c));
            token = {TToken::Symbol, text.mid(i, j - i), {}, line};
        }
        tokens.push_back(token);
        i = j;
    }
    // The End token closes the list, so Peek still has a token at the end of the text, carrying
    // the last line for messages.
    tokens.push_back({TToken::End, {}, {}, line});
    return tokens;
}

// What the cell and the script's library offer, by dotted name.
struct TBuiltin
{
    // Builtins are matched by lower-case dotted name and by argument count when the text is read.
    // Call gets the argument values already evaluated, in order.
    const char *Name;
    int Arity;
    QVariant (*Call)(TRun &, int line, const QVariantList &args);
};

QString ToText(int line, const QVariant &v)
{
    if (v.typeId() != QMetaType::QString)
        Fail(line, QStringLiteral("'%1' where a text is needed").arg(v.toString()));
    return v.toString();
}

// Picks args[1] when it is larger (for max) or when args[0] is not smaller (for min). On a tie,
// max keeps the first argument and min takes the second.
QVariant Extreme(int line, const QVariantList &args, bool larger)
{
    const double a = ToNumber(line, args[0]), b = ToNumber(line, args[1]);
    const QVariant &pick = (a < b) == larger ? args[1] : args[0];
    // The pick keeps its kind only when both arguments are of the same kind; max(3, 2.0) gives
    // 3.0, a decimal.
    return args[0].typeId() == args[1].typeId() ? pick : QVariant(pick.toDouble());
}

// The strata fields of Population.OfCell and Population.IsKnown.
TZPopulationStrata Strata(int line, const QVariantList &a)
{
    // Arguments 1 to 6 must all be texts, naming the region, district, year, sex, age-group and
    // topography fields in that order.
    return {ToText(line, a[0]), ToText(line, a[1]), ToText(line, a[2]),
            ToText(line, a[3]), ToText(line, a[4]), ToText(line, a[5])};
}

const TBuiltin Builtins[] = {
    {"measures.preparedetailinfo", 0, [](TRun &, int, const QVariantList &) { return QVariant(); }},
    {"measures.recordcount", 0,
     [](TRun &r, int, const QVariantList &) { return QVariant(qint64(r.Cell.RecordCount())); }},
    {"measures.detailvalue", 2,
     [](TRun &r, int line, const QVariantList &a) {
         // The detail row index must be whole. The cell's value is normalized, so integers become
         // qint64 and nulls become the script's null.
         return Normalized(r.Cell.DetailValue(int(ToWhole(line, a[0])), ToText(line, a[1])));
     }},
    {"population.isknown", 6,
     [](TRun &r, int line, const QVariantList &a) {
         // Each call works out the whole cell population again through ZPopulationOfCell; nothing
         // is kept between calls.
         return QVariant(ZPopulationOfCell(r.Cell, r.Population, Strata(line, a)).Known);
     }},
    {"population.ofcell", 7,
     [](TRun &r, int line, const QVariantList &a) {
         const TZCellPopulation people = ZPopulationOfCell(r.Cell, r.Population, Strata(line, a));
         const qint64 group = ToWhole(line, a[6]);
         // Group 100 means all ages and 0 to 18 are the age groups. Any other number gives 0.0
         // instead of failing.
         if (group == TZOLAP_Population::AllAges)
             return QVariant(people.AllAges);
         return QVariant(group >= 0 && group < qint64(std::size(people.Group)) ? people.Group[group] : 0.0);
     }},
    {"dimensions.itembyname.currentcaption", 1,
     [](TRun &r, int line, const QVariantList &a) { return QVariant(r.Cell.CurrentCaption(ToText(line, a[0]))); }},
    {"slicefields.itembyname.isfiltered", 1,
     [](TRun &r, int line, const QVariantList &a) { return QVariant(r.Cell.IsFiltered(ToText(line, a[0]))); }},
    {"currentvalue", 1,
     [](TRun &r, int line, const QVariantList &a) { return Normalized(r.Cell.CurrentValue(ToText(line, a[0]))); }},
    {"sqrt", 1,
     [](TRun &, int line, const QVariantList &a) {
         const double x = ToNumber(line, a[0]);
         if (x < 0)
             Fail(line, QStringLiteral("the square root of %1").arg(x));
         return QVariant(std::sqrt(x));
     }},
    {"exp", 1, [](TRun &, int line, const QVariantList &a) { return QVariant(std::exp(ToNumber(line, a[0]))); }},
    {"true", 0, [](TRun &, int, const QVariantList &) { return QVariant(true); }},
    {"false", 0, [](TRun &, int, const QVariantList &) { return QVariant(false); }},
    {"max", 2, [](TRun &, int line, const QVariantList &a) { return Extreme(line, a, true); }},
    {"min", 2, [](TRun &, int line, const QVariantList &a) { return Extreme(line, a, false); }},
    {"format", 2,
     [](TRun &, int line, const QVariantList &a) {
         // The second argument is either a list of values or a single value, so Format('%n', x)
         // and Format('%n %n', [x, y]) both work.
         const QVariantList args = a[1].typeId() == QMetaType::QVariantList ? a[1].toList() : QVariantList{a[1]};
         return QVariant(Formatted(line, ToText(line, a[0]), args));
     }},
};

// Reads the tokens once, left to right, with FAt as the position. Each rule returns a closure over
// its parts, so running the program does no parsing.
class TParser
{
public:
    explicit TParser(const QString &text) : FTokens(Tokens(text)) {}

    // The text's order is fixed: an optional global var section, then functions and procedures,
    // then the main begin ... end. A routine can call itself and the routines declared before it.
    std::shared_ptr<const TMeasureScript::TProgram> Program()
    {
        auto program = std::make_shared<TMeasureScript::TProgram>();
        FProgram = program.get();
        // Result is global slot 0, of type Any, placed before every declared variable so that Run
        // finds it at the front.
        FProgram->Globals.push_back({});
        FGlobals.insert(QStringLiteral("result"), {false, 0, {}});
        if (Take("var"))
            Variables(FGlobals, FProgram->Globals, false);
        while (Is("function") || Is("procedure"))
            Routine();
        Expect("begin");
        FProgram->Main = Block("end");
        // One semicolon may follow the final end. Any other token fails as text after the formula,
        // and that includes a point.
        Take(";");
        if (Peek().Kind != TToken::End)
            Fail(Peek().Line, QStringLiteral("text after the end of the formula"));
        return program;
    }

private:
    // ---- tokens

    const TToken &Peek() const { return FTokens[FAt]; }
    // A text token never matches, so a quoted 'begin' is not the keyword.
    bool Is(const char *spelling) const
    {
        return Peek().Kind != TToken::Text && Peek().Spelling == QLatin1String(spelling);
    }
    bool Take(const char *spelling)
    {
        if (!Is(spelling))
            return false;
        ++FAt;
        return true;
    }
    void Expect(const char *spelling)
    {
        if (!Take(spelling))
            Fail(Peek().Line,
                 QStringLiteral("'%1' expected, '%2' found").arg(QLatin1String(spelling), Peek().Spelling));
    }
    // Type names, true, false and the builtin names are not keywords. They are read as names and
    // checked where they are used.
    static bool IsKeyword(const QString &name)
    {
        static const QStringList keywords =
            QStringLiteral("var begin end if then else for to do while case of function procedure and or not array "
                           "break")
                .split(u' ');
        return keywords.contains(name);
    }
    QString Identifier()
    {
        const TToken &token = Peek();
        if (token.Kind != TToken::Name || IsKeyword(token.Spelling))
            Fail(token.Line, QStringLiteral("a name expected, '%1' found").arg(token.Spelling));
        ++FAt;
        return token.Spelling;
    }
    // Used for array bounds and case labels: an optional minus followed by a whole literal. So -1
    // is accepted, but an expression or a variable is not.
    qint64 WholeConstant()
    {
        const bool negative = Take("-");
        const TToken &token = Peek();
        if (token.Kind != TToken::Number || token.Value.typeId() != QMetaType::LongLong)
            Fail(token.Line, QStringLiteral("a whole number expected"));
        ++FAt;
        return negative ? -token.Value.toLongLong() : token.Value.toLongLong();
    }

    // ---- declarations

    TScalar Scalar()
    {
        const int line = Peek().Line;
        const QString name = Identifier();
        if (name == QLatin1String("integer"))
            return TScalar::Integer;
        if (name == QLatin1String("extended"))
            return TScalar::Extended;
        if (name == QLatin1String("boolean"))
            return TScalar::Boolean;
        Fail(line, QStringLiteral("unknown type '%1'").arg(name));
    }

    // Array bounds are constants known when the text is read. High below Low fails, so every array
    // has at least one element.
    TVarType Type()
    {
        if (!Take("array"))
            return {Scalar()};
        TVarType type;
        type.IsArray = true;
        Expect("[");
        type.Low = WholeConstant();
        Expect("..");
        type.High = WholeConstant();
        Expect("]");
        Expect("of");
        type.Scalar = Scalar();
        if (type.High < type.Low)
            Fail(Peek().Line, QStringLiteral("an empty array"));
        return type;
    }

    // Declarations run until a keyword or a non-name, such as begin or function. A name may not
    // repeat one in the same scope or a routine's name. A local may share a global's name and
    // hides the global in its routine.
    void Variables(QHash<QString, TSlot> &scope, std::vector<TVarType> &types, bool local)
    {
        while (Peek().Kind == TToken::Name && !IsKeyword(Peek().Spelling)) {
            QStringList names{Identifier()};
            while (Take(","))
                names << Identifier();
            Expect(":");
            const TVarType type = Type();
            Expect(";");
            for (const QString &name : std::as_const(names)) {
                if (scope.contains(name) || FRoutines.contains(name))
                    Fail(Peek().Line, QStringLiteral("'%1' declared twice").arg(name));
                scope.insert(name, {local, int(types.size()), type});
                types.push_back(type);
            }
        }
    }

    // Routines take no parameters: a function's header is its name and result type, a procedure's
    // header its name alone. Both see the globals and keep their own var section.
    void Routine()
    {
        const bool function = Take("function");
        if (!function)
            Expect("procedure");
        const QString name = Identifier();
        if (FRoutines.contains(name) || FGlobals.contains(name))
            Fail(Peek().Line, QStringLiteral("'%1' declared twice").arg(name));
        TRoutine routine;
        routine.Locals.push_back({});
        if (function) {
            Expect(":");
            routine.Locals.front() = Type();
        }
        Expect(";");
        FLocals.clear();
        // Only a function has a local result. In a procedure the name result finds neither a local
        // nor, inside a routine, the global, so it fails as an unknown name.
        if (function)
            FLocals.insert(QStringLiteral("result"), {true, 0, routine.Locals.front()});
        if (Take("var"))
            Variables(FLocals, routine.Locals, true);
        const int index = int(FProgram->Routines.size());
        // The routine is registered before its body is read, so the body may call the routine
        // itself; the body is stored once it has been read.
        FRoutines.insert(name, index);
        FProgram->Routines.push_back(std::move(routine));
        FInRoutine = true;
        Expect("begin");
        TStmt body = Block("end");
        Expect(";");
        FInRoutine = false;
        FLocals.clear();
        FProgram->Routines[index].Body = std::move(body);
    }

    // ---- statements

    // Statements apart by semicolons, up to the end word.
    std::vector<TStmt> Statements(const char *end)
    {
        std::vector<TStmt> list;
        for (;;) {
            // Empty statements are allowed, so ';;' or a ';' just before the end word adds
            // nothing. The list ends at the first statement not followed by ';', and the caller
            // then expects the end word.
            if (!Is(end) && !Is(";"))
                list.push_back(Statement());
            if (!Take(";"))
                return list;
        }
    }

    // The statements run in order. A Break skips the rest and is passed up.
    static TStmt Sequence(std::vector<TStmt> list)
    {
        return [list = std::move(list)](TRun &r) {
            for (const TStmt &statement : list)
                if (statement(r) == TFlow::Break)
                    return TFlow::Break;
            return TFlow::Next;
        };
    }

    TStmt Block(const char *end)
    {
        TStmt block = Sequence(Statements(end));
        Expect(end);
        return block;
    }

    // Keywords are tried first, then a known variable starts an assignment. Any other name must be
    // a routine or builtin, called for its effect with its value dropped.
    TStmt Statement()
    {
        const int line = Peek().Line;
        if (Take("begin"))
            return Block("end");
        if (Take("if"))
            return If(line);
        if (Take("for"))
            return For(line);
        if (Take("while"))
            return While(line);
        if (Take("case"))
            return Case(line);
        if (Take("break")) {
            if (FLoops == 0)
                Fail(line, QStringLiteral("Break outside a loop"));
            return [](TRun &) { return TFlow::Break; };
        }
        if (const TSlot *slot = Variable(Peek().Spelling)) {
            ++FAt;
            return Assignment(line, *slot);
        }
        TExpr call = Designator();
        return [call, line](TRun &r) {
            r.Step(line);
            call(r);
            return TFlow::Next;
        };
    }

    TStmt Assignment(int line, const TSlot &slot)
    {
        TExpr index;
        if (Take("[")) {
            if (!slot.Type.IsArray)
                Fail(line, QStringLiteral("an index of a variable that is no array"));
            index = Expression();
            Expect("]");
        }
        Expect(":=");
        TExpr value = Expression();
        if (index)
            return [slot, index, value, line](TRun &r) {
                r.Step(line);
                // The value is converted to the element type before the index is checked. The
                // whole list is read, changed and stored back, because At holds the list by value.
                const QVariant v = Converted(line, value(r), slot.Type.Scalar);
                const qint64 i = Checked(line, slot.Type, index(r));
                QVariantList list = r.At(slot).toList();
                list[i - slot.Type.Low] = v;
                r.At(slot) = list;
                return TFlow::Next;
            };
        return [slot, value, line](TRun &r) {
            r.Step(line);
            // Assigned checks the type: a scalar is converted, and an array takes only a list of
            // its own length.
            r.At(slot) = Assigned(line, slot.Type, value(r));
            return TFlow::Next;
        };
    }

    TStmt If(int line)
    {
        TExpr condition = Expression();
        Expect("then");
        // An empty then branch is allowed, so 'if c then else x' runs x when c is false. An else
        // belongs to the nearest if, because the inner Statement takes it first.
        TStmt then = Is("else") ? TStmt([](TRun &) { return TFlow::Next; }) : Statement();
        TStmt otherwise = Take("else") ? Statement() : TStmt([](TRun &) { return TFlow::Next; });
        return [=](TRun &r) {
            r.Step(line);
            // The condition must be a Boolean, so a null coming from a missing value fails here.
            return ToBoolean(line, condition(r)) ? then(r) : otherwise(r);
        };
    }

    // The counter must be a scalar Integer variable, either local or global.
    TStmt For(int line)
    {
        const TSlot *slot = Variable(Peek().Spelling);
        if (!slot || slot->Type.IsArray || slot->Type.Scalar != TScalar::Integer)
            Fail(line, QStringLiteral("a loop needs an Integer variable"));
        const TSlot counter = *slot;
        ++FAt;
        Expect(":=");
        TExpr from = Expression();
        Expect("to");
        TExpr to = Expression();
        TStmt body = LoopBody();
        return [=](TRun &r) {
            // Both bounds are evaluated once, before the first pass. When first exceeds last the
            // body never runs and the counter keeps its value. Assigning the counter in the body
            // does not change the number of passes, since i is kept apart.
            const qint64 first = ToWhole(line, from(r)), last = ToWhole(line, to(r));
            for (qint64 i = first; i <= last; ++i) {
                r.Step(line);
                r.At(counter) = i;
                if (body(r) == TFlow::Break)
                    break;
            }
            return TFlow::Next;
        };
    }

    // "do" and the statement of a loop, where Break may stand.
    TStmt LoopBody()
    {
        // FLoops counts the loops being read, so Break is accepted only inside a loop body within
        // the same routine or main block.
        Expect("do");
        ++FLoops;
        TStmt body = Statement();
        --FLoops;
        return body;
    }

    // The condition is tested before each pass, and each test counts a step, so a condition that
    // stays true runs into the step limit.
    TStmt While(int line)
    {
        TExpr condition = Expression();
        TStmt body = LoopBody();
        return [=](TRun &r) {
            for (;;) {
                r.Step(line);
                if (!ToBoolean(line, condition(r)) || body(r) == TFlow::Break)
                    return TFlow::Next;
            }
        };
    }

    // Labels are whole constants. The first branch that lists the selector's value runs; otherwise
    // the else part's statements up to end run, and without an else nothing runs. The selector
    // must be whole, so 2.0 matches 2 but 2.5 fails.
    TStmt Case(int line)
    {
        TExpr selector = Expression();
        Expect("of");
        std::vector<std::pair<std::vector<qint64>, TStmt>> branches;
        TStmt otherwise = [](TRun &) { return TFlow::Next; };
        // Branches are separated by ';'. A branch without one ends the list and end must follow,
        // so the else part has to come after a ';'.
        while (!Is("end")) {
            if (Take("else")) {
                otherwise = Sequence(Statements("end"));
                break;
            }
            std::vector<qint64> labels{WholeConstant()};
            while (Take(","))
                labels.push_back(WholeConstant());
            Expect(":");
            branches.emplace_back(labels, Statement());
            if (!Take(";"))
                break;
        }
        Expect("end");
        return [=](TRun &r) {
            r.Step(line);
            const qint64 value = ToWhole(line, selector(r));
            for (const auto &[labels, statement] : branches)
                if (std::find(labels.begin(), labels.end(), value) != labels.end())
                    return statement(r);
            return otherwise(r);
        };
    }

    // ---- expressions

    const TSlot *Variable(const QString &name) const
    {
        if (Peek().Kind != TToken::Name)
            return nullptr;
        if (FInRoutine && FLocals.contains(name))
            return &*FLocals.find(name);
        // Inside a routine its locals come first, then the globals except result, which there
        // means the function's own. In the main block only globals are seen.
        return FGlobals.contains(name) && !(FInRoutine && name == QLatin1String("result")) ? &*FGlobals.find(name)
                                                                                           : nullptr;
    }

    // Allows at most one comparison, between simple expressions. Because and/or bind tighter, x >
    // 0 and y > 0 is read as x > (0 and y) followed by a stray > 0, and fails; comparisons joined
    // by and/or need parentheses.
    TExpr Expression()
    {
        TExpr left = Simple();
        for (const char *op : {"=", "<>", "<=", ">=", "<", ">"})
            if (Is(op)) {
                const int line = Peek().Line;
                ++FAt;
                TExpr right = Simple();
                const QString name = QLatin1String(op);
                return [=](TRun &r) { return Comparison(line, name, left(r), right(r)); };
            }
        return left;
    }

    TExpr Simple()
    {
        const int line = Peek().Line;
        // A leading minus negates the first term only, computed as 0 - term. So -a * b is -(a *
        // b), and -5 stays whole.
        const bool negative = Take("-");
        TExpr left = Term();
        if (negative)
            left = [left, line](TRun &r) { return Arithmetic(line, QStringLiteral("-"), qint64(0), left(r)); };
        return Operators(left, {"+", "-", "or"}, &TParser::Term);
    }

    TExpr Term() { return Operators(Factor(), {"*", "/", "and"}, &TParser::Factor); }

    // Operators of one level associate to the left: a - b - c is (a - b) - c.
    TExpr Operators(TExpr left, std::initializer_list<const char *> ops, TExpr (TParser::*operand)())
    {
        for (;;) {
            const auto op = std::find_if(ops.begin(), ops.end(), [this](const char *o) { return Is(o); });
            if (op == ops.end())
                return left;
            const int line = Peek().Line;
            const QString name = QLatin1String(*op);
            ++FAt;
            TExpr right = (this->*operand)();
            if (name == QLatin1String("and") || name == QLatin1String("or")) {
                const bool orElse = name == QLatin1String("or");
                left = [=](TRun &r) {
                    const bool first = ToBoolean(line, left(r));
                    // and and or short-circuit: or with a true left side, and and with a false
                    // left side, return that value without evaluating the right side. Otherwise
                    // the right side must also be a Boolean.
                    return QVariant(first == orElse ? first : ToBoolean(line, right(r)));
                };
            } else {
                left = [=](TRun &r) { return Arithmetic(line, name, left(r), right(r)); };
            }
        }
    }

    TExpr Factor()
    {
        const TToken &token = Peek();
        const int line = token.Line;
        // A literal's value is captured once, and every evaluation returns that same qint64,
        // double or text.
        if (token.Kind == TToken::Number || token.Kind == TToken::Text) {
            ++FAt;
            const QVariant value = token.Value;
            return [value](TRun &) { return value; };
        }
        if (Take("(")) {
            TExpr inner = Expression();
            Expect(")");
            return inner;
        }
        if (Take("["))
            return List();
        if (const TSlot *slot = Variable(token.Spelling)) {
            const TSlot variable = *slot;
            ++FAt;
            if (!Take("["))
                return [variable](TRun &r) { return r.At(variable); };
            if (!variable.Type.IsArray)
                Fail(line, QStringLiteral("an index of a variable that is no array"));
            TExpr index = Expression();
            Expect("]");
            return [=](TRun &r) {
                // An indexed read checks the bounds on every evaluation, reading from a copy of
                // the list.
                return r.At(variable).toList().at(Checked(line, variable.Type, index(r)) - variable.Type.Low);
            };
        }
        return Designator();
    }

    // [] gives an empty list. The items are evaluated in order on every evaluation and may be of
    // any kind.
    TExpr List()
    {
        std::vector<TExpr> items;
        if (!Is("]")) {
            items.push_back(Expression());
            while (Take(","))
                items.push_back(Expression());
        }
        Expect("]");
        return [items](TRun &r) {
            QVariantList list;
            for (const TExpr &item : items)
                list << item(r);
            return QVariant(list);
        };
    }

    // A routine of the text, or a dotted name of the cell or the library
    // with the arguments of its parts.
    TExpr Designator()
    {
        const int line = Peek().Line;
        QString name = Identifier();
        // A routine is called by its name alone. Parentheses after it are left unread and then
        // fail, since routines take no arguments.
        if (FRoutines.contains(name)) {
            const int routine = FRoutines.value(name);
            return [routine, line](TRun &r) {
                r.Step(line);
                return r.Call(routine);
            };
        }
        std::vector<TExpr> args;
        // The arguments of every part go into one list. For example,
        // Dimensions.ItemByName('Year').CurrentCaption becomes
        // dimensions.itembyname.currentcaption with one argument.
        for (;;) {
            if (Take("(")) {
                do
                    args.push_back(Expression());
                while (Take(","));
                Expect(")");
            } else if (Take(".")) {
                name += QStringLiteral(".") + Identifier();
            } else {
                break;
            }
        }
        // Both the name and the count must match an entry. An unknown name and a known name with
        // the wrong count fail alike, when the text is read.
        const auto builtin = std::find_if(std::begin(Builtins), std::end(Builtins), [&](const TBuiltin &b) {
            return name == QLatin1String(b.Name) && size_t(b.Arity) == args.size();
        });
        if (builtin == std::end(Builtins))
            Fail(line, QStringLiteral("unknown '%1' with %2 arguments").arg(name).arg(args.size()));
        return [call = builtin->Call, args, line](TRun &r) {
            QVariantList values;
            for (const TExpr &arg : args)
                values << arg(r);
            return call(r, line, values);
        };
    }

    std::vector<TToken> FTokens;
    // The index in FTokens of the next token to read.
    size_t FAt = 0;
    // Points into the program that Program() is building, so that Routine can add routines to it.
    TMeasureScript::TProgram *FProgram = nullptr;
    QHash<QString, TSlot> FGlobals;
    QHash<QString, TSlot> FLocals;
    QHash<QString, int> FRoutines;
    // Set while a routine body is read, so that Variable looks in FLocals.
    bool FInRoutine = false;
    int FLoops = 0;
};

} // namespace

// The text is read once, here. A text that does not parse throws std::runtime_error from the
// constructor, and every Run shares the built program.
TMeasureScript::TMeasureScript(const QString &text) : FProgram(TParser(text).Program()) {}

TMeasureScript::~TMeasureScript() = default;

QVariant TMeasureScript::Run(const TfcCellContext &cell, const TZOLAP_Population *population) const
{
    // Each run starts from zeroed globals, so variables never keep a previous cell's values.
    TRun run{*FProgram, cell, population, {}, {}, 0};
    for (const TVarType &type : FProgram->Globals)
        run.Globals.push_back(Zero(type));
    FProgram->Main(run);
    // The formula's Result. It is null when the text never assigns it, since Result has no
    // declared type.
    return run.Globals.front();
}
