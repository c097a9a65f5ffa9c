#pragma once
// The elements of a result array by their indexes, for the report tests.
#include "platform/core/TZVarArray.h"
#include <QVariant>
#include <QtEndian>
#include <gtest/gtest.h>
#include <map>
#include <vector>

using TCells = std::map<std::vector<qint32>, double>;

// Every element of the array, addressed by its indexes.
inline TCells Elements(const QVariant &value)
{
    const TZVarArray a = value.value<TZVarArray>();
    EXPECT_TRUE(a.IsConsistent());
    TCells cells;
    std::vector<qint32> index;
    for (const auto &bound : a.Bounds)
        index.push_back(bound.first);
    for (qint64 n = 0; n < a.ElemCount(); ++n) {
        const char *p = a.Data.constData() + n * a.ElemSize();
        cells[index] =
            a.ElemType == TZVarArray::varDouble ? qFromLittleEndian<double>(p) : double(qFromLittleEndian<qint32>(p));
        for (int d = int(index.size()) - 1; d >= 0; --d) {
            if (++index[size_t(d)] <= a.Bounds[d].second)
                break;
            index[size_t(d)] = a.Bounds[d].first;
        }
    }
    return cells;
}

// The array holds exactly the expected non-zero elements.
inline void ExpectOnly(const QVariant &value, const TCells &expected, double tolerance = 1e-9)
{
    for (const auto &[index, v] : Elements(value)) {
        const auto found = expected.find(index);
        const double want = found == expected.end() ? 0 : found->second;
        EXPECT_NEAR(v, want, tolerance) << "element " << ::testing::PrintToString(index);
    }
}
