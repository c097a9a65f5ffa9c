/*
 * Walks the card layout tree one node per record. Because each call steps to the next node before
 * reading, the first node is never delivered.
 */
#include "queries_reports/TZRep_RK.h"
#include "patient_card/ZPatient.h"
#include "platform/core/AnsiText.h"
#include "reports_library/TZQROBJ_RK.h"

void TZRep_RK::RepInitialize()
{
    FCurrNode = FZVocRK->FirstNode();
}

void TZRep_RK::QuickRepNeedData(bool &MoreData)
{
    // An empty tree has no first node and so no rows either.
    FCurrNode = FCurrNode ? FZVocRK->NextNode(FCurrNode) : nullptr;
    MoreData = FCurrNode != nullptr;
    if (!MoreData)
        return;
    const TZID_RK_Item *item = TZVocRK::GetItemInfo(FCurrNode);
    // A node without item info still gives a record, with empty texts, part -1 and item type 0.
    FQROBJ->FZLabel = item ? UnicodeFromAnsi(item->ZLabel()) : QString();
    FQROBJ->FZValue = item ? item->ZValue() : QString();
    FQROBJ->FZPart = item ? qint8(item->ZPart()) : qint8(-1);
    FQROBJ->FZItemTp = item ? item->ZItemTp() : quint8(0);
}
