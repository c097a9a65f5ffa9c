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
    for (int g : Distinct(groups))
        texts << (g >= 17 ? QStringLiteral("85 лет и старше") : QStringLiteral("%1-%2").arg(5 * g).arg(5 * g + 4));
    if (texts.isEmpty())
        return QString();
    if (!texts.last().endsWith(QStringLiteral("старше")))
        texts.last() += QStringLiteral(" лет");
    return QStringLiteral(" в возрасте ") + texts.join(QStringLiteral(", "));
}

} // namespace

QString ZPopulationGapsNote(const QList<TZPopulationGap> &gaps)
{
    QStringList lines;
    for (const TZPopulationGap &gap : gaps) {
        const QList<qint32> years = Distinct(gap.Years);
        if (years.isEmpty())
            continue;
        QStringList texts;
        for (qint32 year : std::as_const(years))
            texts << QString::number(year);
        lines << QStringLiteral("Нет данных о численности населения%1 за %2 %3 %4")
                     .arg(Ages(gap.AgeGroups), texts.join(QStringLiteral(", ")),
                          years.size() == 1 ? QStringLiteral("год") : QStringLiteral("годы"), Territory(gap));
    }
    if (lines.isEmpty())
        return QString();
    lines << QStringLiteral("Показатели, для которых нет численности населения, не рассчитаны.");
    return lines.join(QStringLiteral("\r\n"));
}
