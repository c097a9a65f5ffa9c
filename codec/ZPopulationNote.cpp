/*
 * Turns population gaps into the note's text. Merged sorts and dedupes each gap's years and age
 * groups and joins gaps of one territory and sex. ZPopulationGapsNote then writes one line per
 * joined gap, naming its people, ages, years and territory, and ends with the line saying those
 * rates were not calculated.
 */
#include "codec/ZPopulationNote.h"
#include <QStringList>
#include <algorithm>

namespace {

QString Territory(const TZPopulationGap &gap)
{
    if (gap.District == 0)
        return QStringLiteral("по региону");
    return gap.Name.isEmpty() ? QStringLiteral("по району %1").arg(gap.District)
                              : QStringLiteral("по району \"%1\"").arg(gap.Name);
}

// Ascending, each once.
template <class T>
QList<T> Distinct(QList<T> values)
{
    std::sort(values.begin(), values.end());
    values.erase(std::unique(values.begin(), values.end()), values.end());
    return values;
}

// " в возрасте 80-84, 85 лет и старше", empty for every age.
QString Ages(const QList<int> &groups)
{
    QStringList texts;
    // Group g covers ages 5g to 5g+4, and 17 or above is the open group; group 16, for example,
    // gives "80-84".
    for (int g : Distinct(groups))
        texts << (g >= 17 ? QStringLiteral("85 лет и старше") : QStringLiteral("%1-%2").arg(5 * g).arg(5 * g + 4));
    if (texts.isEmpty())
        return QString();
    // Only a closed range at the end gets " лет", since the open group's text already ends in
    // "старше".
    if (!texts.last().endsWith(QStringLiteral("старше")))
        texts.last() += QStringLiteral(" лет");
    return QStringLiteral(" в возрасте ") + texts.join(QStringLiteral(", "));
}

QString People(qint32 sex)
{
    return sex == 1 ? QStringLiteral("мужчин") : sex == 2 ? QStringLiteral("женщин") : QStringLiteral("населения");
}

// Whether two gaps are of age groups of one territory and sex.
bool SameStratum(const TZPopulationGap &a, const TZPopulationGap &b)
{
    // Gaps without age groups never join, so a whole-population gap always keeps its own line.
    return !a.AgeGroups.isEmpty() && !b.AgeGroups.isEmpty() && a.District == b.District && a.Name == b.Name
           && a.Sex == b.Sex;
}

// The gaps in their order, those of age groups of one territory and sex
// joined: first the years of the same groups, then the groups of the same
// years.
QList<TZPopulationGap> Merged(const QList<TZPopulationGap> &gaps)
{
    const auto join = [](const QList<TZPopulationGap> &from, auto same, auto add) {
        QList<TZPopulationGap> joined;
        // Each gap is taken by value, so sorting its years and groups leaves the caller's list as
        // it was.
        for (TZPopulationGap gap : from) {
            gap.Years = Distinct(gap.Years);
            gap.AgeGroups = Distinct(gap.AgeGroups);
            const auto it = std::find_if(joined.begin(), joined.end(),
                                         [&](const TZPopulationGap &j) { return SameStratum(j, gap) && same(j, gap); });
            if (it == joined.end())
                joined.append(gap);
            else
                add(*it, gap);
        }
        return joined;
    };
    // There are two passes. Take gaps {16}/2020 and {16}/2021 of one stratum: the first pass joins
    // them as {16}/2020, 2021. The second pass then joins {17}/2020, 2021 into {16, 17}/2020,
    // 2021.
    const QList<TZPopulationGap> byGroups = join(
        gaps, [](const TZPopulationGap &a, const TZPopulationGap &b) { return a.AgeGroups == b.AgeGroups; },
        [](TZPopulationGap &to, const TZPopulationGap &gap) { to.Years = Distinct(to.Years + gap.Years); });
    return join(
        byGroups, [](const TZPopulationGap &a, const TZPopulationGap &b) { return a.Years == b.Years; },
        [](TZPopulationGap &to, const TZPopulationGap &gap) { to.AgeGroups = Distinct(to.AgeGroups + gap.AgeGroups); });
}

} // namespace

QString ZPopulationGapsNote(const QList<TZPopulationGap> &gaps)
{
    QStringList lines;
    for (const TZPopulationGap &gap : Merged(gaps)) {
        // A gap without years gives no line; if every gap lacks years, the note is empty.
        if (gap.Years.isEmpty())
            continue;
        QStringList texts;
        for (qint32 year : gap.Years)
            texts << QString::number(year);
        // "год" is used for a single year and "годы" for several, joined with ", ".
        lines << QStringLiteral("Нет данных о численности %1%2 за %3 %4 %5")
                     .arg(People(gap.Sex), Ages(gap.AgeGroups), texts.join(QStringLiteral(", ")),
                          gap.Years.size() == 1 ? QStringLiteral("год") : QStringLiteral("годы"), Territory(gap));
    }
    if (lines.isEmpty())
        return QString();
    lines << QStringLiteral("Показатели, для которых нет численности населения, не рассчитаны.");
    return lines.join(QStringLiteral("\r\n"));
}
