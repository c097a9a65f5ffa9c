#pragma once
// The server's calculation of the age-band reports: it counts the cases of
// the chosen criteria and hands back the table the report prints.
#include "platform/core/TZResult.h"
#include <QVariant>
#include <QVariantList>

class IAppServer;

class TZABCalc
{
public:
    explicit TZABCalc(IAppServer *AServer) : FServer(AServer) {}

    // AArgs: the in-arguments of Rep_AB_Calc. The counted table with the
    // server's notice of the rows it left out, or a refusal with the
    // server's text; no server raises EZRuntimeError.
    TZValueResult<QVariant> Calc(QVariantList AArgs) const;

private:
    IAppServer *FServer;
};
