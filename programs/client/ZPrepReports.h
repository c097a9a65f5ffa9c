#pragma once
// The drug reports run from the query-list form: the query's two
// join-and-where texts, the program's drug and topography vocabularies and
// the unit list give the report its texts.
#include "platform/core/TZResult.h"
#include "queries_reports/ZPrepProgress.h"
#include <QString>

class TZSession;
class TZCheckedVocTree;

struct TZPrepTexts
{
    QString JoinWhere1;
    QString JoinWhere2;
};

// Report 29 (drugs used) or 30 (patients and their drugs) titled ATitle,
// calculated by the session's server; the units come from the session's
// small vocabulary "06/3". The result is for the window to show.
TZResult ZRunPrepReport(const TZSession &ASession, qint32 ARepTp, const QString &ATitle, const TZPrepTexts &ATexts,
                        TZCheckedVocTree &AZVocPrep, TZCheckedVocTree &AZVocSick, const TZPrepProgress &AProgress);
