#pragma once
// Filter expressions of client datasets:
//
//   expr       := and_expr { OR and_expr }
//   and_expr   := not_expr { AND not_expr }
//   not_expr   := NOT not_expr | "(" expr ")" | comparison
//   comparison := operand ( "=" | "<>" | "<" | "<=" | ">" | ">=" ) operand
//   operand    := field name | number | 'quoted text' ('' inside is a quote)
//
// Keywords and field names are matched without regard to case, blanks are
// optional. A comparison that meets a null value is false.
#include <QList>
#include <QString>
#include <QStringView>
#include <functional>
#include <vector>

// One value as the filter sees it.
struct TFilterValue
{
    enum TKind : quint8 { fvNull, fvInteger, fvFloat, fvText };

    TKind Kind = fvNull;
    qint64 Integer = 0;
    double Float = 0;
    QStringView Text;
};

// What the expression reads: the value of a field of the row under test.
class TFilterRow
{
public:
    virtual TFilterValue FieldValue(int fieldIndex) const = 0;

protected:
    ~TFilterRow() = default;
};

class TFilterExpr
{
public:
    // Parses the text; a malformed text raises EDatabaseError. An empty or
    // blank text is the expression that every row passes.
    static TFilterExpr Parse(const QString &text);

    // Resolves field names to indexes; resolve returns -1 for an unknown
    // name, which raises EDatabaseError.
    void Bind(const std::function<int(const QString &)> &resolve);

    bool IsEmpty() const { return FRoot < 0; }
    bool Matches(const TFilterRow &row) const;

    static QString ErrorText(const QString &detail);

private:
    enum TNodeKind : quint8 { nkOr, nkAnd, nkNot, nkCompare };
    enum TCompareOp : quint8 { coEqual, coNotEqual, coLess, coLessEqual, coGreater, coGreaterEqual };

    struct TOperand
    {
        bool IsField = false;
        QString Name; // field name, or the literal's text
        int Field = -1;
        TFilterValue Literal;
    };

    struct TNode
    {
        TNodeKind Kind = nkCompare;
        int Left = -1;
        int Right = -1;
        TCompareOp Op = coEqual;
        TOperand A;
        TOperand B;
    };

    friend class TFilterParser;

    bool Eval(int node, const TFilterRow &row) const;
    static TFilterValue Value(const TOperand &operand, const TFilterRow &row);
    static bool Compare(TCompareOp op, const TFilterValue &a, const TFilterValue &b);

    std::vector<TNode> FNodes;
    int FRoot = -1;
};
