/*
 * Serves a patient's card and the prepared working list to the client as read-only providers. Each
 * entry of the static card catalogue gets its own provider, which selects that table's rows for
 * the patient held in the session's TVmSrPatientState. Provider_WL returns the Id rows of the
 * patients in the session's prepared list. Both reads pass the session's rights on, so the Id
 * identification columns come back as nulls for users without that right, and the session state
 * must be set before the client fetches.
 */
#include "standin_server/VmSrPatientService.h"
#include "standin_server/VmSrDispatcher.h"
#include "standin_server/VmSrFoldedNames.h"
#include "standin_server/VmSrProvider.h"

namespace {

// The rows of one card table of the session's open patient; none while no
// patient is open (a new card starts from empty tables).
QByteArray ReadCardTable(TVmSrProviderRead &read, const TVmSrCardTable &table)
{
    // The column list comes from ZVmSrColumnsWithoutFolds for this table. Rows are ordered by the
    // table's key, so the packet's rows come in key order; for Ds that order is DBCD, PatientCD,
    // DsCD.
    TVmSrQuery query(read.Db.Handle(), QStringLiteral("SELECT %4 FROM %1 WHERE DBCD = ? AND %2 = ? ORDER BY %3")
                                           .arg(table.Table, table.PatientColumn, table.Key.join(QStringLiteral(", ")),
                                                ZVmSrColumnsWithoutFolds(read.Db.Handle(), table.Table)));
    const std::optional<TVmSrPatientKey> &patient = read.Session.State<TVmSrPatientState>().OpenPatient;
    // Without an open patient both parameters are bound as null, and an SQL comparison with null
    // is never true, so the query returns no rows.
    query.Bind(1, patient ? QVariant(patient->DBCD) : QVariant());
    query.Bind(2, patient ? QVariant(patient->CD) : QVariant());
    // The key list marks the packet's key fields, and the hidden columns, which are non-empty only
    // for Id, are read as nulls.
    return ZVmSrQueryPacket(query, read.MaxRecords, read.Limits, table.Key,
                            ZVmSrHiddenColumns(read.Session.Rights(), table.Table));
}

// The identification rows of the prepared working list, in the list's
// order; patients no longer in the registry, or outside the user's
// districts and access level, drop out.
QByteArray ReadWorkingList(TVmSrProviderRead &read)
{
    // Each column is qualified with Id and aliased to its bare name, for example Id.Family AS
    // Family, so the packet's fields carry the working list's names.
    QStringList columns;
    for (const QString &column : ZVmSrWorkingListColumns())
        columns << QStringLiteral("Id.%1 AS %1").arg(column);
    // json_each gives one row per array element, with key as the element's index. value ->> 0 and
    // ->> 1 pick out DBCD and CD. The inner join drops keys with no Id row, and the rights
    // condition drops patients the user may not see. Ordering by W.key keeps the list's own order.
    TVmSrQuery query(
        read.Db.Handle(),
        QStringLiteral("SELECT %1 FROM json_each(?) AS W JOIN Id ON Id.DBCD = W.value ->> 0 "
                       "AND Id.CD = W.value ->> 1 WHERE %2 ORDER BY W.key")
            .arg(columns.join(QStringLiteral(", ")), read.Session.Rights().PatientCondition(QStringLiteral("Id"))));
    // For a WorkingList of (1,5) and (2,7), the bound text is [[1,5],[2,7]]; an empty list binds
    // [] and yields no rows.
    QStringList keys;
    for (const TVmSrPatientKey &key : read.Session.State<TVmSrPatientState>().WorkingList)
        keys << QStringLiteral("[%1,%2]").arg(key.DBCD).arg(key.CD);
    query.Bind(1, QStringLiteral("[%1]").arg(keys.join(QLatin1Char(','))));
    return ZVmSrQueryPacket(query, read.MaxRecords, read.Limits, {QStringLiteral("DBCD"), QStringLiteral("CD")},
                            ZVmSrHiddenColumns(read.Session.Rights(), QStringLiteral("Id")));
}

} // namespace

const QStringList &ZVmSrIdentificationColumns()
{
    // The whole policy (its number, the day it was issued and the insurer)
    // and the names' folded forms.
    static const QStringList columns = {"ID",           "MapNumber",   "Family",          "Name",
                                        "Patronymic",   "OldPasSer1",  "OldPasSer2",      "OldPasNum",
                                        "NewPasSer1",   "NewPasSer2",  "NewPasNum",       "InsuranceNum",
                                        "PolicyNumber", "PolicySDate", "PolicyCompanyCD", "SuppInfo",
                                        "FamilyFold",   "NameFold",    "PatronymicFold"};
    return columns;
}

QStringList ZVmSrHiddenColumns(const TVmSrRights &rights, const QString &table)
{
    // Only Id hides anything, and the name is matched case-insensitively, so "id" counts too. With
    // the identification right nothing is hidden.
    if (rights.SeesIdentification() || table.compare(QLatin1String("Id"), Qt::CaseInsensitive) != 0)
        return {};
    return ZVmSrIdentificationColumns();
}

const QList<TVmSrCardTable> &ZVmSrCardTables()
{
    // Lookups go by TableNo rather than by position, so an entry's place in the list need not
    // follow its number; 6 stands before 5 here.
    static const QList<TVmSrCardTable> tables = {
        {0, "Provider_Id", "Id", "CD", {"DBCD", "CD"}},
        {1, "Provider_Patient", "Patient", "CD", {"DBCD", "CD"}},
        {2, "Provider_Ds", "Ds", "PatientCD", {"DBCD", "PatientCD", "DsCD"}},
        {3, "Provider_Oper", "Oper", "PatientCD", {"DBCD", "PatientCD", "OperCD"}},
        {4, "Provider_Ray", "Ray", "PatientCD", {"DBCD", "PatientCD", "RayCD"}},
        {6, "Provider_Horm", "Horm", "PatientCD", {"DBCD", "PatientCD", "HormCD"}},
        {5, "Provider_Chem", "Chem", "PatientCD", {"DBCD", "PatientCD", "ChemCD"}},
        {7, "Provider_Prep", "Prep", "PatientCD", {"DBCD", "PatientCD", "CD"}},
        {8, "Provider_Obs", "Obs", "PatientCD", {"DBCD", "PatientCD", "CD"}},
        {9, "Provider_ObsDs", "ObsDs", "PatientCD", {"DBCD", "PatientCD", "ObsCD", "ObsDsCD"}},
        {10, "Provider_Hosp", "Hosp", "PatientCD", {"DBCD", "PatientCD", "CD"}},
        {13, "DSP_IGX", "ZIGX", "PatientCD", {"DBCD", "PatientCD", "TestCD"}},
        {14, "DSP_IGXRES", "ZIGXRES", "PatientCD", {"DBCD", "PatientCD", "ResCD"}},
        {11, "Provider_ZData", "ZData", "CD", {"DBCD", "CD", "DsCD", "TreatCD", "PrepCD", "RefCD"}},
    };
    return tables;
}

const TVmSrCardTable *ZVmSrCardTable(qint32 tableNo)
{
    // A linear search over the catalogue. The returned pointer stays valid for the program's life
    // because the list is a function-local static.
    for (const TVmSrCardTable &table : ZVmSrCardTables())
        if (table.TableNo == tableNo)
            return &table;
    return nullptr;
}

const QStringList &ZVmSrWorkingListColumns()
{
    static const QStringList columns = {"DBCD",       "CD",         "ID",          "MapNumber",  "Family",
                                        "Name",       "Patronymic", "BirthSDate",  "Sex",        "OldPasSer1",
                                        "OldPasSer2", "OldPasNum",  "NewPasSer1",  "NewPasSer2", "NewPasNum",
                                        "GAccess",    "RegInfo",    "InsuranceNum"};
    return columns;
}

void ZVmSrRegisterPatientService(TVmSrDispatcher &dispatcher)
{
    // Each lambda captures its catalogue entry by reference, which stays valid because the list is
    // static. Every provider registered here, Provider_WL included, requires a logged-in session.
    for (const TVmSrCardTable &table : ZVmSrCardTables())
        dispatcher.RegisterProvider(table.Provider, TVmSrAccess::LoggedIn,
                                    [&table](TVmSrProviderRead &read) { return ReadCardTable(read, table); });
    dispatcher.RegisterProvider(QStringLiteral("Provider_WL"), TVmSrAccess::LoggedIn, ReadWorkingList);
}
