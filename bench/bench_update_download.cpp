// The update download against copying the same file locally, measured in
// the same run: a 50 MB setup program fetched from a server on loopback in
// chunks of 100000 bytes and written to the package file. Rates are taken
// over wall-clock time, since the server works in a thread of its own.
#include "RateReporter.h"
#include "platform/remote/TSocketConnection.h"
#include "session/TZLoginService.h"
#include "session/TZSession.h"
#include "session/ZLoad_Path.h"
#include "session/ZUpdateLoader.h"
#include "standin_server/VmSrDatabase.h"
#include "standin_server/VmSrServerThread.h"
#include "standin_server/VmSrUpdateService.h"
#include <QCoreApplication>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>

namespace {

// 50,000,000 bytes, which divides evenly by 4 for the word-by-word fill below.
constexpr qint64 UpdateSize = 50 * 1000 * 1000;

struct TFixture
{
    // Declared first, so Source and Target can use it in their default initializers.
    QTemporaryDir Dir;
    QString Source = Dir.filePath(QStringLiteral("setup.bin"));
    QString Target = Dir.filePath(QStringLiteral("Update_Velmora6JD_6_4_1_1_rn.exe"));
    std::unique_ptr<TVmSrServerThread> Server;
    // Declared after Server, so the connection is destroyed before the server.
    TSocketConnection Connection;
    TZSession Session;

    TFixture()
    {
        QByteArray bytes(UpdateSize, Qt::Uninitialized);
        // The fixed seed makes the file the same on every run. Filling bytes.size() / 4 =
        // 12,500,000 words covers the whole buffer.
        QRandomGenerator(7).fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
        QFile file(Source);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(Source));
        file.close();

        const QString db = Dir.filePath(QStringLiteral("bench.sqlite"));
        TVmSrDatabase::Create(db, ZVmSrSeedSql());
        // The callback captures this and serves the file at Source, which is declared before
        // Server and so lives longer than it.
        Server = std::make_unique<TVmSrServerThread>(
            db, [this](TVmSrDispatcher &dispatcher) { ZVmSrRegisterUpdateService(dispatcher, Source); });
        if (!Server->Start())
            qFatal("server: %s", qPrintable(Server->ErrorString()));
        Connection.SetHost(QStringLiteral("127.0.0.1"));
        Connection.SetPort(Server->Port());
        Connection.Open();
        // The login is not measured.
        VelmoraVerInfo().Load(6, TZVerTp::vtJD);
        // A failed login ends the program, since the download service is only reached after
        // logging in.
        const TZLoginResult login = TZLoginService(*Connection.AppServer(), Session).Login("IVANOV", "ivanov-2026");
        if (login.Code != lcOk)
            qFatal("login: %s", qPrintable(login.Text));
    }
};

TFixture &Fixture()
{
    static TFixture fixture;
    return fixture;
}

void BM_UpdateDownload(benchmark::State &state)
{
    TFixture &f = Fixture();
    for (auto _ : state) {
        qint32 code = 0;
        QString text;
        // Each iteration downloads the whole file again into Target. It counts as done only if the
        // code is 0 and the file has the full size.
        ZDownloadUpdate(f.Connection.AppServer(), f.Target, nullptr, code, text);
        if (code != 0 || QFile(f.Target).size() != UpdateSize)
            state.SkipWithError("download failed");
    }
    state.SetBytesProcessed(state.iterations() * UpdateSize);
}

void BM_LocalCopy(benchmark::State &state)
{
    TFixture &f = Fixture();
    for (auto _ : state) {
        // QFile::copy does not overwrite an existing file, so the previous copy is removed first.
        QFile::remove(f.Target);
        if (!QFile::copy(f.Source, f.Target))
            state.SkipWithError("copy failed");
    }
    state.SetBytesProcessed(state.iterations() * UpdateSize);
}

BENCHMARK(BM_UpdateDownload)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_LocalCopy)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    TInterleavedArgs args(argc, argv);
    benchmark::Initialize(&args.Count, args.Argv());
    // Creates the file, starts the server and logs in before any timing.
    Fixture();
    RateReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double download = reporter.rates["BM_UpdateDownload"];
    const double copy = reporter.rates["BM_LocalCopy"];
    // Rates are in bytes per second, so dividing by 1e6 gives MB/s. copy / download is the time
    // ratio: for example, 1000 MB/s for the copy against 250 MB/s for the download gives 4.00x.
    if (download > 0 && copy > 0)
        std::printf(
            "\n50 MB update: download %.0f MB/s, local copy %.0f MB/s; the download takes %.2fx the copy's time\n",
            download / 1e6, copy / 1e6, copy / download);
    benchmark::Shutdown();
    return 0;
}
