/*
 * Walks the vocabularies, clears each validator found and resets its check data by its actual
 * type, so diagnosis, topography and drug choices are checked against nothing.
 */
#include "patient_card/ZSickIDs.h"
#include "foundation/TZID.h"
#include "foundation/TZVocTree.h"
#include "patient_card/TZID_.h"

void ZClearSickIDs(const QList<TZVocTree *> &AVocs)
{
    for (const TZVocTree *voc : AVocs) {
        TZID *zid = voc ? voc->ZID() : nullptr;
        if (!zid)
            continue;
        zid->Clear();
        if (auto *sick = dynamic_cast<TZID_Sick *>(zid))
            sick->Load_ChoiceCheckInfo(0, 0);
        else if (auto *tops = dynamic_cast<TZID_Tops *>(zid))
            tops->Load_ChoiceCheckInfo(0);
        else if (auto *prep = dynamic_cast<TZID_Prep *>(zid))
            prep->Load_ChoiceCheckInfo(0);
    }
}
