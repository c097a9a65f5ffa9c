#include "standin_server/VmSrRefusedRows.h"
#include "standin_server/VmSrRepAges.h"
#include <QStringList>
#include <numeric>

using namespace VmSrRep;

TVmSrRefusedRows::TVmSrRefusedRows(TVmSrDatabase &db) : FTopographies(db, ZVmSrVoc::Sick) {}

TVmSrRefusedRows::TReason TVmSrRefusedRows::Reason(qint16 sex, qint32 top, qint32 dsDay, qint32 deathDay) const
{
    const qint16 siteSex = FTopographies.SexOf(ZVmSrVoc::Sick, top);
    if (siteSex != 0 && (sex == 1 || sex == 2) && sex != siteSex)
        return rrSiteOfOtherSex;
    if (IsDay(deathDay) && !IsDay(dsDay))
        return rrDeadWithoutDiagnosisDate;
    if (IsDay(deathDay) && deathDay < dsDay)
        return rrDeathBeforeDiagnosis;
    return rrNone;
}

void TVmSrRefusedRows::LeaveOut(TReason reason)
{
    if (reason != rrNone)
        ++FCounts[reason];
}

int TVmSrRefusedRows::LeftOut() const
{
    return std::accumulate(FCounts.begin(), FCounts.end(), 0);
}

QString TVmSrRefusedRows::Note() const
{
    if (LeftOut() == 0)
        return QString();
    static const char *const Reasons[rrCount] = {nullptr, "локализация не соответствует полу пациента",
                                                 "дата смерти раньше даты диагноза",
                                                 "у умершего пациента нет даты диагноза"};
    QStringList parts;
    for (int r = rrNone + 1; r < rrCount; ++r)
        if (FCounts[r] > 0)
            parts << QStringLiteral("%1 - %2").arg(QString::fromUtf8(Reasons[r])).arg(FCounts[r]);
    return QStringLiteral("Не учтено опухолей с ошибками в карте пациента: %1 (%2). Исправьте эти карты.")
        .arg(LeftOut())
        .arg(parts.join(QStringLiteral("; ")));
}

QString TVmSrRefusedRows::NoteWith(const QString &AMore) const
{
    QStringList notes{Note(), AMore};
    notes.removeAll(QString());
    return notes.join(QStringLiteral("\r\n"));
}
