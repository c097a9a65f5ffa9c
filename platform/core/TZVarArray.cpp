/*
 * Sizes, counts and reads variant array elements, and converts integer lists to and from
 * one-dimensional integer arrays.
 */
#include "platform/core/TZVarArray.h"
#include <QtEndian>

int TZVarArray::ElemSize(TElemType type)
{
    switch (type) {
    case varByte:
        return 1;
    case varSmallint:
    case varWord:
        return 2;
    case varInteger:
    case varSingle:
    case varLongWord:
        return 4;
    case varDouble:
    case varInt64:
        return 8;
    }
    // Only reached for a value outside the enumeration.
    return 0;
}

std::optional<double> TZVarArray::ValueAt(qint64 index) const
{
    // The index is not checked and must be below ElemCount; for example, index 3 of a varDouble
    // array starts at byte 24.
    const char *p = Data.constData() + index * ElemSize();
    switch (ElemType) {
    case varSmallint:
        return qFromLittleEndian<qint16>(p);
    case varInteger:
        return qFromLittleEndian<qint32>(p);
    case varSingle:
        return qFromLittleEndian<float>(p);
    case varDouble:
        return qFromLittleEndian<double>(p);
    case varByte:
        return quint8(*p);
    case varWord:
        return qFromLittleEndian<quint16>(p);
    case varLongWord:
        return qFromLittleEndian<quint32>(p);
    case varInt64:
        return double(qFromLittleEndian<qint64>(p));
    }
    return std::nullopt;
}

qint64 TZVarArray::ElemCount() const
{
    // No dimensions means no elements.
    if (Bounds.isEmpty())
        return 0;
    qint64 count = 1;
    for (const auto &b : Bounds) {
        // A high bound below the low one empties the whole array.
        if (b.second < b.first)
            return 0;
        // The bound is widened before subtracting, so extreme bounds cannot overflow; bounds (1,3)
        // and (0,4) give 3*5 = 15.
        count *= qint64(b.second) - b.first + 1;
    }
    return count;
}

TZVarArray TZVarArray::OfIntegers(const QList<qint32> &values)
{
    TZVarArray array;
    array.ElemType = varInteger;
    // An empty list gives bounds (0,-1), which count as zero elements.
    array.Bounds = {{0, qint32(values.size()) - 1}};
    array.Data.resize(values.size() * 4);
    for (qsizetype i = 0; i < values.size(); ++i)
        qToLittleEndian<qint32>(values[i], array.Data.data() + 4 * i);
    return array;
}

bool TZVarArray::ToIntegers(QList<qint32> &values) const
{
    // Cleared first, so a false return leaves an empty list.
    values.clear();
    if (ElemType != varInteger || Bounds.size() != 1 || !IsConsistent())
        return false;
    // Consistency guarantees that the data holds whole four-byte values.
    for (qsizetype i = 0; i + 4 <= Data.size(); i += 4)
        values.append(qFromLittleEndian<qint32>(Data.constData() + i));
    return true;
}
