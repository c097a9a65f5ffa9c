// The strata that leave an age group of a rate's cases without a
// population: the cases' own with nobody or without a population of their
// own, and the other years and territories of the rate without a
// population of their own in the cases' sex and group; nobody there (0)
// adds nobody and leaves the group its population.
#include "codec/ZPopulationStrata.h"
#include <cmath>
#include <gtest/gtest.h>

namespace {

// Men of 80-84 of the region, and of district 1, in 2024.
const TZPopStratum Case2024{0, 2024, 1, 16};
const TZPopStratum District1Case2024{1, 2024, 1, 16};

struct TPeople
{
    QList<std::pair<TZPopStratum, double>> Known; // every other stratum has 5 000

    double operator()(const TZPopStratum &stratum) const
    {
        for (const auto &[s, people] : Known)
            if (s == stratum)
                return people;
        return 5000;
    }
};

} // namespace

TEST(ZPopulationStrataTest, NamesTheStrataThatLeaveAGroupOfTheCasesWithoutPopulation)
{
    const double unknown = qQNaN();
    const struct
    {
        const char *Case;
        TZPopStratum Cases;
        QList<qint32> Areas, Years;
        TPeople People;
        QList<TZPopStratum> Without;
    } cases[] = {
        {"every stratum populated", Case2024, {0}, {2024, 2025}, {}, {}},
        {"the cases' stratum of nobody", Case2024, {0}, {2024, 2025}, {{{Case2024, 0}}}, {Case2024}},
        {"the cases' stratum without its own", Case2024, {0}, {2024}, {{{Case2024, unknown}}}, {Case2024}},
        {"another year without its own",
         Case2024,
         {0},
         {2024, 2025},
         {{{{0, 2025, 1, 16}, unknown}}},
         {{0, 2025, 1, 16}}},
        {"another district without its own",
         District1Case2024,
         {1, 2},
         {2024},
         {{{{2, 2024, 1, 16}, unknown}}},
         {{2, 2024, 1, 16}}},
        {"another year of nobody", Case2024, {0}, {2024, 2025}, {{{{0, 2025, 1, 16}, 0}}}, {}},
        {"the other sex, another group",
         Case2024,
         {0},
         {2024, 2025},
         {{{{0, 2025, 2, 16}, unknown}, {{0, 2025, 1, 17}, unknown}}},
         {}},
        {"a year outside the rate", Case2024, {0}, {2024}, {{{{0, 2025, 1, 16}, unknown}}}, {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ZStrataWithoutPopulation({c.Cases}, c.Areas, c.Years, c.People), c.Without) << c.Case;
}
