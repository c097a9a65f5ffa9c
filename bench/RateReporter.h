#pragma once
// Console reporters that also keep the median rate (items or bytes per
// second) or the median time of every benchmark, so a program can print
// ratios between benchmarks measured in the same run.
#include <benchmark/benchmark.h>
#include <functional>
#include <map>
#include <string>
#include <vector>

class RateReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            if (run.aggregate_name != "median")
                continue;
            for (const char *counter : {"items_per_second", "bytes_per_second"}) {
                const auto it = run.counters.find(counter);
                if (it != run.counters.end())
                    rates[run.run_name.function_name + (run.run_name.args.empty() ? "" : "/" + run.run_name.args)] =
                        it->second.value;
            }
        }
    }

    // Median rate by benchmark name (with its arguments, if any).
    std::map<std::string, double> rates;
};

// Runs the program's benchmarks and hands the median rates of ours and the
// reference to report when both were measured.
inline int ZRunRatio(int argc, char **argv, const std::string &ours, const std::string &reference,
                     const std::function<void(double ours, double reference)> &report)
{
    benchmark::Initialize(&argc, argv);
    RateReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const double ourRate = reporter.rates[ours];
    const double referenceRate = reporter.rates[reference];
    if (ourRate > 0 && referenceRate > 0)
        report(ourRate, referenceRate);
    return 0;
}

class TimeReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs)
            if (run.aggregate_name == "median")
                Times[run.run_name.function_name] = run.GetAdjustedRealTime();
    }

    // Median real time by benchmark name (without its arguments).
    std::map<std::string, double> Times;
};

// The program's arguments with the repetitions of its benchmarks run in
// random interleaved order, so that the runs a ratio compares are made
// under the same load of the machine; a flag on the command line still
// decides.
class TInterleavedArgs
{
public:
    TInterleavedArgs(int argc, char **argv) : FArgs(argv, argv + argc)
    {
        FArgs.insert(FArgs.begin() + (argc > 0 ? 1 : 0), FFlag.data());
        Count = int(FArgs.size());
        FArgs.push_back(nullptr);
    }
    char **Argv() { return FArgs.data(); }
    int Count = 0;

private:
    std::string FFlag = "--benchmark_enable_random_interleaving=true";
    std::vector<char *> FArgs;
};

// Runs the program's benchmarks, their repetitions interleaved, once
// prepare has made what they share; the median real time of each by name.
inline std::map<std::string, double> ZRunInterleaved(int argc, char **argv, const std::function<void()> &prepare)
{
    TInterleavedArgs args(argc, argv);
    benchmark::Initialize(&args.Count, args.Argv());
    prepare();
    TimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return reporter.Times;
}
