#pragma once
// A fixed-size table from a pair of 32-bit integers to an object (not owned).
// The table is sized once and never grows; an entry sits in the first free
// slot from its key's home slot on, and a lookup scans the whole table from
// there, so the owners size it generously (four times the entries) to keep
// successful lookups short. Equal keys may be added twice; the first met
// from the home slot wins.
#include <QtGlobal>
#include <vector>

struct TZHashKey
{
    qint32 Key_1 = 0;
    qint32 Key_2 = 0;
};

struct TZHashData
{
    TZHashKey Key;
    void *Value = nullptr;
};

class TZIntegerHashTable
{
public:
    // Missing keys give nullValue, or raise when raiseOnNotFound is set.
    // A capacity below 1 makes a table without slots.
    TZIntegerHashTable(qint32 capacity, quintptr nullValue, bool raiseOnNotFound);
    virtual ~TZIntegerHashTable();
    Q_DISABLE_COPY_MOVE(TZIntegerHashTable)

    // Capacity plus its largest odd divisor.
    static qint32 SlotCount(qint32 capacity);
    qint32 Count() const { return qint32(FSlots.size()); }

    // Raises "Недостаточно места в hash-таблице!" when every slot is taken.
    void Add(void *value, qint32 key_1, qint32 key_2);
    void Add(void *value, const TZHashKey &key) { Add(value, key.Key_1, key.Key_2); }
    void Add_Object(void *value, qint32 key_1, qint32 key_2) { Add(value, key_1, key_2); }

    // The value of the first entry with the key and its slot (-1 when none).
    quintptr Get(qint32 key_1, qint32 key_2, qint32 &slotIndex) const;
    quintptr Get(qint32 key_1, qint32 key_2) const;
    // None for a missing key and for a value equal to the null value.
    virtual void *Get_Object(qint32 key_1, qint32 key_2) const;
    virtual void *Get_Object(const TZHashKey &key) const;

    // Removes the first entry with the key and its slot: the table becomes
    // one slot shorter. False when the key is missing.
    bool Delete(qint32 key_1, qint32 key_2);
    bool Delete(const TZHashKey &key) { return Delete(key.Key_1, key.Key_2); }

    // Drops every entry and every slot.
    virtual void Clear();

private:
    void UpdateRemFactor();

    // An empty slot holds the address of a private marker as its value.
    std::vector<TZHashData> FSlots;
    quint64 FRemFactor = 0; // for division-free remainders by the slot count
    quintptr FNullValue;
    bool FRaiseOnNotFound;
};
