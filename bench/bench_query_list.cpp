// Query lists through the server against the same SQL run in this process
// over the same user's views (the read-only runner the server uses), and
// over the bare tables, on a large registry: VM_BENCH_DB names one made by
// "vmsr_standin --init --demo-patients 1000000"; without it a registry of
// VM_BENCH_PATIENTS generated patients (default 100000) is made first.
// Three typical query lists (one template, "1 and not 2", "1 or 2") are
// counted (QL_Count) and run into the working list (WL_PrepareSQL and the
// list's rows); each prints its time, its ratio to the views (what the
// transport and the packets cost) and the views' to the bare tables (what
// the rights cost). A list the server refuses (beyond its result cap) is
// reported with the server's reason.
#include "BenchStandin.h"
#include "RateReporter.h"
#include "foundation/CommDX.h"
#include "foundation/TZCheckedVocTree.h"
#include "foundation/ZDataSetFields.h"
#include "platform/core/AnsiText.h"
#include "platform/remote/DispCatalogue.h"
#include "platform/remote/TSocketConnection.h"
#include "queries_reports/TZID_QT_CustomInterval.h"
#include "queries_reports/TZQueryListModel.h"
#include "queries_reports/TZQueryTmp.h"
#include "standin_server/VmSrDatabase.h"
#include "standin_server/VmSrDemoPatients.h"
#include "standin_server/VmSrQueryListService.h"
#include "standin_server/VmSrReadOnlySql.h"
#include "standin_server/VmSrRights.h"
#include "standin_server/VmSrSearchService.h"
#include "standin_server/VmSrServerThread.h"
#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

SDate SDateOf(int year, int month, int day)
{
    SDate value = ZNullSDate;
    ZDateToSDate(QDate(year, month, day), value);
    return value;
}

// The program-wide template over a query tree of the three items the
// benchmark's templates use, and the stored strings of those templates:
// stomach and bowel diagnosed in a year, and born before 1950.
class TBenchTemplates
{
public:
    TBenchTemplates()
    {
        TZVocNode *a = Item(nullptr, 100, "Паспортная часть", "A", false);
        Item(a, 1, "Дата рождения", "A.2", true);
        TZVocNode *c = Item(nullptr, 102, "Диагноз", "C", false);
        Item(c, 2, "Дата диагноза", "C.1", true);
        Item(c, 3, "Топография", "C.3", true);
        FMain.MakeQuickItems();
        Tmp.AddItem("A.2", &FBirth);
        Tmp.AddItem("C.1", &FDsDate);
        Tmp.AddItem("C.3", &FTop);
    }

    QByteArray Digestive(int year)
    {
        Clear();
        FTop.Load(true, false, 1600, 2099);
        FDsDate.Load(true, false, SDateOf(year, 1, 1), SDateOf(year, 12, 31));
        return Stored();
    }
    QByteArray BornBefore1950()
    {
        Clear();
        FBirth.Load(true, false, SDateOf(1900, 1, 1), SDateOf(1949, 12, 31));
        return Stored();
    }

private:
    TZVocNode *Item(TZVocNode *parent, quint16 cd, const char *text, const char *id, bool mi)
    {
        return FMain.AddItem(parent, cd, AnsiFromUnicode(QString::fromUtf8(text)), id, mi);
    }
    void Clear()
    {
        Tmp.LoadZVocFromMainZVoc();
        Tmp.ClearData();
    }
    QByteArray Stored()
    {
        Tmp.LoadCheckedObjects(false);
        return Tmp.GetDataAsString();
    }

    TZCheckedVocTree FMain;
    TZCheckedVocTree FVoc;

public:
    TZQueryTmp Tmp{&FMain, &FVoc, nullptr, nullptr, 13};

private:
    TZID_QT_Interval_SDate FBirth{&Tmp, QStringLiteral("A.BirthSDate"), nullptr, ZNullSDate};
    TZID_QT_Interval_SDate FDsDate{&Tmp, QStringLiteral("C.DsSDate"), nullptr, ZNullSDate};
    TZID_QT_Interval_Number FTop{&Tmp, QStringLiteral("C.Top"), nullptr, 0, 4};
};

struct TQueryList
{
    std::string Name;
    QString CountSql; // the patient keys only
    QString RunSql;   // the working list's columns
};

struct TFixture
{
    QTemporaryDir Dir;
    QString DbFile;
    std::unique_ptr<TBenchStandin> Standin;
    QList<TQueryList> Lists;

    TFixture()
    {
        DbFile = ZBenchRegistry(Dir, 100000);
        Standin = std::make_unique<TBenchStandin>(DbFile);
        BuildLists();
    }

    // The diagnosis year in the middle of the registry's diagnoses.
    int MiddleYear() const
    {
        TVmSrDatabase db;
        db.Open(DbFile);
        TVmSrQuery middle(db.Handle(), QStringLiteral("SELECT DsSDate FROM Ds ORDER BY DsSDate LIMIT 1 OFFSET "
                                                      "(SELECT COUNT(*) / 2 FROM Ds)"));
        return middle.Step() ? ZSDateToDate(SDate(middle.Value(0).toInt())).year() : 2015;
    }

    void BuildLists()
    {
        TBenchTemplates templates;
        const QList<TZQLTemplate> both{{QStringLiteral("1"), templates.Digestive(MiddleYear())},
                                       {QStringLiteral("2"), templates.BornBefore1950()}};
        const struct
        {
            const char *Name;
            QList<TZQLTemplate> Chosen;
            int ChoiceTp;
            const char *Formula;
        } lists[] = {
            {"one template", {both.first()}, qcOne, nullptr},
            {"1 and not 2", both, qcFormula, "1 and not 2"},
            {"1 or 2", both, qcAny, nullptr},
        };
        for (const auto &list : lists) {
            TQueryList query{list.Name, {}, {}};
            for (const bool onlyCalc : {true, false}) {
                TZQueryListModel model(templates.Tmp);
                model.Load_QT_Type(qtQueryList, false);
                model.Recount(list.Chosen);
                model.SetChoiceTp(list.ChoiceTp, list.Chosen);
                if (list.Formula)
                    model.MemoText = QString::fromLatin1(list.Formula);
                if (model.ZPrepareQuery(list.Chosen, onlyCalc, false).Focus != TZQLFocus::None)
                    qFatal("query list %s not built", list.Name);
                (onlyCalc ? query.CountSql : query.RunSql) = model.SQL().SQLText();
            }
            Lists << query;
        }
    }
};

TFixture &Fixture()
{
    static TFixture fixture;
    return fixture;
}

void BM_CountThroughServer(benchmark::State &state, int index)
{
    IAppServer *server = Fixture().Standin->AppServer();
    for (auto _ : state) {
        QVariantList args{Fixture().Lists.at(index).CountSql};
        server->Call(ZDisp::QL_Count, args);
        if (ZDispOut(args, ZArg::QL_Count::Code).toInt() != 0)
            state.SkipWithError(qPrintable(ZDispOut(args, ZArg::QL_Count::Text).toString()));
        benchmark::DoNotOptimize(ZDispOut(args, ZArg::QL_Count::Count));
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_RunThroughServer(benchmark::State &state, int index)
{
    IAppServer *server = Fixture().Standin->AppServer();
    for (auto _ : state) {
        QVariantList args{Fixture().Lists.at(index).RunSql};
        try {
            server->Call(ZDisp::WL_PrepareSQL, args);
            benchmark::DoNotOptimize(server->GetRecords(QStringLiteral("Provider_WL"), -1, false));
        } catch (const Exception &e) {
            state.SkipWithError(qPrintable(e.Message()));
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}

// Every row's every column read.
qint64 ReadAll(TVmSrQuery &query)
{
    qint64 rows = 0;
    while (query.Step()) {
        for (int i = 0; i < query.ColumnCount(); ++i)
            benchmark::DoNotOptimize(query.Value(i));
        ++rows;
    }
    return rows;
}

// The same text as the server runs it, on the bare tables.
void BM_Direct(benchmark::State &state, int index, bool run)
{
    TVmSrDatabase db;
    db.Open(Fixture().DbFile);
    const TQueryList &list = Fixture().Lists.at(index);
    const QString sql = ZVmSrQueryListSql(run ? list.RunSql : list.CountSql);
    for (auto _ : state) {
        TVmSrQuery query(db.Handle(), sql);
        benchmark::DoNotOptimize(ReadAll(query));
    }
    state.SetItemsProcessed(state.iterations());
}

// The same text over the views of the server's user, as the server runs it.
void BM_Views(benchmark::State &state, int index, bool run)
{
    TVmSrDatabase db;
    db.Open(Fixture().DbFile);
    TVmSrReadOnlySql runner(Fixture().DbFile, TVmSrRights::Load(db, 1));
    const TQueryList &list = Fixture().Lists.at(index);
    const QString sql = ZVmSrQueryListSql(run ? list.RunSql : list.CountSql);
    for (auto _ : state) {
        const std::unique_ptr<TVmSrQuery> query = runner.Prepare(sql, ZVmSrQueryListRules(3600 * 1000));
        benchmark::DoNotOptimize(ReadAll(*query));
    }
    state.SetItemsProcessed(state.iterations());
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    for (int i = 0; i < Fixture().Lists.size(); ++i) {
        const std::string &name = Fixture().Lists.at(i).Name;
        benchmark::RegisterBenchmark(("server count/" + name).c_str(), BM_CountThroughServer, i)
            ->Unit(benchmark::kMillisecond)
            ->Repetitions(3)
            ->UseRealTime();
        benchmark::RegisterBenchmark(("views count/" + name).c_str(), BM_Views, i, false)
            ->Unit(benchmark::kMillisecond)
            ->Repetitions(3)
            ->UseRealTime();
        benchmark::RegisterBenchmark(("direct count/" + name).c_str(), BM_Direct, i, false)
            ->Unit(benchmark::kMillisecond)
            ->Repetitions(3)
            ->UseRealTime();
        benchmark::RegisterBenchmark(("server run/" + name).c_str(), BM_RunThroughServer, i)
            ->Unit(benchmark::kMillisecond)
            ->Repetitions(3)
            ->UseRealTime();
        benchmark::RegisterBenchmark(("views run/" + name).c_str(), BM_Views, i, true)
            ->Unit(benchmark::kMillisecond)
            ->Repetitions(3)
            ->UseRealTime();
        benchmark::RegisterBenchmark(("direct run/" + name).c_str(), BM_Direct, i, true)
            ->Unit(benchmark::kMillisecond)
            ->Repetitions(3)
            ->UseRealTime();
    }
    RateReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nQuery lists through the server: time per call, ratio to the same SQL over the user's views "
                "(target at most 1.5), and the views' ratio to the bare tables (the cost of the rights)\n");
    for (const TQueryList &list : Fixture().Lists)
        for (const char *step : {"count", "run"}) {
            const double server = reporter.rates[std::string("server ") + step + "/" + list.Name];
            const double views = reporter.rates[std::string("views ") + step + "/" + list.Name];
            const double direct = reporter.rates[std::string("direct ") + step + "/" + list.Name];
            if (server <= 0 && views > 0)
                std::printf("%-6s %-14s refused by the server (see above)\n", step, list.Name.c_str());
            else if (server > 0 && views > 0 && direct > 0)
                std::printf("%-6s %-14s %9.2f ms  %6.2fx  rights %6.2fx\n", step, list.Name.c_str(), 1000.0 / server,
                            views / server, direct / views);
        }
    benchmark::Shutdown();
    return 0;
}
