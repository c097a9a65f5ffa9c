#pragma once
// The user references of the session by what they hold. The values are the
// reference numbers the server and the stored data use; the treating
// doctors and this registry's own districts share a number with another
// reference and are kept under keys of their own.
#include <QHashFunctions>
#include <QtGlobal>

enum class TZRefUserID : qint32 {
    InsuranceCompanies = 1,
    Districts = 2,
    Settlements = 3,
    ObservingInstitutions = 4,
    MedicalInstitutions = 5,
    Surgeons = 6,
    ReferringOrganisations = 7,
    HospitalDepartments = 8,
    DrugsSupplement = 9,
    QueryListTemplates = 11,
    DistrictRegistries = 12,
    QueryTestTemplates = 13,
    FormulaTemplates = 15,
    FieldListTemplates = 18,
    CrossTableTemplates = 19,
    Laboratories = 20,
    TreatingDoctors = -1, // reference 1 of the local database
    LocalDistricts = -2,  // a second districts object: this registry's districts only
};

// The reference of a number read from the catalogue or the server.
constexpr TZRefUserID ZRefUserIDOf(qint32 ANumber)
{
    return static_cast<TZRefUserID>(ANumber);
}

constexpr qint32 ZRefUserNumber(TZRefUserID AID)
{
    return static_cast<qint32>(AID);
}

inline size_t qHash(TZRefUserID AID, size_t ASeed = 0) noexcept
{
    return qHash(ZRefUserNumber(AID), ASeed);
}
