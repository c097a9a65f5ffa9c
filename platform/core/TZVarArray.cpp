#include "platform/core/TZVarArray.h"

int TZVarArray::ElemSize(TElemType type)
{
    switch (type) {
    case varByte: return 1;
    case varSmallint:
    case varWord: return 2;
    case varInteger:
    case varSingle:
    case varLongWord: return 4;
    case varDouble:
    case varInt64: return 8;
    }
    return 0;
}

qint64 TZVarArray::ElemCount() const
{
    if (Bounds.isEmpty())
        return 0;
    qint64 count = 1;
    for (const auto &b : Bounds) {
        if (b.second < b.first)
            return 0;
        count *= qint64(b.second) - b.first + 1;
    }
    return count;
}
