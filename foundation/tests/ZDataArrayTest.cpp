/*
 * Tests TZDataArray, a keyed bag of integer, boolean and string values that are declared with
 * optional defaults, written by GetDataAsString and read back by LoadFromString from a 1-based
 * start position. SmallBag and MixedBag declare fixed bags in their constructors.
 * MixedBag::AllDefault checks that a load reset each value and put back the declared keys. The
 * tests cover the written form, typed access and declaration errors, loading from inside larger
 * data, positional reading, malformed input, and seeded random round trips and mutations. A failed
 * load must raise EZRuntimeError and leave the bag at its defaults.
 */
#include "foundation/ZDataArray.h"
#include <gtest/gtest.h>
#include <random>

namespace {

// Turns a hex literal into raw bytes, so expected streams can be written as readable hex.
QByteArray Hex(const char *hex)
{
    return QByteArray::fromHex(hex);
}

// The bag of the examples: integer key 1 (default 0), string key 2 (default empty).
struct SmallBag : TZDataArray
{
    SmallBag()
    {
        // Declaration order matters: loading matches stored values to declared values by position,
        // not by key.
        AddData_Integer(1);
        AddData_String(2);
    }
};

// A bag with a value of each type and non-trivial defaults.
struct MixedBag : TZDataArray
{
    MixedBag()
    {
        // The second argument is the default, so key 10 starts at 7; a value equal to its declared
        // default counts as default when writing.
        AddData_Integer(10, 7);
        AddData_Boolean(11);
        AddData_String(12, QStringLiteral("нет"));
        AddData_Integer(13);
    }
    // A load can replace a value's key with the stored one, so checking GetIsDefault alone would
    // miss a bag whose keys were not restored; keys 10, 12 and 13 are checked as well.
    bool AllDefault() const
    {
        for (qsizetype i = 0; i < ValueList().Count(); ++i)
            if (!ValueList().Items(i)->GetIsDefault())
                return false;
        return GetItem(10)->Key() == 10 && GetItem(12)->Key() == 12 && GetItem(13)->Key() == 13;
    }
};

} // namespace

TEST(ZDataArray, WritesUpToTheLastNonDefaultValue)
{
    SmallBag bag;
    // An all-default bag writes nothing at all, not even a count.
    EXPECT_EQ(bag.GetDataAsString(), QByteArray());

    bag.SetData_Integer(1, 5);
    EXPECT_EQ(bag.GetDataAsString().toHex(), "0201"
                                             "020102010205");

    // Key 1 goes back to its default, but it precedes the non-default key 2, so it is still
    // written: output runs up to the last non-default value.
    bag.SetData_Integer(1, 0);
    bag.SetData_String(2, "ab");
    EXPECT_EQ(bag.GetDataAsString().toHex(), "0202"
                                             "020102010200"
                                             "0203020206026162");

    MixedBag mixed;
    EXPECT_EQ(mixed.GetDataAsString(), QByteArray()); // declared defaults are not written
    // Key 10 precedes the set boolean, so it is written even though it still holds its declared
    // default 7.
    mixed.SetData_Boolean(11, true);
    EXPECT_EQ(mixed.GetDataAsString().toHex(), "0202"
                                               "0201020a0207"
                                               "09");

    // A boolean declared True is not default; it is stored without key.
    TZDataArray flags;
    flags.AddData_Boolean(1, true);
    flags.AddData_Boolean(2, false);
    EXPECT_EQ(flags.GetDataAsString().toHex(), "020109");
    EXPECT_FALSE(flags.GetData_Boolean(2));
    // After Clear_Values, key 1 reads false rather than the True it was declared with.
    flags.Clear_Values();
    EXPECT_FALSE(flags.GetData_Boolean(1));
}

TEST(ZDataArray, DeclarationsAndAccess)
{
    MixedBag bag;
    EXPECT_EQ(bag.GetData_Integer(10), 7);
    EXPECT_EQ(bag.GetData_String(12), QStringLiteral("нет"));
    EXPECT_TRUE(bag.FindKey(11));
    EXPECT_FALSE(bag.FindKey(99));
    // GetItem answers nullptr for an unknown key, whereas the typed getters raise.
    EXPECT_EQ(bag.GetItem(99), nullptr);
    EXPECT_EQ(bag.GetData(11)->GetValueTp(), vtBoolean);

    try {
        bag.GetData_Integer(99);
        FAIL();
    } catch (const EZRuntimeError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Значение с ключом 99 не найдено!"));
    }
    // A typed setter or getter used on a value of another type raises rather than converting.
    EXPECT_THROW(bag.SetData_String(10, "x"), EZRuntimeError); // another type
    EXPECT_THROW(bag.GetData_Boolean(13), EZRuntimeError);

    // Declaring a key twice raises, and the original declaration keeps its type and value.
    EXPECT_THROW(bag.AddData_String(10), EZRuntimeError);
    EXPECT_EQ(bag.ValueList().Count(), 4); // the refused declaration left nothing behind
    EXPECT_EQ(bag.GetData_Integer(10), 7);

    // ZClear drops the declarations themselves, so key 10 can then be declared again with a
    // different type.
    bag.ZClear();
    EXPECT_FALSE(bag.FindKey(10));
    bag.AddData_String(10);
    EXPECT_EQ(bag.GetData_String(10), QString());
}

TEST(ZDataArray, LoadsFromAStartPositionInsideLargerData)
{
    MixedBag source;
    source.SetData_Integer(10, -40000);
    source.SetData_String(12, QStringLiteral("Да1"));
    // The bag's bytes sit between four bytes of "head" and a "tail"; the trailing bytes must not
    // disturb the load.
    const QByteArray data = QByteArray("head") + source.GetDataAsString() + QByteArray("tail");

    MixedBag bag;
    // The source never wrote key 13 because its last non-default value is key 12, so loading must
    // return this 99 to the default 0.
    bag.SetData_Integer(13, 99); // not in the data: goes back to its default
    // Start is 1-based: "head" takes bytes 1 to 4, so the bag begins at byte 5.
    bag.LoadFromString(data, 5);
    EXPECT_EQ(bag.GetData_Integer(10), -40000);
    EXPECT_FALSE(bag.GetData_Boolean(11));
    EXPECT_EQ(bag.GetData_String(12), QStringLiteral("Да1"));
    EXPECT_EQ(bag.GetData_Integer(13), 0);

    // A start past the end raises nothing and leaves every value at its default.
    bag.LoadFromString(data, data.size() + 1); // beyond the end
    EXPECT_TRUE(bag.AllDefault());
    bag.SetData_Integer(10, 1);
    bag.LoadFromString(QByteArray(), 1);
    EXPECT_TRUE(bag.AllDefault());
}

TEST(ZDataArray, ReadingIsPositionalAndTakesOverTheStoredKey)
{
    SmallBag bag;
    // The stored value carries key 9 but sits in the first position, so it fills key 1.
    bag.LoadFromString(Hex("0201"
                           "020102090205"),
                       1); // stored under key 9
    EXPECT_EQ(bag.GetData_Integer(1), 5);
    // The value is still found through its declared key 1, while Key() now reports the stored key
    // 9.
    EXPECT_EQ(bag.GetItem(1)->Key(), 9);
    EXPECT_EQ(bag.GetDataAsString().toHex(), "0201"
                                             "020102090205"); // written back as read
}

TEST(ZDataArray, MalformedDataRaisesAndLeavesTheDefaults)
{
    // Each case holds its name, the input bytes in hex, and the 1-based start position passed to
    // LoadFromString.
    const struct
    {
        const char *name;
        const char *hex;
        qint32 start;
    } cases[] = {
        {"more values than declared", "0205", 1},
        {"negative count", "02ff", 1},
        {"count cut", "03c8", 1},
        {"value missing",
         "0203"
         "0201020a0205"
         "09",
         1},
        {"text where an integer is declared",
         "0201"
         "0201026306016b",
         1},
        {"integer where a boolean is declared",
         "0202"
         "0201020a0205"
         "0201",
         1},
        {"text beyond the end",
         "0203"
         "0201020a0205"
         "09"
         "0203020c067f61",
         1},
        {"unknown tag",
         "0201"
         "0201020a3f",
         1},
        {"start before the data", "00", 0},
    };
    for (const auto &c : cases) {
        MixedBag bag;
        // Key 13 is made non-default first, so AllDefault proves that the failed load reset it.
        bag.SetData_Integer(13, 5);
        EXPECT_THROW(bag.LoadFromString(Hex(c.hex), c.start), EZRuntimeError) << c.name;
        EXPECT_TRUE(bag.AllDefault()) << c.name;
    }
}

TEST(ZDataArray, RandomBagsRoundTrip)
{
    // A fixed seed makes every round reproducible.
    std::mt19937 random(1106);
    for (int round = 0; round < 300; ++round) {
        const int count = int(random() % 8);
        std::vector<int> types;
        // Declaring draws defaults from the generator, so both bags get identical declarations
        // only because the generator is reseeded with the same seed before each call.
        const auto declare = [&](TZDataArray &bag) {
            for (int i = 0; i < count; ++i) {
                // Each i owns its own 65536-wide range, so keys never repeat, which AddData would
                // refuse: for example i=0 yields -200000 to -134465 and i=1 yields -134464 to
                // -68929.
                const qint32 key = i * 65536 + qint32(random() % 65536) - 200000;
                if (types[i] == 0)
                    bag.AddData_Integer(key, qint32(random() % 3));
                else if (types[i] == 1)
                    bag.AddData_Boolean(key);
                else
                    bag.AddData_String(key, random() % 2 ? QString() : QStringLiteral("д"));
            }
        };
        for (int i = 0; i < count; ++i)
            types.push_back(int(random() % 3));
        // The types are drawn before this seed, so they are shared by both bags and not replayed.
        const auto seed = random();
        random.seed(seed);
        TZDataArray written;
        declare(written);
        for (int i = 0; i < count; ++i) {
            TZCustomValue *value = written.ValueList().Items(i);
            // About half of the values stay at their declared default, which exercises the rule
            // that trailing defaults are not written.
            if (random() % 2 == 0)
                continue;
            if (auto *integer = dynamic_cast<TZValue_Integer *>(value))
                integer->SetValue(qint32(random()) >> (random() % 32));
            else if (auto *flag = dynamic_cast<TZValue_Boolean *>(value))
                flag->SetValue(true);
            else
                static_cast<TZValue_String *>(value)->SetValue(
                    QString(int(random() % 300), QChar(random() % 2 ? u'z' : u'Ж')));
        }
        // A 0 to 4 byte prefix checks that the start position is honoured; the load starts at
        // prefix size + 1.
        const QByteArray prefix(int(random() % 5), 'p');
        const QByteArray data = prefix + written.GetDataAsString();

        random.seed(seed);
        TZDataArray read;
        declare(read);
        read.LoadFromString(data, qint32(prefix.size()) + 1);
        // Writing the read bag again must reproduce the original bytes, and each value is then
        // compared through its own type.
        EXPECT_EQ(read.GetDataAsString(), written.GetDataAsString());
        for (int i = 0; i < count; ++i) {
            TZCustomValue *a = written.ValueList().Items(i);
            TZCustomValue *b = read.ValueList().Items(i);
            if (auto *integer = dynamic_cast<TZValue_Integer *>(a)) {
                EXPECT_EQ(static_cast<TZValue_Integer *>(b)->GetValue(), integer->GetValue());
            } else if (auto *flag = dynamic_cast<TZValue_Boolean *>(a)) {
                EXPECT_EQ(static_cast<TZValue_Boolean *>(b)->GetValue(), flag->GetValue());
            } else {
                EXPECT_EQ(static_cast<TZValue_String *>(b)->GetValue(), static_cast<TZValue_String *>(a)->GetValue());
            }
        }
    }
}

TEST(ZDataArray, RandomAndMutatedDataDecodeOrRaise)
{
    std::mt19937 random(7106);
    MixedBag source;
    source.SetData_Integer(10, 300);
    source.SetData_Boolean(11, true);
    source.SetData_String(12, QStringLiteral("Текст"));
    source.SetData_Integer(13, -5);
    const QByteArray valid = source.GetDataAsString();
    // One bag is reused across rounds, so a failure must also reset what an earlier successful
    // load left behind.
    MixedBag bag;
    for (int round = 0; round < 3000; ++round) {
        QByteArray input = valid;
        if (round % 2 == 0) {
            // Even rounds use random bytes, up to 23 of them, three quarters drawn below 24.
            input = QByteArray(int(random() % 24), '\0');
            for (char &b : input)
                b = char(random() % 4 ? random() % 24 : random()); // mostly tag-like bytes
        } else {
            // Odd rounds overwrite 1 to 3 bytes of a valid stream, then truncate it to a random
            // length from 0 to its full size.
            for (int i = 0, n = 1 + int(random() % 3); i < n; ++i)
                input[int(random() % input.size())] = char(random());
            input.truncate(int(random() % (input.size() + 1)));
        }
        // A successful decode is acceptable; only a raise must leave the defaults. Any exception
        // type other than EZRuntimeError escapes and fails the test.
        try {
            bag.LoadFromString(input, 1);
        } catch (const EZRuntimeError &) {
            EXPECT_TRUE(bag.AllDefault());
        }
    }
}
