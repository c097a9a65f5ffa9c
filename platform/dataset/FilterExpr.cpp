/*
 * Parses filter text into a flat vector of nodes and evaluates it against rows. TFilterParser
 * looks one token ahead through Advance and works by recursive descent: OR binds loosest, then
 * AND, then NOT and brackets. Each node is appended after its children, so a child's index is
 * always lower than its parent's. Field operands carry -1 until Bind resolves their names. Matches
 * walks the tree from FRoot, and Compare orders two integers exactly, two texts by CompareText and
 * other pairs as doubles.
 */
#include "platform/dataset/FilterExpr.h"
#include "platform/core/ScopeGuard.h"
#include "platform/core/SysUtils.h"
#include "platform/dataset/TextCollation.h"

namespace {

enum TTokenKind { tkEnd, tkName, tkNumber, tkText, tkOpen, tkClose, tkOp, tkAnd, tkOr, tkNot };

struct TToken
{
    TTokenKind Kind = tkEnd;
    QString Text;
    // For tkEnd this is one past the last character. The parser uses the position only in error
    // texts.
    int Pos = 0; // 1-based position in the expression
};

bool IsNameStart(QChar c)
{
    return c.isLetter() || c == u'_';
}
bool IsNamePart(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

} // namespace

class TFilterParser
{
public:
    // The constructor reads the first token, so FToken always holds the current token, which has
    // not been consumed yet.
    explicit TFilterParser(const QString &text) : FText(text) { Advance(); }

    TFilterExpr Run()
    {
        TFilterExpr expr;
        // Add appends nodes to this local result through FExpr.
        FExpr = &expr;
        // An empty or blank text leaves FRoot at -1, which Matches treats as passing every row.
        if (FToken.Kind != tkEnd) {
            expr.FRoot = ParseOr();
            // Text left over after a complete expression, such as the ")" in "a=1)", raises an
            // error.
            if (FToken.Kind != tkEnd)
                Fail(QStringLiteral("лишний текст «%1» в позиции %2").arg(FToken.Text).arg(FToken.Pos));
        }
        return expr;
    }

private:
    using Node = TFilterExpr::TNode;

    [[noreturn]] void Fail(const QString &detail) { throw EDatabaseError(TFilterExpr::ErrorText(detail)); }

    [[noreturn]] void Unexpected()
    {
        if (FToken.Kind == tkEnd)
            Fail(QStringLiteral("неожиданный конец выражения"));
        Fail(QStringLiteral("неожиданное «%1» в позиции %2").arg(FToken.Text).arg(FToken.Pos));
    }

    int Add(Node node)
    {
        // Nodes refer to each other by index into FNodes. The index returned is that of the node
        // just appended.
        FExpr->FNodes.push_back(std::move(node));
        return int(FExpr->FNodes.size() - 1);
    }

    // A left-associative chain of operands joined by one operator.
    template <typename Operand>
    int ParseChain(TTokenKind op, TFilterExpr::TNodeKind kind, Operand operand)
    {
        // "a=1 OR b=2 OR c=3" gives nodes 0 (a=1), 1 (b=2), 2 Or(0,1), 3 (c=3) and 4 Or(2,3), so
        // node 4 is the root.
        int left = operand();
        while (FToken.Kind == op) {
            Advance();
            Node n;
            n.Kind = kind;
            n.Left = left;
            n.Right = operand();
            left = Add(std::move(n));
        }
        return left;
    }

    int ParseOr()
    {
        return ParseChain(tkOr, TFilterExpr::nkOr, [this] { return ParseAnd(); });
    }
    int ParseAnd()
    {
        return ParseChain(tkAnd, TFilterExpr::nkAnd, [this] { return ParseNot(); });
    }

    int ParseNot()
    {
        // Brackets and NOT nest by recursion: keep the depth bounded.
        ++FDepth;
        const auto depth = ZFinally([this] { --FDepth; });
        if (FDepth > MaxDepth)
            Fail(QStringLiteral("слишком глубокая вложенность в позиции %1").arg(FToken.Pos));
        if (FToken.Kind == tkNot) {
            Advance();
            Node n;
            n.Kind = TFilterExpr::nkNot;
            // NOT binds tighter than AND: "NOT a=1 AND b=2" is (NOT a=1) AND b=2.
            n.Left = ParseNot();
            return Add(std::move(n));
        }
        if (FToken.Kind == tkOpen) {
            const int pos = FToken.Pos;
            Advance();
            const int inner = ParseOr();
            if (FToken.Kind != tkClose)
                Fail(QStringLiteral("не закрыта скобка из позиции %1").arg(pos));
            Advance();
            // Brackets add no node of their own; the index of the inner expression stands in for
            // them.
            return inner;
        }
        return ParseComparison();
    }

    int ParseComparison()
    {
        Node n;
        n.Kind = TFilterExpr::nkCompare;
        n.A = ParseOperand();
        if (FToken.Kind != tkOp)
            Unexpected();
        static const QStringList ops = {"=", "<>", "<", "<=", ">", ">="};
        // The position in ops is the TCompareOp value, so the list keeps the order of the enum:
        // "<=" at index 3 is coLessEqual. Every tkOp text that Advance produces appears in the
        // list.
        n.Op = TFilterExpr::TCompareOp(ops.indexOf(FToken.Text));
        Advance();
        n.B = ParseOperand();
        return Add(std::move(n));
    }

    TFilterExpr::TOperand ParseOperand()
    {
        TFilterExpr::TOperand o;
        // Name keeps the token text for every kind: the field name, the text without its quotes,
        // or the digits.
        o.Name = FToken.Text;
        switch (FToken.Kind) {
        case tkName:
            o.IsField = true;
            break;
        case tkText:
            o.Literal.Kind = TFilterValue::fvText;
            break;
        case tkNumber: {
            bool ok = false;
            // Integers are tried first. "12" stays fvInteger, while "1.5" or a value beyond qint64
            // falls back to double. "1.2.3" fails both conversions.
            o.Literal.Integer = o.Name.toLongLong(&ok);
            o.Literal.Kind = TFilterValue::fvInteger;
            if (!ok) {
                o.Literal.Float = o.Name.toDouble(&ok);
                o.Literal.Kind = TFilterValue::fvFloat;
            }
            if (!ok)
                Fail(QStringLiteral("неверное число «%1» в позиции %2").arg(o.Name).arg(FToken.Pos));
            break;
        }
        default:
            Unexpected();
        }
        Advance();
        return o;
    }

    void Advance()
    {
        const qsizetype n = FText.size();
        // Blanks are skipped first, so the recorded position is that of the token itself.
        while (FPos < n && FText[FPos].isSpace())
            ++FPos;
        FToken = TToken();
        FToken.Pos = int(FPos + 1);
        if (FPos >= n)
            return;
        const QChar c = FText[FPos];
        const qsizetype start = FPos;
        if (c == u'(' || c == u')') {
            FToken.Kind = c == u'(' ? tkOpen : tkClose;
            FToken.Text = c;
            ++FPos;
        } else if (c == u'=' || c == u'<' || c == u'>') {
            ++FPos;
            // Two-character operators are taken greedily: "<>", "<=" and ">=". Any other pair,
            // such as "=<", becomes two tokens, and the parser then rejects the second one.
            if (FPos < n
                && ((c == u'<' && (FText[FPos] == u'=' || FText[FPos] == u'>')) || (c == u'>' && FText[FPos] == u'=')))
                ++FPos;
            FToken.Kind = tkOp;
            FToken.Text = FText.mid(start, FPos - start);
        } else if (c == u'\'') {
            ReadQuoted();
        } else if (c.isDigit() || ((c == u'-' || c == u'.') && FPos + 1 < n && FText[FPos + 1].isDigit())) {
            ++FPos;
            while (FPos < n && (FText[FPos].isDigit() || FText[FPos] == u'.'))
                ++FPos;
            FToken.Kind = tkNumber;
            FToken.Text = FText.mid(start, FPos - start);
        } else if (IsNameStart(c)) {
            while (FPos < n && IsNamePart(FText[FPos]))
                ++FPos;
            FToken.Text = FText.mid(start, FPos - start);
            // A word equal to AND, OR or NOT in any case is always read as the keyword, never as a
            // field name.
            FToken.Kind = Keyword(FToken.Text);
        } else {
            Fail(QStringLiteral("недопустимый символ «%1» в позиции %2").arg(c).arg(FPos + 1));
        }
    }

    void ReadQuoted()
    {
        // The error position is that of the opening quote. A doubled quote inside the text stands
        // for one quote: 'it''s' reads as it's.
        const int pos = int(FPos + 1);
        ++FPos;
        QString text;
        for (;;) {
            if (FPos >= FText.size())
                Fail(QStringLiteral("не закрыта кавычка из позиции %1").arg(pos));
            const QChar c = FText[FPos++];
            if (c == u'\'') {
                if (FPos < FText.size() && FText[FPos] == u'\'') {
                    text += c;
                    ++FPos;
                    continue;
                }
                break;
            }
            text += c;
        }
        FToken.Kind = tkText;
        FToken.Text = text;
    }

    static TTokenKind Keyword(const QString &word)
    {
        if (word.compare(QLatin1String("AND"), Qt::CaseInsensitive) == 0)
            return tkAnd;
        if (word.compare(QLatin1String("OR"), Qt::CaseInsensitive) == 0)
            return tkOr;
        if (word.compare(QLatin1String("NOT"), Qt::CaseInsensitive) == 0)
            return tkNot;
        return tkName;
    }

    static constexpr int MaxDepth = 200;

    const QString FText;
    qsizetype FPos = 0;
    int FDepth = 0;
    TToken FToken;
    TFilterExpr *FExpr = nullptr;
};

QString TFilterExpr::ErrorText(const QString &detail)
{
    return QStringLiteral("Ошибка в выражении фильтра: %1").arg(detail);
}

TFilterExpr TFilterExpr::Parse(const QString &text)
{
    return TFilterParser(text).Run();
}

void TFilterExpr::Bind(const std::function<int(const QString &)> &resolve)
{
    // Only comparison nodes carry field operands. Logical nodes keep the default non-field A and
    // B, so the loop skips them.
    for (TNode &n : FNodes) {
        for (TOperand *o : {&n.A, &n.B}) {
            if (!o->IsField)
                continue;
            // A negative answer stops binding with an error that names the field. Operands visited
            // before it stay bound.
            o->Field = resolve(o->Name);
            if (o->Field < 0)
                throw EDatabaseError(ErrorText(QStringLiteral("поле '%1' не найдено").arg(o->Name)));
        }
    }
}

bool TFilterExpr::Matches(const TFilterRow &row) const
{
    // An empty expression passes every row without reading any field.
    return FRoot < 0 || Eval(FRoot, row);
}

bool TFilterExpr::Eval(int node, const TFilterRow &row) const
{
    const TNode &n = FNodes[size_t(node)];
    switch (n.Kind) {
    case nkOr:
        // || and && short-circuit, so once the left subtree decides, the right one is not
        // evaluated and its fields are not read.
        return Eval(n.Left, row) || Eval(n.Right, row);
    case nkAnd:
        return Eval(n.Left, row) && Eval(n.Right, row);
    case nkNot:
        return !Eval(n.Left, row);
    case nkCompare:
        return Compare(n.Op, Value(n.A, row), Value(n.B, row));
    }
    return false;
}

TFilterValue TFilterExpr::Value(const TOperand &operand, const TFilterRow &row)
{
    // Fields are read from the row. Literals are copied, and a text literal's view points at the
    // operand's Name inside this expression.
    if (operand.IsField)
        return row.FieldValue(operand.Field);
    TFilterValue v = operand.Literal;
    if (v.Kind == TFilterValue::fvText)
        v.Text = operand.Name;
    return v;
}

namespace {

bool AsNumber(const TFilterValue &v, double &out)
{
    switch (v.Kind) {
    case TFilterValue::fvInteger:
        out = double(v.Integer);
        return true;
    case TFilterValue::fvFloat:
        out = v.Float;
        return true;
    case TFilterValue::fvText: {
        bool ok = false;
        // Text counts as a number only when the trimmed text converts as a whole: " 42 " gives 42,
        // while "42a" fails.
        out = v.Text.toString().trimmed().toDouble(&ok);
        return ok;
    }
    case TFilterValue::fvNull:
        break;
    }
    return false;
}

} // namespace

bool TFilterExpr::Compare(TCompareOp op, const TFilterValue &a, const TFilterValue &b)
{
    // A null on either side makes every operator false, including <>. So NOT (a = 1) is true when
    // a is null.
    if (a.Kind == TFilterValue::fvNull || b.Kind == TFilterValue::fvNull)
        return false;
    int c = 0;
    // Two integers compare as qint64, and two texts use the collation. Any other pair is compared
    // as doubles, and a text that does not convert makes every operator false: 'abc' <> 5 is
    // false.
    if (a.Kind == TFilterValue::fvInteger && b.Kind == TFilterValue::fvInteger) {
        c = (a.Integer > b.Integer) - (a.Integer < b.Integer);
    } else if (a.Kind == TFilterValue::fvText && b.Kind == TFilterValue::fvText) {
        c = CompareText(a.Text, b.Text);
    } else {
        double x = 0, y = 0;
        if (!AsNumber(a, x) || !AsNumber(b, y))
            return false;
        c = (x > y) - (x < y);
    }
    switch (op) {
    case coEqual:
        return c == 0;
    case coNotEqual:
        return c != 0;
    case coLess:
        return c < 0;
    case coLessEqual:
        return c <= 0;
    case coGreater:
        return c > 0;
    case coGreaterEqual:
        return c >= 0;
    }
    return false;
}
