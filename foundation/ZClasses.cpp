/*
 * Codes live in a vector sized once at construction, with FCount marking the used prefix. Delete
 * shifts the later codes left and zeroes the freed slot. Add reuses IndexOf and Delete to move a
 * code to the end.
 */
#include "foundation/ZClasses.h"
#include <algorithm>

// A negative maxCount gives zero capacity, and Add then always returns false.
TZCDArray::TZCDArray(qint32 maxCount) : FValues(size_t(std::max(maxCount, 0)), 0) {}

void TZCDArray::Clear()
{
    std::fill(FValues.begin(), FValues.end(), 0);
    FCount = 0;
}

bool TZCDArray::Add(qint64 code)
{
    if (FValues.empty() || (FCount > 0 && FValues[size_t(FCount - 1)] == code))
        return false;
    // With a capacity of 3 and [5,7,9], Add(4) gives [7,9,4], and Add(7) then gives [9,4,7].
    const qint32 index = IndexOf(code);
    if (index >= 0)
        Delete(index);
    else if (FCount == MaxCount())
        Delete(0);
    FValues[size_t(FCount++)] = code;
    return true;
}

void TZCDArray::Delete(qint32 index)
{
    if (index < 0 || index >= FCount)
        return;
    std::move(FValues.begin() + index + 1, FValues.begin() + FCount, FValues.begin() + index);
    FValues[size_t(--FCount)] = 0;
}

qint32 TZCDArray::IndexOf(qint64 code) const
{
    const auto end = FValues.begin() + FCount;
    const auto it = std::find(FValues.begin(), end, code);
    return it == end ? -1 : qint32(it - FValues.begin());
}

qint64 TZCDArray::GetValue(qint32 index) const
{
    return index >= 0 && index < FCount ? FValues[size_t(index)] : 0;
}
