/*
 * Serves the population registry: the year list from POPINFO, the per-territory, per-sex age rows
 * from POPDATA for the year chosen with PopYear_Select, and a fields-only packet for the editor's
 * five-year view. It also registers methods that add, delete and save years. PopYear_Select stores
 * the year in the session's TVmSrPopState, and Provider_PopData reads that stored year, so the
 * client selects a year before fetching its rows. Every change first checks the user's USysOpt
 * bits in USERINFO and runs in a transaction. Saves go through ZVmSrApplyDelta with a check that
 * lets only the figures change.
 */
#include "standin_server/VmSrPopService.h"
#include "standin_server/VmSrDeltaApply.h"
#include "standin_server/VmSrDispatcher.h"
#include "standin_server/VmSrPopGroups.h"
#include "standin_server/VmSrProvider.h"
#include <algorithm>

namespace {

// Sex codes of the rows a new year gets.
constexpr qint16 SexMale = 1;
constexpr qint16 SexFemale = 2;
// A new year starts by single years of age with 85 and over the last group.
constexpr qint16 DefaultLastGroup = 17;
// One slot column per index, G_0 to G_100.
constexpr int SlotCount = 101;
// Bits of USysOpt: read-only, and editing of the registry's references.
constexpr qint32 RightReadOnly = 1 << 0;
constexpr qint32 RightEditRU = 1 << 1;

// These columns come in this order in every insert, so the binds give SDate and AddSDate the day,
// then UserCd and AddUserCd the user.
const QString AuditColumns = QStringLiteral("SDate, AddSDate, UserCd, AddUserCd");

// The year the session's last PopYear_Select chose.
struct TVmSrPopState : TVmSrSessionState
{
    // Stays -1 until the session calls PopYear_Select; PopYear_Add accepts no such year.
    qint32 Year = -1;
};

QString SlotColumns()
{
    QStringList columns;
    for (int i = 0; i < SlotCount; ++i)
        columns << QStringLiteral("G_%1").arg(i);
    return columns.join(QStringLiteral(", "));
}

QByteArray ReadPopInfo(TVmSrProviderRead &read)
{
    TVmSrQuery query(read.Db.Handle(),
                     QStringLiteral("SELECT DBCD, Year_, IsFullInfo_Region, LastGroup_Region, IsFullInfo_Area, "
                                    "LastGroup_Area, MCount, FCount, %1 FROM POPINFO ORDER BY DBCD, Year_")
                         .arg(AuditColumns));
    // DBCD and Year_ are the key fields of the list's packet.
    return ZVmSrQueryPacket(query, read.MaxRecords, read.Limits, {QStringLiteral("DBCD"), QStringLiteral("Year_")});
}

QByteArray ReadPopData(TVmSrProviderRead &read)
{
    TVmSrQuery query(read.Db.Handle(),
                     QStringLiteral("SELECT %1, Sex, AreaCd, Year_, DBCD, %2 FROM POPDATA WHERE Year_ = ? "
                                    "ORDER BY AreaCd, Sex")
                         .arg(SlotColumns(), AuditColumns));
    // The year comes from the session's last PopYear_Select, not from the request.
    query.Bind(1, read.Session.State<TVmSrPopState>().Year);
    return ZVmSrQueryPacket(
        query, read.MaxRecords, read.Limits,
        {QStringLiteral("DBCD"), QStringLiteral("Year_"), QStringLiteral("AreaCd"), QStringLiteral("Sex")});
}

// The five-year group view the editor builds in memory: its fields only.
QByteArray ReadPopDataTmp(TVmSrProviderRead &)
{
    // Declares G0 to G4 and GInall as integers, GName as a six-character string and CD as the key.
    // No query runs, and MetadataOnly marks the packet as carrying fields only.
    TDataPacket packet;
    for (const char *name : {"G0", "G1", "G2", "G3", "G4", "GInall"})
        packet.Fields.append({QLatin1String(name), ftInteger, 0, 0});
    packet.Fields.append({QStringLiteral("GName"), ftString, 6, 0});
    packet.Fields.append({QStringLiteral("CD"), ftSmallint, 0, pfaKey});
    packet.MetadataOnly = true;
    return packet.Encode();
}

// Population may be changed only by a user allowed to edit the registry's
// references.
bool MayEdit(TVmSrCall &call)
{
    TVmSrQuery query(call.Db.Handle(), QStringLiteral("SELECT USysOpt FROM USERINFO WHERE CD = ?"));
    query.Bind(1, call.Session.UserCd());
    // A user with no USERINFO row counts as having no bits, and so is refused.
    const qint32 rights = query.Step() ? query.Value(0).toInt() : 0;
    // Both conditions must hold: rights 2 may edit, while rights 3 (edit but read-only) and rights
    // 1 are refused.
    if ((rights & RightEditRU) && !(rights & RightReadOnly))
        return true;
    call.SetCode(ZVmSr_Error, QStringLiteral("Нет прав на изменение данных о численности населения"));
    return false;
}

// A year is stored while either table holds a row of it: a year whose list
// row is gone but whose rows are left can be deleted, and is not added twice.
bool YearExists(TVmSrDatabase &db, qint32 year)
{
    // ?1 appears in both halves, so one bind serves both; Step is true as soon as either table
    // yields a row.
    TVmSrQuery query(db.Handle(), QStringLiteral("SELECT 1 FROM POPINFO WHERE Year_ = ?1 "
                                                 "UNION ALL SELECT 1 FROM POPDATA WHERE Year_ = ?1"));
    query.Bind(1, year);
    return query.Step();
}

QVariant PopYear_Add(TVmSrCall &call)
{
    const qint32 year = call.Int(ZArg::PopYear_Add::Year);
    // Rights are checked before the year, so a user without them gets the rights message even for
    // an invalid year.
    if (!MayEdit(call))
        return QVariant();
    // Only years 1950 to 2049 inclusive are accepted.
    if (year < 1950 || year > 2049) {
        call.SetCode(ZVmSr_Error, QStringLiteral("Введен неверный год!"));
        return QVariant();
    }
    // Both tables are checked, so a year left with rows in only one of them is refused rather than
    // added again.
    if (YearExists(call.Db, year)) {
        call.SetCode(ZVmSr_Error, QStringLiteral("Данные о численности населения за %1 год уже есть").arg(year));
        return QVariant();
    }
    TVmSrTransaction transaction(call.Db);
    const QVariant today = ZVmSrToday();
    const QVariant user = call.Session.UserCd();
    // Inserts one POPINFO row per SYSINFO row, with both last groups set to DefaultLastGroup and
    // both counts set to zero.
    TVmSrQuery info(call.Db.Handle(),
                    QStringLiteral("INSERT INTO POPINFO (DBCD, Year_, IsFullInfo_Region, LastGroup_Region, "
                                   "IsFullInfo_Area, LastGroup_Area, MCount, FCount, %1) "
                                   "SELECT DBCD, ?, 1, ?, 1, ?, 0, 0, ?, ?, ?, ? FROM SYSINFO")
                        .arg(AuditColumns));
    info.Bind(1, year).Bind(2, DefaultLastGroup).Bind(3, DefaultLastGroup);
    info.Bind(4, today).Bind(5, today).Bind(6, user).Bind(7, user).Exec();
    // Empty rows of both sexes for the region and every district.
    TVmSrQuery rows(call.Db.Handle(), QStringLiteral("INSERT INTO POPDATA (Sex, AreaCd, Year_, DBCD, %1) "
                                                     "SELECT S.Sex, T.AreaCd, ?, I.DBCD, ?, ?, ?, ? FROM SYSINFO AS I, "
                                                     "(SELECT 0 AS AreaCd UNION SELECT CD FROM AREA) AS T, "
                                                     "(SELECT ? AS Sex UNION SELECT ?) AS S")
                                          .arg(AuditColumns));
    // The rows are the cross product of the SYSINFO rows, territory 0 plus each AREA code, and the
    // two sexes. With one SYSINFO row and three districts that makes 4 × 2 = 8 rows. The slot
    // columns are not listed, so they take the table's defaults.
    rows.Bind(1, year).Bind(2, today).Bind(3, today).Bind(4, user).Bind(5, user);
    rows.Bind(6, SexMale).Bind(7, SexFemale).Exec();
    transaction.Commit();
    call.SetCode(ZVmSr_Ok);
    return QVariant();
}

QVariant PopYear_Delete(TVmSrCall &call)
{
    const qint32 year = call.Int(ZArg::PopYear_Delete::Year);
    if (!MayEdit(call))
        return QVariant();
    if (!YearExists(call.Db, year)) {
        call.SetCode(ZVmSr_Error, QStringLiteral("Данные о численности населения за %1 год не найдены").arg(year));
        return QVariant();
    }
    TVmSrTransaction transaction(call.Db);
    // Deletes from POPDATA first, then POPINFO, inside the one transaction; a year held by only
    // one of the tables is deleted all the same.
    for (const char *table : {"POPDATA", "POPINFO"}) {
        TVmSrQuery del(call.Db.Handle(), QStringLiteral("DELETE FROM %1 WHERE Year_ = ?").arg(QLatin1String(table)));
        del.Bind(1, year).Exec();
    }
    transaction.Commit();
    call.SetCode(ZVmSr_Ok);
    return QVariant();
}

// Years come and go only through PopYear_Add and PopYear_Delete: a save
// changes the figures of existing rows, never the registry, year,
// territory or sex a row belongs to, each changed row stamped with the
// server's day and the session's user.
TVmSrDeltaTarget PopTarget(TVmSrCall &call, const QString &table, const QStringList &keys)
{
    TVmSrDeltaTarget target;
    target.Table = table;
    target.KeyFields = keys;
    target.Stamp = TVmSrAuditStamp{call.Session.UserCd(), ZVmSrToday()};
    // Runs for each change in the delta; inserts and deletes are refused outright.
    target.Check = [keys](const TDeltaPacket &packet, const TDeltaChange &change) {
        if (change.Kind != dkModify)
            throw EDatabaseError(QStringLiteral("Данные о численности населения можно только изменять"));
        for (const QString &key : keys) {
            // If a key is absent from the packet, its index is out of range, QList::value returns
            // false, and that key is passed over.
            const int i = PacketFieldIndex(packet.Fields, key);
            // A key field counts as moved only when it is marked changed and its new value differs
            // from the old one; writing back the same value passes.
            if (change.Changed.value(i) && change.Cur.value(i) != change.Orig.value(i))
                throw EDatabaseError(QStringLiteral("Строку данных о численности населения нельзя перенести в другой "
                                                    "год, район, пол или регистр: изменяются только численности"));
        }
    };
    return target;
}

QVariant PopData_Save(TVmSrCall &call)
{
    if (!MayEdit(call))
        return QVariant();
    // Both targets are built before the transaction, so they carry the same user and day in their
    // audit stamp.
    const TVmSrDeltaTarget targets[] = {
        PopTarget(call, QStringLiteral("POPINFO"), {QStringLiteral("DBCD"), QStringLiteral("Year_")}),
        PopTarget(call, QStringLiteral("POPDATA"),
                  {QStringLiteral("DBCD"), QStringLiteral("Year_"), QStringLiteral("AreaCd"), QStringLiteral("Sex")}),
    };
    try {
        TVmSrTransaction transaction(call.Db);
        const TZDispInArg deltas[] = {ZArg::PopData_Save::DeltaPopInfo, ZArg::PopData_Save::DeltaPopData};
        // Either delta may be absent, and a null argument skips its table. An exception from
        // either delta stops the loop before Commit.
        for (int i = 0; i < 2; ++i) {
            if (call.Arg(deltas[i]).isNull())
                continue;
            QByteArray delta = call.Bytes(deltas[i]);
            // A delta is deciphered in place only when the session has data encryption on and also
            // holds a cipher.
            if (call.Session.DataEncryption() && call.Session.Cipher())
                call.Session.Cipher()->Decipher(delta);
            ZVmSrApplyDelta(call.Db, targets[i], delta, call.Limits());
        }
        transaction.Commit();
        call.SetCode(ZVmSr_Ok);
    } catch (const Exception &e) {
        call.SetCode(ZVmSr_Error,
                     QStringLiteral("Ошибка при сохранении данных о численности населения: ") + e.Message());
    }
    return QVariant();
}

QString StoredView(TVmSrDatabase &db, const QString &name)
{
    // sqlite_master keeps the text of each view's CREATE statement. A missing view gives an empty
    // string, which never equals a generated definition.
    TVmSrQuery query(db.Handle(), QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'view' AND name = ?1"));
    query.Bind(1, name);
    return query.Step() ? query.Value(0).toString() : QString();
}

} // namespace

QString ZVmSrPopRowEmptySql()
{
    // Builds "G_0 = 0 AND G_1 = 0 AND ... AND G_100 = 0", with 101 terms.
    QStringList zeros;
    for (int i = 0; i < SlotCount; ++i)
        zeros << QStringLiteral("G_%1 = 0").arg(i);
    return zeros.join(QStringLiteral(" AND "));
}

void ZVmSrAddDistrictPopRows(TVmSrDatabase &db, qint32 areaCd, qint16 userCd)
{
    // Takes every registry, year and sex that has POPDATA rows and a POPINFO row. DISTINCT
    // collapses the territories to one candidate per sex, and NOT EXISTS skips any sex for which
    // the district already has a row. ?2 fills both dates and ?3 both users. For example, a year
    // with rows of sexes 1 and 2 gives the district two new rows.
    TVmSrQuery rows(db.Handle(),
                    QStringLiteral("INSERT INTO POPDATA (Sex, AreaCd, Year_, DBCD, %1) "
                                   "SELECT DISTINCT D.Sex, ?1, D.Year_, D.DBCD, ?2, ?2, ?3, ?3 FROM POPDATA AS D "
                                   "JOIN POPINFO AS I ON I.DBCD = D.DBCD AND I.Year_ = D.Year_ "
                                   "WHERE NOT EXISTS (SELECT 1 FROM POPDATA AS E WHERE E.DBCD = D.DBCD "
                                   "AND E.Year_ = D.Year_ AND E.AreaCd = ?1 AND E.Sex = D.Sex)")
                        .arg(AuditColumns));
    rows.Bind(1, areaCd).Bind(2, ZVmSrToday()).Bind(3, userCd).Exec();
}

void ZVmSrEnsurePopGroupViews(TVmSrDatabase &db)
{
    const QList<TVmSrPopGroupView> views = ZVmSrPopGroupViews();
    // Nothing is done when every stored definition matches the generated text exactly; any
    // difference, or a missing view, rebuilds both.
    if (std::all_of(views.cbegin(), views.cend(),
                    [&db](const TVmSrPopGroupView &view) { return StoredView(db, view.Name) == view.Create; }))
        return;
    QString sql;
    // Drops the views in reverse list order, MZ_POP_DATA before POPGROUPS, because MZ_POP_DATA
    // selects from POPGROUPS. The script then creates them in list order.
    for (auto view = views.crbegin(); view != views.crend(); ++view)
        sql += QStringLiteral("DROP VIEW IF EXISTS %1;\n").arg(view->Name);
    TVmSrTransaction transaction(db);
    db.ExecScript(sql + ZVmSrPopGroupViewsSql());
    transaction.Commit();
}

void ZVmSrRegisterPopService(TVmSrDispatcher &dispatcher)
{
    // Runs on the dispatcher's database while the service registers, before any provider is
    // registered.
    ZVmSrEnsurePopGroupViews(dispatcher.Db());
    dispatcher.RegisterProvider(QStringLiteral("Provider_PopInfo"), TVmSrAccess::LoggedIn, ReadPopInfo);
    dispatcher.RegisterProvider(QStringLiteral("Provider_PopData"), TVmSrAccess::LoggedIn, ReadPopData);
    dispatcher.RegisterProvider(QStringLiteral("Provider_PopDataTmp"), TVmSrAccess::LoggedIn, ReadPopDataTmp);
    dispatcher.RegisterMethod(ZDisp::PopYear_Add, TVmSrAccess::LoggedIn, PopYear_Add);
    dispatcher.RegisterMethod(ZDisp::PopYear_Delete, TVmSrAccess::LoggedIn, PopYear_Delete);
    // Stores the year unchecked; a year with no rows makes Provider_PopData return none.
    dispatcher.RegisterMethod(ZDisp::PopYear_Select, TVmSrAccess::LoggedIn, [](TVmSrCall &call) {
        call.Session.State<TVmSrPopState>().Year = call.Int(ZArg::PopYear_Select::Year);
        return QVariant();
    });
    dispatcher.RegisterMethod(ZDisp::PopData_Save, TVmSrAccess::LoggedIn, PopData_Save);
}
