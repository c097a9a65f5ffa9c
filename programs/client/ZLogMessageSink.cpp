/*
 * A message sink that logs each box as one warning line, with CRLF turned into " / ", and answers
 * with the first of the request's results, or 0 when it has none. ZInstallUnattendedSink installs
 * it only when VELMORA_UNATTENDED is set and not empty.
 */
#include "programs/client/ZLogMessageSink.h"
#include <QString>
#include <QtDebug>

int TZLogMessageSink::Show(const TZMessageRequest &request)
{
    QString text = request.Text;
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" / "));
    qWarning().noquote() << QStringLiteral("СООБЩЕНИЕ %1: %2").arg(request.Title, text);
    return request.Results.isEmpty() ? 0 : request.Results.first();
}

void ZInstallUnattendedSink()
{
    if (qEnvironmentVariableIsEmpty("VELMORA_UNATTENDED"))
        return;
    // Static, so the sink outlives every message box of the run.
    static TZLogMessageSink sink;
    ZSetMessageSink(&sink);
}
