/*
 * Checks the Boolean formula reader: Load parses text into a tree, Load_ExprAsListFromTreeView
 * flattens that tree into a TZExprAsList, and the variable count, Calc, the constant check and the
 * stored bytes all work on that flattened list, so every read goes through both calls in that
 * order. TreeText and ListText turn the tree and the list into short strings that tests compare
 * against. ErrorOf turns a thrown error into a string with its kind and text. TruthTable loads a
 * variable function into the list before each Calc. RandomFormula supplies texts for a fuzz round
 * that also checks the shown text reads back to the same tree.
 */
#include "queries_reports/ZExpr.h"
#include "foundation/TZVocItemData.h"
#include "foundation/TZVocTree.h"
#include <QSet>
#include <QStringList>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <random>

namespace {

// The tree in prefix form: "+(*(1,~2),3)".
QString TreeText(const TZExprNode *node)
{
    // A null root prints as <empty>, so a cleared tree still yields comparable text.
    if (!node)
        return QStringLiteral("<empty>");
    if (node->Count() == 0)
        return node->Text();
    // A single child is a negation: its sign is written straight before the operand, giving ~~1
    // for a double negation.
    if (node->Count() == 1)
        return node->Text() + TreeText(node->Child(0));
    // Two children are an operator written before its bracketed pair of operands.
    return node->Text() + u'(' + TreeText(node->Child(0)) + u',' + TreeText(node->Child(1)) + u')';
}

// The list item by item: "v1" a number, "~2" a negation of item 2, "+1,3" an operator on items 1 and 3.
QString ListText(const TZExprAsList &list)
{
    QStringList items;
    for (int i = 0; i < list.Count(); ++i) {
        const TZExprAsListItemData &item = list.Item(i);
        // Operands are zero-based positions in the list, with item 0 as the root: for "1 or 2 or
        // 3" the list "+1,4 +2,3 v1 v2 v3" joins item 1 with item 4 (v3), and item 1 joins v1 with
        // v2.
        switch (item.OperTp) {
        case otVar:
            items << QStringLiteral("v%1").arg(item.LData);
            break;
        case otNot:
            items << QStringLiteral("~%1").arg(item.LData);
            break;
        case otAnd:
            items << QStringLiteral("*%1,%2").arg(item.LData).arg(item.RData);
            break;
        case otOr:
            items << QStringLiteral("+%1,%2").arg(item.LData).arg(item.RData);
            break;
        // Any other kind prints ?, which no expected list contains, so it appears as a mismatch.
        default:
            items << QStringLiteral("?");
        }
    }
    return items.join(u' ');
}

QString ErrorOf(const std::function<void()> &action)
{
    try {
        action();
    } catch (const EZInputError &e) {
        return QStringLiteral("input: %1 (%2)").arg(e.Message()).arg(e.ErrorCode());
    } catch (const EZRuntimeError &e) {
        return QStringLiteral("runtime: ") + e.Message();
    }
    return QStringLiteral("<no error>");
}

// Every refused formula gives this message with code 0.
const QString kRejected = QStringLiteral("input: Неверная формула! (0)");

// Reads and flattens, as the query-list form does.
void Read(TZBoolTreeExpr &expr, const QString &text)
{
    // Load builds only the tree; the list, VarCount, Calc and the constant check all read the form
    // the second call makes.
    expr.Load(text);
    expr.Load_ExprAsListFromTreeView();
}

// The truth table of a flattened formula over the numbers in `numbers`,
// one character per combination (bit i of the combination = numbers[i]).
QString TruthTable(TZBoolTreeExpr &expr, const QList<qint32> &numbers)
{
    QString table;
    // Goes through all 2^n combinations. With numbers {1,2,3}, combination 5 (binary 101) marks 1
    // and 3 true, so the sixth character of the table is the formula's value there.
    for (int combination = 0; combination < (1 << numbers.size()); ++combination) {
        QSet<qint32> found;
        for (int i = 0; i < numbers.size(); ++i)
            if (combination & (1 << i))
                found.insert(numbers[i]);
        // Loads the variable function into the list, which Calc then uses.
        expr.ExprAsList().Load([&found](qint32 number) { return found.contains(number); });
        table += expr.Calc() ? u'1' : u'0';
    }
    return table;
}

// A random formula in words and signs, with random blanks and brackets.
QString RandomFormula(std::mt19937 &random, int depth)
{
    const auto pick = [&random](int n) { return int(random() % unsigned(n)); };
    // Two times in three a blank, otherwise none; it is used only inside brackets.
    const QString blank = pick(3) ? QStringLiteral(" ") : QString();
    // At depth 0 only a number from 0 to 11 is made, which ends the recursion; choices 3 and 4
    // both fall to the operator branch, so operators come up twice as often as negations or
    // brackets.
    switch (depth > 0 ? pick(5) : 0) {
    case 0:
        return QString::number(pick(12));
    case 1:
        return (pick(2) ? QStringLiteral("not ") : QStringLiteral("~")) + RandomFormula(random, depth - 1);
    case 2:
        return u'(' + blank + RandomFormula(random, depth - 1) + blank + u')';
    default: {
        // Word operators carry their own blanks and mixed case, while the sign operators have
        // none.
        const QString signs[] = {QStringLiteral(" and "), QStringLiteral(" or "),  QStringLiteral("*"),
                                 QStringLiteral("+"),     QStringLiteral(" AND "), QStringLiteral(" Or ")};
        return RandomFormula(random, depth - 1) + signs[pick(6)] + RandomFormula(random, depth - 1);
    }
    }
}

} // namespace

TEST(ZExpr, ValidFormulasGiveTheirTreeListChoiceAndMeaning)
{
    using Meaning = bool (*)(bool t1, bool t2, bool t3);
    struct Case
    {
        const char *text;
        const char *tree;
        const char *list;
        // Going by the table: 0 for a lone number, 1 for disjunctions only, 2 for conjunctions
        // only, and 3 once a negation appears or both operators are mixed.
        int choice;
        qint32 varCount;
        // The shown text spells the operators as lower-case words, drops brackets around a lone
        // number as in ((1)), and keeps those around a compound part.
        const char *shown;
        Meaning meaning;
    };
    // "01 or 1 and 2" gives one list item for 01 and 1, so numbers are matched by value, while the
    // tree and the shown text keep 01 as written.
    const Case cases[] = {
        {"1", "1", "v1", 0, 1, "1", [](bool a, bool, bool) { return a; }},
        {"not 1", "~1", "~1 v1", 3, 1, "not 1", [](bool a, bool, bool) { return !a; }},
        {"1 or 2 or 3", "+(+(1,2),3)", "+1,4 +2,3 v1 v2 v3", 1, 3, "1 or 2 or 3",
         [](bool a, bool b, bool c) { return a || b || c; }},
        {"1 and 2", "*(1,2)", "*1,2 v1 v2", 2, 2, "1 and 2", [](bool a, bool b, bool) { return a && b; }},
        {"1 AND 2", "*(1,2)", "*1,2 v1 v2", 2, 2, "1 and 2", [](bool a, bool b, bool) { return a && b; }},
        {"1 And 2", "*(1,2)", "*1,2 v1 v2", 2, 2, "1 and 2", [](bool a, bool b, bool) { return a && b; }},
        {"1 * 2", "*(1,2)", "*1,2 v1 v2", 2, 2, "1 and 2", [](bool a, bool b, bool) { return a && b; }},
        {"1 and 2 or 3", "+(*(1,2),3)", "+1,4 *2,3 v1 v2 v3", 3, 3, "1 and 2 or 3",
         [](bool a, bool b, bool c) { return (a && b) || c; }},
        {"1 or 2 and 3", "+(1,*(2,3))", "+1,2 v1 *3,4 v2 v3", 3, 3, "1 or 2 and 3",
         [](bool a, bool b, bool c) { return a || (b && c); }},
        {"not 1 or 2", "+(~1,2)", "+1,3 ~2 v1 v2", 3, 2, "not 1 or 2", [](bool a, bool b, bool) { return !a || b; }},
        {"1 and not 2", "*(1,~2)", "*1,2 v1 ~3 v2", 3, 2, "1 and not 2", [](bool a, bool b, bool) { return a && !b; }},
        {"1 + ~2", "+(1,~2)", "+1,2 v1 ~3 v2", 3, 2, "1 or not 2", [](bool a, bool b, bool) { return a || !b; }},
        {"1 Or NOT 2", "+(1,~2)", "+1,2 v1 ~3 v2", 3, 2, "1 or not 2", [](bool a, bool b, bool) { return a || !b; }},
        // The negation binds only its number; the disjunction takes the whole conjunction.
        {"1 and not 2 or 3", "+(*(1,~2),3)", "+1,5 *2,3 v1 ~4 v2 v3", 3, 3, "1 and not 2 or 3",
         [](bool a, bool b, bool c) { return (a && !b) || c; }},
        {"1 and (not 2 or 3)", "*(1,+(~2,3))", "*1,2 v1 +3,5 ~4 v2 v3", 3, 3, "1 and (not 2 or 3)",
         [](bool a, bool b, bool c) { return a && (!b || c); }},
        {"not (1 or 2) and 3", "*(~+(1,2),3)", "*1,5 ~2 +3,4 v1 v2 v3", 3, 3, "not (1 or 2) and 3",
         [](bool a, bool b, bool c) { return !(a || b) && c; }},
        {"1 or (2 or 3)", "+(1,+(2,3))", "+1,2 v1 +3,4 v2 v3", 1, 3, "1 or (2 or 3)",
         [](bool a, bool b, bool c) { return a || b || c; }},
        {"not not 1", "~~1", "~1 ~2 v1", 3, 1, "not not 1", [](bool a, bool, bool) { return a; }},
        {"~ ~1", "~~1", "~1 ~2 v1", 3, 1, "not not 1", [](bool a, bool, bool) { return a; }},
        {"((1))", "1", "v1", 0, 1, "1", [](bool a, bool, bool) { return a; }},
        {"  1   or(2)  ", "+(1,2)", "+1,2 v1 v2", 1, 2, "1 or 2", [](bool a, bool b, bool) { return a || b; }},
        // Repeats: one item per number, two tokens for the choice type.
        {"1 or 1", "+(1,1)", "+1,1 v1", 1, 1, "1 or 1", [](bool a, bool, bool) { return a; }},
        {"1 and not 1", "*(1,~1)", "*2,1 ~2 v1", 3, 1, "1 and not 1", [](bool, bool, bool) { return false; }},
        {"1 or not 1", "+(1,~1)", "+2,1 ~2 v1", 3, 1, "1 or not 1", [](bool, bool, bool) { return true; }},
        {"01 or 1 and 2", "+(01,*(1,2))", "+2,1 *2,3 v1 v2", 3, 2, "01 or 1 and 2",
         [](bool a, bool, bool) { return a; }},
        {"3 or 2 and 3 or 1", "+(+(3,*(2,3)),1)", "+1,5 +4,2 *3,4 v2 v3 v1", 3, 3, "3 or 2 and 3 or 1",
         [](bool a, bool, bool c) { return a || c; }},
    };
    TZBoolTreeExpr expr;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        Read(expr, QString::fromUtf8(c.text));
        EXPECT_EQ(TreeText(expr.Root()), QString::fromUtf8(c.tree));
        EXPECT_EQ(ListText(expr.ExprAsList()), QString::fromUtf8(c.list));
        EXPECT_EQ(expr.Get_Choice_Tp_Of_Formula(), c.choice);
        EXPECT_EQ(expr.VarCount(), c.varCount);
        EXPECT_EQ(expr.GetExprText(), QString::fromUtf8(c.shown));

        // Calc with a template function, Calc_UseValues(0) and the constant
        // check all agree with the formula's meaning over templates 1 to 3.
        QString expected;
        bool anyTrue = false, anyFalse = false;
        // Bit 0 is template 1, bit 1 template 2 and bit 2 template 3, the same order TruthTable
        // uses for {1, 2, 3}.
        for (int combination = 0; combination < 8; ++combination) {
            const bool value = c.meaning(combination & 1, combination & 2, combination & 4);
            expected += value ? u'1' : u'0';
            (value ? anyTrue : anyFalse) = true;
        }
        EXPECT_EQ(TruthTable(expr, {1, 2, 3}), expected);
        // Calc_UseValues(0) makes every template false, the same case as the table's first
        // combination.
        EXPECT_EQ(expr.Calc_UseValues(0), c.meaning(false, false, false));
        // The constant check must say false when no combination is true, true when none is false,
        // and none otherwise.
        EXPECT_EQ(expr.CheckEqualConst(), !anyTrue ? bctFalse : !anyFalse ? bctTrue : bctNone);
    }
}

TEST(ZExpr, InvalidFormulasAreRefusedWithTheFormulaMessage)
{
    // Refused are, among others: empty or blank text, unbalanced brackets, missing operands,
    // unknown words, a tab or a trailing newline, a minus sign, numbers beyond the qint32 range
    // and a non-Latin digit.
    const char *const texts[] = {
        "",           "   ",       "()",        "( )",     "(1",         "1)",
        "((1)",       "(1))",      "1 2",       "1 not 2", "and 1",      "1 or",
        "not",        "1 not",     "1 xor 2",   "1;2",     "1 (2)",      "(1) 2",
        "1 andnot 2", "1 ornot 2", "1 or or 2", "1 ** 2",  "1 + (2 or)", "1\tor 2",
        "1 or 2\n",   "1 or 2a",   "1 an 2",    "x",       "2147483648", "99999999999999999999999",
        "1 or -2",    "١ or 2",    "1 or 2 ,",  "+",       "~",          "(",
        ")",
    };
    TZBoolTreeExpr expr;
    for (const char *text : texts) {
        SCOPED_TRACE(text);
        EXPECT_EQ(ErrorOf([&] { expr.Load(QString::fromUtf8(text)); }), kRejected);
    }
    // The largest qint32 and zero are still read, just below the 2147483648 case that is refused.
    Read(expr, QStringLiteral("2147483647 or 0"));
    EXPECT_EQ(ListText(expr.ExprAsList()), QStringLiteral("+1,2 v2147483647 v0"));
}

TEST(ZExpr, RefusedTextKeepsThePreviousFormulaOnlyWhenRefusedBeforeTheParse)
{
    TZBoolTreeExpr expr;
    // These texts are refused before parsing starts, so the tree, list and choice of "1 or 2" stay
    // in place.
    for (const char *refusedEarly : {"1 andnot 2", "1 ornot 2", "1 an 2", "t"}) {
        SCOPED_TRACE(refusedEarly);
        Read(expr, QStringLiteral("1 or 2"));
        EXPECT_EQ(ErrorOf([&] { expr.Load(QString::fromUtf8(refusedEarly)); }), kRejected);
        EXPECT_EQ(TreeText(expr.Root()), QStringLiteral("+(1,2)"));
        EXPECT_EQ(ListText(expr.ExprAsList()), QStringLiteral("+1,2 v1 v2"));
        EXPECT_EQ(expr.Get_Choice_Tp_Of_Formula(), 1);
    }
    // Refused during parsing: the tree and the list are cleared, VarCount becomes 0 and the choice
    // becomes -1.
    for (const char *refusedByParse : {"1 2", "1 xor 2", "1 or (2"}) {
        SCOPED_TRACE(refusedByParse);
        Read(expr, QStringLiteral("1 or 2"));
        EXPECT_EQ(ErrorOf([&] { expr.Load(QString::fromUtf8(refusedByParse)); }), kRejected);
        EXPECT_EQ(expr.Root(), nullptr);
        EXPECT_EQ(expr.ExprAsList().Count(), 0);
        EXPECT_EQ(expr.VarCount(), 0);
        EXPECT_EQ(expr.Get_Choice_Tp_Of_Formula(), -1);
    }
}

TEST(ZExpr, NestingIsBoundedWithoutExhaustingTheStack)
{
    const int limit = TZBoolTreeExpr::MaxDepth;
    const auto brackets = [](int depth) { return QString(depth, u'(') + u'1' + QString(depth, u')'); };
    const auto negations = [](int count) { return QStringLiteral("not ").repeated(count) + u'1'; };
    const auto chain = [](int operators) { return QStringLiteral("1") + QStringLiteral(" or 2").repeated(operators); };

    TZBoolTreeExpr expr;
    // Brackets, negations and an operator chain each count toward the depth; exactly MaxDepth of
    // each is still read and shown.
    for (const QString &deepest : {brackets(limit), negations(limit), chain(limit)}) {
        Read(expr, deepest);
        EXPECT_FALSE(expr.GetExprText().isEmpty());
    }
    Read(expr, negations(limit));
    // Evaluating the deepest negation chain must complete as well.
    EXPECT_TRUE(expr.Calc_UseValues(1));
    // One level past the limit is refused with the ordinary formula message, and texts of 100000
    // levels, or just 100000 open brackets, are refused the same way without exhausting the stack.
    for (const QString &tooDeep : {brackets(limit + 1), negations(limit + 1), chain(limit + 1), brackets(100000),
                                   negations(100000), chain(100000), QString(100000, u'(')}) {
        EXPECT_EQ(ErrorOf([&] { expr.Load(tooDeep); }), kRejected);
    }

    // A wide but shallow formula is read and flattened in one pass.
    QString wide = QStringLiteral("1");
    // Each round doubles the text, so 14 rounds give 16384 copies of 1, while the nesting grows by
    // only one bracket and one operator per round.
    for (int level = 0; level < 14; ++level)
        wide = u'(' + wide + QStringLiteral(") or (") + wide + u')';
    Read(expr, wide);
    // Every leaf is template 1, so there is one variable, and the formula equals 1, which is
    // neither constant.
    EXPECT_EQ(expr.VarCount(), 1);
    EXPECT_EQ(expr.CheckEqualConst(), bctNone);
}

TEST(ZExpr, ConstantCheckDecidesFormulasOverManyTemplates)
{
    QStringList numbers;
    for (int n = 1; n <= 40; ++n)
        numbers << QString::number(n);
    // Forty templates, more than the 32 bits of a value word.
    const QString all = numbers.join(QStringLiteral(" and "));
    const QString any = numbers.join(QStringLiteral(" or "));
    struct Case
    {
        QString text;
        TZBoolConstType expected;
    };
    const Case cases[] = {
        {all, bctNone},
        {any, bctNone},
        {QStringLiteral("not 1 and ") + all, bctFalse},
        {any + QStringLiteral(" or not 40"), bctTrue},
        {QStringLiteral("(") + any + QStringLiteral(") and not (") + any + u')', bctFalse},
    };
    TZBoolTreeExpr expr;
    for (const Case &c : cases) {
        Read(expr, c.text);
        EXPECT_EQ(expr.VarCount(), 40);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(expr.CheckEqualConst(), c.expected) << c.text.left(40).toStdString();
        // Trying all 2^40 assignments one by one would not finish within this five-second bound.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    }
    // Variables past the 32 bits of the value word count as false.
    Read(expr, QStringLiteral("1 or ") + any);
    // Template 1 is bit 0 and template 32 is bit 31; with only the top bit set template 32 is
    // true, so the disjunction holds, while templates 33 to 40 can never be set.
    EXPECT_FALSE(expr.Calc_UseValues(0));
    EXPECT_TRUE(expr.Calc_UseValues(qint32(0x80000000u)));
}

TEST(ZExpr, TemplateNumbersAreCheckedAgainstCodesAndCheckedIdentifiers)
{
    TZBoolTreeExpr expr;
    Read(expr, QStringLiteral("3 or not 1 and 3 or 65537"));
    QList<qint32> variables{99};
    // The list's earlier contents are replaced: the 99 is gone, leaving the distinct numbers 1, 3
    // and 65537.
    expr.LoadVariablesToList(variables);
    EXPECT_EQ(variables, (QList<qint32>{1, 3, 65537}));
    // CheckVariables holds when every number in the formula is among the given codes; extra codes
    // are allowed, but leaving out 65537 fails.
    EXPECT_TRUE(expr.CheckVariables({65537, 3, 1, 7}));
    EXPECT_FALSE(expr.CheckVariables({1, 3}));

    TZVocTree tree;
    // Makes a tree item whose ID is the given text.
    const auto node = [&tree](const char *id) {
        auto data = std::make_shared<TZVocItemData>();
        data->ID = id;
        return tree.AddChild(nullptr, data);
    };
    // 65537 is not template 1, although both have the same low 16 bits.
    EXPECT_FALSE(expr.CheckVariables_VarAsId({node("1"), node("3"), node("x")}));
    // An ID with a leading blank still matches 3, and the extra "x" item does not spoil the check.
    EXPECT_TRUE(expr.CheckVariables_VarAsId({node("1"), node(" 3"), node("65537"), node("x")}));
    // An empty list of items fails the check.
    EXPECT_FALSE(expr.CheckVariables_VarAsId({}));
}

TEST(ZExpr, ExprTextGroupsAsTheTreeForTheQueryCondition)
{
    // The callback gets each number's digits as written, so 01 becomes SF01.
    const auto sum = [](const QString &digits) { return QStringLiteral("(SF%1>0)").arg(digits); };
    struct Case
    {
        const char *text;
        const char *condition;
    };
    // Brackets are written only where the tree needs them: a disjunction under a conjunction or a
    // negation keeps them, while brackets around a conjunction inside a conjunction are dropped.
    const Case cases[] = {
        {"1 or 2", "(SF1>0) or (SF2>0)"},
        {"not 1", "not (SF1>0)"},
        {"1   ANDNOT 2", "(SF1>0) and not (SF2>0)"},
        {"01 * ~(2 + 3)", "(SF01>0) and not ((SF2>0) or (SF3>0))"},
        {"(1 and 2) and (3 or 4)", "(SF1>0) and (SF2>0) and ((SF3>0) or (SF4>0))"},
    };
    TZBoolTreeExpr expr;
    for (const Case &c : cases) {
        Read(expr, QString::fromUtf8(c.text));
        EXPECT_EQ(expr.GetExprText(sum), QString::fromUtf8(c.condition));
    }
}

TEST(ZExpr, CalcNeedsAVariableFunction)
{
    TZBoolTreeExpr expr;
    Read(expr, QStringLiteral("1 and 2"));
    // Without a variable function Calc raises a runtime error.
    EXPECT_TRUE(ErrorOf([&] { expr.Calc(); }).startsWith(QStringLiteral("runtime: ")));
    // Load can take the function along with the text; flattening is still needed, and template 2
    // is false, so not 2 gives true.
    expr.Load(QStringLiteral("not 2"), [](qint32 number) { return number == 1; });
    expr.Load_ExprAsListFromTreeView();
    EXPECT_TRUE(expr.Calc());
}

TEST(ZExprAsList, StoredFormRoundTrip)
{
    TZBoolTreeExpr expr;
    Read(expr, QStringLiteral("1 or 1"));
    // The exact byte dump fixes the stored layout that GetDataAsString writes.
    const QByteArray stored = expr.ExprAsList().GetDataAsString();
    EXPECT_EQ(stored.toHex(), QByteArray("02000000"
                                         "0b00"
                                         "040202"
                                         "01000000"
                                         "01000000"
                                         "0b00"
                                         "010100"
                                         "01000000"
                                         "ffffffff"));

    // Reloading the stored bytes must give the same list, variable count, constant check and value
    // for every value word from 0 to 7.
    for (const char *text : {"1", "1 and not 2 or 3", "not (1 or 2) and 3 or 1", "7 or 7 and not 7"}) {
        SCOPED_TRACE(text);
        Read(expr, QString::fromUtf8(text));
        TZExprAsList copy;
        copy.LoadFromString(expr.ExprAsList().GetDataAsString());
        EXPECT_EQ(ListText(copy), ListText(expr.ExprAsList()));
        EXPECT_EQ(copy.VarCount(), expr.VarCount());
        EXPECT_EQ(copy.CheckEqualConst(), expr.CheckEqualConst());
        for (qint32 values = 0; values < 8; ++values)
            EXPECT_EQ(copy.Calc_UseValues(values), expr.Calc_UseValues(values));
    }

    TZExprAsList empty;
    // An empty list stores as no bytes, and loading no bytes empties a list that held a formula;
    // an empty list gives false even with every bit set.
    EXPECT_EQ(empty.GetDataAsString(), QByteArray());
    empty.LoadFromString(stored);
    empty.LoadFromString(QByteArray());
    EXPECT_EQ(empty.Count(), 0);
    EXPECT_FALSE(empty.Calc_UseValues(-1));
}

TEST(ZExprAsList, MalformedStoredFormsAreRefusedAndKeepTheList)
{
    const auto item = [](const char *hex) { return QByteArray::fromHex("0b00") + QByteArray::fromHex(hex); };
    const QByteArray one = QByteArray::fromHex("01000000");
    const QByteArray two = QByteArray::fromHex("02000000");
    const QByteArray var = item("010100"
                                "01000000"
                                "ffffffff");
    // Each form is malformed in the way its trailing comment names, and each must raise a runtime
    // error.
    const QByteArray cases[] = {
        QByteArray::fromHex("0100"),                              // count cut short
        one,                                                      // count without items
        QByteArray::fromHex("ffffffff") + var,                    // count beyond the bytes
        two + var,                                                // one item missing
        one + QByteArray::fromHex("0a00") + QByteArray(10, '\1'), // item of 10 bytes
        one + QByteArray::fromHex("0c00") + QByteArray(12, '\1'), // item of 12 bytes
        one + QByteArray::fromHex("0b00") + QByteArray(5, '\1'),  // item cut short
        one + var + QByteArray("x"),                              // bytes after the last item
        one
            + item("000000"
                   "ffffffff"
                   "ffffffff"), // dropped item
        one
            + item("050202"
                   "01000000"
                   "01000000"), // unknown kind
        one
            + item("010200"
                   "01000000"
                   "ffffffff"), // number as a reference
        one
            + item("010100"
                   "01000000"
                   "02000000"), // number with a second operand
        two
            + item("030200"
                   "01000000"
                   "ffffffff")
            + var, // negation with a second kind
        two
            + item("020200"
                   "00000000"
                   "ffffffff")
            + var, // negation of itself
        two
            + item("020200"
                   "02000000"
                   "ffffffff")
            + var, // reference past the end
        two
            + item("040202"
                   "01000000"
                   "ffffffff")
            + var, // operator without a second operand
        two + var
            + item("020200"
                   "00000000"
                   "ffffffff"), // reference backwards
        two
            + item("040201"
                   "01000000"
                   "01000000")
            + var, // operand of value kind
    };
    TZBoolTreeExpr expr;
    Read(expr, QStringLiteral("1 and 2"));
    TZExprAsList list;
    list.LoadFromString(expr.ExprAsList().GetDataAsString());
    for (const QByteArray &bytes : cases) {
        SCOPED_TRACE(bytes.toHex().toStdString());
        EXPECT_TRUE(ErrorOf([&] { list.LoadFromString(bytes); }).startsWith(QStringLiteral("runtime: ")));
        // After every refusal the list still holds the conjunction of 1 and 2 loaded before, so a
        // failed load changes nothing.
        EXPECT_EQ(ListText(list), QStringLiteral("*1,2 v1 v2"));
        EXPECT_EQ(list.VarCount(), 2);
    }
}

// Random text from the formula's alphabet, random formulas and formulas with
// one character changed: every text is either read cleanly or refused with
// the formula message, and a formula that is read shows as a text that
// reads back to the same tree.
TEST(ZExpr, RandomTextIsReadOrRefusedCleanly)
{
    // A fixed seed makes every run draw the same texts, so a failure repeats.
    std::mt19937 random(20261213);
    const auto pick = [&random](int n) { return int(random() % unsigned(n)); };
    const QString alphabet = QStringLiteral("  ()()0123456789~*+adnortANDNOTx;\t-я");

    TZBoolTreeExpr expr;
    int read = 0;
    for (int round = 0; round < 20000; ++round) {
        QString text;
        // One round in three draws a random string from the alphabet and the others a random
        // formula; rounds where round % 3 == 2 also get one character removed or inserted.
        if (round % 3 == 0) {
            const int length = pick(40);
            for (int i = 0; i < length; ++i)
                text += alphabet[pick(alphabet.size())];
        } else {
            text = RandomFormula(random, 6);
        }
        if (round % 3 == 2 && !text.isEmpty()) {
            const int at = pick(text.size());
            if (pick(2))
                text.remove(at, 1);
            else
                text.insert(at, pick(2) ? alphabet[pick(alphabet.size())] : QChar(char16_t(pick(0xD800))));
        }
        try {
            Read(expr, text);
        } catch (const EZInputError &e) {
            ASSERT_EQ(e.Message(), QStringLiteral("Неверная формула!")) << text.toStdString();
            continue;
        }
        ++read;
        const QString tree = TreeText(expr.Root());
        const TZBoolConstType constant = expr.CheckEqualConst();
        QList<qint32> variables;
        expr.LoadVariablesToList(variables);
        ASSERT_EQ(variables.size(), expr.VarCount());
        // The shown text must read back to the same tree.
        ASSERT_NO_THROW(Read(expr, expr.GetExprText())) << text.toStdString();
        ASSERT_EQ(TreeText(expr.Root()), tree) << text.toStdString();
        // Formulas with at most 8 templates get a full truth table of at most 256 rows to confirm
        // the constant check.
        if (variables.size() <= 8) {
            const QString table = TruthTable(expr, variables);
            const TZBoolConstType expected = !table.contains(u'1')   ? bctFalse
                                             : !table.contains(u'0') ? bctTrue
                                                                     : bctNone;
            ASSERT_EQ(constant, expected) << text.toStdString();
        }
    }
    // More than 5000 of the 20000 texts must be read, so the test cannot pass by refusing nearly
    // everything.
    EXPECT_GT(read, 5000);
}
