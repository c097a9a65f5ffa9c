/*
 * Holds the query-list form's state apart from its controls: the query kind, the choice type with
 * its count, and the memo text that serves as the formula. Recount and SetChoiceTp rewrite the
 * memo from the chosen template identifiers. ZPrepareQuery reads that memo into the
 * TZBoolTreeExpr, checks it, and has TZQueryListSQL build the texts. ZCalcQuery or ZRunWorkingList
 * then sends the prepared SQL and clears it, and ZQueryResult turns the stored code, count and
 * message into a notice or refusal. ZPrepareQuery must run before either send, because each send
 * consumes the text it prepared.
 */
#include "queries_reports/TZQueryListModel.h"
#include "codec/ZSessionEnd.h"
#include "codec/ZSystem.h"
#include "patient_card/ZWorkingList.h"
#include "platform/remote/DispSignatures.h"
#include "platform/remote/IAppServer.h"
#include "queries_reports/ZExpr.h"
#include "session/IVmServer6JDDisp.h"
#include "session/ZGlobProc.h"
#include "session/ZHelpGuide.h"

namespace {

const QString FormulaError = QStringLiteral("Неверная формула!");

// Identifiers are trimmed so that joins and number parsing do not carry padding; the order follows
// the chosen list.
QStringList IdsOf(const QList<TZQLTemplate> &chosen)
{
    QStringList ids;
    for (const TZQLTemplate &t : chosen)
        ids << t.ID.trimmed();
    return ids;
}

} // namespace

TZQueryListModel::TZQueryListModel(TZQueryTmp &queryTmp) : FSQL(queryTmp), FExpr(std::make_unique<TZBoolTreeExpr>()) {}

TZQueryListModel::~TZQueryListModel() = default;

// Kinds in the same group share one template list, so Load_QT_Type compares groups as well as
// kinds.
quint8 TZQueryListModel::ZGetSrcQLT(quint8 qtType)
{
    switch (qtType) {
    case qtQueryList:
    case qtRepPrep1:
    case qtRepPrep2:
    case 4:
    case qtOLAP:
    case qtQueryListExt:
        return 1;
    case qtQueryTest:
        return 2;
    default:
        return 0;
    }
}

QString TZQueryListModel::Caption(quint8 qtType)
{
    switch (qtType) {
    case qtQueryList:
        return QStringLiteral("ЗАПРОС-СПИСОК");
    case qtRepPrep1:
        return QStringLiteral("Параметры отчета \"Препараты, использованные при лечении\"");
    case qtRepPrep2:
        return QStringLiteral("Параметры отчета \"Списки пациентов и использованных при их лечении препаратов\"");
    case qtOLAP:
        return QStringLiteral("Аналитические таблицы и диаграммы (ввод параметров)");
    case qtQueryTest:
        return QStringLiteral("ЗАПРОС-ТЕСТ");
    case qtQueryListExt:
        return QStringLiteral("ЗАПРОС-СПИСОК (с выбором полей)");
    default:
        return QString();
    }
}

qint32 TZQueryListModel::HelpTopic(quint8 qtType)
{
    switch (qtType) {
    case qtRepPrep1:
        return htPrepDrugs;
    case qtRepPrep2:
        return htPrepPatients;
    case qtOLAP:
        return htAnalyticTables;
    case qtQueryListExt:
        return htQueryListFields;
    default:
        return htQueryLists;
    }
}

bool TZQueryListModel::Load_QT_Type(quint8 qtType, bool templatesModified)
{
    // The group is taken from the old kind before FQT_Type is overwritten; reversing these lines
    // would always compare the new kind with itself.
    const bool groupChanged = ZGetSrcQLT(FQT_Type) != ZGetSrcQLT(qtType);
    const bool kindChanged = FQT_Type != qtType;
    FQT_Type = qtType;
    return kindChanged || groupChanged || templatesModified;
}

bool TZQueryListModel::Recount(const QList<TZQLTemplate> &chosen)
{
    const int count = int(chosen.size());
    // An unchanged count returns false even when different templates were chosen, so the memo
    // keeps its text, including a loaded formula.
    if (count == FChoiceCount)
        return false;
    FChoiceCount = count;
    int choiceTp = FChoiceTp;
    // Example: going from one template to three with qcOne gives qcAny; qcAll is kept; qcFormula
    // falls back to qcAny, because its stored text no longer matches the choice.
    if (count >= 2) {
        if (choiceTp < qcAny || choiceTp == qcFormula)
            choiceTp = qcAny;
    } else {
        choiceTp = count == 1 ? qcOne : qcNone;
    }
    SetChoiceTp(choiceTp, chosen);
    return true;
}

void TZQueryListModel::SetChoiceTp(int choiceTp, const QList<TZQLTemplate> &chosen)
{
    // The memo is rebuilt from the choice type. With identifiers 12 and 7, qcAny gives "12 or 7"
    // and qcAll gives "12 and 7". qcFormula gives "not 12" only when exactly one template is
    // chosen and is empty otherwise. qcNone and unknown types clear the memo.
    FChoiceTp = choiceTp;
    const QStringList ids = IdsOf(chosen);
    switch (choiceTp) {
    case qcOne:
        MemoText = ids.value(0);
        break;
    case qcAny:
        MemoText = ids.join(QStringLiteral(" or "));
        break;
    case qcAll:
        MemoText = ids.join(QStringLiteral(" and "));
        break;
    case qcFormula:
        MemoText = ids.size() == 1 ? QStringLiteral("not ") + ids.first() : QString();
        break;
    default:
        MemoText.clear();
        break;
    }
}

void TZQueryListModel::LoadFormula(const QString &formula, int choiceTp, const QList<TZQLTemplate> &chosen)
{
    // Storing the count here makes the next Recount with the same list return false, so the
    // restored formula is not overwritten.
    FChoiceCount = int(chosen.size());
    SetChoiceTp(choiceTp, chosen);
    if (choiceTp == qcFormula)
        MemoText = formula;
}

QString TZQueryListModel::FormulaText(const QList<TZQLTemplate> &chosen) const
{
    // A single template without a formula is read from its own trimmed identifier rather than the
    // memo, so a stale memo cannot change the one-template query.
    if (chosen.size() > 1 || FChoiceTp == qcFormula)
        return MemoText;
    return chosen.isEmpty() ? QString() : chosen.first().ID.trimmed();
}

bool TZQueryListModel::ReadFormula(const QList<TZQLTemplate> &chosen)
{
    try {
        // Load parses the text first; Load_ExprAsListFromTreeView depends on that parse. Any
        // Exception from either call becomes false, leaving the expression in whatever state the
        // failing call left it.
        FExpr->Load(FormulaText(chosen));
        FExpr->Load_ExprAsListFromTreeView();
        return true;
    } catch (const Exception &) {
        return false;
    }
}

bool TZQueryListModel::ZCheckFormula(const QList<TZQLTemplate> &chosen)
{
    return !chosen.isEmpty() && ReadFormula(chosen);
}

// Every number of the formula is the identifier of a chosen template.
bool TZQueryListModel::CheckFormulaVariables(const QList<TZQLTemplate> &chosen) const
{
    // Example: with formula "3 and 9" and chosen identifiers 3 and 5, 9 is not among the ids, so
    // the check fails. Identifiers that are not integers are skipped and cannot match any formula
    // number.
    QList<qint32> numbers;
    FExpr->LoadVariablesToList(numbers);
    QList<qint32> ids;
    for (const QString &id : IdsOf(chosen)) {
        bool ok = false;
        const qint32 number = id.toInt(&ok);
        if (ok)
            ids << number;
    }
    for (qint32 number : std::as_const(numbers))
        if (!ids.contains(number))
            return false;
    return true;
}

TZQLCheck TZQueryListModel::ZPrepareQuery(const QList<TZQLTemplate> &chosen, bool onlyCalc, bool hasFieldChoice)
{
    const auto refused = [](const QString &AText, TZQLFocus AFocus) {
        return TZQLCheck(TZResult::Refused(AText), AFocus);
    };
    // Checks run in a fixed order and the first failure wins: templates present, fields chosen for
    // kinds that need them, formula text present, formula readable, then for formulas only
    // variables and constancy. Each refusal names where the form should put focus.
    if (chosen.isEmpty())
        return refused(QStringLiteral("Не введен текст запроса!"), TZQLFocus::Templates);
    if ((FQT_Type == qtOLAP || FQT_Type == qtQueryListExt) && !hasFieldChoice)
        return refused(FQT_Type == qtOLAP
                           ? QStringLiteral("Не выбраны поля для формирования аналитической таблицы!")
                           : QStringLiteral("Не выбраны поля для формирования запроса-списка (с выбором полей)!"),
                       TZQLFocus::Templates);
    if (FChoiceTp == qcFormula && MemoText.trimmed().isEmpty())
        return refused(QStringLiteral("Не задана формула!"), TZQLFocus::Memo);
    // This also runs for qcAny and qcAll, whose memo ("12 or 7") is parsed as a formula; the SQL
    // builder needs the parsed expression for those choice types too.
    if (!ReadFormula(chosen))
        return refused(FormulaError, TZQLFocus::Memo);
    if (FChoiceTp == qcFormula) {
        if (!CheckFormulaVariables(chosen))
            return refused(FormulaError
                               + QStringLiteral("\r\nВ качестве кодов переменных формулы можно использовать"
                                                "\r\nтолько коды выбранных шаблонов!"),
                           TZQLFocus::Memo);
        // A formula whose value does not depend on its variables would select no patient or every
        // patient, so both constant outcomes are refused.
        switch (FExpr->CheckEqualConst()) {
        case bctFalse:
            return refused(QStringLiteral("Выражение, задаваемое формулой, всегда ложно!"), TZQLFocus::Memo);
        case bctTrue:
            return refused(QStringLiteral("Выражение, задаваемое формулой, всегда истино!"), TZQLFocus::Memo);
        default:
            break;
        }
    }
    const TZResult prepared = FSQL.ZPrepareSQLTexts(FQT_Type, FChoiceTp, chosen, *FExpr, onlyCalc);
    // A failed build, such as text that is too long, sends focus back to the templates.
    return {prepared, prepared ? TZQLFocus::None : TZQLFocus::Templates};
}

void TZQueryListModel::SetResult(qint32 calcResult, qint32 result, const QString &errorMessage)
{
    FZCalcResult = calcResult;
    FZResult = result;
    FZErrorMessage = errorMessage;
}

void TZQueryListModel::ZCalcQuery(IAppServer *server)
{
    // The SQL is copied into the call arguments before FSQL is cleared, so the prepared texts are
    // gone whether the call succeeds or throws.
    QVariantList args{FSQL.SQLText()};
    FSQL.Clear();
    try {
        // Code, text and count are read back out of the same argument list after the dispatch
        // call.
        IVmServer6JDDisp(server).Invoke(ZDisp::QL_Count, args);
        const qint32 code = ZDispOut(args, ZArg::QL_Count::Code).toInt();
        const QString text = ZDispOut(args, ZArg::QL_Count::Text).toString();
        SetResult(ZDispOut(args, ZArg::QL_Count::Count).toInt(), code, text);
    } catch (const std::exception &e) {
        // ZPassSessionEnd is called before the failure is recorded. The failure is stored as count
        // 0, code 1 and the exception's message, so ZQueryResult reports it as an error.
        ZPassSessionEnd();
        SetResult(0, 1, ZExceptionMessage(e));
    }
}

bool TZQueryListModel::ZRunWorkingList(TZWorkingList &list)
{
    // The count, code and message passed here are those left by the last ZCalcQuery or SetResult,
    // not values computed by this call.
    list.Load_QL(FSQL.SQLText(), FZCalcResult, FZResult, FZErrorMessage);
    FSQL.Clear();
    // True only with no error code and a non-zero count; a successful run that found nobody
    // returns false.
    return FZResult == 0 && FZCalcResult != 0;
}

TZResult TZQueryListModel::ZQueryResult() const
{
    // A non-zero code takes priority over any count. The server message is appended on its own
    // line only when present.
    if (FZResult != 0) {
        QString text = QStringLiteral("Произошла ошибка при выполнении запроса! \r\nВозможно не хватает ресурсов");
        if (!FZErrorMessage.isEmpty())
            text += QStringLiteral("\r\n") + FZErrorMessage;
        return TZResult::Refused(text);
    }
    if (FZCalcResult != 0)
        return TZResult::Notice(QStringLiteral("Количество найденных пациентов - ") + QString::number(FZCalcResult));
    return TZResult::Notice(QStringLiteral("Не найдено ни одного пациента, удовлетворяющего условию запроса!"));
}
