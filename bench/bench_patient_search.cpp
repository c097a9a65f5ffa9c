// The patient search and the duplicate check through the server against
// the same statements run directly on SQLite in this process, on a large
// registry: VM_BENCH_DB names one made by "vmsr_standin --init
// --demo-patients 1000000"; without it a registry of VM_BENCH_PATIENTS
// generated patients (default 100000) is made first. Prints the time of
// each search through the server and its ratio to the direct statement.
#include "BenchStandin.h"
#include "RateReporter.h"
#include "platform/core/AnsiText.h"
#include "platform/remote/DispCatalogue.h"
#include "platform/remote/TSocketConnection.h"
#include "standin_server/VmSrDatabase.h"
#include "standin_server/VmSrDemoPatients.h"
#include "standin_server/VmSrPatientService.h"
#include "standin_server/VmSrReadOnlySql.h"
#include "standin_server/VmSrRights.h"
#include "standin_server/VmSrSearchService.h"
#include "standin_server/VmSrServerThread.h"
#include "standin_server/VmSrSqlDialect.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

// One search as both benchmarks run it. The server side uses the dispatch id, the provider and the
// condition; the direct side uses the condition and the column count.
struct TSearch
{
    const char *Name;
    qint32 DispId; // 20 search, 22 duplicate check
    const char *Provider;
    // The number of result columns the direct statement selects and reads per row: 18 for the
    // searches and 17 for the duplicate check.
    int Columns;
    QString Condition;
};

struct TFixture
{
    QTemporaryDir Dir;
    QString DbFile;
    std::unique_ptr<TBenchStandin> Standin;
    QList<TSearch> Searches;

    // The values in the conditions come from the patient row with the largest CD and are pasted
    // straight into the condition text.
    TFixture()
    {
        DbFile = ZBenchRegistry(Dir, 100000);
        Standin = std::make_unique<TBenchStandin>(DbFile);

        TVmSrDatabase db;
        db.Open(DbFile);
        TVmSrQuery row(db.Handle(), QStringLiteral("SELECT Family, Name, Patronymic, MapNumber, BirthSDate FROM Id "
                                                   "WHERE CD = (SELECT MAX(CD) FROM Id)"));
        row.Step();
        const QString family = row.Value(0).toString();
        // The order of this list is the index main registers and passes to both benchmarks. Three
        // searches go through dispatch 20 and Provider_FP, and the duplicate check goes through
        // dispatch 22 and Provider_ID_Check.
        Searches = {
            {"family prefix", 20, "Provider_FP", 18,
             "((REPLACE(UPPER(A.Family),'Ё','Е') LIKE'" + family.left(4) + "%'))"},
            {"card number", 20, "Provider_FP", 18, "((MapNumber='" + row.Value(3).toString() + "'))"},
            {"birth date", 20, "Provider_FP", 18, QStringLiteral("((A.BirthSDate=%1))").arg(row.Value(4).toInt())},
            {"duplicate check", 22, "Provider_ID_Check", 17,
             "((REPLACE(UPPER(Family),'Ё','Е')='" + family + "')AND(REPLACE(UPPER(Name),'Ё','Е') LIKE '"
                 + row.Value(1).toString().left(1) + "%')AND(REPLACE(UPPER(Patronymic),'Ё','Е') LIKE '"
                 + row.Value(2).toString().left(1) + "%')OR(MapNumber='" + row.Value(3).toString()
                 + "')) AND NOT (CD=0)"},
        };
    }
};

// The fixture is a function-local static, built on the first call, which main makes before
// registering anything. It holds one registry and one server that every benchmark shares.
TFixture &Fixture()
{
    static TFixture fixture;
    return fixture;
}

void BM_ThroughServer(benchmark::State &state, int index)
{
    const TSearch &search = Fixture().Searches.at(index);
    IAppServer *server = Fixture().Standin->AppServer();
    for (auto _ : state) {
        // The list is built inside the loop, so converting the condition to ANSI text is part of
        // each timed search.
        QVariantList args{AnsiFromUnicode(search.Condition)};
        benchmark::DoNotOptimize(
            server->CallThenGetRecords(search.DispId, args, QLatin1String(search.Provider), -1, false));
    }
    // One item per search makes the reported rate searches per second, which main turns into
    // milliseconds as 1000 / rate.
    state.SetItemsProcessed(state.iterations());
}

// The statement on a connection like the server's: read-only, under the
// same rules, with the dialect's case-sensitive LIKE.
void BM_DirectSqlite(benchmark::State &state, int index)
{
    const TSearch &search = Fixture().Searches.at(index);
    TVmSrDatabase db;
    db.Open(Fixture().DbFile);
    // The rights are loaded from the same database file with 1 as the argument, matching the
    // connection the server uses.
    TVmSrReadOnlySql readOnly(Fixture().DbFile, TVmSrRights::Load(db, 1));
    // The text is built once, capped at VmSr_MaxSearchRows. Preparing it inside the loop keeps
    // preparation in the direct time, as it is in the server's.
    const QString sql = ZVmSrMatchesSql(ZVmSrSearchCondition(search.Condition), search.Columns, VmSr_MaxSearchRows);
    for (auto _ : state) {
        const std::unique_ptr<TVmSrQuery> query = readOnly.Prepare(sql, ZVmSrSearchRules());
        // Every column of every row is read, so the direct side fetches the values, not just steps
        // over them.
        while (query->Step())
            for (int i = 0; i < search.Columns; ++i)
                benchmark::DoNotOptimize(query->Value(i));
    }
    state.SetItemsProcessed(state.iterations());
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    for (int i = 0; i < Fixture().Searches.size(); ++i) {
        const std::string name = Fixture().Searches.at(i).Name;
        // The "server/" and "direct/" prefixes are the keys main later reads from reporter.rates.
        // Real time counts wall-clock time rather than only this thread's CPU time.
        benchmark::RegisterBenchmark(("server/" + name).c_str(), BM_ThroughServer, i)
            ->Unit(benchmark::kMillisecond)
            ->Repetitions(3)
            ->UseRealTime();
        benchmark::RegisterBenchmark(("direct/" + name).c_str(), BM_DirectSqlite, i)
            ->Unit(benchmark::kMillisecond)
            ->Repetitions(3)
            ->UseRealTime();
    }
    // The plan of each statement: every form is to use an index.
    {
        TVmSrDatabase db;
        db.Open(Fixture().DbFile);
        for (const TSearch &search : Fixture().Searches) {
            // The plan is taken for the same text the direct benchmark runs. Column 3 of each plan
            // row is SQLite's detail text for that step.
            TVmSrQuery plan(db.Handle(), QStringLiteral("EXPLAIN QUERY PLAN ")
                                             + ZVmSrMatchesSql(ZVmSrSearchCondition(search.Condition), search.Columns,
                                                               VmSr_MaxSearchRows));
            QStringList steps;
            while (plan.Step())
                steps << plan.Value(3).toString();
            std::printf("%-20s %s\n", search.Name, qPrintable(steps.join(QStringLiteral("; "))));
        }
    }
    RateReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nSearch through the server: time per search and ratio to the same statement in SQLite "
                "(target at most 2)\n");
    for (const TSearch &search : Fixture().Searches) {
        const double server = reporter.rates[std::string("server/") + search.Name];
        const double direct = reporter.rates[std::string("direct/") + search.Name];
        // A search is printed only when both rates are positive. Rates are items per second, so
        // for example a server rate of 50/s and a direct rate of 200/s print 20.00 ms and 4.00x.
        if (server > 0 && direct > 0)
            std::printf("%-20s %8.2f ms  %6.2fx\n", search.Name, 1000.0 / server, direct / server);
    }
    benchmark::Shutdown();
    return 0;
}
