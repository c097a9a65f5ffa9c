#pragma once
// What the query-list form decides apart from its controls: the kind of
// query and the template group it draws from, how the chosen templates
// combine (one, any, all, a formula) and the formula text that goes with
// it, the check before a run, and the runs that count the patients or load
// them into the working list with the message about the result. It shows
// nothing: the form shows what it refuses and tells.
#include "platform/core/TZResult.h"
#include "queries_reports/TZQueryListSQL.h"
#include <QList>
#include <QString>
#include <memory>

class IAppServer;
class TZBoolTreeExpr;
class TZQueryTmp;
class TZWorkingList;

// How the chosen templates combine.
enum : int {
    qcNone = -1,   // no template chosen
    qcOne = 0,     // one template
    qcAny = 1,     // patients in at least one of them
    qcAll = 2,     // patients in all of them
    qcFormula = 3, // a formula over their numbers
};

// Where a refused run check leaves the user.
enum class TZQLFocus { None, Templates, Memo };

// The check before a run: done, or refused with the reason and the place
// it leaves the user.
class TZQLCheck : public TZResult
{
public:
    TZQLCheck() = default;
    TZQLCheck(const TZResult &AResult, TZQLFocus AFocus) : TZResult(AResult), Focus(AFocus) {}

    TZQLFocus Focus = TZQLFocus::None;
};

class TZQueryListModel
{
public:
    explicit TZQueryListModel(TZQueryTmp &queryTmp);
    ~TZQueryListModel();
    TZQueryListModel(const TZQueryListModel &) = delete;
    TZQueryListModel &operator=(const TZQueryListModel &) = delete;

    // Template group of a kind: 1 query lists, 2 query tests, 0 none.
    static quint8 ZGetSrcQLT(quint8 qtType);
    // The form's caption for a kind.
    static QString Caption(quint8 qtType);
    // The form's help topic for a kind: the query lists, each drug report,
    // the analytic tables, the query list with field choice.
    static qint32 HelpTopic(quint8 qtType);

    // Takes a new kind; true when the template list must be loaded again
    // (the kind or its group changed, or the templates were edited).
    bool Load_QT_Type(quint8 qtType, bool templatesModified);
    quint8 QT_Type() const { return FQT_Type; }

    // The chosen templates changed: a new count moves the choice type
    // (none, one, or "any" unless "all" was chosen) and the formula text
    // follows the choice type. False when the count is unchanged.
    bool Recount(const QList<TZQLTemplate> &chosen);
    // Applies a choice type and writes its formula text.
    void SetChoiceTp(int choiceTp, const QList<TZQLTemplate> &chosen);
    // A stored formula brought back: its templates are the chosen ones and
    // the text stays as stored.
    void LoadFormula(const QString &formula, int choiceTp, const QList<TZQLTemplate> &chosen);
    int ChoiceTp() const { return FChoiceTp; }
    int ChoiceCount() const { return FChoiceCount; }
    QString MemoText;

    // Reads the current choice as a formula (the memo text, or the one
    // template's number); false instead of raising.
    bool ZCheckFormula(const QList<TZQLTemplate> &chosen);
    // The check before a run; builds the texts that the kind sends.
    // hasFieldChoice: the field choice of kinds 5, 8.
    TZQLCheck ZPrepareQuery(const QList<TZQLTemplate> &chosen, bool onlyCalc, bool hasFieldChoice);

    // Counts the patients of the prepared SQL on the server.
    void ZCalcQuery(IAppServer *server);
    // Loads the patients of the prepared SQL into the working list; true
    // when at least one was loaded without error.
    bool ZRunWorkingList(TZWorkingList &list);
    // The message about the last count or run: the count as information,
    // or the error.
    TZResult ZQueryResult() const;
    // A run of another kind reports through the same message.
    void SetResult(qint32 calcResult, qint32 result, const QString &errorMessage);

    TZQueryListSQL &SQL() { return FSQL; }
    TZBoolTreeExpr &ZBoolTreeExpr() { return *FExpr; }
    qint32 ZCalcResult() const { return FZCalcResult; }
    qint32 ZResult() const { return FZResult; }
    const QString &ZErrorMessage() const { return FZErrorMessage; }

private:
    // The text a formula is read from: the memo, or the single template's
    // number.
    QString FormulaText(const QList<TZQLTemplate> &chosen) const;
    bool ReadFormula(const QList<TZQLTemplate> &chosen);
    bool CheckFormulaVariables(const QList<TZQLTemplate> &chosen) const;

    TZQueryListSQL FSQL;
    std::unique_ptr<TZBoolTreeExpr> FExpr;
    quint8 FQT_Type = 0;
    int FChoiceTp = qcNone;
    int FChoiceCount = 0;
    qint32 FZCalcResult = 0;
    qint32 FZResult = 0;
    QString FZErrorMessage;
};
