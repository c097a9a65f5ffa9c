// Form No. 7 of the stand-in over 1,000,000 generated patients against one
// SQLite GROUP BY pass over the same rows (the diagnoses of the year joined
// to their patients, counted by topography and sex), both in this process
// on the same registry file: the calculation itself, and the whole call as
// a client makes it to a server on loopback. The program ends with the
// time ratios (form / GROUP BY; the target is at most 2).
#include "BenchStandin.h"
#include "RateReporter.h"
#include "platform/remote/DispCatalogue.h"
#include "platform/remote/DispSignatures.h"
#include "platform/remote/TSocketConnection.h"
#include "standin_server/VmSrDatabase.h"
#include "standin_server/VmSrDemoPatients.h"
#include "standin_server/VmSrReportService.h"
#include "standin_server/VmSrRights.h"
#include "standin_server/VmSrServerThread.h"
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sqlite3.h>

namespace {

constexpr int DefaultPatients = 1000000;

// The registry is made once per machine and kept in the temporary folder:
// generating a million patients takes minutes.
TVmSrDatabase &Registry()
{
    static TVmSrDatabase db;
    if (db.IsOpen())
        return db;
    const char *count = std::getenv("VM_BENCH_PATIENTS");
    const int patients = count ? std::atoi(count) : DefaultPatients;
    const QString file = QDir::temp().filePath(QStringLiteral("vm_bench_f7_%1.sqlite").arg(patients));
    if (!QFileInfo::exists(file)) {
        const QString building = file + QStringLiteral(".part");
        QFile::remove(building);
        TVmSrDatabase::Create(building, ZVmSrSeedSql());
        TVmSrDatabase fresh;
        fresh.Open(building);
        ZVmSrAddDemoPatients(fresh, patients, 42);
        fresh.Close();
        QFile::rename(building, file);
    }
    db.Open(file);
    return db;
}

const QVariantList Options{false, qint16(-32767), qint16(-32767), true, false, false};

TVmSrRepParams Params()
{
    TVmSrRepParams params;
    params.Read(2024, QVariant(), QVariant(), Options);
    return params;
}

void BM_Form7(benchmark::State &state)
{
    TVmSrDatabase &db = Registry();
    const TVmSrRepParams params = Params();
    for (auto _ : state)
        benchmark::DoNotOptimize(ZVmSrCalcF7(db, params));
}
BENCHMARK(BM_Form7)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);

void BM_Form7ThroughServer(benchmark::State &state)
{
    static TBenchStandin client(Registry().FileName());
    IAppServer *server = client.AppServer();
    for (auto _ : state) {
        QVariantList args{2024, 1, 50, QVariant(), QVariant(), Options};
        server->Call(ZDisp::Rep_F7_Calc, args);
        if (ZDispOut(args, ZArg::Rep_F7_Calc::Code).toInt() != 0)
            state.SkipWithError("the server refused the form");
    }
}
BENCHMARK(BM_Form7ThroughServer)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->UseRealTime();

void BM_GroupBy(benchmark::State &state)
{
    TVmSrDatabase &db = Registry();
    const TVmSrRepParams params = Params();
    for (auto _ : state) {
        sqlite3_stmt *stmt = nullptr;
        sqlite3_prepare_v2(db.Handle(),
                           "SELECT d.Top, p.Sex, COUNT(*) FROM Ds d JOIN Patient p ON p.DBCD = d.DBCD AND "
                           "p.CD = d.PatientCD WHERE d.DsSDate BETWEEN ?1 AND ?2 GROUP BY d.Top, p.Sex",
                           -1, &stmt, nullptr);
        sqlite3_bind_int(stmt, 1, params.Beg);
        sqlite3_bind_int(stmt, 2, params.End);
        qint64 total = 0;
        while (sqlite3_step(stmt) == SQLITE_ROW)
            total += sqlite3_column_int64(stmt, 2);
        sqlite3_finalize(stmt);
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_GroupBy)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    Registry();
    TimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double groupBy = reporter.Times["BM_GroupBy"];
    for (const auto &[name, what] :
         {std::pair{"BM_Form7", "calculation"}, std::pair{"BM_Form7ThroughServer", "call to the server"}}) {
        const double form = reporter.Times[name];
        if (groupBy > 0 && form > 0)
            std::printf("form No. 7 (%s) / GROUP BY (median): %.2f  (%.1f ms against %.1f ms; target at most 2)\n",
                        what, form / groupBy, form, groupBy);
    }
    benchmark::Shutdown();
    return 0;
}
