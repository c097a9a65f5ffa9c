#pragma once
// The editions of the TNM classification with the days they were in force;
// the diagnosis editor asks for the edition of a diagnosis date.
#include "foundation/CommDX.h"
#include "foundation/ZDataSetFields.h"
#include <QList>

class IAppServer;
class TClientDataSet;

struct TZTNMInfo
{
    qint16 Edition = 0;
    SDate BegSDate = ZNullSDate; // first day
    SDate EndSDate = ZNullSDate; // last day; ZNullSDate for an open end
};

class TZTNM
{
public:
    TZTNM() = default;
    TZTNM(const TZTNM &) = delete;
    TZTNM &operator=(const TZTNM &) = delete;

    void Clear() { FTNMInfos.clear(); }
    // Fetches the editions from the server's system data (table 4) into the
    // dataset and takes them in the order of their first days. A failed call,
    // a missing or unreadable packet or a value that is no 16-bit number
    // raises EZRuntimeError and keeps the editions loaded before. The
    // dataset is closed again in every case.
    void Load(TClientDataSet &cds, IAppServer *server);
    // The first edition in force on the day (its first day not later, its
    // last day not earlier or open); 0 for none and for the null date.
    qint16 EditionFromSDate(SDate date) const;

    const QList<TZTNMInfo> &TNMInfos() const { return FTNMInfos; }

private:
    QList<TZTNMInfo> FTNMInfos;
};
