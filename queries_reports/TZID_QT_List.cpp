/*
 * Owns one criterion object per report parameter. Each is built in the constructor from the forms
 * and vocabularies in TZID_QT_ListSources and lives as long as the list. Two selectors choose
 * among them. The localisation type set by SetZVocLocTp decides which of the five localisation
 * lists ZID_QT_ZVocLoc returns. Load_ZID_QT_Period points the period criterion at the date
 * interval or the several-years interval. Clear reads the localisation type to find the list it
 * clears, so set the type before calling Clear.
 */
#include "queries_reports/TZID_QT_List.h"
#include "foundation/CommDX.h"
#include "queries_reports/TZQueryTmp.h"

namespace {

// Builds a small-vocabulary criterion that is chosen in the shared flat tree ZVocSTVoc; the sex,
// area type and stage criteria differ only in their vocabulary.
std::unique_ptr<TZID_QT_TZSVoc_Ext> SVocCriterion(TZABTmp *ab, const TZID_QT_ListSources &s, TZSVoc *svoc)
{
    return std::make_unique<TZID_QT_TZSVoc_Ext>(ab, QString(), s.FormVoc, svoc, -1, s.ZVocSTVoc, false, true,
                                                vmFullChoice, zstID);
}

// Builds an F7 localisation criterion; the three F7 lists (plain, 2012, 2016) differ only in the
// tree they show.
std::unique_ptr<TZID_QT_TZVocabulary_F7> F7Criterion(TZABTmp *ab, const TZID_QT_ListSources &s, TZCheckedVocTree *voc)
{
    return std::make_unique<TZID_QT_TZVocabulary_F7>(ab, QString(), s.FormVoc, voc, -1, true, vmFullChoice, zstID);
}

} // namespace

TZID_QT_List::TZID_QT_List(TZABTmp *ab, const TZID_QT_ListSources &s)
    : FZAB(ab),
      FZID_QT_ZVocabulary_Terr(std::make_unique<TZID_QT_TZVocabulary_Terr>(
          ab, QString(), s.FormVocSupp, s.ZVocTerr, -1, true, vmFullChoice, zstParent_Text_ID, s.IsUserArea)),
      FZID_QT_ZVocabulary_F7(F7Criterion(ab, s, s.ZVocF7)),
      FZID_QT_ZVocabulary_F7_2012(F7Criterion(ab, s, s.ZVocF7_2012)),
      FZID_QT_ZVocabulary_F7_2016(F7Criterion(ab, s, s.ZVocF7_2016)),
      FZID_QT_ZVocabulary_C97_D09(std::make_unique<TZID_QT_TZVocabulary_SickSet>(
          ab, QString(), s.FormVoc, s.ZVocC00_C97, -1, true, vmFullChoice, zstID)),
      FZID_QT_ZVocabulary_D00_D09(std::make_unique<TZID_QT_TZVocabulary_SickSet>(
          ab, QString(), s.FormVoc, s.ZVocD00_D09, -1, true, vmFullChoice, zstCD)),
      FZID_QT_Interval_SDate_Period(std::make_unique<TZID_QT_Interval_SDate>(ab, QString(), s.FormID_QT, ZNullSDate)),
      FZID_QT_ZSVoc_Age(std::make_unique<TZID_QT_TZSVoc_Age>(ab, QString(), s.FormVoc, s.SVoc_Age, -1, s.ZVocSTVoc,
                                                             false, true, vmFullChoice, zstID)),
      FZID_QT_ZSVoc_Sex1(SVocCriterion(ab, s, s.SVoc_Sex)),
      FZID_QT_ZSVoc_AreaTp1(SVocCriterion(ab, s, s.SVoc_AreaTp)),
      FZID_QT_ZSVoc_Stage1(SVocCriterion(ab, s, s.SVoc_Stage)),
      FZID_QT_CalcSDate(std::make_unique<TZID_QT_SDate_Until>(ab, QString(), s.FormID_QT, ZNullSDate)),
      FZID_QT_Interval_Year(std::make_unique<TZID_QT_Interval_Year>(ab, QString(), s.FormID_QT, 0)),
      FZID_QT_Year(std::make_unique<TZID_QT_Year>(ab, QString(), s.FormID_QT, 0))
{}

TZID_QT_List::~TZID_QT_List() = default;

void TZID_QT_List::Clear()
{
    FZID_QT_ZVocabulary_Terr->Clear();
    // Only the localisation list chosen by ZVocLocTp is cleared; with the initial type 0, or any
    // value outside 1 to 5, no localisation list is touched.
    if (TZID_QT_TZVocabulary_F7 *loc = ZID_QT_ZVocLoc())
        loc->Clear();
    FZID_QT_Interval_SDate_Period->Clear();
    FZID_QT_ZSVoc_Sex1->Clear();
    FZID_QT_ZSVoc_Age->Clear();
    FZID_QT_ZSVoc_Stage1->Clear();
    FZID_QT_ZSVoc_AreaTp1->Clear();
    FZID_QT_CalcSDate->Clear();
    FZID_QT_Interval_Year->Clear();
    FZID_QT_Year->Clear();
}

void TZID_QT_List::Load_ZID_QT_Period(TZPeriodTp periodTp)
{
    FZPeriodTp = periodTp;
    // ptNone and ptYear both leave no period criterion, so ZID_QT_Period returns nullptr for them.
    if (periodTp == ptSDate)
        FZID_QT_Period = FZID_QT_Interval_SDate_Period.get();
    else if (periodTp == ptSeveralYears)
        FZID_QT_Period = FZID_QT_Interval_Year.get();
    else
        FZID_QT_Period = nullptr;
}

TZID_QT_TZVocabulary_F7 *TZID_QT_List::ZID_QT_ZVocLoc() const
{
    // Cases 3 and 4 hand back the SickSet lists through their F7 base type; 0, the initial value,
    // falls to the default and gives nullptr.
    switch (FZVocLoc) {
    case 1:
        return FZID_QT_ZVocabulary_F7.get();
    case 2:
        return FZID_QT_ZVocabulary_F7_2012.get();
    case 3:
        return FZID_QT_ZVocabulary_C97_D09.get();
    case 4:
        return FZID_QT_ZVocabulary_D00_D09.get();
    case 5:
        return FZID_QT_ZVocabulary_F7_2016.get();
    default:
        return nullptr;
    }
}

void TZID_QT_List::Load_VocLoc_ZIsDefaultZVocMode(bool value)
{
    // Unlike Clear, this sets the mode on all five lists whatever ZVocLocTp holds; the two SickSet
    // lists are cast to their F7 base so that one braced list can hold all five pointers.
    for (TZID_QT_TZVocabulary_F7 *loc :
         {FZID_QT_ZVocabulary_F7.get(), FZID_QT_ZVocabulary_F7_2012.get(), FZID_QT_ZVocabulary_F7_2016.get(),
          static_cast<TZID_QT_TZVocabulary_F7 *>(FZID_QT_ZVocabulary_C97_D09.get()),
          static_cast<TZID_QT_TZVocabulary_F7 *>(FZID_QT_ZVocabulary_D00_D09.get())})
        loc->SetZIsDefaultZVocMode(value);
}
