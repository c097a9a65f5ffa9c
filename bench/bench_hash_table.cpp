// Successful lookups in the integer hash table, sized as the hash-indexed
// vocabularies size it (four slots per entry), against QHash with the same
// 100,000 keys in the same run. The program ends with the ratio of the
// table's median lookups per second to QHash's.
#include "bench/RateReporter.h"
#include "foundation/ZHashProc.h"
#include <QHash>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <random>
#include <set>
#include <utility>

namespace {

constexpr int KeyCount = 100000;

// Code pairs as vocabularies have them: a group code and an item code.
const std::vector<TZHashKey> &Keys()
{
    static const std::vector<TZHashKey> keys = [] {
        std::mt19937 random(107);
        std::set<std::pair<qint32, qint32>> seen;
        std::vector<TZHashKey> result;
        while (int(result.size()) < KeyCount) {
            const qint32 group = qint32(random() % 5000);
            const qint32 code = qint32(random() % 65536);
            if (seen.emplace(group, code).second)
                result.push_back({group, code});
        }
        return result;
    }();
    return keys;
}

// The same keys in another order for the lookups.
std::vector<TZHashKey> ShuffledKeys()
{
    std::vector<TZHashKey> keys = Keys();
    std::shuffle(keys.begin(), keys.end(), std::mt19937(7));
    return keys;
}

void *ValueOf(int i)
{
    return reinterpret_cast<void *>(quintptr(i + 1));
}

void BM_ZIntegerHashTable_Get(benchmark::State &state)
{
    TZIntegerHashTable table(4 * KeyCount, 0, false);
    for (int i = 0; i < KeyCount; ++i)
        table.Add(ValueOf(i), Keys()[size_t(i)]);
    const std::vector<TZHashKey> lookups = ShuffledKeys();
    for (auto _ : state)
        for (const TZHashKey &key : lookups)
            benchmark::DoNotOptimize(table.Get_Object(key));
    state.SetItemsProcessed(state.iterations() * KeyCount);
}
BENCHMARK(BM_ZIntegerHashTable_Get)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_QHash_Value(benchmark::State &state)
{
    QHash<std::pair<qint32, qint32>, void *> hash;
    hash.reserve(KeyCount);
    for (int i = 0; i < KeyCount; ++i)
        hash.insert({Keys()[size_t(i)].Key_1, Keys()[size_t(i)].Key_2}, ValueOf(i));
    const std::vector<TZHashKey> lookups = ShuffledKeys();
    for (auto _ : state)
        for (const TZHashKey &key : lookups)
            benchmark::DoNotOptimize(hash.value({key.Key_1, key.Key_2}));
    state.SetItemsProcessed(state.iterations() * KeyCount);
}
BENCHMARK(BM_QHash_Value)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char **argv)
{
    return ZRunRatio(argc, argv, "BM_ZIntegerHashTable_Get", "BM_QHash_Value", [](double ours, double reference) {
        std::printf("TZIntegerHashTable: %.0f lookups/s against QHash %.0f lookups/s (medians), ratio %.2f\n", ours,
                    reference, ours / reference);
    });
}
