/*
 * Runs a binding table in one direction: each binding that has a filler (on load) or a setter (on
 * save) is applied to its named column of the current row.
 */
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
