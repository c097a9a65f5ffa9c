/*
 * Reads the server's facts from the out-arguments of a single GetServerInfo call into a
 * TZServerInfo.
 */
#include "session/ZServerInfo.h"
#include "session/IVmServer6JDDisp.h"

TZServerInfo ZGetServerInfo(IAppServer *AServer)
{
    TZServerInfo info;
    // Without a server, every field keeps its default.
    if (!AServer)
        return info;
    // Eight slots receive the call's out-arguments; the reserved ones carry the service pack, the
    // version and the system name.
    QVariantList args(8);
    IVmServer6JDDisp(AServer).Invoke(ZDisp::GetServerInfo, args);
    info.FileVersion = ZDispOut(args, ZArg::GetServerInfo::FileVersion).toString();
    info.ProductVersion = ZDispOut(args, ZArg::GetServerInfo::ProductVersion).toString();
    info.Platform = ZDispOut(args, ZArg::GetServerInfo::Platform).toInt();
    info.Product = ZDispOut(args, ZArg::GetServerInfo::Product).toInt();
    info.ServicePack = ZDispOut(args, ZArg::GetServerInfo::Reserved1).toString();
    info.Build = ZDispOut(args, ZArg::GetServerInfo::Build).toInt();
    info.Version = ZDispOut(args, ZArg::GetServerInfo::Reserved2).toInt();
    info.OSName = ZDispOut(args, ZArg::GetServerInfo::Reserved3).toString();
    return info;
}
