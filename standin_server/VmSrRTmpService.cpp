/*
 * Reads stored report templates from RTMPS on the session database. The provider lists every
 * template ordered by code. The two methods look up one template by the code in the call's first
 * argument.
 */
#include "standin_server/VmSrRTmpService.h"
#include "standin_server/VmSrDispatcher.h"
#include "standin_server/VmSrProvider.h"
#include "platform/remote/DispCatalogue.h"
#include "platform/core/AnsiText.h"

namespace {

// "Provider_RTmps": every stored template without its data.
QByteArray ReadRTmps(TVmSrProviderRead &read)
{
    TVmSrQuery query(read.Db.Handle(),
                     QStringLiteral("SELECT CD, Tp, GAccess, Name, ID, DataVL FROM RTMPS ORDER BY CD"));
    // CD is marked as the provider's key field.
    return ZVmSrQueryPacket(query, read.MaxRecords, {QStringLiteral("CD")});
}

// A template by its code; an unknown code gives type 0 and no data.
QVariant RTmp_Load(TVmSrCall &call)
{
    TVmSrQuery query(call.Db.Handle(), QStringLiteral("SELECT Tp, GAccess, Name, DataVL FROM RTMPS WHERE CD = ?"));
    query.Bind(1, call.Int(0));
    const bool found = query.Step();
    // Every output is set even for an unknown code, so the client always receives all four values.
    call.Set(QStringLiteral("Tp"), found ? query.Value(0).toInt() : 0);
    call.Set(QStringLiteral("GAccess"), found ? query.Value(1).toInt() : 0);
    // The name is converted from Unicode to the ANSI byte form.
    call.Set(QStringLiteral("Name"), found ? AnsiFromUnicode(query.Value(2).toString()) : QByteArray());
    call.Set(QStringLiteral("Data"), found ? query.Value(3).toByteArray() : QByteArray());
    return QVariant();
}

// The type of a template; -1 for an unknown code.
QVariant RTmp_GetType(TVmSrCall &call)
{
    TVmSrQuery query(call.Db.Handle(), QStringLiteral("SELECT Tp FROM RTMPS WHERE CD = ?"));
    query.Bind(1, call.Int(0));
    // -1 tells an unknown code apart from type 0, which RTmp_Load reports for an unknown code.
    return query.Step() ? query.Value(0).toInt() : -1;
}

} // namespace

void ZVmSrRegisterRTmpService(TVmSrDispatcher &dispatcher)
{
    dispatcher.RegisterProvider(QStringLiteral("Provider_RTmps"), TVmSrAccess::LoggedIn, ReadRTmps);
    dispatcher.RegisterMethod(ZDisp::RTmp_Load, TVmSrAccess::LoggedIn, RTmp_Load);
    dispatcher.RegisterMethod(ZDisp::RTmp_GetType, TVmSrAccess::LoggedIn, RTmp_GetType);
}
