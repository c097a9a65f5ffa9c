/*
 * Runs a drug report (29 or 30) on the session's server. Lambdas look up drug IDs and texts in the
 * drug tree, topography IDs in the sickness tree and unit captions in small vocabulary "06/3". An
 * input callback hands over the query's two texts. Everything is passed with ShowModal_RepDLL to
 * ZRun_Rep_Prep. The lambdas hold the trees by reference.
 */
#include "programs/client/ZPrepReports.h"
#include "foundation/TZCheckedVocTree.h"
#include "foundation/TZSVoc.h"
#include "platform/core/AnsiText.h"
#include "queries_reports/Rep_Prep.h"
#include "session/TZSession.h"

namespace {

// The identifier or the text of a tree vocabulary's item by its code.
QString NodeId(const TZVocTree &AVoc, qint32 ACd)
{
    // Empty when the code has no node or the node carries no data; the ANSI text is converted to
    // Unicode.
    const TZVocNode *node = AVoc.GetNodeOfCd(ACd);
    return node && node->Data() ? UnicodeFromAnsi(node->Data()->ID) : QString();
}

QString NodeText(const TZVocTree &AVoc, qint32 ACd)
{
    const TZVocNode *node = AVoc.GetNodeOfCd(ACd);
    return node && node->Data() ? UnicodeFromAnsi(node->Data()->Text) : QString();
}

} // namespace

TZResult ZRunPrepReport(const TZSession &ASession, qint32 ARepTp, const QString &ATitle, const TZPrepTexts &ATexts,
                        TZCheckedVocTree &AZVocPrep, TZCheckedVocTree &AZVocSick, const TZPrepProgress &AProgress)
{
    // May be null when the session has no such vocabulary; every unit caption is then empty.
    const TZSVoc *units = ASession.SVoc("06/3");
    TZPrepVocs vocs;
    vocs.PrepId = [&AZVocPrep](qint32 ACd) { return NodeId(AZVocPrep, ACd); };
    vocs.PrepText = [&AZVocPrep](qint32 ACd) { return NodeText(AZVocPrep, ACd); };
    vocs.UnitCaption = [units](qint32 AUnit) { return units ? units->GetItemCaption_(AUnit) : QString(); };
    vocs.TopId = [&AZVocSick](qint32 ATop) { return NodeId(AZVocSick, ATop); };
    // Always accepts, writing the two stored texts into the output parameters.
    const TZPrepParamsInput input = [&ATexts](QString &AText1, QString &AText2) {
        AText1 = ATexts.JoinWhere1;
        AText2 = ATexts.JoinWhere2;
        return true;
    };
    return ZRun_Rep_Prep(ARepTp, ATitle, input, ASession.AppServer, vocs, ShowModal_RepDLL, AProgress);
}
