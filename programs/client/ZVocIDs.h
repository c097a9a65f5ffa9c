#pragma once
// The item-data descriptors of the session's global vocabularies: created by
// the start-up loader before the vocabularies load, bound to them while they
// load, and unbound again when the session ends, so that no vocabulary keeps
// a descriptor that is gone.
#include "foundation/TZID.h"
#include "foundation/TZID_CustomTops.h"
#include "foundation/TZLVoc.h"
#include "patient_card/TZID_.h"
#include <QList>
#include <QString>
#include <functional>
#include <memory>

class TZCheckedVocTree;
class TZID_TNM;
class TZSession;
class TZVocTree;
class TZVocs_TNM;

// A hosted vocabulary of the session by its component name; raises when none.
using TZVocLookup = std::function<TZCheckedVocTree &(const char *AName)>;

class TZVocIDs
{
    // The list editor the small-vocabulary descriptor reads and writes
    // through; made before the descriptors.
    TZLVocRefCB FSVocList;

public:
    // The vocabularies the descriptors read their owners and sources from
    // must exist; the session gives the small vocabularies.
    TZVocIDs(const TZSession &ASession, const TZVocLookup &AVocTree);
    ~TZVocIDs();
    TZVocIDs(const TZVocIDs &) = delete;
    TZVocIDs &operator=(const TZVocIDs &) = delete;

    // The descriptor of a global vocabulary by its component name, nullptr
    // for one without item data. The vocabulary is remembered, so that it
    // loses the descriptor when the session ends.
    TZID *ZIDOf(TZVocTree &AVoc, const QString &AName);
    // The descriptor of the TNM vocabulary, made over the stage and category
    // small vocabularies; raises when one of them is not loaded.
    TZID_TNM *ZIDOfTNM(TZVocTree &AVoc);

    TZID_Sick Sick;
    TZID_ExtTops Morph;
    TZID_ExtTops Oper;
    TZID_Region Region;
    TZID_SVoc SVoc;
    TZID_Prep Prep;
    TZID_STVoc STVoc;
    TZID_AB AB;
    TZID_Sick_For_AB SickForAB;

private:
    void Remember(TZVocTree &AVoc, const TZID *AZID);

    const TZSession &FSession;
    TZVocLookup FVocTree;
    std::unique_ptr<TZVocs_TNM> FVocs_TNM;
    std::unique_ptr<TZID_TNM> FTNM;
    QList<TZVocTree *> FBound;
};
