// A references save that deletes 2,000 unused rows of the treating
// institutions in the delete mode (call 10), on a registry of 50,000
// patients against the same on one of the demo's 20,000, measured in the
// same run: whether a row may go is asked of the cards, and that is not to
// cost in proportion to the cards, as the registry's write lock is held
// meanwhile. The rows are put back between the runs, outside the time. The
// ratio is taken between the medians of repetitions run in interleaved
// order; the target is about 1.
#include "BenchStandin.h"
#include "RateReporter.h"
#include "platform/dataset/DataPacket.h"
#include "platform/remote/DispSignatures.h"
#include "standin_server/VmSrDatabase.h"
#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

constexpr int DemoPatients = 20000;
constexpr int LargePatients = 50000;
constexpr int DeletedRows = 2000;
constexpr qint32 TreatingInstitutions = 5;
// Above the codes the demo's treating institutions and cards use.
constexpr qint32 FirstDeletedCode = 20000;

// The deleted rows as stored, and back where they were.
void PutRowsBack(const QString &file)
{
    TVmSrDatabase db;
    db.Open(file);
    TVmSrTransaction transaction(db);
    TVmSrQuery insert(db.Handle(), QStringLiteral("INSERT OR IGNORE INTO MEDORG (DBCD, CD, Name, ID, SDate, AddSDate, "
                                                  "UserCd, AddUserCd) VALUES (1, ?, ?, ?, 24000, 24000, 1, 1)"));
    for (qint32 cd = FirstDeletedCode; cd < FirstDeletedCode + DeletedRows; ++cd) {
        insert.Bind(1, cd).Bind(2, QStringLiteral("Больница № %1").arg(cd)).Bind(3, QString::number(cd));
        insert.Exec();
        insert.Reset();
    }
    transaction.Commit();
}

// The change packet that deletes the rows, as the reference window sends it.
QByteArray DeletePacket(const QString &file)
{
    TVmSrDatabase db;
    db.Open(file);
    TVmSrQuery rows(db.Handle(), QStringLiteral("SELECT DBCD, CD, Name, ID, SDate, AddSDate, UserCd, AddUserCd "
                                                "FROM MEDORG WHERE CD >= ? ORDER BY CD"));
    rows.Bind(1, FirstDeletedCode);
    TDeltaPacket packet;
    packet.Fields = {{"DBCD", ftInteger},    {"CD", ftSmallint},       {"Name", ftString},
                     {"ID", ftString},       {"SDate", ftSmallint},    {"AddSDate", ftSmallint},
                     {"UserCd", ftSmallint}, {"AddUserCd", ftSmallint}};
    while (rows.Step()) {
        QVariantList orig;
        for (int i = 0; i < rows.ColumnCount(); ++i)
            orig << rows.Value(i);
        packet.Changes.append({dkDelete, orig, {}, {}});
    }
    return packet.Encode();
}

// A server over a registry, its administrator in the delete mode.
struct TRegistry
{
    explicit TRegistry(const QString &file) : File(file)
    {
        PutRowsBack(File);
        Packet = DeletePacket(File);
        Standin = std::make_unique<TBenchStandin>(File);
        QVariantList args;
        Standin->AppServer()->Call(ZDisp::DeleteMode_On, args);
        if (ZDispOut(ZDisp::DeleteMode_On, args, ZArgAny::Code).toInt() != 0)
            qFatal("the delete mode was refused");
    }
    QString File;
    QByteArray Packet;
    std::unique_ptr<TBenchStandin> Standin;
};

struct TFixture
{
    QTemporaryDir Dir;
    std::unique_ptr<TRegistry> Demo =
        std::make_unique<TRegistry>(ZBenchNewRegistry(Dir.filePath(QStringLiteral("demo.sqlite")), DemoPatients));
    std::unique_ptr<TRegistry> Large =
        std::make_unique<TRegistry>(ZBenchNewRegistry(Dir.filePath(QStringLiteral("large.sqlite")), LargePatients));
};

TFixture &Fixture()
{
    static TFixture fixture;
    return fixture;
}

void DeleteRows(benchmark::State &state, TRegistry &registry)
{
    for (auto _ : state) {
        QVariantList args{TreatingInstitutions, registry.Packet};
        registry.Standin->AppServer()->Call(ZDisp::RefUser_Apply, args);
        state.PauseTiming();
        if (ZDispOut(ZDisp::RefUser_Apply, args, ZArgAny::Code).toInt() != 0)
            state.SkipWithError(qPrintable(ZDispOut(ZDisp::RefUser_Apply, args, ZArgAny::Text).toString()));
        PutRowsBack(registry.File);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * DeletedRows);
}

void BM_DeleteBesideDemoPatients(benchmark::State &state)
{
    DeleteRows(state, *Fixture().Demo);
}
BENCHMARK(BM_DeleteBesideDemoPatients)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(5)->UseRealTime();

void BM_DeleteBesideLargeRegistry(benchmark::State &state)
{
    DeleteRows(state, *Fixture().Large);
}
BENCHMARK(BM_DeleteBesideLargeRegistry)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(5)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::map<std::string, double> times = ZRunInterleaved(argc, argv, [] { Fixture(); });
    const double demo = times["BM_DeleteBesideDemoPatients"];
    const double large = times["BM_DeleteBesideLargeRegistry"];
    if (demo > 0 && large > 0)
        std::printf("\nDelete of %d reference rows, 50,000 patients / 20,000 (target about 1): %.1f ms / %.1f ms = "
                    "%.2fx\n",
                    DeletedRows, large, demo, large / demo);
    return 0;
}
