#pragma once
// What a logged-in user may do, read from his account at the login: the
// server holds every call and provider to the rights the client shows
// (account type, rights word, access level, districts, identification right).
#include <QList>
#include <QString>
#include <QVariant>

class TVmSrDatabase;

class TVmSrRights
{
public:
    // The account's rights; none (every check refuses) for an unknown code.
    static TVmSrRights Load(TVmSrDatabase &db, qint16 userCd);

    qint16 UType() const { return FUType; }
    bool IsAdmin() const;
    bool ReadOnly() const;
    bool SeesPatients() const;
    bool SeesIdentification() const;
    // His districts; none: every district.
    const QList<qint16> &Areas() const { return FAreas; }
    // Held to his districts: his rows name districts and none of them is 0
    // (no row, or a row 0, gives every district).
    bool IsUserArea() const { return !FAreas.isEmpty(); }
    // A district not his while he is held to his districts.
    bool IsOtherArea(qint32 areaCd) const { return IsUserArea() && !FAreas.contains(areaCd); }
    bool MayEditPatients() const { return FKnown && SeesPatients() && !ReadOnly(); }
    bool MayEditRefs() const;
    // Limited to adding rows to the references.
    bool OnlyAddsToRefs() const;
    // A patient of this district and access group.
    bool MaySeePatient(const QVariant &areaCd, const QVariant &gAccess) const;
    // An SQL condition over the identification row (alias idAlias) that
    // keeps the patients this user may see, reading the patient table of
    // the schema; only numbers of the account go into it.
    QString PatientCondition(const QString &idAlias, const QString &schema = QStringLiteral("main")) const;

private:
    bool FKnown = false;
    qint16 FUType = 0;
    quint32 FSysOpt = 0;
    QList<qint16> FAreas; // empty: every district
};

// A district as the user reads it: its name in the district vocabulary,
// else its code; "не указан" for none.
QString ZVmSrDistrictText(TVmSrDatabase &db, const QVariant &district);
// The refusal of a district not the user's.
QString ZVmSrOtherAreaText(TVmSrDatabase &db, qint32 areaCd);
// Why the user may not count the patients of these districts (none, or a
// 0, stand for the whole region); empty when he may. A user held to his
// districts counts in some of them only.
QString ZVmSrAreasRefusal(TVmSrDatabase &db, const TVmSrRights &rights, const QList<qint32> &areas);

// The refusals the client shows for a missing right.
QString ZVmSrNoAccessText();
QString ZVmSrNoEditText();
QString ZVmSrNoIdentificationEditText();
