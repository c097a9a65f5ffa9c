/*
 * Registers two calls for logged-in sessions: saving the single system data row, and reporting the
 * server's version facts and host system. A save first checks the caller's user type. Then, inside
 * one transaction, it reads the stored region, deciphers the delta when the session encrypts data,
 * and applies the delta to SYSINFO with a check on each change and a referred-rows check. Last, it
 * compares the stored region with the one the client sent. Any exception in the transaction
 * becomes an error code carrying its message.
 */
#include "standin_server/VmSrSysSettingsService.h"
#include "standin_server/VmSrDeltaApply.h"
#include "standin_server/VmSrDispatcher.h"
#include "standin_server/VmSrRefService.h"
#include <QSysInfo>

namespace {

constexpr qint16 AdminUType = 30;
constexpr qint32 RegionShift = 24; // the region is the top byte of DBCD

// False when the session's user code has no USERINFO row, because Step then finds nothing.
bool IsAdministrator(TVmSrCall &call)
{
    TVmSrQuery query(call.Db.Handle(), QStringLiteral("SELECT UType FROM USERINFO WHERE CD = ?"));
    query.Bind(1, call.Session.UserCd());
    return query.Step() && query.Value(0).toInt() >= AdminUType;
}

// Returns 0, meaning no region yet, both for an empty SYSINFO table and for a stored 0.
qint32 StoredRegion(TVmSrDatabase &db)
{
    TVmSrQuery query(db.Handle(), QStringLiteral("SELECT RegionCD FROM SYSINFO"));
    return query.Step() ? query.Value(0).toInt() : 0;
}

// The one row, numbered 1, may only be modified; a region, once set, stays,
// and the database code always carries the row's region in its top byte.
void CheckSysInfoChange(qint32 storedRegion, const TDeltaPacket &packet, const TDeltaChange &change)
{
    if (change.Kind != dkModify)
        throw EDatabaseError(QStringLiteral("Системные данные можно только изменить"));
    const QVariant one = ZVmSrWrittenValue(packet, change, QStringLiteral("ONE"));
    // ONE is checked only when the packet carries that field at all. Its written value must then
    // be a non-null 1, so a change that leaves ONE out passes this step.
    if (PacketFieldIndex(packet.Fields, QStringLiteral("ONE")) >= 0 && (one.isNull() || one.toLongLong() != 1))
        throw EDatabaseError(QStringLiteral("Номер строки системных данных (ONE) всегда равен 1"));
    const qint32 region = ZVmSrDeltaValue(packet, change.Cur, QStringLiteral("RegionCD")).toInt();
    // A stored region of 0 lets any region through; once one is stored, the new value must equal
    // it.
    if (storedRegion > 0 && region != storedRegion)
        throw EDatabaseError(QStringLiteral("Регион уже задан и не может быть изменен"));
    // The region must fit the one byte it takes in DBCD.
    if (region < 0 || region > 255)
        throw EDatabaseError(QStringLiteral("Неверный код региона: %1").arg(region));
    const QVariant dbcd = ZVmSrDeltaValue(packet, change.Cur, QStringLiteral("DBCD"));
    // For region 5, DBCD must be 5 << 24 = 83886080; for region 0 it must be 0. Any lower bits set
    // in DBCD fail the comparison.
    if (dbcd.toLongLong() != (qint64(region) << RegionShift))
        throw EDatabaseError(QStringLiteral("Код базы данных не соответствует региону"));
}

// 307: saves the system data row in one transaction.
QVariant SysInfo_Save(TVmSrCall &call)
{
    if (!IsAdministrator(call)) {
        call.SetCode(ZVmSr_Error, QStringLiteral("Изменять системные настройки может только администратор!"));
        return QVariant();
    }
    QByteArray delta = call.Bytes(ZArg::SysInfo_Save::Delta);
    const qint32 region = call.Int(ZArg::SysInfo_Save::RegionCD);
    // Refused as soon as any region is stored, even when it equals the one sent.
    const bool firstTimeRegion = call.Bool(ZArg::SysInfo_Save::FirstTimeRegion);
    try {
        TVmSrTransaction transaction(call.Db);
        // Read inside the transaction, so the checks below and the delta see the same state.
        const qint32 storedRegion = StoredRegion(call.Db);
        if (firstTimeRegion && storedRegion > 0)
            throw EDatabaseError(QStringLiteral("Регион уже задан и не может быть изменен"));
        // An empty delta writes nothing, but the region comparison below still runs.
        if (!delta.isEmpty()) {
            if (call.Session.DataEncryption() && call.Session.Cipher())
                call.Session.Cipher()->Decipher(delta);
            TVmSrDeltaTarget target;
            target.Table = QStringLiteral("SYSINFO");
            target.KeyFields = {QStringLiteral("RegionCD")};
            target.Check = [storedRegion](const TDeltaPacket &packet, const TDeltaChange &change) {
                CheckSysInfoChange(storedRegion, packet, change);
            };
            target.Applied = [&call]() {
                ZVmSrCheckReferredRowsStand(call.Db, QStringLiteral("SYSINFO"), QStringLiteral("1 = 1"), {});
            };
            ZVmSrApplyDelta(call.Db, target, delta);
        }
        // Checked after the delta. With client region 5, an empty delta and no stored region,
        // StoredRegion gives 0 and the save fails.
        if (StoredRegion(call.Db) != region)
            throw EDatabaseError(QStringLiteral("Код региона не совпадает с сохраненным"));
        transaction.Commit();
        call.SetCode(ZVmSr_Ok);
    } catch (const Exception &e) {
        call.SetCode(ZVmSr_Error, QStringLiteral("Ошибка при сохранении системных данных: ") + e.Message());
    }
    return QVariant();
}

// 335: the server's versions and the machine it runs on. The platform and
// product codes name no Windows here (0 and 14, "a later version"); the
// last text carries the server's own name of its system, which the client
// shows in place of the code's name.
QVariant GetServerInfo(TVmSrCall &call)
{
    const QString version = QStringLiteral("6.4.1.1");
    call.Set(ZArg::GetServerInfo::FileVersion, version);
    call.Set(ZArg::GetServerInfo::ProductVersion, QStringLiteral("6.4"));
    call.Set(ZArg::GetServerInfo::Platform, 0);
    call.Set(ZArg::GetServerInfo::Product, 14);
    call.Set(ZArg::GetServerInfo::Reserved1, QString());
    call.Set(ZArg::GetServerInfo::Build, 0);
    call.Set(ZArg::GetServerInfo::Reserved2, 0);
    call.Set(ZArg::GetServerInfo::Reserved3, QSysInfo::prettyProductName() + QStringLiteral(", ")
                                                 + QSysInfo::kernelType() + QLatin1Char(' ')
                                                 + QSysInfo::kernelVersion());
    return QVariant();
}

} // namespace

// GetServerInfo is open to every logged-in session; SysInfo_Save checks for an administrator
// itself.
void ZVmSrRegisterSysSettingsService(TVmSrDispatcher &dispatcher)
{
    dispatcher.RegisterMethod(ZDisp::SysInfo_Save, TVmSrAccess::LoggedIn, SysInfo_Save);
    dispatcher.RegisterMethod(ZDisp::GetServerInfo, TVmSrAccess::LoggedIn, GetServerInfo);
}
