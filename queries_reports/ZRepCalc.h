#pragma once
// The server's calculations behind the report-choice window: the forms 7
// and 35, the rates table and the patients of one cell of a form.
#include "platform/core/TZResult.h"
#include <QVariantList>
#include <QtGlobal>

class IAppServer;

// Runs a report method that ends with "Code" and "Text"; the out-arguments
// come back in AArgs. Its code; the end of the session raises
// EZRuntimeError_VmSrTerminate, no server EZRuntimeError.
qint32 ZRepInvoke(IAppServer *AServer, qint32 ADispId, QVariantList &AArgs);
// The same for a calculation: a refusal raises EZRuntimeError with the
// server's text and code; a done calculation carries the server's text as
// a notice (the rows it left out), or nothing.
TZResult ZRepCalc(IAppServer *AServer, qint32 ADispId, QVariantList &AArgs);
