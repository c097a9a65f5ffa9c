#pragma once
// The compact summary of the open card's diagnoses: one slot per diagnosis
// row in the table's order, with its code, date, main flag and topography,
// kept for the display texts and the consistency checks of the card.
#include "foundation/CommDX.h"
#include "foundation/ZDataSetFields.h"
#include <QList>
#include <QtGlobal>

class TZCDSInfo;

class TZDsInfo
{
public:
    explicit TZDsInfo(TZCDSInfo *ACDSInfo) : FDsCDSI(ACDSInfo) {}

    void Clear();
    // From the current row of the diagnosis table.
    void Load();
    void Assign(const TZDsInfo &ASource);

    qint32 DsCD = 0; // 0: a free slot
    SDate DsSDate = ZNullSDate;
    bool Main = false;
    qint32 Top = 0;

private:
    TZCDSInfo *FDsCDSI;
};

class TZDsList
{
public:
    // The slots every card has; a patient with more diagnoses gets more.
    static constexpr int SlotCount = 16;

    explicit TZDsList(TZCDSInfo *ADsCDSI);

    // Clears every slot, then loads slot 1, 2, ... from the diagnosis rows
    // reached by the table's find operations.
    void LoadDsList();
    // Reloads the slot of the current diagnosis row, if it has one.
    void LoadDsInfo();
    // A new diagnosis takes the first free slot.
    void AddDsInfo(qint32 ADsCd);
    // The 1-based slot of a diagnosis among as many slots as the table has
    // rows; 0 when none.
    qint32 GetDsNumber(qint32 ADsCD) const;
    // The topography of the diagnosis at a 1-based slot; 0 outside the list.
    qint32 TopOfNumber(qint32 ANumber) const;

    bool GetIsDsMain() const;
    // The topography of the first main diagnosis; 0 when none.
    qint32 GetDsMain() const;

    int Count() const { return int(FSlots.size()); }
    const TZDsInfo &Slot(int ANumber) const { return FSlots.at(ANumber - 1); }

private:
    // The slots that describe the table's rows.
    int UsedCount() const;

    TZCDSInfo *FDsCDSI;
    QList<TZDsInfo> FSlots;
};
