// The note on rates left blank for want of population: a territory's years
// without anybody on a line of their own; the strata of age groups, one
// per territory, year, sex and group as the reports find them, joined by
// territory and sex (a group's years together, then the groups of the same
// years), each naming its sex.
#include "codec/ZPopulationNote.h"
#include <gtest/gtest.h>

TEST(ZPopulationNoteTest, NamesTerritoriesYearsSexesAndGroups)
{
    const QString tail = QStringLiteral("Показатели, для которых нет численности населения, не рассчитаны.");
    const struct
    {
        const char *Case;
        QList<TZPopulationGap> Gaps;
        QStringList Lines;
    } cases[] = {
        {"none", {}, {}},
        {"a territory without years", {{3, QStringLiteral("Заречный"), {}}}, {}},
        {"years of a district",
         {{3, QStringLiteral("Заречный"), {2025, 2024, 2025}}},
         {QStringLiteral("Нет данных о численности населения за 2024, 2025 годы по району \"Заречный\"")}},
        {"years of one sex",
         {{3, QStringLiteral("Заречный"), {2024}, {}, 2}},
         {QStringLiteral("Нет данных о численности женщин за 2024 год по району \"Заречный\"")}},
        {"a group's years on one line, the other sex on its own",
         {{0, {}, {2024}, {17}, 2}, {0, {}, {2025}, {17}, 2}, {0, {}, {2024}, {17}, 1}},
         {QStringLiteral("Нет данных о численности женщин в возрасте 85 лет и старше за 2024, 2025 годы по региону"),
          QStringLiteral("Нет данных о численности мужчин в возрасте 85 лет и старше за 2024 год по региону")}},
        {"the groups of the same years together, a district apart",
         {{0, {}, {2024}, {17}, 1}, {0, {}, {2024}, {16}, 1}, {5, {}, {2024}, {16}, 1}},
         {QStringLiteral("Нет данных о численности мужчин в возрасте 80-84, 85 лет и старше за 2024 год по региону"),
          QStringLiteral("Нет данных о численности мужчин в возрасте 80-84 лет за 2024 год по району 5")}},
        {"a year of nobody beside a stratum",
         {{0, {}, {2023}}, {0, {}, {2024}, {0}, 2}},
         {QStringLiteral("Нет данных о численности населения за 2023 год по региону"),
          QStringLiteral("Нет данных о численности женщин в возрасте 0-4 лет за 2024 год по региону")}},
    };
    for (const auto &c : cases) {
        QStringList lines = c.Lines;
        if (!lines.isEmpty())
            lines << tail;
        EXPECT_EQ(ZPopulationGapsNote(c.Gaps), lines.join(QStringLiteral("\r\n"))) << c.Case;
    }
}
