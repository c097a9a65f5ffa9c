/*
 * Sorts the untyped list in place: a middle-pivot partition swaps items across the pivot, the left
 * part is sorted by recursion and the right part by the next pass of the outer loop.
 */
#include "foundation/TZList.h"

namespace {

void ZQuickSort(QList<void *> &items, qsizetype low, qsizetype high, TZListSortCompare compare, void *param)
{
    while (low < high) {
        void *pivot = items.at((low + high) / 2);
        qsizetype i = low, j = high;
        do {
            // The bounds keep an inconsistent compare function inside the list.
            while (i < high && compare(items.at(i), pivot, param) < 0)
                ++i;
            while (j > low && compare(items.at(j), pivot, param) > 0)
                --j;
            if (i <= j) {
                items.swapItemsAt(i, j);
                ++i;
                --j;
            }
        } while (i <= j);
        if (low < j)
            ZQuickSort(items, low, j, compare, param);
        low = i;
    }
}

} // namespace

void TZList::Sort(TZListSortCompare compare, void *param)
{
    // Lists of zero or one item are left untouched, so size() - 1 is never negative here.
    if (size() > 1)
        ZQuickSort(*this, 0, size() - 1, compare, param);
}
