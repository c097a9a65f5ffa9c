#pragma once
// The patient search and the duplicate check of a new patient's
// identification: the client's condition (20) and filter (22), kept per
// session and run read-only for "Provider_FP" and "Provider_ID_Check", and
// whether the user may take an existing patient (321). A user restricted to
// districts finds only the patients of his districts; in the duplicate list
// the patients of other districts stay (the user must learn that the
// patient exists) without their identification data. A user without the
// identification right gets no identification data at all, and conditions
// over them match nothing.
#include "standin_server/VmSrReadOnlySql.h"
#include <QList>
#include <QString>

class TVmSrDispatcher;

// The most rows one search or duplicate list returns.
constexpr int VmSr_MaxSearchRows = 1000;

// What a user may see of the patients.
struct TVmSrSearchScope
{
    bool Identification = true; // the identification right
    QList<qint32> Areas;        // his districts; none: the whole region
};

// The statement of a search (18 columns, only the scope's districts) or a
// duplicate list (17 columns, every district): the rewritten condition over
// the patient table under the alias A, then a last column that tells
// whether the row's identification data may be shown. The districts are
// bound from 1.
QString ZVmSrMatchesSql(const QString &condition, int columnCount, const TVmSrSearchScope &scope,
                        bool keepOtherDistricts, int limit);

// What a search or duplicate-check statement may read and call, and its
// time limit.
const TVmSrReadOnlySql::TRules &ZVmSrSearchRules();

// The indexes the search forms and the lookups of patients by code use;
// kept when present.
void ZVmSrEnsureSearchIndexes(TVmSrDatabase &db);

void ZVmSrRegisterSearchService(TVmSrDispatcher &dispatcher);
