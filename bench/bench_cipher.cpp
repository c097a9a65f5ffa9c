// Session cipher throughput. CFB-8 needs one RC6 block per byte, so the RC6
// block rate measured in the same run is the limit of enciphering, which
// must wait for each cipher byte; deciphering runs its blocks side by side
// and passes it. The program ends with the ratio of bytes per second to RC6
// blocks per second of each.
#include "RateReporter.h"
#include "codec/TZRc6RApi.h"
#include <benchmark/benchmark.h>
#include <crypto++/rc6.h>
#include <cstdio>

namespace {

void BM_Rc6Block(benchmark::State &state)
{
    const quint8 key[20] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20};
    CryptoPP::RC6::Encryption rc6;
    rc6.UncheckedSetKey(key, sizeof key, CryptoPP::g_nullNameValuePairs);
    quint8 block[16] = {};
    for (auto _ : state) {
        rc6.ProcessBlock(block, block);
        benchmark::DoNotOptimize(block);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Rc6Block)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_Cfb8(benchmark::State &state)
{
    TZRc6RApi cipher;
    cipher.GenKey();
    QByteArray packet(int(state.range(0)), 'x');
    for (auto _ : state) {
        cipher.Encrypt(packet);
        benchmark::DoNotOptimize(packet.data());
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Cfb8)->Arg(64)->Arg(4096)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_Cfb8Decrypt(benchmark::State &state)
{
    TZRc6RApi cipher;
    cipher.GenKey();
    QByteArray packet(int(state.range(0)), 'x');
    for (auto _ : state) {
        cipher.Decrypt(packet);
        benchmark::DoNotOptimize(packet.data());
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Cfb8Decrypt)->Arg(64)->Arg(4096)->Arg(65536)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    RateReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const auto block = reporter.rates.find("BM_Rc6Block");
    if (block == reporter.rates.end() || block->second <= 0)
        return 0;
    for (const auto &[name, rate] : reporter.rates) {
        if (name.rfind("BM_Cfb8", 0) == 0)
            std::printf("%s: %.0f bytes/s against %.0f RC6 blocks/s, ratio %.2f\n", name.c_str(), rate, block->second,
                        rate / block->second);
    }
    return 0;
}
