// Client dataset against SQLite on the same 100,000 working-list rows
// (18 columns): loading a packet and ordering it by name, filtering on an
// integer column, and 1,000 locates by key. SQLite holds the rows in an
// in-memory table without an index, as the dataset holds them; each pair is
// measured in the same run and the program ends with the time ratios
// (dataset / SQLite, below 1 is faster) and the dataset's memory per row
// against the packet's bytes per row.
#include "RateReporter.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/TextCollation.h"
#include <benchmark/benchmark.h>
#include <cstdio>
#include <malloc.h>
#include <map>
#include <random>
#include <sqlite3.h>
#include <string>

namespace {

// Both sides hold this many rows, and it is the divisor of the memory-per-row figures. LocateKeys
// draws row indexes modulo it, so every drawn index lies in 0..99,999.
constexpr int RowCount = 100000;
// Each iteration of either locate benchmark runs all of these lookups, so its time is the time of
// 1,000 locates, not of one.
constexpr int LocateCount = 1000;

// DBCD and CD are the key pair the locate benchmarks search on. TSqliteTable creates its columns
// in this order and binds each row's values by position, so the rows of WorkingList must list
// their values in the same order.
const QList<TPacketField> &WorkingListFields()
{
    static const QList<TPacketField> fields = {
        {"DBCD", ftInteger, 0, pfaKey},  {"CD", ftInteger, 0, pfaKey},     {"ID", ftString, 8, 0},
        {"MapNumber", ftString, 16, 0},  {"Family", ftString, 40, 0},      {"Name", ftString, 40, 0},
        {"Patronymic", ftString, 40, 0}, {"BirthSDate", ftSmallint, 0, 0}, {"Sex", ftSmallint, 0, 0},
        {"OldPasSer1", ftString, 4, 0},  {"OldPasSer2", ftString, 4, 0},   {"OldPasNum", ftString, 8, 0},
        {"NewPasSer1", ftString, 2, 0},  {"NewPasSer2", ftString, 2, 0},   {"NewPasNum", ftString, 6, 0},
        {"GAccess", ftSmallint, 0, 0},   {"RegInfo", ftInteger, 0, 0},     {"InsuranceNum", ftString, 16, 0},
    };
    return fields;
}

// Deterministic patients: Russian names with many ties, some nulls.
const TDataPacket &WorkingList()
{
    static const TDataPacket packet = [] {
        // Two families differ only in Ё against Е, so orderings that treat the two letters
        // differently put these rows differently.
        const QStringList families = {
            "Иванов",   "Смирнов",  "Кузнецов",  "Попов",    "Васильев", "Петров",  "Соколов", "Михайлов", "Новиков",
            "Фёдоров",  "Морозов",  "Волков",    "Алексеев", "Лебедев",  "Семёнов", "Егоров",  "Павлов",   "Козлов",
            "Степанов", "Николаев", "Орлов",     "Андреев",  "Макаров",  "Никитин", "Захаров", "Зайцев",   "Соловьёв",
            "Борисов",  "Яковлев",  "Григорьев", "Романов",  "Воробьёв", "Сергеев", "Ёлкин",   "Елкин"};
        const QStringList men = {"Александр", "Сергей", "Владимир", "Андрей", "Алексей", "Дмитрий", "Николай", "Михаил",
                                 "Иван",      "Пётр",   "Юрий",     "Олег",   "Артём",   "Фёдор",   "Виктор"};
        const QStringList women = {"Елена", "Татьяна", "Ольга", "Наталья", "Ирина",     "Светлана", "Мария",
                                   "Анна",  "Людмила", "Алёна", "Галина",  "Валентина", "Нина",     "Юлия"};
        const QStringList fathers = {"Александров", "Сергеев",  "Владимиров", "Андреев", "Алексеев",
                                     "Дмитриев",    "Николаев", "Михайлов",   "Иванов",  "Петров",
                                     "Юрьев",       "Фёдоров",  "Викторов"};
        // The fixed seed gives the same rows on every run. The braced row list evaluates its
        // elements left to right, so the draws happen in a fixed order. Adding or moving a draw
        // changes every later row.
        std::mt19937 rng(7);
        TDataPacket p;
        p.Fields = WorkingListFields();
        p.Rows.reserve(RowCount);
        for (int i = 0; i < RowCount; ++i) {
            const bool male = rng() % 2;
            // DBCD is the district times 2^24. For district 3 that is 50,331,648, and the largest,
            // 40, gives 671,088,640, which still fits an int. CD is i + 1, so each (DBCD, CD) pair
            // is unique.
            const int district = 1 + int(rng() % 40);
            QString family = families[qsizetype(rng() % families.size())];
            // Female rows get the family with 'а' added, as Иванов becomes Иванова.
            if (!male)
                family += u'а';
            const QString name = male ? men[qsizetype(rng() % men.size())] : women[qsizetype(rng() % women.size())];
            QString patronymic = fathers[qsizetype(rng() % fathers.size())] + (male ? "ич" : "на");
            // About one row in five gets the old passport's three fields; the others leave those
            // three columns null.
            const bool oldPassport = rng() % 5 == 0;
            const QVariant none;
            // rng() % 50 is zero for about one row in fifty, and those rows get a null patronymic.
            // BirthSDate ranges from -10,000 to 19,999.
            p.Rows.append({district * 16777216, i + 1, QString::number(100000 + i), QString("%1/%2").arg(i % 97).arg(i),
                           family, name, rng() % 50 ? QVariant(patronymic) : none, int(rng() % 30000) - 10000,
                           male ? 1 : 2, oldPassport ? QVariant("IV") : none, oldPassport ? QVariant("ЛД") : none,
                           oldPassport ? QVariant(QString::number(rng() % 1000000)) : none,
                           QString::number(rng() % 100), QString::number(rng() % 100),
                           QString::number(100000 + rng() % 900000), int(rng() % 3), int(rng() % 100000),
                           QString::number(quint64(rng()) * 7919)});
        }
        return p;
    }();
    return packet;
}

const QByteArray &WorkingListBytes()
{
    // The packet is encoded once. Every dataset benchmark and the memory report load these same
    // bytes, so encoding is never timed.
    static const QByteArray bytes = WorkingList().Encode();
    return bytes;
}

// Keys of existing rows, in a fixed random order.
const QList<QVariantList> &LocateKeys()
{
    // Keys are drawn from existing rows, so every locate finds a row. The same row may be drawn
    // more than once.
    static const QList<QVariantList> keys = [] {
        std::mt19937 rng(11);
        QList<QVariantList> out;
        for (int i = 0; i < LocateCount; ++i) {
            const QVariantList &row = WorkingList().Rows[qsizetype(rng() % RowCount)];
            out.append({row[0], row[1]});
        }
        return out;
    }();
    return keys;
}

// ------------------------------------------------------------------ SQLite

int RussianCollation(void *, int n1, const void *a, int n2, const void *b)
{
    // Registered as SQLITE_UTF16LE, the collation receives lengths in bytes. Halving them gives
    // char16_t units, so a 12-byte name passes 6 units.
    return CompareText(static_cast<const char16_t *>(a), n1 / 2, static_cast<const char16_t *>(b), n2 / 2);
}

class TSqliteTable
{
public:
    TSqliteTable()
    {
        sqlite3_open(":memory:", &FDb);
        // Only BM_Sqlite_OrderByRussian names this collation; the plain ORDER BY compares with
        // SQLite's default binary order.
        sqlite3_create_collation(FDb, "RUSSIAN", SQLITE_UTF16LE, nullptr, RussianCollation);
        QString columns;
        for (const TPacketField &f : WorkingListFields())
            columns += (columns.isEmpty() ? "" : ", ") + f.Name + (f.DataType == ftString ? " TEXT" : " INTEGER");
        Exec("CREATE TABLE wl (" + columns + ")");
        // A single transaction covers all 100,000 inserts. Without it each insert would commit on
        // its own.
        Exec("BEGIN");
        // There is one placeholder for each of the 18 fields, so this list must grow with
        // WorkingListFields.
        sqlite3_stmt *insert = Prepare("INSERT INTO wl VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
        for (const QVariantList &row : WorkingList().Rows) {
            for (int c = 0; c < row.size(); ++c) {
                const QVariant &v = row[c];
                // Null values bind as NULL and strings as UTF-8 text. SQLITE_TRANSIENT makes
                // SQLite copy the text, because the temporary UTF-8 array is gone once the
                // statement ends. Anything else binds as a 64-bit integer.
                if (v.isNull())
                    sqlite3_bind_null(insert, c + 1);
                else if (v.typeId() == QMetaType::QString)
                    sqlite3_bind_text(insert, c + 1, v.toString().toUtf8().constData(), -1, SQLITE_TRANSIENT);
                else
                    sqlite3_bind_int64(insert, c + 1, v.toLongLong());
            }
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        Exec("COMMIT");
    }
    ~TSqliteTable() { sqlite3_close(FDb); }

    sqlite3_stmt *Prepare(const QString &sql)
    {
        sqlite3_stmt *stmt = nullptr;
        sqlite3_prepare_v2(FDb, sql.toUtf8().constData(), -1, &stmt, nullptr);
        return stmt;
    }

    void Exec(const QString &sql) { sqlite3_exec(FDb, sql.toUtf8().constData(), nullptr, nullptr, nullptr); }

private:
    sqlite3 *FDb = nullptr;
};

TSqliteTable &Sqlite()
{
    // The table is built on first use. main calls this before the run, so building it is not
    // timed.
    static TSqliteTable table;
    return table;
}

// Steps through a query reading every column of every row.
qint64 ReadAll(sqlite3_stmt *stmt)
{
    // Text columns add their byte length and other columns add their integer value, with NULL read
    // as 0. This way every column of every row is read, and DoNotOptimize on the sum keeps the
    // reads.
    qint64 sum = 0;
    const int columns = sqlite3_column_count(stmt);
    while (sqlite3_step(stmt) == SQLITE_ROW)
        for (int c = 0; c < columns; ++c)
            sum += sqlite3_column_type(stmt, c) == SQLITE_TEXT ? sqlite3_column_bytes(stmt, c)
                                                               : sqlite3_column_int64(stmt, c);
    // The reset lets the next iteration step the same prepared statement again. It keeps the bound
    // parameters.
    sqlite3_reset(stmt);
    return sum;
}

// ------------------------------------------------------------------ benchmarks

void BM_Dataset_LoadAndIndex(benchmark::State &state)
{
    for (auto _ : state) {
        // A fresh dataset each iteration times the load, the index and the destruction together.
        TClientDataSet ds;
        ds.SetData(WorkingListBytes());
        ds.SetIndexFieldNames("Family;Name;Patronymic");
        benchmark::DoNotOptimize(ds.RecordCount());
    }
}
BENCHMARK(BM_Dataset_LoadAndIndex)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_Sqlite_OrderBy(benchmark::State &state)
{
    // The statement is prepared outside the loop, so only stepping and reading are timed.
    sqlite3_stmt *stmt = Sqlite().Prepare("SELECT * FROM wl ORDER BY Family, Name, Patronymic");
    for (auto _ : state)
        benchmark::DoNotOptimize(ReadAll(stmt));
    sqlite3_finalize(stmt);
}
BENCHMARK(BM_Sqlite_OrderBy)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_Sqlite_OrderByRussian(benchmark::State &state)
{
    sqlite3_stmt *stmt = Sqlite().Prepare(
        "SELECT * FROM wl ORDER BY Family COLLATE RUSSIAN, Name COLLATE RUSSIAN, Patronymic COLLATE RUSSIAN");
    for (auto _ : state)
        benchmark::DoNotOptimize(ReadAll(stmt));
    sqlite3_finalize(stmt);
}
BENCHMARK(BM_Sqlite_OrderByRussian)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_Dataset_FilterInteger(benchmark::State &state)
{
    TClientDataSet ds;
    ds.SetData(WorkingListBytes());
    ds.SetFiltered(true);
    int sex = 1;
    for (auto _ : state) {
        ds.SetFilter(sex == 1 ? "Sex=1" : "Sex=2");
        benchmark::DoNotOptimize(ds.RecordCount());
        // sex alternates 1, 2, 1…, so each iteration sets a filter different from the last one.
        sex = 3 - sex;
    }
}
BENCHMARK(BM_Dataset_FilterInteger)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_Sqlite_WhereInteger(benchmark::State &state)
{
    sqlite3_stmt *stmt = Sqlite().Prepare("SELECT rowid FROM wl WHERE Sex=?");
    int sex = 1;
    for (auto _ : state) {
        sqlite3_bind_int(stmt, 1, sex);
        benchmark::DoNotOptimize(ReadAll(stmt));
        sex = 3 - sex;
    }
    sqlite3_finalize(stmt);
}
BENCHMARK(BM_Sqlite_WhereInteger)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_Dataset_Locate1000(benchmark::State &state)
{
    TClientDataSet ds;
    ds.SetData(WorkingListBytes());
    for (auto _ : state)
        for (const QVariantList &key : LocateKeys())
            benchmark::DoNotOptimize(ds.Locate("DBCD;CD", key));
}
BENCHMARK(BM_Dataset_Locate1000)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);

void BM_Sqlite_Locate1000(benchmark::State &state)
{
    sqlite3_stmt *stmt = Sqlite().Prepare("SELECT rowid FROM wl WHERE DBCD=? AND CD=? LIMIT 1");
    for (auto _ : state) {
        for (const QVariantList &key : LocateKeys()) {
            sqlite3_bind_int(stmt, 1, key[0].toInt());
            sqlite3_bind_int(stmt, 2, key[1].toInt());
            benchmark::DoNotOptimize(ReadAll(stmt));
        }
    }
    sqlite3_finalize(stmt);
}
// This fixes one iteration per repetition, while the dataset side picks its own count. Both report
// time per iteration, so the ratio still compares 1,000 locates with 1,000 locates.
BENCHMARK(BM_Sqlite_Locate1000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

// Prints the ratio of two benchmarks' median times.
class TRatioReporter : public TimeReporter
{
public:
    // Times is keyed by function name without arguments. A benchmark left out by a command-line
    // filter is missing from Times, and its ratio line is then skipped.
    void Ratio(const char *what, const std::string &dataset, const std::string &sqlite) const
    {
        const auto a = Times.find(dataset), b = Times.find(sqlite);
        if (a != Times.end() && b != Times.end() && b->second > 0)
            std::printf("%-44s %6.2f  (%.1f ms against %.1f ms)\n", what, a->second / b->second, a->second, b->second);
    }
};

void ReportMemoryPerRow()
{
    // uordblks counts the bytes malloc has handed out. Trimming first and reading again while ds
    // is still alive charges the growth to the loaded and indexed dataset. For example, a growth
    // of 60,000,000 bytes would print 600 per row. The packet bytes already exist, so they are not
    // counted.
    malloc_trim(0);
    const size_t before = mallinfo2().uordblks;
    {
        TClientDataSet ds;
        ds.SetData(WorkingListBytes());
        ds.SetIndexFieldNames("Family;Name;Patronymic");
        const size_t after = mallinfo2().uordblks;
        std::printf("dataset memory per row: %.0f bytes; packet bytes per row: %.0f\n",
                    double(after - before) / RowCount, double(WorkingListBytes().size()) / RowCount);
    }
}

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    // The shared packet, keys and SQLite table are made here, so the first benchmark to use them
    // does not pay for building them.
    WorkingListBytes();
    LocateKeys();
    Sqlite();
    TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\ndataset time / SQLite time (median):\n");
    reporter.Ratio("load packet + index Family;Name;Patronymic", "BM_Dataset_LoadAndIndex", "BM_Sqlite_OrderBy");
    reporter.Ratio("  the same, SQLite with the Russian order", "BM_Dataset_LoadAndIndex", "BM_Sqlite_OrderByRussian");
    reporter.Ratio("filter Sex=n", "BM_Dataset_FilterInteger", "BM_Sqlite_WhereInteger");
    reporter.Ratio("1000 locates DBCD;CD", "BM_Dataset_Locate1000", "BM_Sqlite_Locate1000");
    ReportMemoryPerRow();
    benchmark::Shutdown();
    return 0;
}
