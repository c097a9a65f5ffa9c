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

} // namespace

QString ZPopulationGapsNote(const QList<TZPopulationGap> &gaps)
{
    QStringList lines;
    for (const TZPopulationGap &gap : gaps) {
        QList<qint32> years = gap.Years;
        std::sort(years.begin(), years.end());
        years.erase(std::unique(years.begin(), years.end()), years.end());
        if (years.isEmpty())
            continue;
        QStringList texts;
        for (qint32 year : std::as_const(years))
            texts << QString::number(year);
        lines << QStringLiteral("Нет данных о численности населения за %1 %2 %3")
                     .arg(texts.join(QStringLiteral(", ")),
                          years.size() == 1 ? QStringLiteral("год") : QStringLiteral("годы"), Territory(gap));
    }
    if (lines.isEmpty())
        return QString();
    lines << QStringLiteral("Показатели, для которых нет численности населения, не рассчитаны.");
    return lines.join(QStringLiteral("\r\n"));
}
