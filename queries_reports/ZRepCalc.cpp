/*
 * Wraps the server's report methods: ZRepInvoke refuses a missing connection and returns the
 * method's code, and ZRepCalc turns that code and the method's result text into a raised error or
 * a result, where a text of only whitespace gives an empty result.
 */
#include "queries_reports/ZRepCalc.h"
#include "codec/ZSystem.h"
#include "session/IVmServer6JDDisp.h"

qint32 ZRepInvoke(IAppServer *AServer, qint32 ADispId, QVariantList &AArgs)
{
    if (!AServer)
        throw EZRuntimeError(QStringLiteral("Нет соединения с сервером!"));
    return IVmServer6JDDisp(AServer).InvokeForCode(ADispId, AArgs);
}

TZResult ZRepCalc(IAppServer *AServer, qint32 ADispId, QVariantList &AArgs)
{
    const qint32 code = ZRepInvoke(AServer, ADispId, AArgs);
    const QString text = IVmServer6JDDisp::ResultText(ADispId, AArgs);
    if (code != ZVmSr_Ok)
        throw EZRuntimeError(text, code);
    return text.trimmed().isEmpty() ? TZResult() : TZResult::Notice(text);
}
