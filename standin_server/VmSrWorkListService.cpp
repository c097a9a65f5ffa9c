/*
 * Fills the session's working list of patient keys and the patient list of the titled working-list
 * print, and reads the print's rows. WL_Prepare picks patients by a load kind: by codes, all, on
 * record, dead or by unregistration reason. WL_PrepareCodes picks them from a comma-separated
 * text. Both replace TVmSrPatientState's WorkingList. PrintWL_Prepare stores its keys in
 * TVmSrPrintState, which the three print providers then read in that order, so it must be called
 * before them.
 */
#include "standin_server/VmSrWorkListService.h"
#include "platform/core/SysUtils.h"
#include "platform/core/TZVarArray.h"
#include "standin_server/VmSrDispatcher.h"
#include "standin_server/VmSrPatientService.h"
#include "standin_server/VmSrProvider.h"
#include <QHash>
#include <QtEndian>

namespace {

// The values come in WL_Prepare's LoadKind argument; 3 names no kind and, like any unknown value,
// leaves the list untouched.
enum TLoadKind : qint32 {
    lkStart = 0,
    lkCodes = 1,
    lkAll = 2,
    lkOnRecord = 4,
    lkLeft = 5,
    lkNotConfirmed = 6,
    lkBasalioma = 7,
    lkDead = 8,
};

// Codes of the reasons for taking a patient off the record in the
// registry's vocabulary: left the region, diagnosis not confirmed, on
// record for basalioma (kinds 5 to 7 select them).
const QHash<qint32, qint32> UnRegReasons = {{lkLeft, 1}, {lkNotConfirmed, 2}, {lkBasalioma, 3}};

// Both %1 are replaced by one column, so a date counts as set when it is neither null nor -32767.
const char *const NotNullSDate = "%1 IS NOT NULL AND %1 <> -32767";

// Binds the values to parameters 1, 2 and so on in order, and reads each row's first two columns
// as DBCD and CD.
QList<TVmSrPatientKey> KeysOf(TVmSrDatabase &db, const QString &sql, const QVariantList &binds = {})
{
    TVmSrQuery query(db.Handle(), sql);
    for (int i = 0; i < binds.size(); ++i)
        query.Bind(i + 1, binds.at(i));
    QList<TVmSrPatientKey> keys;
    while (query.Step())
        keys.append({query.Value(0).toInt(), query.Value(1).toInt()});
    return keys;
}

// The registry's patients of the given codes, in the codes' order; codes
// are matched on the patient code alone, whatever the database.
QList<TVmSrPatientKey> PatientsOfCodes(TVmSrDatabase &db, const QList<qint32> &codes)
{
    // Checked before the SQL is built, so an over-long list throws and no query runs.
    if (codes.size() > VmSr_MaxCodesPerCall)
        throw Exception(QStringLiteral("Слишком много кодов пациентов в одном вызове: %1").arg(codes.size()));
    QStringList items;
    for (qint32 code : codes)
        items << QString::number(code);
    // The codes go as one JSON array and W.key is each code's position, so patients follow the
    // codes' order. A code found in several databases gives one key per database, ordered by DBCD;
    // a repeated code gives its patients again; an empty list gives none.
    return KeysOf(db,
                  QStringLiteral("SELECT Id.DBCD, Id.CD FROM json_each(?) AS W JOIN Id ON Id.CD = W.value "
                                 "ORDER BY W.key, Id.DBCD"),
                  {QStringLiteral("[%1]").arg(items.join(QLatin1Char(',')))});
}

// The Integer elements of a one-dimensional code array; null gives none.
QList<qint32> CodesOfArray(const QVariant &value)
{
    QList<qint32> codes;
    if (value.isNull() || !value.isValid())
        return codes;
    const TZVarArray array = value.value<TZVarArray>();
    if (array.ElemType != TZVarArray::varInteger || array.Bounds.size() != 1 || !array.IsConsistent())
        throw Exception(QStringLiteral("Коды пациентов переданы не массивом целых чисел"));
    for (qint64 i = 0; i < array.ElemCount(); ++i)
        codes.append(qFromLittleEndian<qint32>(array.Data.constData() + i * 4));
    return codes;
}

// "1,2,3": every item must be a whole number.
QList<qint32> CodesOfText(const QString &text)
{
    QList<qint32> codes;
    // Items are trimmed before conversion, so "1, 2 ,3" gives 1, 2, 3. An empty or non-numeric
    // item, as in "1,,3" or a wholly empty text, fails the whole list, quoting at most 20
    // characters of it.
    const QStringList items = text.split(QLatin1Char(','));
    for (const QString &item : items) {
        bool ok = false;
        const qint32 code = item.trimmed().toInt(&ok);
        if (!ok)
            throw Exception(QStringLiteral("Неверный код пациента в списке: \"%1\"").arg(item.left(20)));
        codes.append(code);
    }
    return codes;
}

QVariant WL_Prepare(TVmSrCall &call)
{
    QList<TVmSrPatientKey> &list = call.Session.State<TVmSrPatientState>().WorkingList;
    // A patient is on record when neither the unregistration date nor the death date is set.
    const QString onRecord = QStringLiteral("NOT (%1) AND NOT (%2)")
                                 .arg(QString::fromLatin1(NotNullSDate).arg(QStringLiteral("P.UnRegSDate")),
                                      QString::fromLatin1(NotNullSDate).arg(QStringLiteral("P.DeathSDate")));
    // Joined to Patient so the conditions may name its columns; the keys come sorted by database,
    // then code.
    const QString base = QStringLiteral("SELECT Id.DBCD, Id.CD FROM Id JOIN Patient AS P ON P.DBCD = Id.DBCD "
                                        "AND P.CD = Id.CD WHERE %1 ORDER BY Id.DBCD, Id.CD");
    switch (call.Int(ZArg::WL_Prepare::LoadKind)) {
    case lkStart:
        list.clear();
        break;
    case lkCodes:
        list = PatientsOfCodes(call.Db, CodesOfArray(call.Arg(ZArg::WL_Prepare::Codes)));
        break;
    case lkAll:
        list = KeysOf(call.Db, QStringLiteral("SELECT DBCD, CD FROM Id ORDER BY DBCD, CD"));
        break;
    case lkOnRecord:
        list = KeysOf(call.Db, base.arg(onRecord));
        break;
    case lkDead:
        list = KeysOf(call.Db, base.arg(QString::fromLatin1(NotNullSDate).arg(QStringLiteral("P.DeathSDate"))));
        break;
    case lkLeft:
    case lkNotConfirmed:
    case lkBasalioma:
        // The kind picks its reason code from UnRegReasons: kind 6 binds 2, selecting the patients
        // taken off with that reason.
        list = KeysOf(call.Db, base.arg(QStringLiteral("P.UnRegTp = ?")),
                      {UnRegReasons.value(call.Int(ZArg::WL_Prepare::LoadKind))});
        break;
    default:
        break; // nothing prepared: the list stays as it was
    }
    call.SetCode(ZVmSr_Ok);
    return QVariant();
}

QVariant WL_PrepareCodes(TVmSrCall &call)
{
    const QString text = call.Text(ZArg::WL_PrepareCodes::Codes).trimmed();
    QList<TVmSrPatientKey> &list = call.Session.State<TVmSrPatientState>().WorkingList;
    // "-1" empties the list; any other text goes through CodesOfText.
    if (text == QLatin1String("-1"))
        list.clear();
    else
        list = PatientsOfCodes(call.Db, CodesOfText(text));
    return QVariant();
}

// The patients of the titled working-list print's current portion, in the
// list's order.
class TVmSrPrintState : public TVmSrSessionState
{
public:
    // Set only by PrintWL_Prepare; the print providers read it and never change it.
    QList<TVmSrPatientKey> Patients;
};

QVariant PrintWL_Prepare(TVmSrCall &call)
{
    const QString text = call.Text(ZArg::PrintWL_Prepare::Codes).trimmed();
    // An empty text skips CodesOfText, which would refuse it, and leaves no patients, so the
    // providers return no rows.
    call.Session.State<TVmSrPrintState>().Patients =
        text.isEmpty() ? QList<TVmSrPatientKey>() : PatientsOfCodes(call.Db, CodesOfText(text));
    return QVariant();
}

// Rows of the portion's patients from one table, joined to the
// identification for the user's rights; ASelect names the columns of T.
QByteArray ReadPrintRows(TVmSrProviderRead &read, const QString &ATable, const QString &APatientColumn,
                         const QString &ASelect, const QStringList &AKey, const QStringList &AHidden)
{
    // The keys go as a JSON array of [DBCD, CD] pairs; ->> 0 and ->> 1 take the pair's items to
    // match Id, and T is joined on DBCD and APatientColumn. Rows follow the pairs' order, and a
    // patient the rights' condition on Id excludes gives no rows.
    TVmSrQuery query(
        read.Db.Handle(),
        QStringLiteral("SELECT %1 FROM json_each(?) AS W JOIN Id ON Id.DBCD = W.value ->> 0 "
                       "AND Id.CD = W.value ->> 1 JOIN %2 AS T ON T.DBCD = Id.DBCD AND T.%3 = Id.CD "
                       "WHERE %4 ORDER BY W.key")
            .arg(ASelect, ATable, APatientColumn, read.Session.Rights().PatientCondition(QStringLiteral("Id"))));
    QStringList keys;
    for (const TVmSrPatientKey &key : read.Session.State<TVmSrPrintState>().Patients)
        keys << QStringLiteral("[%1,%2]").arg(key.DBCD).arg(key.CD);
    query.Bind(1, QStringLiteral("[%1]").arg(keys.join(QLatin1Char(','))));
    return ZVmSrQueryPacket(query, read.MaxRecords, read.Limits, AKey, AHidden);
}

} // namespace

void ZVmSrRegisterWorkListService(TVmSrDispatcher &dispatcher)
{
    // The methods and providers need only a login; what a print row shows is limited by the rights
    // inside ReadPrintRows.
    dispatcher.RegisterMethod(ZDisp::WL_Prepare, TVmSrAccess::LoggedIn, WL_Prepare);
    dispatcher.RegisterMethod(ZDisp::WL_PrepareCodes, TVmSrAccess::LoggedIn, WL_PrepareCodes);
    dispatcher.RegisterMethod(ZDisp::PrintWL_Prepare, TVmSrAccess::LoggedIn, PrintWL_Prepare);
    dispatcher.RegisterProvider(
        QStringLiteral("Provider_PrintWL_SuppInfo"), TVmSrAccess::LoggedIn, [](TVmSrProviderRead &read) {
            // The address is identification data.
            const QStringList hidden =
                read.Session.Rights().SeesIdentification() ? QStringList() : QStringList{QStringLiteral("SuppInfo")};
            return ReadPrintRows(read, QStringLiteral("Id"), QStringLiteral("CD"),
                                 QStringLiteral("T.CD, T.SuppInfo, T.DBCD"),
                                 {QStringLiteral("DBCD"), QStringLiteral("CD")}, hidden);
        });
    dispatcher.RegisterProvider(QStringLiteral("Provider_PrintWL_Patient"), TVmSrAccess::LoggedIn,
                                [](TVmSrProviderRead &read) {
                                    return ReadPrintRows(read, QStringLiteral("Patient"), QStringLiteral("CD"),
                                                         QStringLiteral("T.CD, T.RegionCD, T.AreaCD, T.SubAreaCD, "
                                                                        "T.RegSDate, T.RegTP, T.UnRegSDate, "
                                                                        "T.UnRegTp, T.DBCD"),
                                                         {QStringLiteral("DBCD"), QStringLiteral("CD")}, {});
                                });
    dispatcher.RegisterProvider(
        QStringLiteral("Provider_PrintWL_Ds"), TVmSrAccess::LoggedIn, [](TVmSrProviderRead &read) {
            // A patient may have several diagnosis rows, so DsCD completes the key.
            return ReadPrintRows(read, QStringLiteral("Ds"), QStringLiteral("PatientCD"),
                                 QStringLiteral("T.PatientCD, T.DsCD, T.DsSDate, T.Main, "
                                                "T.Top, T.IsInfo, T.Stage, T.DBCD"),
                                 {QStringLiteral("DBCD"), QStringLiteral("PatientCD"), QStringLiteral("DsCD")}, {});
        });
}
