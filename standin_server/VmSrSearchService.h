#pragma once
// The patient search and the duplicate check of a new patient's
// identification: the client's condition (20) and filter (22), kept per
// session and run read-only for "Provider_FP" and "Provider_ID_Check", and
// whether the user may take an existing patient (321). A user restricted to
// districts finds only the patients of his districts; in the duplicate list
// the patients of other districts with the same family and initials stay
// (the user must learn that the patient exists) without their
// identification data: the client's text never runs over them. A user without the
// identification right gets no identification data at all, and conditions
// over them match nothing.
#include "standin_server/VmSrReadOnlySql.h"
#include <QList>
#include <QString>
#include <optional>

class TVmSrDispatcher;

// The most rows one search or duplicate list returns.
constexpr int VmSr_MaxSearchRows = 1000;

// A search condition or duplicate filter of the client rewritten as the
// server runs it: names compare through the columns that keep them folded.
// Raises EVmSrClientSql.
QString ZVmSrSearchCondition(const QString &condition);

// The statement of a search (18 columns) or a duplicate list (17): the
// rewritten condition over the patient table under the alias A, as the
// user may see it, then a last column, 1, that lets the row's
// identification be shown.
QString ZVmSrMatchesSql(const QString &condition, int columnCount, int limit);

// What the duplicate check compares in other districts' rows: the family
// and the initials the client's condition starts with, and the patient
// being edited, who is not his own duplicate.
struct TVmSrDuplicateShape
{
    QString Family;
    QString NameInitial;
    QString PatronymicInitial;
    qint32 ExceptCd = 0;
};

// The shape of a duplicate-check condition as the client builds it; none
// for any other text, whose rows then come from the user's districts only.
std::optional<TVmSrDuplicateShape> ZVmSrDuplicateShape(const QString &condition);

// What a search or duplicate-check statement may read and call, and its
// time limit.
const TVmSrReadOnlySql::TRules &ZVmSrSearchRules();

// The indexes the search forms and the lookups of patients by code use;
// kept when present.
void ZVmSrEnsureSearchIndexes(TVmSrDatabase &db);

void ZVmSrRegisterSearchService(TVmSrDispatcher &dispatcher);
