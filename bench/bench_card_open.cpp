// A card opened for viewing (call 1) on a registry whose references have
// grown as a region's do, 20,000 settlements, 3,000 medical institutions
// and ten query templates of 4 MB, against the same registry with the
// demo's references, measured in the same run: the open tells the
// references changed since the session last read them, and that is not to
// cost in proportion to their rows. VM_BENCH_DB names a registry to start
// from; without it one of VM_BENCH_PATIENTS generated patients (default
// 20000) is made first. The ratio is taken between the medians of
// repetitions run in interleaved order; the target is about 1.
#include "BenchStandin.h"
#include "RateReporter.h"
#include "platform/remote/DispSignatures.h"
#include "standin_server/VmSrDatabase.h"
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

constexpr int Settlements = 20000;
constexpr int Institutions = 3000;
constexpr int QueryTemplates = 10;
constexpr int QueryTemplateBytes = 4 * 1024 * 1024;

// Rows of a plain reference with codes after those it holds.
void AddRows(TVmSrDatabase &db, const QString &table, int count)
{
    TVmSrQuery last(db.Handle(), QStringLiteral("SELECT COALESCE(MAX(CD), 0) FROM %1").arg(table));
    last.Step();
    const qint64 first = last.Value(0).toLongLong() + 1;
    TVmSrQuery insert(db.Handle(),
                      QStringLiteral("INSERT INTO %1 (DBCD, CD, Name, ID) VALUES (1, ?, ?, ?)").arg(table));
    for (qint64 cd = first; cd < first + count; ++cd) {
        insert.Bind(1, cd).Bind(2, QStringLiteral("%1 № %2").arg(table).arg(cd)).Bind(3, QString::number(cd));
        insert.Exec();
        insert.Reset();
    }
}

void AddQueryTemplates(TVmSrDatabase &db)
{
    TVmSrQuery last(db.Handle(), QStringLiteral("SELECT COALESCE(MAX(CD), 0) FROM QUERIES"));
    last.Step();
    const qint64 first = last.Value(0).toLongLong() + 1;
    TVmSrQuery insert(
        db.Handle(),
        QStringLiteral("INSERT INTO QUERIES (CD, Name, ID, Tp, IdNumber, DataVL) VALUES (?, ?, ?, 1, 0, ?)"));
    for (qint64 cd = first; cd < first + QueryTemplates; ++cd) {
        insert.Bind(1, cd)
            .Bind(2, QStringLiteral("Шаблон %1").arg(cd))
            .Bind(3, QString::number(cd))
            .Bind(4, QByteArray(QueryTemplateBytes, char('a' + cd % 26)));
        insert.Exec();
        insert.Reset();
    }
}

// A copy of the registry with the grown references.
QString GrownRegistry(const QTemporaryDir &dir, const QString &demoFile)
{
    {
        TVmSrDatabase db;
        db.Open(demoFile);
        db.ExecScript(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    }
    const QString file = dir.filePath(QStringLiteral("grown.sqlite"));
    if (!QFile::copy(demoFile, file))
        qFatal("cannot copy %s", qPrintable(demoFile));
    TVmSrDatabase db;
    db.Open(file);
    TVmSrTransaction transaction(db);
    AddRows(db, QStringLiteral("SUBAREA"), Settlements);
    AddRows(db, QStringLiteral("MEDORG"), Institutions);
    AddQueryTemplates(db);
    transaction.Commit();
    return file;
}

// A server over a registry, its client logged in, and the card it opens.
struct TRegistry
{
    explicit TRegistry(const QString &file) : Standin(file)
    {
        TVmSrDatabase db;
        db.Open(file);
        TVmSrQuery first(db.Handle(), QStringLiteral("SELECT DBCD, CD FROM Id ORDER BY CD LIMIT 1"));
        if (!first.Step())
            qFatal("no patient in %s", qPrintable(file));
        Dbcd = first.Value(0).toInt();
        Cd = first.Value(1).toInt();
    }
    TBenchStandin Standin;
    qint32 Dbcd = 0;
    qint32 Cd = 0;
};

struct TFixture
{
    QTemporaryDir Dir;
    std::unique_ptr<TRegistry> Demo;
    std::unique_ptr<TRegistry> Grown;

    TFixture()
    {
        const QString demoFile = ZBenchRegistry(Dir, 20000);
        const QString grownFile = GrownRegistry(Dir, demoFile);
        Demo = std::make_unique<TRegistry>(demoFile);
        Grown = std::make_unique<TRegistry>(grownFile);
    }
};

TFixture &Fixture()
{
    static TFixture fixture;
    return fixture;
}

void OpenCard(benchmark::State &state, TRegistry &registry)
{
    for (auto _ : state) {
        QVariantList args{registry.Dbcd, registry.Cd, false};
        registry.Standin.AppServer()->Call(ZDisp::Patient_Open, args);
        if (ZDispOut(args, ZArg::Patient_Open::Code).toInt() != 0)
            state.SkipWithError("the card did not open");
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_OpenOnDemoReferences(benchmark::State &state)
{
    OpenCard(state, *Fixture().Demo);
}
BENCHMARK(BM_OpenOnDemoReferences)->Unit(benchmark::kMillisecond)->MinTime(1.0)->Repetitions(9)->UseRealTime();

void BM_OpenOnGrownReferences(benchmark::State &state)
{
    OpenCard(state, *Fixture().Grown);
}
BENCHMARK(BM_OpenOnGrownReferences)->Unit(benchmark::kMillisecond)->MinTime(1.0)->Repetitions(9)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::map<std::string, double> times = ZRunInterleaved(argc, argv, [] { Fixture(); });
    const double demo = times["BM_OpenOnDemoReferences"];
    const double grown = times["BM_OpenOnGrownReferences"];
    if (demo > 0 && grown > 0)
        std::printf("\nCard open, grown references / demo references (target about 1): %.3f ms / %.3f ms = %.2fx\n",
                    grown, demo, grown / demo);
    return 0;
}
