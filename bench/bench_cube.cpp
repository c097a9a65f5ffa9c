// The analytic table's cube against SQLite on the same 1,000,000 rows of
// diagnoses (topography, diagnosis year, sex, a count): the pivot of a
// two-field slice (topography by year, the counts summed, with every
// total) against SQLite's GROUP BY of the same two fields over an
// in-memory table without an index, as the dataset holds the rows. The
// program ends with the time ratio (cube / SQLite, target at most 1) and
// the time the grid takes to show the slice for the first time.
#include "RateReporter.h"
#include "olap/ZPivot.h"
#include "olap/ZPivotModel.h"
#include "platform/cube/TfcCube.h"
#include "platform/cube/TfcSlice.h"
#include "platform/dataset/ClientDataSet.h"
#include <QApplication>
#include <QElapsedTimer>
#include <QTableView>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <random>
#include <sqlite3.h>

namespace {

constexpr int RowCount = 1000000;

const TDataPacket &Diagnoses()
{
    static const TDataPacket packet = [] {
        TDataPacket p;
        p.Fields = {{"Top", ftInteger, 0, 0},
                    {"DS_Year", ftInteger, 0, 0},
                    {"Sex", ftInteger, 0, 0},
                    {"Value_1", ftInteger, 0, 0}};
        p.Rows.reserve(RowCount);
        std::mt19937 rng(11);
        for (int i = 0; i < RowCount; ++i)
            p.Rows.append({int(rng() % 80), 2000 + int(rng() % 21), 1 + int(rng() % 2), 1 + int(rng() % 3)});
        return p;
    }();
    return packet;
}

TClientDataSet &DataSet()
{
    static TClientDataSet ds;
    if (!ds.Active())
        ds.SetData(Diagnoses().Encode());
    return ds;
}

TZPivotLayout TopByYear()
{
    TZPivotLayout layout;
    layout.RowFields = {"Top"};
    layout.ColumnFields = {"DS_Year"};
    layout.Facts = {{"Value_1", TZPivotAggregate::Sum}};
    return layout;
}

sqlite3 *Sqlite()
{
    static sqlite3 *db = [] {
        sqlite3 *d = nullptr;
        sqlite3_open(":memory:", &d);
        sqlite3_exec(d, "CREATE TABLE ds (Top INTEGER, DS_Year INTEGER, Sex INTEGER, Value_1 INTEGER)", nullptr,
                     nullptr, nullptr);
        sqlite3_exec(d, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt *insert = nullptr;
        sqlite3_prepare_v2(d, "INSERT INTO ds VALUES (?, ?, ?, ?)", -1, &insert, nullptr);
        for (const QVariantList &row : Diagnoses().Rows) {
            for (int i = 0; i < 4; ++i)
                sqlite3_bind_int(insert, i + 1, row.at(i).toInt());
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        sqlite3_exec(d, "COMMIT", nullptr, nullptr, nullptr);
        return d;
    }();
    return db;
}

void BM_Cube_TwoFieldSlice(benchmark::State &state)
{
    TfcCube cube;
    cube.SetDataSet(&DataSet());
    cube.Open();
    TfcSlice slice(&cube);
    for (auto _ : state) {
        TZPivot pivot;
        pivot.Build(slice, TopByYear());
        benchmark::DoNotOptimize(pivot.Value(0, 0, 0));
    }
}
BENCHMARK(BM_Cube_TwoFieldSlice)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);

void BM_Sqlite_GroupBy(benchmark::State &state)
{
    sqlite3_stmt *stmt = nullptr;
    sqlite3_prepare_v2(Sqlite(), "SELECT Top, DS_Year, SUM(Value_1) FROM ds GROUP BY Top, DS_Year", -1, &stmt, nullptr);
    for (auto _ : state) {
        double total = 0;
        while (sqlite3_step(stmt) == SQLITE_ROW)
            total += sqlite3_column_double(stmt, 2);
        sqlite3_reset(stmt);
        benchmark::DoNotOptimize(total);
    }
    sqlite3_finalize(stmt);
}
BENCHMARK(BM_Sqlite_GroupBy)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);

// The grid over the slice: the model and the view's first paint.
void ReportFirstPaint()
{
    TfcCube cube;
    cube.SetDataSet(&DataSet());
    cube.Open();
    TfcSlice slice(&cube);
    TZPivot pivot;
    pivot.Build(slice, TopByYear());
    QElapsedTimer timer;
    timer.start();
    TZPivotModel model(&pivot, &slice);
    QTableView view;
    view.setModel(&model);
    view.resize(1200, 800);
    benchmark::DoNotOptimize(view.grab());
    std::printf("grid of %d x %d cells, first paint: %.1f ms\n", model.rowCount(), model.columnCount(),
                double(timer.nsecsElapsed()) / 1e6);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    DataSet();
    Sqlite();
    TimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double cube = reporter.Times["BM_Cube_TwoFieldSlice"];
    const double sqlite = reporter.Times["BM_Sqlite_GroupBy"];
    if (sqlite > 0)
        std::printf("\ncube / SQLite GROUP BY, two fields over %d rows: %.2f  (%.1f ms against %.1f ms)\n", RowCount,
                    cube / sqlite, cube, sqlite);
    ReportFirstPaint();
    benchmark::Shutdown();
    return 0;
}
