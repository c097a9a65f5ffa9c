/*
 * Hands out 16-bit indexes in turn, wrapping from 32767 to 1, skipping any still held.
 */
#include "standin_server/VmSrUserIndexes.h"
#include <climits>

qint16 TVmSrUserIndexes::Take()
{
    const auto advance = [this] { FNext = FNext == SHRT_MAX ? 1 : qint16(FNext + 1); };
    while (FHeld.contains(FNext))
        advance();
    const qint16 index = FNext;
    FHeld.insert(index);
    advance();
    return index;
}
