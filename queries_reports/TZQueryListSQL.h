#pragma once
// The SQL text of a query list: the patients that one stored query template
// finds, or that a boolean formula over several templates selects, and the
// two join-and-where texts from which the server prepares the drug reports.
//
// A formula becomes a union of one select per template number, each
// flagging its patients in a column of its own ("1 AS F1, 0 AS F2"); the
// flags are summed per patient and the formula, rewritten over the sums
// ("(SF1>0) or not (SF2>0)"), filters them. The condition is written from
// the formula reader's operator tree, never from the typed text, so only
// numbers, "not", "and", "or" and brackets reach the database, grouped as
// the reader grouped them.
//
// Texts are built as interface text; every character is one byte of the
// 8-bit text that is sent, so lengths count both alike.
#include "codec/ZYearShare.h"
#include "platform/core/TZResult.h"
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <optional>

class TZBoolTreeExpr;
class TZCheckedVocTree;
class TZQueryTmp;

// Kinds of the query-list form.
enum : quint8 {
    qtQueryList = 1,
    qtRepPrep1 = 2,
    qtRepPrep2 = 3,
    qtOLAP = 5,
    qtQueryTest = 6,
    qtQueryListExt = 8,
};

// Most templates a query list or test combines.
inline constexpr int ZMaxQueryTemplates = 16;
// Longest SQL text sent for a query list.
inline constexpr int ZMaxQuerySQLLength = 32000;

// A template of the query-list form's list.
struct TZQLTemplate
{
    QString ID;        // the number formulas name it by
    QByteArray DataVL; // the stored template string
};

// The checked templates of a template list in ascending order of their
// codes, each with its identifier and the stored string its item carries.
QList<TZQLTemplate> ZGetChosenTemplates(const TZCheckedVocTree &list);

// The days a selection's rows hold in each date column, as the template
// bounds them: one template keeps the rows (a tumour, with its diagnosis
// date) to its date intervals, a column it does not bound is open; a
// formula selects patients with all their rows, so a column that one of its
// templates bounds is not known. Also the sexes its patients can be of,
// where its templates keep sexes.
class TZSelectionDates
{
public:
    // The column's period (open on both sides where nothing bounds it);
    // none when it is not known.
    std::optional<TZDatePeriod> Of(const QString &column) const;
    void Keep(const QString &column, const TZDatePeriod &period) { FColumns.insert(column, period); }
    void Unknown(const QString &column) { FColumns.insert(column, std::nullopt); }
    // The sexes (1, 2) a patient of the selection can be of; none when it
    // keeps no sex (both).
    const std::optional<QList<qint32>> &Sexes() const { return FSexes; }
    void KeepSexes(const std::optional<QList<qint32>> &sexes) { FSexes = sexes; }

private:
    QHash<QString, std::optional<TZDatePeriod>> FColumns;
    std::optional<QList<qint32>> FSexes;
};

// A number of the formula: "F" and the digits as written, the number read.
struct TZQLVariable
{
    QString Name;
    qint32 Number = 0;
};

class TZQueryListSQL
{
public:
    // The program-wide template builds every join-and-where text.
    explicit TZQueryListSQL(TZQueryTmp &queryTmp);

    // The SQL of the chosen templates (ascending codes): choice type 0 one
    // template, 1 to 3 the formula the reader holds (flattened). onlyCalc
    // selects the patient keys alone. Choice type -1, a formula not read,
    // or a number that names no chosen template raise EZRuntimeError.
    QString GetSQL(int choiceTp, const QList<TZQLTemplate> &templates, TZBoolTreeExpr &expr, bool onlyCalc);

    // The two join-and-where texts of the drug reports from the template:
    // text 1 without hormone therapy, text 2 without chemotherapy; for the
    // second report also the three texts whose length the server's own
    // composition will have.
    void ZPrepareSQL_Rep_Prep(quint8 qtType, const TZQLTemplate &firstTemplate);

    // Builds the texts a run of the kind sends and checks their length:
    // too long a text discards every text and is refused with the error.
    TZResult ZPrepareSQLTexts(quint8 qtType, int choiceTp, const QList<TZQLTemplate> &templates, TZBoolTreeExpr &expr,
                              bool onlyCalc);
    // Forgets every text.
    void Clear();

    const QString &SQLText() const { return FSQLText; }
    const QString &SQLText_JOIN_WHERE_1() const { return FSQLText_JOIN_WHERE_1; }
    const QString &SQLText_JOIN_WHERE_2() const { return FSQLText_JOIN_WHERE_2; }
    const QString &SQLText_Rep_Prep_WL() const { return FSQLText_Rep_Prep_WL; }
    const QString &SQLText_Rep_Prep_DP() const { return FSQLText_Rep_Prep_DP; }
    const QString &SQLText_Rep_Prep_CC() const { return FSQLText_Rep_Prep_CC; }
    // The numbers of the last formula in order of first appearance.
    const QList<TZQLVariable> &Variables() const { return FVariables; }
    // The last formula as a condition on the flag sums.
    const QString &WhereOfExpr() const { return FWhereOfExpr; }
    // The date columns' periods of the rows the last SQL text selects.
    const TZSelectionDates &SelectionDates() const { return FSelectionDates; }

private:
    QString JoinWhere(const TZQLTemplate &tmp, quint16 tables, bool forPrep);
    QString GetSQL_OneTemplate(const QList<TZQLTemplate> &templates, bool onlyCalc);
    QString GetSQL_Formula(const QList<TZQLTemplate> &templates, TZBoolTreeExpr &expr, bool onlyCalc);
    void ZLoadFormulaVars(TZBoolTreeExpr &expr);
    QString FlagList(const TZQLVariable *flagged) const;
    bool IsTooLong(quint8 qtType) const;

    TZQueryTmp &FQueryTmp;
    QString FSQLText;
    QString FSQLText_JOIN_WHERE_1;
    QString FSQLText_JOIN_WHERE_2;
    QString FSQLText_Rep_Prep_WL;
    QString FSQLText_Rep_Prep_DP;
    QString FSQLText_Rep_Prep_CC;
    QList<TZQLVariable> FVariables;
    QString FWhereOfExpr;
    TZSelectionDates FSelectionDates;
};

// Whether one more template may be chosen for the kind: a query list or
// test takes 16 at most, a drug report one; otherwise refused with the
// information why.
TZResult ZCanChooseQueryTemplate(quint8 qtType, int chosenCount);
