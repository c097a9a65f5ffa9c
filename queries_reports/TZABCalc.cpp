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
    TZValueResult<QVariant> counted(ZDispOut(AArgs, ZArg::Rep_AB_Calc::Result));
    // A done calculation's text tells what it left out.
    if (const QString note = IVmServer6JDDisp::ResultText(ZDisp::Rep_AB_Calc, AArgs); !note.trimmed().isEmpty())
        counted.Notes << TZNote{TZNote::nkInfo, note};
    return counted;
}
