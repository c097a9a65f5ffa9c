// The transport against its references, measured in the same run:
// - small calls on one connection against a raw socket echoing the same
//   bytes;
// - a 100,000-row provider read against SQLite reading the same rows in
//   this process.
#include "BenchStandin.h"
#include "RateReporter.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/remote/DispCatalogue.h"
#include "platform/remote/FrameCodec.h"
#include "platform/remote/TSocketConnection.h"
#include "standin_server/VmSrDatabase.h"
#include "standin_server/VmSrProvider.h"
#include "standin_server/VmSrServerThread.h"
#include <QCoreApplication>
#include <QSemaphore>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <memory>

namespace {

// Each iteration of BM_SmallCalls and BM_RawEchoOfTheSameBytes makes this many round trips, and
// items processed is scaled by it, so their rates are per call.
constexpr int SmallCalls = 10000;
// The same constant sets the size of the generated table and the expected count in the row checks,
// so changing it keeps the checks matching the table.
constexpr int PacketRows = 100000;
// The server's provider and the local read both run this text, so both read the same columns in
// the same CD order.
const QString RowsSql = QStringLiteral(
    "SELECT DBCD, CD, ID, MapNumber, Family, Name, Patronymic, BirthSDate, Sex, RegInfo FROM BenchRows ORDER BY CD");

// The registry and a running server shared by the benchmarks; its clients
// log in as a client does.
struct TFixture
{
    // Dir is declared before DbFile because members are built in declaration order and DbFile's
    // initializer calls Dir.filePath.
    QTemporaryDir Dir;
    QString DbFile;
    // Declared last, so it is destroyed first, before Dir removes the folder holding the database
    // file the server opened.
    std::unique_ptr<TVmSrServerThread> Server;

    TFixture() : DbFile(Dir.filePath(QStringLiteral("bench.sqlite")))
    {
        // The recursive CTE counts X from 1 to PacketRows and derives each column from X. For
        // example, X = 27 gives ID '27', MapNumber '27/26', Family 'Иванов27', Sex 2 and RegInfo
        // 6. CD = X is the primary key, so ORDER BY CD returns the rows in the order they were
        // generated.
        TVmSrDatabase::Create(
            DbFile,
            ZVmSrSeedSql()
                + QStringLiteral("CREATE TABLE BenchRows (DBCD INTEGER, CD INTEGER PRIMARY KEY, ID VARCHAR(12), "
                                 "MapNumber VARCHAR(12),"
                                 " Family VARCHAR(24), Name VARCHAR(16), Patronymic VARCHAR(20), BirthSDate SMALLINT, "
                                 "Sex SMALLINT,"
                                 " RegInfo SMALLINT);"
                                 "WITH RECURSIVE N(X) AS (SELECT 1 UNION ALL SELECT X + 1 FROM N WHERE X < %1)"
                                 " INSERT INTO BenchRows SELECT 838860800, X, printf('%d', X), printf('%d/26', X),"
                                 " 'Иванов' || (X % 97), 'Пётр', 'Сергеевич', X % 30000, 1 + X % 2, X % 7 FROM N;")
                      .arg(PacketRows));
        // The setup callback registers the login method and the Bench_Rows provider, which anyone
        // may read. The provider runs RowsSql on the server's own database handle and packs the
        // rows, keeping within the record limit the request sent.
        Server = std::make_unique<TVmSrServerThread>(DbFile, [](TVmSrDispatcher &dispatcher) {
            ZBenchLoginMethod(dispatcher);
            dispatcher.RegisterProvider(QStringLiteral("Bench_Rows"), TVmSrAccess::Anyone, [](TVmSrProviderRead &read) {
                TVmSrQuery query(read.Db.Handle(), RowsSql);
                return ZVmSrQueryPacket(query, read.MaxRecords, read.Limits);
            });
        });
        // Every benchmark here except the echo and the local read needs the server, so a failed
        // start ends the program.
        if (!Server->Start())
            qFatal("server: %s", qPrintable(Server->ErrorString()));
    }
};

// This function-local static is built on the first call. main makes that call before any benchmark
// runs, so table generation and server start are never timed.
TFixture &Fixture()
{
    static TFixture fixture;
    return fixture;
}

// Each benchmark that calls this opens its own connection and logs in before its timed loop
// starts. The connection is closed when the returned pointer goes out of scope at the end of the
// benchmark.
std::unique_ptr<TSocketConnection> Connect()
{
    auto conn = std::make_unique<TSocketConnection>();
    conn->SetHost(QStringLiteral("127.0.0.1"));
    conn->SetPort(Fixture().Server->Port());
    conn->Open();
    ZBenchLogIn(*conn);
    return conn;
}

// Echoes every byte back, in a thread of its own.
class TEchoServer : public QThread
{
public:
    // Blocks on FReady until run() has started listening and stored the port, so Port() is valid
    // as soon as the constructor returns.
    TEchoServer()
    {
        start();
        FReady.acquire();
    }
    // quit() ends the event loop started by exec(), and wait() joins the thread before the QThread
    // object goes away.
    ~TEchoServer() override
    {
        quit();
        wait();
    }
    quint16 Port() const { return FPort; }

protected:
    // The QTcpServer is created inside run(), so it and its sockets belong to this thread and are
    // served by the event loop that exec() starts.
    void run() override
    {
        QTcpServer server;
        // Port 0 lets the system pick a free port, which serverPort() then reports.
        server.listen(QHostAddress::LocalHost, 0);
        // Takes every pending connection and ties each socket's readyRead to writing back all it
        // has read. The socket is the context object, so each handler lives only as long as its
        // socket.
        QObject::connect(&server, &QTcpServer::newConnection, [&server] {
            while (QTcpSocket *socket = server.nextPendingConnection())
                QObject::connect(socket, &QTcpSocket::readyRead, socket,
                                 [socket] { socket->write(socket->readAll()); });
        });
        FPort = server.serverPort();
        // Released only after FPort is stored, so the constructor's acquire cannot return before
        // the port is known.
        FReady.release();
        exec();
    }

private:
    // The semaphore starts with zero permits, so the constructor's acquire waits for run().
    QSemaphore FReady;
    quint16 FPort = 0;
};

// Each call is GetServerNow with one null argument, a full round trip through the server's
// dispatcher.
void BM_SmallCalls(benchmark::State &state)
{
    auto conn = Connect();
    QVariantList args{QVariant()};
    for (auto _ : state) {
        for (int i = 0; i < SmallCalls; ++i)
            benchmark::DoNotOptimize(conn->AppServer()->Call(ZDisp::GetServerNow, args));
    }
    state.SetItemsProcessed(state.iterations() * SmallCalls);
}

// The echo carries the encoded, framed request of the same GetServerNow call, so the gap between
// this and BM_SmallCalls is the work of the client and server on top of moving those bytes.
void BM_RawEchoOfTheSameBytes(benchmark::State &state)
{
    TZRequest request;
    request.Op = TZRequestOp::Call;
    request.DispId = ZDisp::GetServerNow;
    request.Args = {QVariant()};
    const QByteArray frame = ZFrame(request.Encode());
    TEchoServer echo;
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, echo.Port());
    socket.waitForConnected(5000);
    for (auto _ : state) {
        for (int i = 0; i < SmallCalls; ++i) {
            socket.write(frame);
            socket.waitForBytesWritten(5000);
            qint64 got = 0;
            // TCP may deliver the echo in pieces, so reading goes on until a whole frame's worth
            // of bytes has come back. It stops early if a wait times out after 5 s.
            while (got < frame.size() && socket.waitForReadyRead(5000))
                got += socket.readAll().size();
        }
    }
    state.SetItemsProcessed(state.iterations() * SmallCalls);
}

// Fetches the provider's whole packet as raw bytes, without decoding it into a dataset.
void BM_FetchPacket100k(benchmark::State &state)
{
    auto conn = Connect();
    for (auto _ : state)
        benchmark::DoNotOptimize(conn->AppServer()->GetRecords(QStringLiteral("Bench_Rows"), -1, false));
    state.SetItemsProcessed(state.iterations() * PacketRows);
}

// A fresh dataset each iteration makes every Open fetch and decode again. The count check confirms
// that all 100,000 rows arrived.
void BM_FetchIntoClientDataSet100k(benchmark::State &state)
{
    auto conn = Connect();
    for (auto _ : state) {
        TClientDataSet rows;
        rows.SetRemoteServer(conn->AppServer());
        rows.SetProviderName(QStringLiteral("Bench_Rows"));
        rows.Open();
        if (rows.RecordCount() != PacketRows)
            state.SkipWithError("wrong row count");
    }
    state.SetItemsProcessed(state.iterations() * PacketRows);
}

// Opens the same file in this process. The loop below reads every column of every row, which is
// comparable to what the provider does to build its packet.
void BM_SqliteLocal100k(benchmark::State &state)
{
    TVmSrDatabase db;
    db.Open(Fixture().DbFile);
    for (auto _ : state) {
        // The query is prepared inside the loop, so each iteration starts again from the first
        // row.
        TVmSrQuery query(db.Handle(), RowsSql);
        qint64 rows = 0;
        while (query.Step()) {
            for (int i = 0; i < query.ColumnCount(); ++i)
                benchmark::DoNotOptimize(query.Value(i));
            ++rows;
        }
        if (rows != PacketRows)
            state.SkipWithError("wrong row count");
    }
    state.SetItemsProcessed(state.iterations() * PacketRows);
}

// Each is repeated and taken by its median, so that a loaded machine's
// swings do not decide the ratios.
BENCHMARK(BM_SmallCalls)->Unit(benchmark::kMillisecond)->MinTime(0.5)->Repetitions(5)->ReportAggregatesOnly(true);
// MinTime(0.5) makes each repetition of the echo run for at least half a second, the same as
// BM_SmallCalls.
BENCHMARK(BM_RawEchoOfTheSameBytes)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.5)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_FetchPacket100k)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_FetchIntoClientDataSet100k)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_SqliteLocal100k)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// Prints only when both names were recorded and the divisor is positive, so a filtered-out or
// failed benchmark drops its line instead of dividing by zero.
void PrintRatio(const TimeReporter &r, const char *what, const std::string &a, const std::string &b)
{
    const auto ia = r.Times.find(a);
    const auto ib = r.Times.find(b);
    if (ia != r.Times.end() && ib != r.Times.end() && ib->second > 0)
        std::printf("%-55s %6.2fx\n", what, ia->second / ib->second);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    TInterleavedArgs args(argc, argv);
    benchmark::Initialize(&args.Count, args.Argv());
    // Builds the fixture before any benchmark runs, so its setup is not counted in the first one
    // measured.
    Fixture();
    TimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Each ratio is our time divided by the reference time.
    std::printf("\nRatios (lower is better):\n");
    PrintRatio(reporter, "10,000 calls / raw echo of the same bytes", "BM_SmallCalls", "BM_RawEchoOfTheSameBytes");
    PrintRatio(reporter, "100,000-row packet fetch / local SQLite read", "BM_FetchPacket100k", "BM_SqliteLocal100k");
    PrintRatio(reporter, "100,000 rows into a client dataset / local SQLite read", "BM_FetchIntoClientDataSet100k",
               "BM_SqliteLocal100k");
    benchmark::Shutdown();
    return 0;
}
