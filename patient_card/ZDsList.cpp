/*
 * Holds one TZDsInfo slot per diagnosis, each copied from the current row of the diagnosis table.
 * LoadDsList refills the slots in table order, LoadDsInfo refreshes one slot, and AddDsInfo
 * reserves a slot for a new key. Lookups see only UsedCount slots, the lesser of the table's row
 * count and the slot count.
 */
#include "patient_card/ZDsList.h"
#include "platform/dataset/ClientDataSet.h"
#include "session/TZCDSInfo.h"
#include <algorithm>

void TZDsInfo::Clear()
{
    DsCD = 0;
    DsSDate = ZNullSDate;
    Main = false;
    Top = 0;
}

void TZDsInfo::Load()
{
    TClientDataSet *cds = FDsCDSI->CDS();
    DsCD = FDsCDSI->Field_Key()->AsInteger();
    DsSDate = ZFieldAsSDate(cds->FieldByName(QStringLiteral("DsSDate")));
    Main = cds->FieldByName(QStringLiteral("Main"))->AsBoolean();
    Top = cds->FieldByName(QStringLiteral("Top"))->AsInteger();
}

void TZDsInfo::Assign(const TZDsInfo &ASource)
{
    DsCD = ASource.DsCD;
    DsSDate = ASource.DsSDate;
    Main = ASource.Main;
    Top = ASource.Top;
}

TZDsList::TZDsList(TZCDSInfo *ADsCDSI) : FDsCDSI(ADsCDSI)
{
    // A list starts with SlotCount empty slots, all of them free.
    for (int i = 0; i < SlotCount; ++i)
        FSlots.append(TZDsInfo(ADsCDSI));
}

int TZDsList::UsedCount() const
{
    return qMin(FDsCDSI->GetCount(), Count());
}

void TZDsList::LoadDsList()
{
    // Shrinks a list that grew back to SlotCount slots, or pads a shorter one up to it, before
    // clearing them all.
    FSlots.resize(SlotCount, TZDsInfo(FDsCDSI));
    for (TZDsInfo &slot : FSlots)
        slot.Clear();
    TClientDataSet *cds = FDsCDSI->CDS();
    int number = 0;
    for (bool found = cds->FindFirst(); found; found = cds->FindNext()) {
        // Rows past the last slot get new slots: with 18 rows, slots 17 and 18 are appended.
        if (number == Count())
            FSlots.append(TZDsInfo(FDsCDSI));
        FSlots[number++].Load();
    }
}

void TZDsList::LoadDsInfo()
{
    const qint32 key = FDsCDSI->Field_Key()->AsInteger();
    for (TZDsInfo &slot : FSlots)
        if (slot.DsCD == key) {
            slot.Load();
            return;
        }
}

void TZDsList::AddDsInfo(qint32 ADsCd)
{
    // A free slot has DsCD 0; when none is free, the list grows by one slot.
    auto free = std::find_if(FSlots.begin(), FSlots.end(), [](const TZDsInfo &s) { return s.DsCD == 0; });
    if (free == FSlots.end()) {
        FSlots.append(TZDsInfo(FDsCDSI));
        free = FSlots.end() - 1;
    }
    free->Clear();
    free->DsCD = ADsCd;
}

qint32 TZDsList::GetDsNumber(qint32 ADsCD) const
{
    // Only slots that stand for table rows are searched: with 3 rows, a key held in slot 5 gives
    // 0.
    for (int i = 0; i < UsedCount(); ++i)
        if (FSlots.at(i).DsCD == ADsCD)
            return i + 1;
    return 0;
}

qint32 TZDsList::TopOfNumber(qint32 ANumber) const
{
    // Checks against every slot, not just the used ones, so a number within Count that stands for
    // no row gives that cleared slot's Top, 0.
    return ANumber >= 1 && ANumber <= Count() ? FSlots.at(ANumber - 1).Top : 0;
}

bool TZDsList::GetIsDsMain() const
{
    return std::any_of(FSlots.begin(), FSlots.begin() + UsedCount(), [](const TZDsInfo &s) { return s.Main; });
}

qint32 TZDsList::GetDsMain() const
{
    for (int i = 0; i < UsedCount(); ++i)
        if (FSlots.at(i).Main)
            return FSlots.at(i).Top;
    return 0;
}
