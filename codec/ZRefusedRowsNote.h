#pragma once
// The note on tumour rows the registration card refuses, which a report or
// an analytic table leaves out of its figures, worded alike by the stand-in's
// reports and the analytic tables.
#include <QString>
#include <array>

// Why the card refuses a tumour row.
enum TZRefusedReason { rrNone, rrSiteOfOtherSex, rrDeathBeforeDiagnosis, rrDeadWithoutDiagnosisDate, rrCount };

// The rows left out by reason (rrNone counts nothing); empty when none.
QString ZRefusedRowsNote(const std::array<int, rrCount> &counts);
