#pragma once
// Boolean formulas over query template numbers, such as "1 and (2 or not 3)".
//
// TZBoolTreeExpr reads the text into an operator tree (negation binds
// tightest, then conjunction, then disjunction, brackets group), and
// TZExprAsList flattens the tree into an evaluation list in which each
// template number appears once. The query-list form asks the list whether
// the formula is constant, which numbers it uses and whether it holds for a
// patient found by none of the templates.
//
// A formula is typed by the user, so the reader treats it as hostile: any
// text it cannot read, a number beyond 32 bits or nesting deeper than
// TZBoolTreeExpr::MaxDepth raises EZInputError "Неверная формула!".
#include "codec/ZSystem.h"
#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class TZVocNode;

enum TZOperType : quint8 { otNone, otVar, otNot, otAnd, otOr };
enum TZCalcType : quint8 { ctNone, ctValue, ctRef };
enum TZBoolConstType { bctNone, bctFalse, bctTrue };

// The value of template number AValue for the patient being evaluated.
using TZFunction_BoolFunctionOfIntegerArg = std::function<bool(qint32 AValue)>;

// One item of the evaluation list.
struct TZExprAsListItemData
{
    TZOperType OperTp = otNone;
    TZCalcType LDataTp = ctNone;
    TZCalcType RDataTp = ctNone;
    // otVar: the template number; otNot: the negated item; otAnd, otOr: the first operand.
    qint32 LData = -1;
    // otAnd, otOr: the second operand; -1 otherwise.
    qint32 RData = -1;
    qint32 Parent = -1;
    bool IsFirstChild = false;
    bool Output = false;
    qint32 BeforeDoubleCount = 0;

    void Clear();
    void Load(TZOperType AOper, TZCalcType ALDataTp, TZCalcType ARDataTp, qint32 ALData, qint32 ARData, qint32 AParent,
              bool AIsFirstChild);
};

// A node of the formula tree: "~", "*", "+" or the digits of a template
// number as written. A negation has one child, a conjunction or disjunction two.
class TZExprNode
{
public:
    explicit TZExprNode(const QString &AText) : FText(AText) {}

    QString Text() const { return FText; }
    int Count() const { return int(FChildren.size()); }
    const TZExprNode *Child(int AIndex) const { return FChildren[size_t(AIndex)].get(); }

private:
    friend class TZExprParser;

    QString FText;
    std::vector<std::unique_ptr<TZExprNode>> FChildren;
};

// The evaluation list: items in preorder of the tree, item 0 the root; every
// reference points to a later item, so evaluating from the last item to the
// first computes operands before their operators.
class TZExprAsList
{
public:
    TZExprAsList() = default;

    int Count() const { return int(FList.size()); }
    const TZExprAsListItemData &Item(int AIndex) const { return FList[size_t(AIndex)]; }
    // Number of distinct template numbers.
    qint32 VarCount() const { return FVarCount; }

    void Clear();
    // Template numbers become 0 and outputs false.
    void ClearData();
    void Load(TZFunction_BoolFunctionOfIntegerArg AFunctionForCalcVarValue);
    void Add(TZOperType AOper, TZCalcType ALDataTp, TZCalcType ARDataTp, qint32 ALData, qint32 ARData, qint32 AParent,
             bool AIsFirstChild);
    // Rebuilds the list from a tree (nullptr gives an empty list) and merges repeated numbers.
    void LoadFromTreeView(const TZExprNode *ARoot);

    // Evaluates with the function given to Load; false for an empty list.
    bool Calc();
    // Evaluates with template numbers taken from the bits of AValues: bit k
    // for the k-th variable met walking from the last item to the first
    // (variables from the 33rd on are false).
    bool Calc_UseValues(qint32 AValues);
    TZBoolConstType CheckEqualConst() const;

    // Stored form: 4-byte count, then per item a Z2 string of 11 bytes.
    QByteArray GetDataAsString() const;
    // Raises EZRuntimeError on a malformed string and keeps the list as it was.
    void LoadFromString(const QByteArray &AString);

private:
    void AppendNode(const TZExprNode *ANode, qint32 AParent, bool AIsFirstChild);
    void MergeRepeatedVariables();
    void RemoveClearedItems();
    void CountDistinctVariables();
    template <class VarValue>
    bool Evaluate(VarValue AVarValue);

    std::vector<TZExprAsListItemData> FList;
    qint32 FVarCount = 0;
    TZFunction_BoolFunctionOfIntegerArg FCalcVarValue;
};

// A formula over a tree of tokens; the list is stale until
// Load_ExprAsListFromTreeView follows a successful Load.
class TZTreeExpr
{
public:
    TZTreeExpr() = default;
    virtual ~TZTreeExpr() = default;
    TZTreeExpr(const TZTreeExpr &) = delete;
    TZTreeExpr &operator=(const TZTreeExpr &) = delete;

    // Builds the tree from a text whose words are already replaced by signs.
    virtual void ParseExpr(const QString &AText) = 0;
    virtual void Clear();
    virtual void ClearData() = 0;
    virtual void Load(const QString &AExpr, TZFunction_BoolFunctionOfIntegerArg AFunctionForCalcVarValue = {}) = 0;
    virtual void Load_ExprAsListFromTreeView() = 0;
    // True when every template number of the list is in ACodes.
    virtual bool CheckVariables(const QList<qint32> &ACodes) const = 0;

    TZExprAsList &ExprAsList() { return FExprAsList; }
    const TZExprAsList &ExprAsList() const { return FExprAsList; }
    // Distinct template numbers of the list.
    qint32 VarCount() const { return FExprAsList.VarCount(); }
    // nullptr when no formula is read.
    const TZExprNode *Root() const { return FRoot.get(); }

protected:
    std::unique_ptr<TZExprNode> FRoot;
    TZExprAsList FExprAsList;
    bool FIsOr = false;
    bool FIsAnd = false;
    bool FIsNot = false;
    // Number tokens of the text, repeats included.
    qint32 FVarCount = 0;
};

class TZBoolTreeExpr : public TZTreeExpr
{
public:
    // Deepest nesting of brackets and operators that a formula may have.
    static constexpr int MaxDepth = 256;

    TZBoolTreeExpr() = default;

    void ParseExpr(const QString &AText) override;
    void ClearData() override;
    // Reads a formula with the words "not", "and", "or" in any letter case
    // or the signs "~", "*", "+". A text refused before the parse keeps the
    // previous tree and list; a text refused by the parse leaves both empty.
    void Load(const QString &AExpr, TZFunction_BoolFunctionOfIntegerArg AFunctionForCalcVarValue = {}) override;
    void Load_ExprAsListFromTreeView() override;
    bool CheckVariables(const QList<qint32> &ACodes) const override;

    bool Calc() { return FExprAsList.Calc(); }
    bool Calc_UseValues(qint32 AValues) { return FExprAsList.Calc_UseValues(AValues); }
    TZBoolConstType CheckEqualConst() const { return FExprAsList.CheckEqualConst(); }
    // True when every template number equals the identifier of a checked node.
    bool CheckVariables_VarAsId(const QList<TZVocNode *> &ACheckedObjects) const;
    // Each template number once, in list order.
    void LoadVariablesToList(QList<qint32> &AList) const;
    // -1 no number, 0 one template, 1 any of the templates, 2 all of them, 3 a formula.
    int Get_Choice_Tp_Of_Formula() const;

    // The formula in words with the brackets its grouping needs under the
    // usual precedence, so that a reader of the text (the user, or the
    // database when the text goes into a query) groups it as the tree does.
    // ANumberText turns the digits of a number as written into their text.
    QString GetExprText(const std::function<QString(const QString &)> &ANumberText = {}) const;
    // The formula's value when each template number has the value given;
    // false without a formula.
    bool Holds(const std::function<bool(qint32)> &ANumberValue) const;
};
