/*
 * Implements an open-addressing table keyed by two integers, with linear probing from a home slot
 * mixed from both keys. The slots live in a vector whose length is the slot count, and a free slot
 * holds a marker address. Remainders by the slot count use a 64-bit multiplication factor. That
 * factor must be recomputed whenever the slot count changes, which the constructor, Delete and
 * Clear all do.
 */
#include "foundation/ZHashProc.h"
#include "platform/core/SysUtils.h"
#include <limits>

namespace {

// Only its address matters. The marker is private to this file, so every stored value, null
// included, reads as a taken slot.
char FreeMarker;

bool IsFree(const TZHashData &slot)
{
    return slot.Value == &FreeMarker;
}

// key rem n with the sign of the key, by multiplication with factor, the
// precomputed inverse of n: exact for every 32-bit key, and lookups spent
// most of their time dividing.
qint32 Rem(qint32 key, quint64 factor, qint32 n)
{
    // The magnitude is taken unsigned, so the most negative key becomes 2^31 without overflow.
    const quint32 magnitude = key < 0 ? 0u - quint32(key) : quint32(key);
    const quint64 fraction = factor * magnitude;
    // Example with n = 5 and key = 7: the factor is 2^64 / 5 rounded up. The fraction is 7 *
    // factor mod 2^64, about 2/5 of 2^64, and times 5 shifted right 64 gives 2. With n = 1 the
    // factor wraps to 0 and every remainder is 0.
    const auto rem = qint32((static_cast<unsigned __int128>(fraction) * quint32(n)) >> 64);
    return key < 0 ? -rem : rem;
}

// Signed 32-bit arithmetic with wrap-around (done unsigned, then cast back);
// remainders take the sign of the dividend.
qint32 HomeSlot(qint32 key_1, qint32 key_2, quint64 factor, qint32 n)
{
    const quint32 a = quint32(Rem(key_1, factor, n));
    const quint32 b = quint32(Rem(key_2, factor, n));
    // Example with n = 10 and keys 3 and 5: a = 3 and b = 5, then 2 * (129783 + 482785) = 1225136,
    // whose remainder 6 is the home slot.
    const qint32 home = Rem(qint32(2u * (a * 43261u + b * 96557u)), factor, n);
    // A negative mixed value gives a negative remainder; its magnitude is used as the home slot.
    return home < 0 ? -home : home;
}

// The first slot with the key from the home slot on, round to the home slot; -1 when none.
qint32 FindSlot(const std::vector<TZHashData> &entries, quint64 factor, qint32 key_1, qint32 key_2)
{
    const auto n = qint32(entries.size());
    if (n == 0)
        return -1;
    const qint32 home = HomeSlot(key_1, key_2, factor, n);
    const auto matches = [&](qint32 i) {
        const TZHashData &slot = entries[size_t(i)];
        return slot.Key.Key_1 == key_1 && slot.Key.Key_2 == key_2 && !IsFree(slot);
    };
    // The two passes cover home to n-1 and then 0 to home-1, so a missing key visits every slot.
    for (qint32 i = home; i < n; ++i)
        if (matches(i))
            return i;
    for (qint32 i = 0; i < home; ++i)
        if (matches(i))
            return i;
    return -1;
}

} // namespace

TZIntegerHashTable::TZIntegerHashTable(qint32 capacity, quintptr nullValue, bool raiseOnNotFound)
    : FNullValue(nullValue), FRaiseOnNotFound(raiseOnNotFound)
{
    // Every slot starts free, and the factor is computed only once the slot count is known.
    FSlots.assign(size_t(SlotCount(capacity)), TZHashData{{}, &FreeMarker});
    UpdateRemFactor();
}

TZIntegerHashTable::~TZIntegerHashTable()
{
    TZIntegerHashTable::Clear();
}

void TZIntegerHashTable::UpdateRemFactor()
{
    // A table without slots gets factor 0, and Rem is never reached then, because Add and FindSlot
    // stop before it.
    FRemFactor = Count() > 0 ? std::numeric_limits<quint64>::max() / quint32(Count()) + 1 : 0;
}

qint32 TZIntegerHashTable::SlotCount(qint32 capacity)
{
    if (capacity < 1)
        return 0;
    qint32 oddPart = capacity;
    // Halving until odd: capacity 12 has odd part 3 and gives 15 slots, 8 gives 9, and an odd 7
    // gives 14.
    while (oddPart % 2 == 0)
        oddPart /= 2;
    const qint64 count = qint64(capacity) + oddPart;
    // The sum is taken in 64 bits, so a capacity near the 32-bit limit raises instead of wrapping.
    if (count > std::numeric_limits<qint32>::max())
        throw Exception(QStringLiteral("Недопустимый размер hash-таблицы: %1!").arg(capacity));
    return qint32(count);
}

void TZIntegerHashTable::Add(void *value, qint32 key_1, qint32 key_2)
{
    const qint32 n = Count();
    // This is the same home slot FindSlot computes, so Get follows the probe path this entry was
    // placed on.
    const qint32 home = n == 0 ? 0 : HomeSlot(key_1, key_2, FRemFactor, n);
    for (qint32 step = 0; step < n; ++step) {
        TZHashData &slot = FSlots[size_t((home + step) % n)];
        if (IsFree(slot)) {
            slot = TZHashData{{key_1, key_2}, value};
            return;
        }
    }
    // Reached when every slot is taken, and at once for a table without slots.
    throw Exception(QStringLiteral("Недостаточно места в hash-таблице!"));
}

quintptr TZIntegerHashTable::Get(qint32 key_1, qint32 key_2, qint32 &slotIndex) const
{
    slotIndex = FindSlot(FSlots, FRemFactor, key_1, key_2);
    if (slotIndex >= 0)
        return quintptr(FSlots[size_t(slotIndex)].Value);
    if (FRaiseOnNotFound)
        throw Exception(QStringLiteral("Не найдено значение ключа %1,%2!").arg(key_1).arg(key_2));
    return FNullValue;
}

quintptr TZIntegerHashTable::Get(qint32 key_1, qint32 key_2) const
{
    qint32 slotIndex;
    return Get(key_1, key_2, slotIndex);
}

void *TZIntegerHashTable::Get_Object(qint32 key_1, qint32 key_2) const
{
    // An empty table answers none before Get is called, so it never raises, even with
    // raiseOnNotFound set.
    if (Count() == 0)
        return nullptr;
    const quintptr value = Get(key_1, key_2);
    return value == FNullValue ? nullptr : reinterpret_cast<void *>(value);
}

void *TZIntegerHashTable::Get_Object(const TZHashKey &key) const
{
    return Get_Object(key.Key_1, key.Key_2);
}

bool TZIntegerHashTable::Delete(qint32 key_1, qint32 key_2)
{
    qint32 slotIndex;
    Get(key_1, key_2, slotIndex);
    if (slotIndex < 0)
        return false;
    // Every later slot moves down one place and the slot count drops, so the factor is recomputed
    // for the new count.
    FSlots.erase(FSlots.begin() + slotIndex);
    UpdateRemFactor();
    return true;
}

void TZIntegerHashTable::Clear()
{
    FSlots.clear();
    // This also frees the vector's storage; with no slots left, any later Add raises.
    FSlots.shrink_to_fit();
    UpdateRemFactor();
}
