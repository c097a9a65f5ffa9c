#pragma once
// The template file: our own small XML form of a report's pages, bands and
// objects. A file that cannot be read raises EReportError naming the file,
// the line and what is wrong; nothing half-read is kept.
#include "platform/core/SysUtils.h"
#include "platform/report/ReportObjects.h"
#include <QByteArray>

class EReportError : public Exception
{
public:
    using Exception::Exception;
};

// Reads a template; `source` names it in error messages.
std::vector<std::unique_ptr<TZReportPage>> ZReadReportTemplate(const QByteArray &xml, const QString &source);
