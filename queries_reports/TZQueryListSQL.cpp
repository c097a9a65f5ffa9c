/*
 * Turns the chosen query templates into the SQL texts that the query list and the drug reports
 * send. ZPrepareSQLTexts is the entry point: it clears earlier texts, builds them by kind, and
 * refuses a result that is too long. One template becomes a single SELECT over its join-and-where
 * text. Any, all and formula choices become a union of per-template flag subqueries, summed per
 * patient and filtered by the formula. The drug reports use two join-where texts, each without one
 * table. While building, it records in FSelectionDates which date periods and sexes the selection
 * is known to keep. The join-where text, periods and sexes all come from the shared TZQueryTmp.
 */
#include "queries_reports/TZQueryListSQL.h"
#include "codec/ZSystem.h"
#include "foundation/TZCheckedVocTree.h"
#include "platform/core/AnsiText.h"
#include "queries_reports/TZQueryTmp.h"
#include "queries_reports/ZExpr.h"
#include <algorithm>
#include <functional>

namespace {

const QString CRLF = QStringLiteral("\r\n");
const QString FromId = QStringLiteral("FROM Id AS A");

[[noreturn]] void RaiseGetSQL()
{
    throw EZRuntimeError(QStringLiteral("Ошибка в процедуре TfrmQT_Load.GetSQL!"));
}

// The counting head selects only the two key columns; the full head adds the patient columns used
// for the list.
QString SelectHead(bool onlyCalc)
{
    if (onlyCalc)
        return QStringLiteral("SELECT DISTINCT A.DBCD,A.CD ");
    return QStringLiteral("SELECT DISTINCT A.DBCD,A.CD,A.ID,A.MapNumber,A.Family,A.Name,A.Patronymic,A.BirthSDate,"
                          "A.Sex,A.OldPasSer1,A.OldPasSer2,A.OldPasNum,A.NewPasSer1,A.NewPasSer2,A.NewPasNum,"
                          "A.GAccess,A.RegInfo,A.InsuranceNum ");
}

// Example: number 3 clears the bit of value 8 (1 << 3) from AllTables, leaving every other table
// allowed.
quint16 WithoutTable(qint32 number)
{
    return quint16(TZQueryTmp::AllTables & ~(1u << number));
}

// The numbers of the tree in the order they are written.
void CollectNumbers(const TZExprNode *node, QStringList &numbers)
{
    // Leaves are the formula's numbers, collected left to right with repeats; ZLoadFormulaVars
    // removes duplicates.
    if (node->Count() == 0) {
        numbers.append(node->Text());
        return;
    }
    for (int i = 0; i < node->Count(); ++i)
        CollectNumbers(node->Child(i), numbers);
}

// Both halves of a drug-report text, each over one join-and-where text.
QString TwoHalves(const QString &head, const QString &text1, const QString &text2, const QString &tail,
                  const QString &joint)
{
    // Each half is head, "FROM Id AS A", its join-where text, then the tail if one is given, on
    // separate lines; the joint goes between the two halves.
    const auto half = [&](const QString &text) {
        QString result = head + CRLF + FromId + CRLF + text;
        if (!tail.isEmpty())
            result += CRLF + tail;
        return result;
    };
    return half(text1) + CRLF + joint + CRLF + half(text2);
}

// The sexes (1, 2) a selected patient can be of, given whether a patient of
// each can be selected; none when both can.
std::optional<QList<qint32>> PossibleSexes(const std::function<bool(qint32)> &possible)
{
    // If neither sex is possible the empty list is returned, which is distinct from nullopt (no
    // restriction).
    QList<qint32> sexes;
    for (qint32 sex : {1, 2})
        if (possible(sex))
            sexes << sex;
    return sexes.size() == 2 ? std::nullopt : std::optional(sexes);
}

// The sexes a template keeps its patients to.
std::optional<QList<qint32>> TemplateSexes(const std::optional<QList<qint32>> &kept)
{
    // A template that keeps no sexes is unrestricted and stays nullopt.
    if (!kept)
        return std::nullopt;
    return PossibleSexes([&](qint32 sex) { return kept->contains(sex); });
}

// The sexes a patient the formula selects can be of, from the sexes each
// template keeps (by template number): a sex is possible when the formula
// holds for some choice of the templates a patient of it can meet.
std::optional<QList<qint32>> FormulaSexes(const TZBoolTreeExpr &expr, const QList<TZQLVariable> &variables,
                                          const QHash<qint32, std::optional<QList<qint32>>> &kept)
{
    // For each sex, met holds the templates a patient of that sex can satisfy, so every other
    // template counts as false. Every subset of met is tried as a truth assignment. Example:
    // formula "1 and 2", template 1 keeps sex 1 only, template 2 is unrestricted. For sex 2, met
    // is {2}, template 1 is always false and the formula never holds. For sex 1, met is {1, 2} and
    // choice 3 holds, so the result is [1].
    return PossibleSexes([&](qint32 sex) {
        QList<qint32> met;
        for (const TZQLVariable &v : variables)
            if (const std::optional<QList<qint32>> sexes = kept.value(v.Number); !sexes || sexes->contains(sex))
                met << v.Number;
        for (quint32 choice = 0; choice < (1u << met.size()); ++choice)
            if (expr.Holds([&](qint32 number) {
                    const qsizetype i = met.indexOf(number);
                    return i >= 0 && ((choice >> i) & 1u);
                }))
                return true;
        return false;
    });
}

} // namespace

QList<TZQLTemplate> ZGetChosenTemplates(const TZCheckedVocTree &list)
{
    // Checked nodes are ordered by CD, with a stable sort keeping ties in their checked order, so
    // the template order and the SQL built from it do not depend on check order.
    QList<const TZVocNode *> nodes(list.CheckedObjects().cbegin(), list.CheckedObjects().cend());
    std::stable_sort(nodes.begin(), nodes.end(),
                     [](const TZVocNode *a, const TZVocNode *b) { return a->Data()->CD < b->Data()->CD; });
    QList<TZQLTemplate> templates;
    for (const TZVocNode *node : std::as_const(nodes))
        templates.append({UnicodeFromAnsi(node->Data()->ID), node->Data()->VL});
    return templates;
}

std::optional<TZDatePeriod> TZSelectionDates::Of(const QString &column) const
{
    const auto it = FColumns.constFind(column);
    // A column that was never recorded gives an empty TZDatePeriod rather than no value; only a
    // stored entry can be nullopt.
    return it == FColumns.cend() ? std::optional(TZDatePeriod()) : it.value();
}

TZQueryListSQL::TZQueryListSQL(TZQueryTmp &queryTmp) : FQueryTmp(queryTmp) {}

QString TZQueryListSQL::JoinWhere(const TZQLTemplate &tmp, quint16 tables, bool forPrep)
{
    QString result;
    // The query template writes the text into an out parameter; forPrep selects the drug-report
    // form of the text.
    FQueryTmp.GetSQL_JOIN_WHERE(tmp.DataVL, tables, result, forPrep);
    return result;
}

QString TZQueryListSQL::GetSQL(int choiceTp, const QList<TZQLTemplate> &templates, TZBoolTreeExpr &expr, bool onlyCalc)
{
    // Any and all come here as their memo text joined by "or" or "and", so they take the formula
    // path like qcFormula. qcNone and unknown types throw.
    switch (choiceTp) {
    case 0:
        FSQLText = GetSQL_OneTemplate(templates, onlyCalc);
        break;
    case 1:
    case 2:
    case 3:
        FSQLText = GetSQL_Formula(templates, expr, onlyCalc);
        break;
    default:
        RaiseGetSQL();
    }
    return FSQLText;
}

QString TZQueryListSQL::GetSQL_OneTemplate(const QList<TZQLTemplate> &templates, bool onlyCalc)
{
    if (templates.isEmpty())
        RaiseGetSQL();
    // Date periods and sexes are read after JoinWhere for this template, and each period is
    // recorded as known.
    const QString joinWhere = JoinWhere(templates.first(), TZQueryTmp::AllTables, false);
    FSelectionDates = {};
    const QHash<QString, TZDatePeriod> periods = FQueryTmp.DatePeriods();
    for (auto it = periods.cbegin(); it != periods.cend(); ++it)
        FSelectionDates.Keep(it.key(), it.value());
    FSelectionDates.KeepSexes(TemplateSexes(FQueryTmp.Sexes()));
    return SelectHead(onlyCalc) + FromId + CRLF + joinWhere;
}

void TZQueryListSQL::ZLoadFormulaVars(TZBoolTreeExpr &expr)
{
    FVariables.clear();
    FWhereOfExpr.clear();
    // An empty expression would produce no variables and a WHERE without a condition, so it throws
    // instead.
    if (!expr.Root())
        RaiseGetSQL();
    QStringList numbers;
    CollectNumbers(expr.Root(), numbers);
    // Each distinct number becomes one variable named F<number>, kept in order of first
    // appearance; the name check removes repeats such as "3 or not 3".
    for (const QString &digits : std::as_const(numbers)) {
        const QString name = QStringLiteral("F") + digits;
        bool known = false;
        for (const TZQLVariable &v : std::as_const(FVariables))
            known = known || v.Name == name;
        if (!known)
            FVariables.append({name, digits.toInt()});
    }
    // Each number d in the expression text becomes "(SFd>0)": true when at least one row of
    // template d's subquery met the patient.
    FWhereOfExpr = expr.GetExprText([](const QString &d) { return QStringLiteral("(SF") + d + QStringLiteral(">0)"); });
}

QString TZQueryListSQL::FlagList(const TZQLVariable *flagged) const
{
    QStringList flags;
    // Flags are compared by address, so flagged must point into FVariables. Example: with F3 and
    // F5 and F5 flagged, the list is "0 AS F3, 1 AS F5"; nullptr sets all flags to 0.
    for (const TZQLVariable &v : FVariables)
        flags.append((&v == flagged ? QStringLiteral("1") : QStringLiteral("0")) + QStringLiteral(" AS ") + v.Name);
    return flags.join(QStringLiteral(", "));
}

QString TZQueryListSQL::GetSQL_Formula(const QList<TZQLTemplate> &templates, TZBoolTreeExpr &expr, bool onlyCalc)
{
    ZLoadFormulaVars(expr);
    // Matches a formula number to the chosen template whose trimmed identifier parses to it; the
    // first match wins.
    const auto templateOf = [&](qint32 number) -> const TZQLTemplate & {
        for (const TZQLTemplate &t : templates) {
            bool ok = false;
            if (t.ID.trimmed().toInt(&ok) == number && ok)
                return t;
        }
        // A subquery over no template would make the whole text unreadable.
        RaiseGetSQL();
    };

    QStringList selects;
    FSelectionDates = {};
    QHash<qint32, std::optional<QList<qint32>>> sexes;
    for (const TZQLVariable &v : std::as_const(FVariables)) {
        selects.append(QStringLiteral("SELECT DISTINCT A.DBCD,A.CD, ") + FlagList(&v) + QStringLiteral(" ") + CRLF
                       + FromId + CRLF + JoinWhere(templateOf(v.Number), TZQueryTmp::AllTables, false));
        // With several templates no single date range can be claimed, so every period column is
        // marked unknown.
        for (const QString &column : FQueryTmp.DatePeriods().keys())
            FSelectionDates.Unknown(column);
        sexes.insert(v.Number, FQueryTmp.Sexes());
    }
    FSelectionDates.KeepSexes(FormulaSexes(expr, FVariables, sexes));
    QString unionText = selects.join(CRLF + QStringLiteral("UNION") + CRLF);
    // Patients found by no template take part when the formula holds for them.
    if (expr.Calc_UseValues(0))
        unionText += CRLF + QStringLiteral("UNION") + CRLF + QStringLiteral("SELECT DISTINCT A.DBCD,A.CD, ")
                     + FlagList(nullptr) + QStringLiteral(" FROM Id AS A") + CRLF;

    // Summing each flag per patient counts the template subqueries that found that patient, which
    // makes SFn>0 true exactly when template n found them.
    QStringList sums;
    for (const TZQLVariable &v : std::as_const(FVariables))
        sums.append(QStringLiteral("SUM(") + v.Name + QStringLiteral(") AS S") + v.Name);
    const QString sumsSelect = QStringLiteral("SELECT DISTINCT DBCD, CD, ") + sums.join(QStringLiteral(", "))
                               + QStringLiteral(" FROM ") + CRLF + QStringLiteral("(") + CRLF + unionText + CRLF
                               + QStringLiteral(")");

    // The outer query keeps the patients whose sums satisfy the formula and joins them back to Id
    // on both key columns to fetch the selected head columns.
    return SelectHead(onlyCalc) + QStringLiteral(" FROM Id AS A") + CRLF + QStringLiteral("JOIN") + CRLF
           + QStringLiteral("(") + CRLF + QStringLiteral("SELECT DISTINCT DBCD, CD FROM") + CRLF + QStringLiteral("(")
           + CRLF + sumsSelect + CRLF + QStringLiteral("GROUP BY DBCD, CD ") + CRLF + QStringLiteral(") AS A") + CRLF
           + QStringLiteral("WHERE ") + FWhereOfExpr + CRLF + QStringLiteral(")") + CRLF
           + QStringLiteral("AS Z ON (A.DBCD = Z.DBCD) AND (A.CD = Z.CD)");
}

void TZQueryListSQL::ZPrepareSQL_Rep_Prep(quint8 qtType, const TZQLTemplate &firstTemplate)
{
    // Both texts come from the first template only. Each omits one table, FileNumber_G_Horm for
    // the first and FileNumber_F_Chem for the second, so each half reads one source.
    FSQLText_JOIN_WHERE_1 = JoinWhere(firstTemplate, WithoutTable(FQueryTmp.FileNumber_G_Horm()), true);
    FSQLText_JOIN_WHERE_2 = JoinWhere(firstTemplate, WithoutTable(FQueryTmp.FileNumber_F_Chem()), true);
    FSQLText_Rep_Prep_WL.clear();
    FSQLText_Rep_Prep_DP.clear();
    FSQLText_Rep_Prep_CC.clear();
    // qtRepPrep1 needs only the two join-where texts; the three combined texts stay empty.
    if (qtType != qtRepPrep2)
        return;
    const QString &text1 = FSQLText_JOIN_WHERE_1;
    const QString &text2 = FSQLText_JOIN_WHERE_2;
    FSQLText_Rep_Prep_WL =
        TwoHalves(QStringLiteral("SELECT") + CRLF
                      + QStringLiteral("A.DBCD,A.CD,A.MapNumber,A.Family,A.Name,A.Patronymic,A.BirthSDate,A.Sex"),
                  text1, text2, QString(), QStringLiteral("UNION"));
    // UNION ALL keeps identical dose rows from the two halves, which a plain UNION would merge
    // into one.
    FSQLText_Rep_Prep_DP = TwoHalves(
        QStringLiteral("SELECT") + CRLF
            + QStringLiteral("A.DBCD,A.CD AS Id_CD,C.Top AS Ds_Top,H.PrepCd AS Prep_PrepCd,H.PrepUnit AS "
                             "Prep_PrepUnit, SUM(H.PrepDose) AS ZSUM_DOSE"),
        text1, text2, QStringLiteral("GROUP BY A.DBCD,A.CD,C.Top,H.PrepCd,H.PrepUnit"), QStringLiteral("UNION ALL"));
    FSQLText_Rep_Prep_CC = TwoHalves(
        QStringLiteral("SELECT") + CRLF
            + QStringLiteral("A.DBCD,A.CD AS Id_CD,C.Top AS Ds_Top,H.PrepCd AS Prep_PrepCd,H.CourseTp AS "
                             "Prep_CourseTp,COUNT(DISTINCT H.CourseCd) AS ZCourseCount"),
        text1, text2, QStringLiteral("GROUP BY A.DBCD,A.CD,C.Top,H.PrepCd,H.CourseTp"), QStringLiteral("UNION"));
}

bool TZQueryListSQL::IsTooLong(quint8 qtType) const
{
    // Each kind is measured by the texts it sends; any one text over ZMaxQuerySQLLength refuses
    // the whole query.
    const auto tooLong = [](const QString &text) { return text.size() > ZMaxQuerySQLLength; };
    switch (qtType) {
    case qtRepPrep1:
        return tooLong(FSQLText_JOIN_WHERE_1) || tooLong(FSQLText_JOIN_WHERE_2);
    case qtRepPrep2:
        return tooLong(FSQLText_Rep_Prep_WL) || tooLong(FSQLText_Rep_Prep_DP) || tooLong(FSQLText_Rep_Prep_CC);
    default:
        return tooLong(FSQLText);
    }
}

TZResult TZQueryListSQL::ZPrepareSQLTexts(quint8 qtType, int choiceTp, const QList<TZQLTemplate> &templates,
                                          TZBoolTreeExpr &expr, bool onlyCalc)
{
    // Cleared first so texts from an earlier run cannot leak into this kind's check or send.
    Clear();
    switch (qtType) {
    case qtQueryList:
    case qtOLAP:
    case qtQueryTest:
    case qtQueryListExt:
        GetSQL(choiceTp, templates, expr, onlyCalc);
        break;
    case qtRepPrep1:
    case qtRepPrep2:
        if (templates.isEmpty())
            RaiseGetSQL();
        ZPrepareSQL_Rep_Prep(qtType, templates.first());
        break;
    default:
        // An unknown kind builds nothing and still reports success.
        return {};
    }
    if (!IsTooLong(qtType))
        return {};
    // A refused build is cleared so no over-long text remains to be sent.
    Clear();
    return TZResult::Refused(
        QStringLiteral("Невозможно выпольнить данный запрос!\r\nСледует уменьшить количество параметров."));
}

void TZQueryListSQL::Clear()
{
    FSQLText.clear();
    FSQLText_JOIN_WHERE_1.clear();
    FSQLText_JOIN_WHERE_2.clear();
    FSQLText_Rep_Prep_WL.clear();
    FSQLText_Rep_Prep_DP.clear();
    FSQLText_Rep_Prep_CC.clear();
    FSelectionDates = {};
}

TZResult ZCanChooseQueryTemplate(quint8 qtType, int chosenCount)
{
    // These refuse adding one more template: query lists and tests once ZMaxQueryTemplates are
    // chosen, drug reports once one is. The refusal is informational. Other kinds have no limit
    // here.
    if ((qtType == qtQueryList || qtType == qtQueryTest) && chosenCount >= ZMaxQueryTemplates)
        return TZResult::Refused(QStringLiteral("При формировании запроса уже использовано 16 шаблонов!\r\n"
                                                "Использование большего количества шаблонов не предусмотрено."),
                                 TZNote::nkInfo);
    if ((qtType == qtRepPrep1 || qtType == qtRepPrep2) && chosenCount >= 1)
        return TZResult::Refused(QStringLiteral("При формировании запроса отчетов по препаратам\r\n"
                                                "можно использовать только один шаблон!"),
                                 TZNote::nkInfo);
    return {};
}
