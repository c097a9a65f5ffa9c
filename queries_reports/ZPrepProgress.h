#pragma once
// The progress the drug reports send to the form that started them.
#include <QtGlobal>
#include <functional>

// Progress of a drug report: ZPrep_PRINTSTART once its data are read and the
// library is about to print; while it prints, 1444 with the record counter
// after it was advanced (2 for the first record); 1445 with 0 at the end.
using TZPrepProgress = std::function<void(quint32 AMsg, qint32 ALParam)>;
constexpr quint32 ZPrep_PRINTSTART = 0;
constexpr quint32 ZPrep_WM_PROGRESS = 0x0400 + 420;
constexpr quint32 ZPrep_WM_PROGRESSEND = 0x0400 + 421;
