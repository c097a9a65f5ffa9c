#include "standin_server/VmSrRefusedRows.h"
#include "standin_server/VmSrRepAges.h"
#include <QStringList>
#include <numeric>

using namespace VmSrRep;

TVmSrRefusedRows::TVmSrRefusedRows(TVmSrDatabase &db) : FTopographies(db, ZVmSrVoc::Sick) {}

TVmSrRefusedRows::TReason TVmSrRefusedRows::Reason(qint16 sex, qint32 top, qint32 dsDay, qint32 deathDay,
                                                   qint16 regTp) const
{
    const qint16 siteSex = FTopographies.SexOf(ZVmSrVoc::Sick, top);
    if (siteSex != 0 && (sex == 1 || sex == 2) && sex != siteSex)
        return rrSiteOfOtherSex;
    if (IsDay(deathDay) && !IsDay(dsDay))
        return rrDeadWithoutDiagnosisDate;
    if (IsDay(deathDay) && deathDay < dsDay && RegisteredInLife(regTp))
        return rrDeathBeforeDiagnosis;
    return rrNone;
}

qint16 TVmSrRefusedRows::SiteSex(qint32 from, qint32 to) const
{
    return FTopographies.SexOfRange(ZVmSrVoc::Sick, from, to);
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
    return ZRefusedRowsNote(FCounts);
}

QString TVmSrRefusedRows::NoteWith(const QString &AMore) const
{
    QStringList notes{Note(), AMore};
    notes.removeAll(QString());
    return notes.join(QStringLiteral("\r\n"));
}
