/*
 * Builds the note on refused tumour rows: the total, then each reason with its count, leaving out
 * reasons that count nothing.
 */
#include "codec/ZRefusedRowsNote.h"
#include <QStringList>
#include <numeric>

QString ZRefusedRowsNote(const std::array<int, rrCount> &counts)
{
    // The sum starts past index 0, so rrNone never counts.
    const int all = std::accumulate(counts.begin() + 1, counts.end(), 0);
    if (all == 0)
        return QString();
    // The texts are indexed by TZRefusedReason; rrNone has none and is never read.
    static const char *const Reasons[rrCount] = {nullptr, "локализация не соответствует полу пациента",
                                                 "дата смерти раньше даты диагноза",
                                                 "у умершего пациента нет даты диагноза"};
    QStringList parts;
    for (int r = rrNone + 1; r < rrCount; ++r)
        if (counts[size_t(r)] > 0)
            parts << QStringLiteral("%1 - %2").arg(QString::fromUtf8(Reasons[r])).arg(counts[size_t(r)]);
    return QStringLiteral("Не учтено опухолей с ошибками в карте пациента: %1 (%2). Исправьте эти карты.")
        .arg(all)
        .arg(parts.join(QStringLiteral("; ")));
}
