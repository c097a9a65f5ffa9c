/*
 * Loads a user's account row and district list once, then answers each rights question from three
 * fields: whether the account was found, its type and its rights word. Patient visibility combines
 * the rights word, the patient's access group compared against the account type, and the district
 * list, either per patient in MaySeePatient or as an SQL condition in PatientCondition. The free
 * functions build the refusal texts the client shows, naming districts from the AREA table.
 */
#include "standin_server/VmSrRights.h"
#include "standin_server/VmSrDatabase.h"
#include <QStringList>

namespace {

// Bits of the USysOpt rights word.
constexpr quint32 SoReadOnly = 1u << 0;
constexpr quint32 SoCanEditRU = 1u << 1;
constexpr quint32 SoNoPatients = 1u << 22;   // stored inverted: a set bit denies
constexpr quint32 SoNoPatientsId = 1u << 23; // the same
constexpr quint32 SoCanOnlyAddToRU = 1u << 26;
constexpr qint16 AdminUType = 30;

} // namespace

TVmSrRights TVmSrRights::Load(TVmSrDatabase &db, qint16 userCd)
{
    TVmSrRights rights;
    TVmSrQuery user(db.Handle(), QStringLiteral("SELECT UType, USysOpt FROM USERINFO WHERE CD = ?"));
    user.Bind(1, userCd);
    // An unknown code leaves FKnown false, so ReadOnly answers true and every other check refuses.
    if (!user.Step())
        return rights;
    rights.FKnown = true;
    rights.FUType = qint16(user.Value(0).toInt());
    // Read as a 64-bit integer and cut to the 32-bit word.
    rights.FSysOpt = quint32(user.Value(1).toLongLong());
    TVmSrQuery areas(db.Handle(), QStringLiteral("SELECT AreaCd FROM USERAREA WHERE UserCd = ? ORDER BY AreaCd"));
    areas.Bind(1, userCd);
    while (areas.Step())
        rights.FAreas.append(qint16(areas.Value(0).toInt()));
    // A single 0 stands for every district.
    if (rights.FAreas.contains(0))
        rights.FAreas.clear();
    return rights;
}

bool TVmSrRights::IsAdmin() const
{
    return FKnown && FUType >= AdminUType;
}

bool TVmSrRights::ReadOnly() const
{
    return !FKnown || (FSysOpt & SoReadOnly) != 0;
}

bool TVmSrRights::SeesPatients() const
{
    return FKnown && (FSysOpt & SoNoPatients) == 0;
}

bool TVmSrRights::SeesIdentification() const
{
    return SeesPatients() && (FSysOpt & SoNoPatientsId) == 0;
}

bool TVmSrRights::MayEditRefs() const
{
    return FKnown && !ReadOnly() && (FSysOpt & SoCanEditRU) != 0;
}

bool TVmSrRights::OnlyAddsToRefs() const
{
    // FKnown is not checked here; an unknown account's word is 0, so this answers false.
    return (FSysOpt & SoCanOnlyAddToRU) != 0;
}

bool TVmSrRights::MaySeePatient(const QVariant &areaCd, const QVariant &gAccess) const
{
    // A null access group reads as 0. With account type 10, a patient of group 20 is refused.
    if (!SeesPatients() || gAccess.toInt() > FUType)
        return false;
    // A user held to his districts sees no patient without a district.
    return !IsUserArea() || (!areaCd.isNull() && !IsOtherArea(areaCd.toInt()));
}

QString TVmSrRights::PatientCondition(const QString &idAlias, const QString &schema) const
{
    // The condition "0" is never true, so the query returns no rows.
    if (!SeesPatients())
        return QStringLiteral("0");
    // For type 10 and alias A this gives "COALESCE(A.GAccess, 0) <= 10".
    QString condition = QStringLiteral("COALESCE(%1.GAccess, 0) <= %2").arg(idAlias).arg(FUType);
    if (IsUserArea()) {
        QStringList areas;
        for (qint16 area : FAreas)
            areas << QString::number(area);
        // The arguments fill %1, %2 and %3 in order. Districts 3 and 5 give "RP.AreaCD IN (3,5)".
        condition +=
            QStringLiteral(" AND EXISTS (SELECT 1 FROM %3.Patient AS RP WHERE RP.DBCD = %1.DBCD AND RP.CD = %1.CD "
                           "AND RP.AreaCD IN (%2))")
                .arg(idAlias, areas.join(QLatin1Char(',')), schema);
    }
    return condition;
}

QString ZVmSrDistrictText(TVmSrDatabase &db, const QVariant &district)
{
    if (district.isNull())
        return QStringLiteral("не указан");
    TVmSrQuery query(db.Handle(), QStringLiteral("SELECT Name FROM AREA WHERE CD = ?"));
    query.Bind(1, district);
    const QString name = query.Step() ? query.Value(0).toString().trimmed() : QString();
    // A missing or blank name falls back to the district's code.
    return name.isEmpty() ? QStringLiteral("с кодом %1").arg(district.toInt()) : QStringLiteral("«%1»").arg(name);
}

QString ZVmSrOtherAreaText(TVmSrDatabase &db, qint32 areaCd)
{
    return QStringLiteral("Район %1 не входит в районы пользователя").arg(ZVmSrDistrictText(db, areaCd));
}

QString ZVmSrAreasRefusal(TVmSrDatabase &db, const TVmSrRights &rights, const QList<qint32> &areas)
{
    if (!rights.IsUserArea())
        return QString();
    // An empty list or a 0 asks for the whole region, which a user held to his districts may not
    // count.
    if (areas.isEmpty() || areas.contains(0))
        return QStringLiteral("Расчет по всему региону недоступен пользователю, которому доступны только "
                              "отдельные районы");
    for (const qint32 area : areas)
        if (rights.IsOtherArea(area))
            return ZVmSrOtherAreaText(db, area);
    return QString();
}

QString ZVmSrNoAccessText()
{
    return QStringLiteral("Недостаточно прав для доступа к информации!");
}

QString ZVmSrNoEditText()
{
    return QStringLiteral("Недостаточно прав для правки информации!");
}

QString ZVmSrNoIdentificationEditText()
{
    return QStringLiteral("Недостаточно прав для изменения идентификационных данных пациента");
}
