#pragma once
// A list of untyped items that sorts with a compare function of its own.
#include <QList>

using TZListSortCompare = int (*)(void *item1, void *item2, void *param);

class TZList : public QList<void *>
{
public:
    using QList<void *>::QList;
    // In-place quicksort, pivot in the middle of each range; not stable.
    void Sort(TZListSortCompare compare, void *param);
};
