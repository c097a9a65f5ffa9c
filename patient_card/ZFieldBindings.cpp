#include "patient_card/ZFieldBindings.h"
#include "platform/dataset/ClientDataSet.h"

void ZLoadBindings(const QList<TZFieldBinding> &ABindings, const TClientDataSet *ADataSet)
{
    for (const TZFieldBinding &b : ABindings)
        if (b.Load)
            b.Load(ADataSet->FieldByName(b.Field));
}

void ZSaveBindings(const QList<TZFieldBinding> &ABindings, TClientDataSet *ADataSet)
{
    for (const TZFieldBinding &b : ABindings)
        if (b.Save)
            b.Save(ADataSet->FieldByName(b.Field));
}

// The row takes the controls' values; only a real difference is logged, and
// that one change is taken back.
bool ZBindingsDiffer(const QList<TZFieldBinding> &ABindings, TClientDataSet *ADataSet)
{
    const int before = ADataSet->ChangeCount();
    ADataSet->Edit();
    ZSaveBindings(ABindings, ADataSet);
    ADataSet->Post();
    const bool changed = ADataSet->ChangeCount() != before;
    if (changed)
        ADataSet->UndoLastChange(true);
    return changed;
}
