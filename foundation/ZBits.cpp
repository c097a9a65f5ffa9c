/*
 * Two templates do the work for every width, shifting the value's unsigned form. Out-of-range bits
 * read as false, and writes to them are ignored.
 */
#include "foundation/ZBits.h"
#include <type_traits>

namespace {

template <typename T>
bool ZIsBit(T value, int bit)
{
    constexpr int bits = int(sizeof(T) * 8);
    // The range test comes before the shift. For example, qint32 -1 read as unsigned has bit 31
    // set, while bit 32 gives false.
    return bit >= 0 && bit < bits && ((std::make_unsigned_t<T>(value) >> bit) & 1u) != 0;
}

template <typename T>
void ZSetBit(T &value, int bit, bool on)
{
    using U = std::make_unsigned_t<T>;
    constexpr int bits = int(sizeof(T) * 8);
    if (bit < 0 || bit >= bits)
        return;
    // Clearing bit 1 of 6 with the inverted mask gives 4.
    const U mask = U(U(1) << bit);
    value = T(on ? U(U(value) | mask) : U(U(value) & U(~mask)));
}

} // namespace

bool ZIsBit8(quint8 value, int bit)
{
    return ZIsBit(value, bit);
}
bool ZIsBit16(quint16 value, int bit)
{
    return ZIsBit(value, bit);
}
bool ZIsBit32(qint32 value, int bit)
{
    return ZIsBit(value, bit);
}
void ZSetBit8(quint8 &value, int bit, bool on)
{
    ZSetBit(value, bit, on);
}
void ZSetBit16(quint16 &value, int bit, bool on)
{
    ZSetBit(value, bit, on);
}
void ZSetBit32(qint32 &value, int bit, bool on)
{
    ZSetBit(value, bit, on);
}
