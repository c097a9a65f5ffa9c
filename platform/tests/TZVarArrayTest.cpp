// The elements of a variant array read as numbers, whatever their type.
#include "platform/core/TZVarArray.h"
#include <QtEndian>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace {

// A one-dimensional array of one element type holding the values.
template <typename T>
TZVarArray ArrayOf(TZVarArray::TElemType type, std::initializer_list<T> values)
{
    // Each value is written as its little-endian bytes into Data, with bounds 1 to n, so n values
    // give n elements.
    TZVarArray array;
    array.ElemType = type;
    // The bound pair is low and high index, both inclusive: two values give {1, 2}.
    array.Bounds = {{1, qint32(values.size())}};
    for (T value : values) {
        char bytes[sizeof(T)];
        qToLittleEndian(value, bytes);
        array.Data.append(bytes, sizeof(T));
    }
    return array;
}

} // namespace

TEST(TZVarArray, ValueAtReadsEveryElementTypeAsANumber)
{
    const struct
    {
        const char *Name;
        TZVarArray Array;
        double Second;
    } cases[] = {
        {"byte", ArrayOf<quint8>(TZVarArray::varByte, {1, 255}), 255},
        {"smallint", ArrayOf<qint16>(TZVarArray::varSmallint, {1, -32768}), -32768},
        {"word", ArrayOf<quint16>(TZVarArray::varWord, {1, 65535}), 65535},
        {"integer", ArrayOf<qint32>(TZVarArray::varInteger, {1, -2000000000}), -2000000000},
        {"longword", ArrayOf<quint32>(TZVarArray::varLongWord, {1, 4000000000u}), 4000000000.0},
        {"int64", ArrayOf<qint64>(TZVarArray::varInt64, {1, -(qint64(1) << 40)}), -1099511627776.0},
        {"single", ArrayOf<float>(TZVarArray::varSingle, {1, 2.5f}), 2.5},
        {"double", ArrayOf<double>(TZVarArray::varDouble, {1, -0.125}), -0.125},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_TRUE(c.Array.IsConsistent());
        EXPECT_EQ(c.Array.ValueAt(0), 1.0);
        EXPECT_EQ(c.Array.ValueAt(1), c.Second);
    }
    // A blank figure travels as NaN and stays one.
    const std::optional<double> blank =
        ArrayOf<double>(TZVarArray::varDouble, {std::numeric_limits<double>::quiet_NaN()}).ValueAt(0);
    ASSERT_TRUE(blank);
    EXPECT_TRUE(std::isnan(*blank));
    TZVarArray strange;
    // A type code outside the eight numeric types above gives no value at all.
    strange.ElemType = TZVarArray::TElemType(0x08);
    strange.Bounds = {{0, 0}};
    EXPECT_FALSE(strange.ValueAt(0));
}
