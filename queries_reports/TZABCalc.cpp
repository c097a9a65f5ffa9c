#include "queries_reports/TZABCalc.h"
#include "codec/ZSystem.h"
#include "session/IVmServer6JDDisp.h"

TZValueResult<QVariant> TZABCalc::Calc(QVariantList AArgs) const
{
    if (!FServer)
        throw EZRuntimeError(QStringLiteral("Нет соединения с сервером!"));
    const IVmServer6JDDisp server(FServer);
    if (server.InvokeForCode(ZDisp::Rep_AB_Calc, AArgs) != ZVmSr_Ok)
        return TZResult::Refused(IVmServer6JDDisp::ResultText(ZDisp::Rep_AB_Calc, AArgs));
    // A done calculation's text tells what it left out and which rates it
    // left blank for want of population.
    return ZWithWarning(ZDispOut(AArgs, ZArg::Rep_AB_Calc::Result),
                        IVmServer6JDDisp::ResultText(ZDisp::Rep_AB_Calc, AArgs));
}
