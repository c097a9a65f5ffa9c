/*
 * Parses boolean formulas over numbered variables, written with "not", "and", "or" or their signs
 * "~", "*", "+" and brackets, into a tree. It can turn that tree into a flat list that is
 * evaluated from its end, and it stores that list as bytes and reads it back. TZBoolTreeExpr::Load
 * turns words into signs, rejects stray letters and parses with TZExprParser, which records which
 * operators occurred and how many numbers there were. Load_ExprAsListFromTreeView then builds the
 * TZExprAsList, where each operator refers only to later items, so one backward pass computes
 * every output; repeated numbers are merged into one item. TZConstCheck uses a bounded
 * three-valued search to decide whether a list is always true or always false.
 */
#include "queries_reports/ZExpr.h"
#include "codec/ZStringProc.h"
#include "foundation/TZVocItemData.h"
#include "foundation/TZVocTree.h"
#include "platform/core/ScopeGuard.h"
#include <QHash>
#include <QSet>
#include <algorithm>
#include <limits>

namespace {

// These are the texts of operator nodes in the tree; every other node text is the digits of a
// variable number.
const QString kNot = QStringLiteral("~");
const QString kAnd = QStringLiteral("*");
const QString kOr = QStringLiteral("+");

// Bytes of one stored item: three kinds, then both operands as 4 bytes.
constexpr int kStoredItemSize = 11;

// Work allowed to the constant check, in item evaluations: a formula of the
// query list (at most 16 templates) is always decided well within it.
constexpr qint64 kConstCheckBudget = qint64(1) << 26;

[[noreturn]] void RejectFormula()
{
    throw EZInputError(QStringLiteral("Неверная формула!"), 0);
}

[[noreturn]] void RaiseBadList(const char *routine)
{
    throw EZRuntimeError(
        QStringLiteral("Ошибка в процедуре TZExprAsList.%1: неверный список формулы!").arg(QLatin1String(routine)));
}

bool IsDigit(QChar ch)
{
    return ch >= u'0' && ch <= u'9';
}

// The digits as a non-negative 32-bit number; false when they are not one.
bool DigitsToInteger(const QString &digits, qint32 &value)
{
    // The overflow check runs after each digit: "2147483647" is accepted, while "2147483648" goes
    // past the limit on its last digit and is refused.
    if (digits.isEmpty())
        return false;
    qint64 result = 0;
    for (const QChar ch : digits) {
        if (!IsDigit(ch))
            return false;
        result = result * 10 + (ch.unicode() - u'0');
        if (result > std::numeric_limits<qint32>::max())
            return false;
    }
    value = qint32(result);
    return true;
}

// The operand index of an operator item, checked to point behind it inside the list.
qint32 CheckedRef(const std::vector<TZExprAsListItemData> &list, size_t index, qint32 ref, const char *routine)
{
    // An operand must lie after its operator. The list is evaluated from its end, so a reference
    // at or before the operator would read an output that this pass has not computed yet.
    if (ref <= qint32(index) || size_t(ref) >= list.size())
        RaiseBadList(routine);
    return ref;
}

// Decides whether a list is constant. Variables are fixed one at a time,
// false before true; after each step the list is evaluated in three values
// (false, true, undecided), and a decided value holds for every way of
// fixing the rest, so that branch needs no further search. The search ends
// as soon as both values were seen. Beyond its budget it answers bctNone:
// the formula is then run as it stands.
class TZConstCheck
{
public:
    explicit TZConstCheck(const std::vector<TZExprAsListItemData> &AList)
        : FList(AList), FVarOrdinal(AList.size(), -1), FOutputs(AList.size(), 0)
    {
        int ordinal = 0;
        // Ordinals are given from the end of the list, in the same order as the evaluation pass.
        // The search fixes variables in ordinal order, and every variable starts out undecided.
        for (size_t i = FList.size(); i-- > 0;)
            if (FList[i].OperTp == otVar)
                FVarOrdinal[i] = ordinal++;
        FValues.assign(size_t(ordinal), kUndecided);
    }

    TZBoolConstType Run()
    {
        bool seen[2] = {false, false};
        size_t assigned = 0;
        qint64 budget = kConstCheckBudget;
        for (;;) {
            // Every evaluation costs one step per item plus one, so even a list with no items runs
            // down its budget.
            budget -= qint64(FList.size()) + 1;
            if (budget < 0)
                return bctNone;
            const signed char value = Evaluate();
            // While the value is still open, the next variable is fixed to false and the list is
            // evaluated again. Example "1 + 2": open, still open with 2 false, false with both
            // false, then true with 1 flipped to true, so both values are seen and the answer is
            // bctNone after four evaluations.
            if (value == kUndecided && assigned < FValues.size()) {
                FValues[assigned++] = 0;
                continue;
            }
            seen[value == 1] = true;
            if (seen[0] && seen[1])
                return bctNone;
            // Backtracking: trailing variables already set to true go back to undecided, and the
            // last one still set to false is flipped to true. When none is left, every branch has
            // been covered.
            while (assigned > 0 && FValues[assigned - 1] == 1)
                FValues[--assigned] = kUndecided;
            if (assigned == 0)
                break;
            FValues[assigned - 1] = 1;
        }
        // Only one value was ever seen, so the formula is constant. Example "1 * ~1" is false both
        // with 1 false and with 1 true, giving bctFalse. An empty list counts as constant false.
        return seen[1] ? bctTrue : bctFalse;
    }

private:
    static constexpr signed char kUndecided = -1;

    signed char Evaluate()
    {
        for (size_t i = FList.size(); i-- > 0;) {
            const TZExprAsListItemData &item = FList[i];
            switch (item.OperTp) {
            case otVar:
                FOutputs[i] = FValues[size_t(FVarOrdinal[i])];
                break;
            case otNot: {
                const signed char a = FOutputs[size_t(CheckedRef(FList, i, item.LData, "CheckEqualConst"))];
                // An undecided operand stays undecided through a negation.
                FOutputs[i] = a == kUndecided ? kUndecided : static_cast<signed char>(!a);
                break;
            }
            case otAnd:
            case otOr: {
                const signed char a = FOutputs[size_t(CheckedRef(FList, i, item.LData, "CheckEqualConst"))];
                const signed char b = FOutputs[size_t(CheckedRef(FList, i, item.RData, "CheckEqualConst"))];
                // A false operand decides "and", and a true one decides "or", even while the other
                // operand is undecided; this is what lets a branch stop early. With 1 false, "1 *
                // 2" is false whatever 2 is.
                const signed char dominant = item.OperTp == otAnd ? 0 : 1;
                if (a == dominant || b == dominant)
                    FOutputs[i] = dominant;
                else if (a == kUndecided || b == kUndecided)
                    FOutputs[i] = kUndecided;
                else
                    FOutputs[i] = static_cast<signed char>(!dominant);
                break;
            }
            default:
                // Items of any other kind output false, as they do in TZExprAsList::Evaluate.
                FOutputs[i] = 0;
            }
        }
        return FList.empty() ? 0 : FOutputs[0];
    }

    const std::vector<TZExprAsListItemData> &FList;
    std::vector<int> FVarOrdinal;
    std::vector<signed char> FOutputs;
    std::vector<signed char> FValues;
};

// "not", "and" and "or" in any letter case become "~", "*" and "+". No two
// occurrences of these words can overlap, so one pass gives what replacing
// them word after word would, in time linear in the text.
QString SignsForWords(const QString &text)
{
    struct Word
    {
        QStringView Text;
        QChar Sign;
    };
    static const Word words[] = {{u"not", u'~'}, {u"and", u'*'}, {u"or", u'+'}};
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size();) {
        // Only characters that can start one of the words are looked at further. Example: "1 and
        // not 2" becomes "1 * ~ 2". Words need not stand alone: "nor" becomes "n+", and Load then
        // rejects it for the leftover "n".
        const QChar first = text[i].toCaseFolded();
        if (first != u'n' && first != u'a' && first != u'o') {
            result += text[i++];
            continue;
        }
        const QStringView rest = QStringView(text).sliced(i);
        const auto word = std::find_if(std::begin(words), std::end(words),
                                       [&rest](const Word &w) { return rest.startsWith(w.Text, Qt::CaseInsensitive); });
        if (word == std::end(words)) {
            result += text[i++];
        } else {
            result += word->Sign;
            i += word->Text.size();
        }
    }
    return result;
}

int Precedence(const TZExprNode *node)
{
    const QString text = node->Text();
    // Number leaves rank 4, the highest, so they never need brackets.
    if (text == kOr)
        return 1;
    if (text == kAnd)
        return 2;
    if (text == kNot)
        return 3;
    return 4;
}

QString ExprText(const TZExprNode *node, const std::function<QString(const QString &)> &numberText)
{
    const int precedence = Precedence(node);
    const auto operand = [&](const TZExprNode *child, bool bracketEqual) {
        const int inner = Precedence(child);
        const QString text = ExprText(child, numberText);
        // A child is bracketed when it binds less tightly than its parent, and on the right side
        // also when it binds equally, because chains nest to the left. So "(1 or 2) or 3" prints
        // as "1 or 2 or 3", while "1 or (2 or 3)" keeps its brackets, and "not (1 and 2)" keeps
        // its brackets too.
        return inner < precedence || (bracketEqual && inner == precedence) ? u'(' + text + u')' : text;
    };
    switch (precedence) {
    case 1:
    case 2:
        return operand(node->Child(0), false) + (precedence == 1 ? QStringLiteral(" or ") : QStringLiteral(" and "))
               + operand(node->Child(node->Count() - 1), true);
    case 3:
        return QStringLiteral("not ") + operand(node->Child(0), false);
    default:
        return numberText ? numberText(node->Text()) : node->Text();
    }
}

bool NodeHolds(const TZExprNode *node, const std::function<bool(qint32)> &numberValue)
{
    switch (Precedence(node)) {
    case 1:
        // The operators short-circuit, so ANumberValue is not asked about the right side once the
        // left side decides the result.
        return NodeHolds(node->Child(0), numberValue) || NodeHolds(node->Child(node->Count() - 1), numberValue);
    case 2:
        return NodeHolds(node->Child(0), numberValue) && NodeHolds(node->Child(node->Count() - 1), numberValue);
    case 3:
        return !NodeHolds(node->Child(0), numberValue);
    default:
        // The leaf was accepted by DigitsToInteger when it was read, so toInt fits; leading zeros
        // are dropped, so "007" is asked for as 7.
        return numberValue(node->Text().toInt());
    }
}

} // namespace

// Reads a text whose words are already signs, left to right in one pass:
//   formula: term { ("*" | "+") term }
//   term:    { "~" } (number | "(" formula ")")
// with blanks around every token. Conjunction chains are built first and a
// disjunction joins whole chains, each chain nesting to the left.
class TZExprParser
{
public:
    explicit TZExprParser(const QString &AText) : FText(AText) {}

    std::unique_ptr<TZExprNode> Parse()
    {
        TZSubTree formula = ParseFormula(0);
        SkipBlanks();
        if (!AtEnd())
            RejectFormula();
        return std::move(formula.Node);
    }

    // Each flag is set when its operator appears anywhere in the formula; Get_Choice_Tp_Of_Formula
    // classifies formulas by them.
    bool IsOr = false;
    bool IsAnd = false;
    bool IsNot = false;
    qint32 NumberCount = 0;

private:
    struct TZSubTree
    {
        std::unique_ptr<TZExprNode> Node;
        int Height = 0;
    };

    bool AtEnd() const { return FPos >= FText.size(); }
    QChar Peek() const { return FText[FPos]; }

    void SkipBlanks()
    {
        while (!AtEnd() && Peek() == u' ')
            ++FPos;
    }

    static TZSubTree Join(const QString &sign, std::vector<TZSubTree> operands)
    {
        TZSubTree result{std::make_unique<TZExprNode>(sign), 0};
        for (TZSubTree &operand : operands) {
            // A node's height is one more than that of its tallest operand. Refusing heights above
            // MaxDepth bounds the recursion in AppendNode, ExprText and NodeHolds.
            result.Height = std::max(result.Height, operand.Height + 1);
            result.Node->FChildren.push_back(std::move(operand.Node));
        }
        if (result.Height > TZBoolTreeExpr::MaxDepth)
            RejectFormula();
        return result;
    }

    TZSubTree ParseFormula(int ABracketDepth)
    {
        // disjunction holds the "or" of the chains already finished, and conjunction the chain
        // still being built. Example "1 * 2 + 3 * 4 + 5": (1*2) finishes at the first "+", (3*4)
        // joins it at the second, and 5 is joined at the end, giving or(or(1*2, 3*4), 5).
        TZSubTree disjunction;
        TZSubTree conjunction = ParseTerm(ABracketDepth);
        for (;;) {
            SkipBlanks();
            // A ")" ends the formula at this level. ParseTerm then requires it to close an open
            // bracket, and at the top level Parse rejects it because the text does not end there.
            if (AtEnd() || Peek() == u')')
                break;
            const QChar sign = Peek();
            if (sign != u'*' && sign != u'+')
                RejectFormula();
            ++FPos;
            TZSubTree term = ParseTerm(ABracketDepth);
            std::vector<TZSubTree> operands;
            if (sign == u'*') {
                IsAnd = true;
                operands.push_back(std::move(conjunction));
                operands.push_back(std::move(term));
                conjunction = Join(kAnd, std::move(operands));
            } else {
                IsOr = true;
                if (disjunction.Node) {
                    operands.push_back(std::move(disjunction));
                    operands.push_back(std::move(conjunction));
                    disjunction = Join(kOr, std::move(operands));
                } else {
                    // At the first "+" the finished chain becomes the disjunction as it is, with
                    // no "or" node yet.
                    disjunction = std::move(conjunction);
                }
                conjunction = std::move(term);
            }
        }
        if (!disjunction.Node)
            return conjunction;
        std::vector<TZSubTree> operands;
        operands.push_back(std::move(disjunction));
        operands.push_back(std::move(conjunction));
        return Join(kOr, std::move(operands));
    }

    TZSubTree ParseTerm(int ABracketDepth)
    {
        SkipBlanks();
        int negations = 0;
        while (!AtEnd() && Peek() == u'~') {
            // Each "~" adds one level to the tree, so the negations are counted against MaxDepth
            // before the operand is read.
            if (++negations > TZBoolTreeExpr::MaxDepth)
                RejectFormula();
            ++FPos;
            SkipBlanks();
        }
        if (AtEnd())
            RejectFormula();
        TZSubTree operand;
        if (IsDigit(Peek())) {
            operand = ParseNumber();
        } else if (Peek() == u'(') {
            // The bracket depth is bounded in the same way, which limits the recursion between
            // ParseFormula and ParseTerm.
            if (ABracketDepth >= TZBoolTreeExpr::MaxDepth)
                RejectFormula();
            ++FPos;
            operand = ParseFormula(ABracketDepth + 1);
            if (AtEnd() || Peek() != u')')
                RejectFormula();
            ++FPos;
        } else {
            RejectFormula();
        }
        IsNot = IsNot || negations > 0;
        for (; negations > 0; --negations) {
            std::vector<TZSubTree> operands;
            operands.push_back(std::move(operand));
            operand = Join(kNot, std::move(operands));
        }
        return operand;
    }

    TZSubTree ParseNumber()
    {
        const qsizetype start = FPos;
        while (!AtEnd() && IsDigit(Peek()))
            ++FPos;
        const QString digits = FText.mid(start, FPos - start);
        qint32 value = 0;
        if (!DigitsToInteger(digits, value))
            RejectFormula();
        ++NumberCount;
        // The leaf keeps the digits as written, so "007" stays "007" in the tree, while the list
        // built from it holds the number 7 and merges it with any "7".
        return {std::make_unique<TZExprNode>(digits), 0};
    }

    // Only a reference is held, so the parser must not outlive the text it reads; ParseExpr keeps
    // both in one scope.
    const QString &FText;
    qsizetype FPos = 0;
};

// --- TZExprAsListItemData ----------------------------------------------------

void TZExprAsListItemData::Clear()
{
    // -1 marks "no operand" and is skipped when references are shifted, while otNone marks an item
    // that RemoveClearedItems will drop.
    OperTp = otNone;
    LDataTp = ctNone;
    RDataTp = ctNone;
    LData = -1;
    RData = -1;
    Parent = -1;
    IsFirstChild = false;
    Output = false;
    BeforeDoubleCount = 0;
}

void TZExprAsListItemData::Load(TZOperType AOper, TZCalcType ALDataTp, TZCalcType ARDataTp, qint32 ALData,
                                qint32 ARData, qint32 AParent, bool AIsFirstChild)
{
    OperTp = AOper;
    LDataTp = ALDataTp;
    RDataTp = ARDataTp;
    LData = ALData;
    RData = ARData;
    Parent = AParent;
    IsFirstChild = AIsFirstChild;
    Output = false;
}

// --- TZExprAsList ------------------------------------------------------------

void TZExprAsList::Clear()
{
    FList.clear();
    FVarCount = 0;
}

void TZExprAsList::ClearData()
{
    // References are kept. Only value operands, which for variable items are their numbers, and
    // the outputs are reset.
    for (TZExprAsListItemData &item : FList) {
        if (item.LDataTp == ctValue)
            item.LData = 0;
        if (item.RDataTp == ctValue)
            item.RData = 0;
        item.Output = false;
    }
}

void TZExprAsList::Load(TZFunction_BoolFunctionOfIntegerArg AFunctionForCalcVarValue)
{
    FCalcVarValue = std::move(AFunctionForCalcVarValue);
}

void TZExprAsList::Add(TZOperType AOper, TZCalcType ALDataTp, TZCalcType ARDataTp, qint32 ALData, qint32 ARData,
                       qint32 AParent, bool AIsFirstChild)
{
    TZExprAsListItemData item;
    item.Load(AOper, ALDataTp, ARDataTp, ALData, ARData, AParent, AIsFirstChild);
    FList.push_back(item);
}

void TZExprAsList::LoadFromTreeView(const TZExprNode *ARoot)
{
    Clear();
    if (!ARoot)
        return;
    // Clear has set FVarCount to zero, and MergeRepeatedVariables counts it again, once per kept
    // number.
    AppendNode(ARoot, -1, true);
    MergeRepeatedVariables();
}

// Appends the node and its subtree in preorder; the tree's height is bounded
// by the reader, so the recursion is too.
void TZExprAsList::AppendNode(const TZExprNode *ANode, qint32 AParent, bool AIsFirstChild)
{
    const qint32 index = qint32(FList.size());
    const QString text = ANode->Text();
    // The node's child count must match its text: 1 for "~", 2 for "*" and "+", 0 for a number;
    // any other count makes the list invalid.
    const int operands = text == kNot ? 1 : text == kAnd || text == kOr ? 2 : 0;
    if (ANode->Count() != operands)
        RaiseBadList("LoadFromTreeView");
    if (text == kNot) {
        Add(otNot, ctRef, ctNone, index + 1, -1, AParent, AIsFirstChild);
        AppendNode(ANode->Child(0), index, true);
    } else if (text == kAnd || text == kOr) {
        // The right reference starts at -1 and is filled in once the left subtree is in place and
        // its length is known. Example "1 * 2": "and" at 0 with left 1, number 1 at 1, right set
        // to 2, number 2 at 2.
        Add(text == kAnd ? otAnd : otOr, ctRef, ctRef, index + 1, -1, AParent, AIsFirstChild);
        AppendNode(ANode->Child(0), index, true);
        FList[size_t(index)].RData = qint32(FList.size());
        AppendNode(ANode->Child(ANode->Count() - 1), index, false);
    } else {
        qint32 number = 0;
        if (!DigitsToInteger(text, number))
            RejectFormula();
        Add(otVar, ctValue, ctNone, number, -1, AParent, AIsFirstChild);
    }
}

// Keeps each number once, at its last occurrence: the parents of earlier
// occurrences are pointed at it and the earlier items dropped.
void TZExprAsList::MergeRepeatedVariables()
{
    QHash<qint32, qint32> lastOccurrence;
    bool merged = false;
    // The scan runs backward, so the first item met for a number is its last occurrence. A
    // variable whose Parent is negative is the root, the only item in the list, and is always
    // kept.
    for (size_t i = FList.size(); i-- > 0;) {
        TZExprAsListItemData &item = FList[i];
        if (item.OperTp != otVar)
            continue;
        const auto kept = lastOccurrence.constFind(item.LData);
        if (kept == lastOccurrence.constEnd() || item.Parent < 0) {
            ++FVarCount;
            lastOccurrence.insert(item.LData, qint32(i));
            continue;
        }
        TZExprAsListItemData &parent = FList[size_t(item.Parent)];
        (item.IsFirstChild ? parent.LData : parent.RData) = kept.value();
        item.Clear();
        merged = true;
    }
    if (merged)
        RemoveClearedItems();
}

void TZExprAsList::RemoveClearedItems()
{
    // BeforeDoubleCount records how many dropped items come before each kept item, and every
    // reference is lowered by that count at its target. Example: a reference to 3 with one dropped
    // item before it becomes 2.
    qint32 cleared = 0;
    for (TZExprAsListItemData &item : FList) {
        if (item.OperTp == otNone)
            ++cleared;
        else
            item.BeforeDoubleCount = cleared;
    }
    const auto shift = [this](qint32 &ref) {
        if (ref != -1)
            ref -= FList[size_t(ref)].BeforeDoubleCount;
    };
    for (TZExprAsListItemData &item : FList) {
        if (item.OperTp == otNone)
            continue;
        // The LData of a variable item is its number, not a reference, so only its parent is
        // shifted.
        if (item.OperTp != otVar) {
            shift(item.LData);
            shift(item.RData);
        }
        shift(item.Parent);
    }
    std::erase_if(FList, [](const TZExprAsListItemData &item) { return item.OperTp == otNone; });
}

void TZExprAsList::CountDistinctVariables()
{
    QSet<qint32> numbers;
    for (const TZExprAsListItemData &item : FList)
        if (item.OperTp == otVar)
            numbers.insert(item.LData);
    // Used after LoadFromString, where a stored list is taken as it is and may name one number in
    // several items.
    FVarCount = qint32(numbers.size());
}

template <class VarValue>
bool TZExprAsList::Evaluate(VarValue AVarValue)
{
    // Ordinals count variable items in evaluation order, from the end of the list; Calc_UseValues
    // uses them as bit positions.
    int ordinal = 0;
    for (size_t i = FList.size(); i-- > 0;) {
        TZExprAsListItemData &item = FList[i];
        switch (item.OperTp) {
        case otVar:
            item.Output = AVarValue(item.LData, ordinal++);
            break;
        case otNot:
            item.Output = !FList[size_t(CheckedRef(FList, i, item.LData, "Calc"))].Output;
            break;
        case otAnd:
        case otOr: {
            const bool a = FList[size_t(CheckedRef(FList, i, item.LData, "Calc"))].Output;
            const bool b = FList[size_t(CheckedRef(FList, i, item.RData, "Calc"))].Output;
            item.Output = item.OperTp == otAnd ? a && b : a || b;
            break;
        }
        default:
            item.Output = false;
        }
    }
    // An empty list evaluates to false.
    return !FList.empty() && FList.front().Output;
}

bool TZExprAsList::Calc()
{
    // An empty list needs no variable-value function, because Evaluate never calls it.
    if (!FCalcVarValue && !FList.empty())
        throw EZRuntimeError(
            QStringLiteral("Ошибка в процедуре TZExprAsList.Calc: не задана функция значений переменных!"));
    return Evaluate([this](qint32 number, int) { return FCalcVarValue(number); });
}

bool TZExprAsList::Calc_UseValues(qint32 AValues)
{
    // Bit k of AValues gives the value of the k-th variable item counted from the end, and items
    // past bit 31 are false. Example: with "and" at 0, 5 at 1 and 9 at 2, 9 takes bit 0 and 5 bit
    // 1, so 3 gives true and 2 gives false.
    return Evaluate([AValues](qint32, int ordinal) { return ordinal < 32 && ((quint32(AValues) >> ordinal) & 1u); });
}

TZBoolConstType TZExprAsList::CheckEqualConst() const
{
    return TZConstCheck(FList).Run();
}

QByteArray TZExprAsList::GetDataAsString() const
{
    if (FList.empty())
        return {};
    return ZListToString(FList, [](const TZExprAsListItemData &item) {
        const auto bytesOf = [](quint32 value, int N) {
            QByteArray bytes;
            ZValueToBytes(value, N, bytes);
            return bytes;
        };
        // Each item becomes three kind bytes followed by LData and RData as 4 bytes each, which is
        // the kStoredItemSize that LoadFromString checks; Parent and IsFirstChild are not stored.
        return StringToZ2String(bytesOf(item.OperTp, 1) + bytesOf(item.LDataTp, 1) + bytesOf(item.RDataTp, 1)
                                + bytesOf(quint32(item.LData), 4) + bytesOf(quint32(item.RData), 4));
    });
}

namespace {

// The operand kinds and references that each kind of item must have.
bool IsWellFormed(const TZExprAsListItemData &item, qint32 index, qint32 count)
{
    // A reference must point behind its item and inside the list, the same rule CheckedRef applies
    // during evaluation.
    const auto isRef = [&](qint32 ref) { return ref > index && ref < count; };
    switch (item.OperTp) {
    case otVar:
        return item.LDataTp == ctValue && item.RDataTp == ctNone && item.RData == -1;
    case otNot:
        return item.LDataTp == ctRef && item.RDataTp == ctNone && item.RData == -1 && isRef(item.LData);
    case otAnd:
    case otOr:
        return item.LDataTp == ctRef && item.RDataTp == ctRef && isRef(item.LData) && isRef(item.RData);
    default:
        return false;
    }
}

} // namespace

void TZExprAsList::LoadFromString(const QByteArray &AString)
{
    std::vector<TZExprAsListItemData> items;
    if (!AString.isEmpty()) {
        qint32 position = 1;
        quint32 count = 0;
        ZReadBytes(AString, position, count, 4);
        ZCheckCount(AString, position, count, 2 + kStoredItemSize, "TZExprAsList.LoadFromString");
        items.resize(count);
        for (quint32 i = 0; i < count; ++i) {
            const QByteArray bytes = ZReadZNString(AString, position, 2);
            if (bytes.size() != kStoredItemSize)
                RaiseBadList("LoadFromString");
            items[i].Load(TZOperType(quint8(bytes[0])), TZCalcType(quint8(bytes[1])), TZCalcType(quint8(bytes[2])),
                          qint32(ZGetNBytes(bytes, 4, 4)), qint32(ZGetNBytes(bytes, 8, 4)), -1, false);
            if (!IsWellFormed(items[i], qint32(i), qint32(count)))
                RaiseBadList("LoadFromString");
        }
        // Every byte must be used up, so trailing data makes the whole string invalid.
        if (position != AString.size() + 1)
            RaiseBadList("LoadFromString");
    }
    // The items are built apart and swapped in only after every check, so a rejected string leaves
    // the current list in place. Parents are not stored, so they stay at -1.
    FList.swap(items);
    CountDistinctVariables();
}

// --- TZTreeExpr --------------------------------------------------------------

void TZTreeExpr::Clear()
{
    FRoot.reset();
    FExprAsList.Clear();
    FIsOr = false;
    FIsAnd = false;
    FIsNot = false;
    FVarCount = 0;
}

// --- TZBoolTreeExpr ----------------------------------------------------------

void TZBoolTreeExpr::ParseExpr(const QString &AText)
{
    TZExprParser parser(AText);
    FRoot = parser.Parse();
    FIsOr = parser.IsOr;
    FIsAnd = parser.IsAnd;
    FIsNot = parser.IsNot;
    FVarCount = parser.NumberCount;
}

void TZBoolTreeExpr::ClearData()
{
    FExprAsList.ClearData();
}

void TZBoolTreeExpr::Load(const QString &AExpr, TZFunction_BoolFunctionOfIntegerArg AFunctionForCalcVarValue)
{
    FExprAsList.Load(std::move(AFunctionForCalcVarValue));
    // Run-together "andnot" and "ornot" would otherwise become "*~" and "+~" and parse; the check
    // is case-sensitive and runs on the text before replacement.
    if (AExpr.contains(u"andnot") || AExpr.contains(u"ornot"))
        RejectFormula();
    const QString text = SignsForWords(AExpr);
    // Any letter from the three words still present after replacement means a word was broken or
    // run together, as "nor" becomes "n+". Other stray characters are left for the parser to
    // reject.
    for (const QChar letter : QStringView(u"adnort"))
        if (text.contains(letter))
            RejectFormula();
    // Clear empties the list and the flags, but FExprAsList::Clear leaves the variable-value
    // function loaded just above in place.
    Clear();
    const auto clear = ZOnFailure([this] { Clear(); });
    ParseExpr(text);
}

void TZBoolTreeExpr::Load_ExprAsListFromTreeView()
{
    FExprAsList.LoadFromTreeView(FRoot.get());
}

bool TZBoolTreeExpr::CheckVariables(const QList<qint32> &ACodes) const
{
    // Reads the list, not the tree, so Load_ExprAsListFromTreeView or LoadFromString must have run
    // first. An empty list passes.
    for (int i = 0; i < FExprAsList.Count(); ++i) {
        const TZExprAsListItemData &item = FExprAsList.Item(i);
        if (item.OperTp == otVar && !ACodes.contains(item.LData))
            return false;
    }
    return true;
}

// Identifiers are compared as whole numbers: an identifier that is no
// number matches nothing.
bool TZBoolTreeExpr::CheckVariables_VarAsId(const QList<TZVocNode *> &ACheckedObjects) const
{
    QList<qint32> ids;
    for (const TZVocNode *node : ACheckedObjects) {
        bool ok = false;
        // IDs are trimmed first, so " 12 " gives 12, while "A1" and null nodes or data add
        // nothing.
        const qint32 id = node && node->Data() ? node->Data()->ID.trimmed().toInt(&ok) : 0;
        if (ok)
            ids.append(id);
    }
    return CheckVariables(ids);
}

void TZBoolTreeExpr::LoadVariablesToList(QList<qint32> &AList) const
{
    AList.clear();
    for (int i = 0; i < FExprAsList.Count(); ++i) {
        const TZExprAsListItemData &item = FExprAsList.Item(i);
        if (item.OperTp == otVar && !AList.contains(item.LData))
            AList.append(item.LData);
    }
}

int TZBoolTreeExpr::Get_Choice_Tp_Of_Formula() const
{
    // FVarCount here is the parser's count of number leaves, repeats included, so "1 + 1" counts
    // two. Examples: "1" gives 0, "not 1" 3, "1 + 2" 1, "1 * 2" 2, and "1 * 2 + 3" 3.
    if (FVarCount == 0)
        return -1;
    if (FVarCount == 1)
        return FIsNot ? 3 : 0;
    if (FIsOr && !FIsAnd && !FIsNot)
        return 1;
    if (FIsAnd && !FIsOr && !FIsNot)
        return 2;
    return 3;
}

QString TZBoolTreeExpr::GetExprText(const std::function<QString(const QString &)> &ANumberText) const
{
    // With no tree, the text is empty and Holds gives false.
    return FRoot ? ExprText(FRoot.get(), ANumberText) : QString();
}

bool TZBoolTreeExpr::Holds(const std::function<bool(qint32)> &ANumberValue) const
{
    return FRoot && NodeHolds(FRoot.get(), ANumberValue);
}
