/*
 * Checks TZIntegerHashTable, an open-addressing table keyed by two 32-bit integers. Its slot count
 * is the capacity plus the capacity's largest odd divisor, and each key pair has a home slot
 * computed with 32-bit wrap-around. Collisions probe forward to later slots and wrap to zero, and
 * a delete leaves one slot fewer. A miss returns the table's null value, returns nullptr, or
 * throws, depending on the construction flags.
 */
#include "foundation/ZHashProc.h"
#include "platform/core/SysUtils.h"
#include <functional>
#include <gtest/gtest.h>
#include <random>

namespace {

// The addresses of these elements serve as distinct non-null values.
int Items[8];

void *Item(int i)
{
    return &Items[i];
}

// Returns the message of an Exception thrown by action, or a marker text when nothing was thrown.
QString ErrorOf(const std::function<void()> &action)
{
    try {
        action();
    } catch (const Exception &e) {
        return e.Message();
    }
    return QStringLiteral("<no error>");
}

// The slot a lone entry takes in an empty table of the capacity.
qint32 HomeSlot(qint32 capacity, qint32 key_1, qint32 key_2)
{
    TZIntegerHashTable table(capacity, 0, false);
    table.Add(Item(0), key_1, key_2);
    // -2 is neither a slot nor the -1 that a miss reports, so the check fails if Get does not
    // write the slot.
    qint32 slot = -2;
    table.Get(key_1, key_2, slot);
    return slot;
}

} // namespace

TEST(ZIntegerHashTable, SlotCountIsCapacityPlusItsLargestOddDivisor)
{
    // For example, 10 has largest odd divisor 5, giving 15 slots; a capacity of zero or below
    // gives no slots.
    const qint32 cases[][2] = {{8, 9}, {10, 15}, {100, 125}, {1, 2}, {3, 6}, {400000, 403125}, {0, 0}, {-4, 0}};
    for (const auto &c : cases) {
        EXPECT_EQ(TZIntegerHashTable::SlotCount(c[0]), c[1]) << c[0];
        EXPECT_EQ(TZIntegerHashTable(c[0], 0, false).Count(), c[1]);
    }
}

TEST(ZIntegerHashTable, HomeSlotsUseSignedRemaindersWithWrapAround)
{
    const struct
    {
        qint32 capacity, key_1, key_2, home;
    } cases[] = {
        {8, 0, 0, 0},
        {8, 1, 0, 5},
        {8, -1, 0, 5},
        {10, -7, -123456, 8},
        {400000, 100000, 30000, 221237}, // the sum overflows 32 bits
        {400000, INT32_MIN, INT32_MAX, 143419},
        {400000, -7, -123456, 372388},
    };
    for (const auto &c : cases)
        EXPECT_EQ(HomeSlot(c.capacity, c.key_1, c.key_2), c.home) << c.key_1 << "," << c.key_2;
}

// Home slot computed the slow way: 64-bit arithmetic reduced to 32 bits.
qint32 ReferenceHome(qint64 key_1, qint64 key_2, qint64 n)
{
    // Truncating to 32 bits reproduces the overflow of the table's int arithmetic.
    const auto wrap = [](qint64 v) { return qint64(qint32(quint32(quint64(v)))); };
    const qint64 x = wrap(key_1 % n * 43261 + key_2 % n * 96557);
    const qint64 home = wrap(2 * x) % n;
    // A signed remainder can be negative, and its absolute value stays below n.
    return qint32(home < 0 ? -home : home);
}

TEST(ZIntegerHashTable, HomeSlotsOfRandomKeysAndSizes)
{
    // The fixed seed makes every run test the same keys.
    std::mt19937 random(1107);
    const qint32 extremes[] = {INT32_MIN, INT32_MIN + 1, -1, 0, 1, INT32_MAX};
    for (int round = 0; round < 2000; ++round) {
        // Most rounds use up to 300 slots; every tenth round uses up to 20000.
        const qint32 capacity = 1 + qint32(random() % (round % 10 ? 300 : 20000));
        // One key in four is drawn from the extremes, where overflow and sign handling are most
        // likely to differ.
        const auto key = [&] { return random() % 4 ? qint32(random()) : extremes[random() % 6]; };
        const qint32 key_1 = key(), key_2 = key();
        TZIntegerHashTable table(capacity, 0, false);
        const qint32 n = table.Count();
        table.Add(Item(0), key_1, key_2);
        qint32 slot = -2;
        table.Get(key_1, key_2, slot);
        ASSERT_EQ(slot, ReferenceHome(key_1, key_2, n)) << key_1 << "," << key_2 << " in " << n;
        if (n > 1) { // one slot shorter after a delete: the home slots follow the new count
            table.Delete(key_1, key_2);
            table.Add(Item(1), key_2, key_1);
            table.Get(key_2, key_1, slot);
            ASSERT_EQ(slot, ReferenceHome(key_2, key_1, n - 1)) << key_2 << "," << key_1 << " in " << n - 1;
        }
    }
}

TEST(ZIntegerHashTable, DuplicatesAreFoundInOrderFromTheHomeSlot)
{
    TZIntegerHashTable table(8, 0, false);
    table.Add(Item(1), 1, 0); // home 5
    // The duplicate probes past the occupied home slot to the next one.
    table.Add(Item(2), 1, 0); // slot 6
    qint32 slot = -2;
    EXPECT_EQ(table.Get(1, 0, slot), quintptr(Item(1)));
    EXPECT_EQ(slot, 5);

    EXPECT_TRUE(table.Delete(1, 0));
    // Deleting shrinks the table from 9 slots to 8.
    EXPECT_EQ(table.Count(), 8);
    EXPECT_EQ(table.Get_Object(TZHashKey{1, 0}), Item(2));

    // (1, 0) and (-1, 0) share the home slot 5 of 9: the last entry wraps round to slot 0.
    TZIntegerHashTable wrapped(8, 0, false);
    for (int i = 0; i < 4; ++i)
        wrapped.Add(Item(i), 1, 0);
    // Entries 0 to 3 fill slots 5 to 8, so this key probes past the end and wraps to slot 0.
    wrapped.Add(Item(4), -1, 0);
    EXPECT_EQ(wrapped.Get(-1, 0, slot), quintptr(Item(4)));
    EXPECT_EQ(slot, 0);
}

TEST(ZIntegerHashTable, EveryEntryIsFoundAfterDeletes)
{
    TZIntegerHashTable table(16, 0, false);
    for (int i = 0; i < 8; ++i)
        table.Add_Object(Item(i), i * 1000 - 3000, -i);
    for (int deleted : {3, 0, 7}) {
        EXPECT_TRUE(table.Delete(deleted * 1000 - 3000, -deleted));
        EXPECT_EQ(table.Get_Object(deleted * 1000 - 3000, -deleted), nullptr);
    }
    // 16 gives 17 slots, and each of the three deletes removes one.
    EXPECT_EQ(table.Count(), 17 - 3);
    for (int i : {1, 2, 4, 5, 6})
        EXPECT_EQ(table.Get_Object(i * 1000 - 3000, -i), Item(i)) << i;
}

TEST(ZIntegerHashTable, FullTableRefusesTheNextEntry)
{
    TZIntegerHashTable table(8, 0, false);
    // Nine entries fill all 9 slots; duplicate values are allowed because only the key pairs are
    // stored.
    for (int i = 0; i < 9; ++i)
        table.Add(Item(i % 8), i, 0);
    EXPECT_EQ(ErrorOf([&] { table.Add(Item(0), 100, 0); }), QStringLiteral("Недостаточно места в hash-таблице!"));
    EXPECT_EQ(table.Get_Object(100, 0), nullptr);

    // A table with no slots returns nothing on Get and Delete, and throws on Add.
    TZIntegerHashTable empty(0, 0, false); // an empty vocabulary's table
    EXPECT_EQ(empty.Get_Object(1, 2), nullptr);
    EXPECT_FALSE(empty.Delete(1, 2));
    EXPECT_THROW(empty.Add(Item(0), 1, 2), Exception);
}

TEST(ZIntegerHashTable, MissingKeys)
{
    TZIntegerHashTable quiet(4, 0, false);
    quiet.Add(nullptr, 5, 5); // a value equal to the null value reads as missing
    EXPECT_EQ(quiet.Get_Object(5, 5), nullptr);
    qint32 slot = -2;
    EXPECT_EQ(quiet.Get(6, 5, slot), quintptr(0));
    // A miss reports slot -1 and returns the null value, here 0.
    EXPECT_EQ(slot, -1);
    EXPECT_FALSE(quiet.Delete(6, 5));

    TZIntegerHashTable marked(4, 77, false);
    // Get returns the table's null value on a miss, while Get_Object returns nullptr whatever the
    // null value is.
    EXPECT_EQ(marked.Get(1, 1), quintptr(77));
    EXPECT_EQ(marked.Get_Object(1, 1), nullptr);

    // With the last flag set, a miss on Get, Get_Object or Delete throws instead of returning.
    TZIntegerHashTable raising(4, 0, true);
    EXPECT_EQ(ErrorOf([&] { raising.Get(-3, 4); }), QStringLiteral("Не найдено значение ключа -3,4!"));
    EXPECT_THROW(raising.Get_Object(-3, 4), Exception);
    EXPECT_THROW(raising.Delete(-3, 4), Exception);

    // Whole pointers come back on 64-bit builds.
    void *high = reinterpret_cast<void *>(quintptr(0x7ffe12345678ull));
    raising.Add(high, -3, 4);
    EXPECT_EQ(raising.Get_Object(-3, 4), high);

    // After Clear the table has no slots, and this lookup returns nullptr without throwing even
    // though the table raises on misses.
    raising.Clear();
    EXPECT_EQ(raising.Count(), 0);
    EXPECT_EQ(raising.Get_Object(-3, 4), nullptr);
}
