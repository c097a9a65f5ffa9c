#pragma once
// A PDF file written whole or not at all: the pages are drawn into a
// temporary file beside it, which takes its name once complete
// (TZFileReplacement). A file that stood there stays as it was when the
// write fails, and the failure is raised as EReportError, AFailure followed
// by the reason in the user's words (a full disk, a name too long, no right).
#include <QString>
#include <functional>

class QPdfWriter;

void ZWritePdfFile(const QString &AFileName, const QString &AFailure, const std::function<void(QPdfWriter &)> &APaint);
