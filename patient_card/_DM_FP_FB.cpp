/*
 * Builds the patient-search dataset over Provider_FP with all eighteen working-list columns, and
 * fills it from a server-prepared condition.
 */
#include "patient_card/_DM_FP_FB.h"
#include "platform/remote/DispCatalogue.h"

namespace {

// Every column of the working list.
constexpr int SearchColumnCount = 18;

} // namespace

T_dmFP::T_dmFP(QObject *parent)
    : T_dmPatientRows(QStringLiteral("CDS_FP"), QStringLiteral("Provider_FP"), SearchColumnCount, parent), CDS_FP(FRows)
{}

bool T_dmFP::Find(const QString &ACondition)
{
    return PrepareAndOpen(ZDisp::FindPatient_Prepare, ACondition);
}
