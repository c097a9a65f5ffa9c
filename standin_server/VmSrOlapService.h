#pragma once
// Analytic tables: the client sends the SELECT text of a table (328), the
// session keeps it, and the provider "DSP_OLAP" runs it read-only when the
// client fetches, first for the field descriptions and then for the rows.
// The text reads the patients' tables only as the user may see them: his
// access level and districts, and no identification data without the
// right. The rows go in clear, as the analytic dataset reads them.
// The layouts of the cross-table templates are read by every user of the
// analytic tables and replaced only by the template's author or an
// administrator (371, 372).
class TVmSrDispatcher;

// The longest SELECT text of a table, in characters.
constexpr int VmSr_MaxOlapSqlLength = 200000;

void ZVmSrRegisterOlapService(TVmSrDispatcher &dispatcher);
