#pragma once
// Small containers of the foundation.
#include <QtGlobal>
#include <vector>

// A bounded most-recently-used list of 64-bit codes: the newest code is
// always last, no code is held twice, and when the list is full the oldest
// (first) code makes room. Slots beyond the count stay zero.
class TZCDArray
{
public:
    explicit TZCDArray(qint32 maxCount);

    qint32 MaxCount() const { return qint32(FValues.size()); }
    qint32 Count() const { return FCount; }

    void Clear();
    // False without change when the code is already the last one; otherwise
    // moves or appends it to the end and returns True.
    bool Add(qint64 code);
    // Nothing for an index outside the list.
    void Delete(qint32 index);
    qint32 IndexOf(qint64 code) const;
    // 0 at or beyond the count.
    qint64 GetValue(qint32 index) const;

private:
    std::vector<qint64> FValues;
    qint32 FCount = 0;
};
