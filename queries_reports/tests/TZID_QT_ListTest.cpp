/*
 * Builds a TZID_QT_List over territory-filled vocabulary trees and holder vocabularies. It then
 * checks, in turn, which interval each period kind selects, which localisation list each type
 * picks, what Clear empties, the default vocabulary modes and the one-line title texts. All the
 * steps share one list, so the codes loaded just before Clear set up that check.
 */
#include "queries_reports/TZID_QT_List.h"
#include "QueryFixtures.h"
#include "queries_reports/TZQueryTmp.h"
#include <gtest/gtest.h>

TEST(ReportCriteriaSet, PeriodKindLocalisationListAndClear)
{
    TZCheckedVocTree main, voc, terr, f7, f7_2012, f7_2016, c97, d09;
    // Every localisation tree gets the same territories as the territory tree; main and voc stay
    // empty.
    for (TZCheckedVocTree *tree : {&terr, &f7, &f7_2012, &f7_2016, &c97, &d09})
        fillTerritories(*tree);
    TSVocHolder ages(ageGroupLines());
    TSVocHolder sexes{{{"мужчина", "1", 1}, {"женщина", "2", 2}}};
    TChoiceTree choice;
    TZABTmp ab(&main, &voc, nullptr);
    TZID_QT_ListSources sources;
    sources.ZVocTerr = &terr;
    sources.ZVocF7 = &f7;
    sources.ZVocF7_2012 = &f7_2012;
    sources.ZVocF7_2016 = &f7_2016;
    sources.ZVocC00_C97 = &c97;
    sources.ZVocD00_D09 = &d09;
    sources.ZVocSTVoc = &choice.voc;
    sources.SVoc_Age = &ages.svoc;
    // One two-item holder serves sex, area type and stage.
    sources.SVoc_Sex = sources.SVoc_AreaTp = sources.SVoc_Stage = &sexes.svoc;
    TZID_QT_List list(&ab, sources);

    // A date period picks the date interval, several years pick the year interval, and a single
    // year picks neither.
    list.Load_ZID_QT_Period(ptSDate);
    EXPECT_EQ(list.ZID_QT_Period(), list.ZID_QT_Interval_SDate_Period());
    list.Load_ZID_QT_Period(ptSeveralYears);
    EXPECT_EQ(list.ZID_QT_Period(), list.ZID_QT_Interval_Year());
    list.Load_ZID_QT_Period(ptYear);
    EXPECT_EQ(list.ZID_QT_Period(), nullptr);

    const struct
    {
        qint32 tp;
        TZID_QT_TZVocabulary_F7 *loc;
    } locs[] = {{1, list.ZID_QT_ZVocabulary_F7()},      {2, list.ZID_QT_ZVocabulary_F7_2012()},
                {3, list.ZID_QT_ZVocabulary_C97_D09()}, {4, list.ZID_QT_ZVocabulary_D00_D09()},
                {5, list.ZID_QT_ZVocabulary_F7_2016()}, {0, nullptr}};
    // Type 0 leaves no list in use.
    for (const auto &t : locs) {
        list.SetZVocLocTp(t.tp);
        EXPECT_EQ(list.ZID_QT_ZVocLoc(), t.loc) << t.tp;
    }

    // Clear empties the parameters and the list in use; the other lists keep their codes.
    list.SetZVocLocTp(2);
    list.ZID_QT_ZVocabulary_F7()->LoadFromCodes({2});
    list.ZID_QT_ZVocabulary_F7_2012()->LoadFromCodes({3});
    list.ZID_QT_ZVocabulary_Terr()->LoadFromCodes({1, 2, 3, 4});
    list.ZID_QT_ZSVoc_Age()->LoadFromCodes({1});
    list.ZID_QT_Year()->Load(true, false, 2010);
    list.Clear();
    EXPECT_EQ(vec(list.ZID_QT_ZVocabulary_F7()->Codes()), vec({2}));
    EXPECT_TRUE(list.ZID_QT_ZVocabulary_F7_2012()->Codes().isEmpty());
    EXPECT_TRUE(list.ZID_QT_ZVocabulary_Terr()->Codes().isEmpty());
    EXPECT_TRUE(list.ZID_QT_ZSVoc_Age()->Codes().isEmpty());
    EXPECT_TRUE(list.ZID_QT_Year()->IsEmpty());

    // The default mode gives the D00_D09 list full choice without children and the territories
    // full choice. False leaves F7 at full choice.
    list.Load_VocLoc_ZIsDefaultZVocMode(true);
    EXPECT_EQ(list.ZID_QT_ZVocabulary_D00_D09()->ZVocMode(), vmFullChoiceNoChildren);
    EXPECT_EQ(list.ZID_QT_ZVocabulary_Terr()->ZVocMode(), vmFullChoice);
    list.Load_VocLoc_ZIsDefaultZVocMode(false);
    EXPECT_EQ(list.ZID_QT_ZVocabulary_F7()->ZVocMode(), vmFullChoice);

    // The one-line texts of the report titles.
    list.ZID_QT_ZSVoc_Sex1()->LoadFromCodes({2});
    EXPECT_EQ(list.ZID_QT_ZSVoc_Sex1()->GetTextOfData(), QStringLiteral("женщина"));
    list.ZID_QT_ZVocabulary_Terr()->LoadFromCodes({1, 2, 3, 4});
    // All four territory codes read as the whole region with all its districts.
    EXPECT_EQ(list.ZID_QT_ZVocabulary_Terr()->GetTextOfData(), QStringLiteral("весь регион и все районы"));
}
