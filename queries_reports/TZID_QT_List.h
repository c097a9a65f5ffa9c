#pragma once
// The criteria of an analytic-block report: one criterion per report
// parameter, on the dialog's item tree. Their SQL is never built (no
// column): their values go to the server as variants and their one-line
// texts into the report titles.
#include "queries_reports/TZID_QT_CustomInterval.h"
#include <memory>

class TZABTmp;

enum TZPeriodTp { ptNone, ptSDate, ptYear, ptSeveralYears };

// The vocabularies and forms the criteria use.
struct TZID_QT_ListSources
{
    IZVocHost *FormVoc = nullptr;        // the resident vocabulary form
    IZVocHost *FormVocSupp = nullptr;    // the supplementary vocabulary form
    IZID_QT_Editor *FormID_QT = nullptr; // the value editor
    TZCheckedVocTree *ZVocTerr = nullptr;
    TZCheckedVocTree *ZVocF7 = nullptr;
    TZCheckedVocTree *ZVocF7_2012 = nullptr;
    TZCheckedVocTree *ZVocF7_2016 = nullptr;
    TZCheckedVocTree *ZVocC00_C97 = nullptr;
    TZCheckedVocTree *ZVocD00_D09 = nullptr;
    // The shared flat tree in which small vocabularies are shown for choosing.
    TZCheckedVocTree *ZVocSTVoc = nullptr;
    TZSVoc *SVoc_Age = nullptr;    // "18/2"
    TZSVoc *SVoc_Sex = nullptr;    // "11/3"
    TZSVoc *SVoc_AreaTp = nullptr; // "18/3"
    TZSVoc *SVoc_Stage = nullptr;  // "18/4"
    // The current user is limited to own districts.
    bool IsUserArea = false;
};

class TZID_QT_List
{
public:
    TZID_QT_List(TZABTmp *ab, const TZID_QT_ListSources &sources);
    ~TZID_QT_List();
    TZID_QT_List(const TZID_QT_List &) = delete;
    TZID_QT_List &operator=(const TZID_QT_List &) = delete;

    // Clears every parameter but the localisation lists not in use.
    void Clear();
    // The period kind; the period criterion becomes the dates for
    // ptSDate, the several years for ptSeveralYears, none otherwise.
    void Load_ZID_QT_Period(TZPeriodTp periodTp);
    // ZIsDefaultZVocMode of the five localisation lists.
    void Load_VocLoc_ZIsDefaultZVocMode(bool value);
    // The localisation list chosen by ZVocLocTp; none for another value.
    TZID_QT_TZVocabulary_F7 *ZID_QT_ZVocLoc() const;

    // 1 F7, 2 F7 of 2012, 3 C00-C97, 4 D00-D09, 5 F7 of 2016.
    qint32 ZVocLocTp() const { return FZVocLoc; }
    void SetZVocLocTp(qint32 value) { FZVocLoc = value; }
    TZPeriodTp ZPeriodTp() const { return FZPeriodTp; }
    TZID_QT_CustomInterval *ZID_QT_Period() const { return FZID_QT_Period; }
    TZABTmp *ZAB() const { return FZAB; }

    TZID_QT_TZVocabulary_Terr *ZID_QT_ZVocabulary_Terr() const { return FZID_QT_ZVocabulary_Terr.get(); }
    TZID_QT_TZVocabulary_F7 *ZID_QT_ZVocabulary_F7() const { return FZID_QT_ZVocabulary_F7.get(); }
    TZID_QT_TZVocabulary_F7 *ZID_QT_ZVocabulary_F7_2012() const { return FZID_QT_ZVocabulary_F7_2012.get(); }
    TZID_QT_TZVocabulary_F7 *ZID_QT_ZVocabulary_F7_2016() const { return FZID_QT_ZVocabulary_F7_2016.get(); }
    TZID_QT_TZVocabulary_SickSet *ZID_QT_ZVocabulary_C97_D09() const { return FZID_QT_ZVocabulary_C97_D09.get(); }
    TZID_QT_TZVocabulary_SickSet *ZID_QT_ZVocabulary_D00_D09() const { return FZID_QT_ZVocabulary_D00_D09.get(); }
    TZID_QT_Interval_SDate *ZID_QT_Interval_SDate_Period() const { return FZID_QT_Interval_SDate_Period.get(); }
    TZID_QT_TZSVoc_Age *ZID_QT_ZSVoc_Age() const { return FZID_QT_ZSVoc_Age.get(); }
    TZID_QT_TZSVoc_Ext *ZID_QT_ZSVoc_Sex1() const { return FZID_QT_ZSVoc_Sex1.get(); }
    TZID_QT_TZSVoc_Ext *ZID_QT_ZSVoc_AreaTp1() const { return FZID_QT_ZSVoc_AreaTp1.get(); }
    TZID_QT_TZSVoc_Ext *ZID_QT_ZSVoc_Stage1() const { return FZID_QT_ZSVoc_Stage1.get(); }
    TZID_QT_SDate_Until *ZID_QT_CalcSDate() const { return FZID_QT_CalcSDate.get(); }
    TZID_QT_Interval_Year *ZID_QT_Interval_Year() const { return FZID_QT_Interval_Year.get(); }
    TZID_QT_Year *ZID_QT_Year() const { return FZID_QT_Year.get(); }

private:
    TZABTmp *FZAB;
    std::unique_ptr<TZID_QT_TZVocabulary_Terr> FZID_QT_ZVocabulary_Terr;
    std::unique_ptr<TZID_QT_TZVocabulary_F7> FZID_QT_ZVocabulary_F7;
    std::unique_ptr<TZID_QT_TZVocabulary_F7> FZID_QT_ZVocabulary_F7_2012;
    std::unique_ptr<TZID_QT_TZVocabulary_F7> FZID_QT_ZVocabulary_F7_2016;
    std::unique_ptr<TZID_QT_TZVocabulary_SickSet> FZID_QT_ZVocabulary_C97_D09;
    std::unique_ptr<TZID_QT_TZVocabulary_SickSet> FZID_QT_ZVocabulary_D00_D09;
    std::unique_ptr<TZID_QT_Interval_SDate> FZID_QT_Interval_SDate_Period;
    std::unique_ptr<TZID_QT_TZSVoc_Age> FZID_QT_ZSVoc_Age;
    std::unique_ptr<TZID_QT_TZSVoc_Ext> FZID_QT_ZSVoc_Sex1;
    std::unique_ptr<TZID_QT_TZSVoc_Ext> FZID_QT_ZSVoc_AreaTp1;
    std::unique_ptr<TZID_QT_TZSVoc_Ext> FZID_QT_ZSVoc_Stage1;
    std::unique_ptr<TZID_QT_SDate_Until> FZID_QT_CalcSDate;
    std::unique_ptr<TZID_QT_Interval_Year> FZID_QT_Interval_Year;
    std::unique_ptr<TZID_QT_Year> FZID_QT_Year;
    qint32 FZVocLoc = 0;
    TZPeriodTp FZPeriodTp = ptNone;
    TZID_QT_CustomInterval *FZID_QT_Period = nullptr;
};
