/*
 * Registers a provider, open to any logged-in client, that reads the listed SYSINFO columns and
 * packs the result within the caller's record count and limits.
 */
#include "standin_server/VmSrSysService.h"
#include "standin_server/VmSrDispatcher.h"
#include "standin_server/VmSrProvider.h"

namespace {

// "Provider_SysInfo": the one row of system data.
QByteArray ReadSysInfo(TVmSrProviderRead &read)
{
    TVmSrQuery query(read.Db.Handle(),
                     QStringLiteral("SELECT RegionCD, OrgName, CurrYear, MapNumberTP, BoolValues, SuppInfo, DBCD, "
                                    "LocDBCD, BasicLocDB, DBVERINFO FROM SYSINFO"));
    return ZVmSrQueryPacket(query, read.MaxRecords, read.Limits);
}

} // namespace

void ZVmSrRegisterSysService(TVmSrDispatcher &dispatcher)
{
    dispatcher.RegisterProvider(QStringLiteral("Provider_SysInfo"), TVmSrAccess::LoggedIn, ReadSysInfo);
}
