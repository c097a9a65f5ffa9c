// Login plus the start-up loader against the server calls the loader makes
// replayed raw over the same kind of connection, measured in the same run:
// a registry of 100,000 demo patients on a server on loopback. The loader's
// calls are recorded once and replayed in their order, so the ratio is the
// loader's own overhead (building vocabularies, references, small
// vocabularies and the card model from the packets).
#include "RateReporter.h"
#include "foundation/ZDialogs.h"
#include "platform/remote/IAppServer.h"
#include "programs/client/ZClient.h"
#include "programs/client/ZClientGroups.h"
#include "programs/client/ZVmLoad.h"
#include "session/Main.h"
#include "session/PW_EXT.h"
#include "session/T_dmCON.h"
#include "session/ZGlobExHandler.h"
#include "standin_server/VmSrDatabase.h"
#include "standin_server/VmSrDemoPatients.h"
#include "standin_server/VmSrServerThread.h"
#include <QApplication>
#include <QLineEdit>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>

namespace {

// This is also the patient count that main prints before the fixture is built.
constexpr int DemoPatients = 100000;

// One server request as the loader made it.
struct TRequest
{
    bool IsCall = true;
    qint32 DispId = 0;
    QVariantList Args;
    QString Provider;
    qint32 MaxRecords = -1;
    bool Encrypted = false;
};

// Sits in front of another server, appends each request to Requests, then forwards it and returns
// the target's result unchanged. It does not own FTarget.
class TRecordingServer : public IAppServer
{
public:
    explicit TRecordingServer(IAppServer *target) : FTarget(target) {}
    QVariant Call(qint32 dispId, QVariantList &args) override
    {
        // The TRequest is built before the call, so it holds a copy of the arguments as they were
        // sent, not whatever the call later writes into the reference.
        Requests.append({true, dispId, args, {}, -1, false});
        return FTarget->Call(dispId, args);
    }
    QByteArray GetRecords(const QString &provider, qint32 maxRecords, bool encrypted) override
    {
        Requests.append({false, 0, {}, provider, maxRecords, encrypted});
        return FTarget->GetRecords(provider, maxRecords, encrypted);
    }
    QList<TRequest> Requests;

private:
    IAppServer *FTarget;
};

struct TFixture
{
    QTemporaryDir Dir;
    std::unique_ptr<TVmSrServerThread> Server;
    QString Host;
    TZSession Session;
    TZRecordingMessageSink Sink;
    std::unique_ptr<TZClient> Client;
    std::unique_ptr<TZClientGroups> Groups;
    std::unique_ptr<TRecordingServer> Recorder;

    TFixture()
    {
        // Points the process's APPDATA into the temporary folder, so whatever is kept there is
        // removed with it.
        qputenv("APPDATA", Dir.path().toUtf8());
        const QString db = Dir.filePath(QStringLiteral("bench.sqlite"));
        TVmSrDatabase::Create(db, ZVmSrSeedSql());
        {
            TVmSrDatabase registry;
            registry.Open(db);
            ZVmSrAddDemoPatients(registry, DemoPatients);
        }
        Server = std::make_unique<TVmSrServerThread>(db);
        if (!Server->Start())
            qFatal("server: %s", qPrintable(Server->ErrorString()));
        Host = QStringLiteral("127.0.0.1:%1").arg(Server->Port());
        ZSetTerminateProc([] {});
        Client = std::make_unique<TZClient>(Session);
        Groups = std::make_unique<TZClientGroups>(*Client);
        Client->frmMain->SetFormGroups(Groups.get());

        // The recorder is created after LogIn because it wraps the connection the login made. The
        // session is switched to the recorder only around ZVmLoad, so the recording holds just the
        // loader's requests. The real connection is restored before EndSession, so the disconnect
        // goes through it.
        LogIn();
        Recorder = std::make_unique<TRecordingServer>(Session.AppServer);
        IAppServer *const connection = Session.AppServer;
        Session.AppServer = Recorder.get();
        if (!ZVmLoad(*Client))
            qFatal("the loader failed");
        Session.AppServer = connection;
        EndSession();
    }

    // Fills the login window as a user would, using the server's loopback address and the
    // administrator's credentials, and saves those settings.
    void LogIn()
    {
        TfrmPW form(*Client->dmCON);
        form.Edit_HostName->setText(Host);
        form.Edit_UserName->setText(QStringLiteral("ADMIN"));
        form.Edit_Password->setText(QStringLiteral("velmora-admin"));
        if (!form.ZLogin())
            qFatal("login refused");
        form.ZSaveIniInfo();
        Session.IsLoggedIn = true;
    }
    // Releases what the loader built in the client, disconnects, and clears the flag, so the next
    // LogIn starts fresh.
    void EndSession()
    {
        Client->ReleaseSession();
        ZDisconnectServer(Session);
        Session.IsLoggedIn = false;
    }
    // Resends each recorded request in its original order over the session's current connection,
    // ignoring the results. Arguments are copied, so the recording stays the same for the next
    // replay.
    void Replay() const
    {
        for (const TRequest &request : Recorder->Requests) {
            if (request.IsCall) {
                QVariantList args = request.Args;
                Session.AppServer->Call(request.DispId, args);
            } else {
                Session.AppServer->GetRecords(request.Provider, request.MaxRecords, request.Encrypted);
            }
        }
    }
};

// Built on first use; released before the application object goes, since
// it holds the client's windows.
std::unique_ptr<TFixture> &FixtureHolder()
{
    static std::unique_ptr<TFixture> fixture;
    return fixture;
}

TFixture &Fixture()
{
    if (!FixtureHolder())
        FixtureHolder() = std::make_unique<TFixture>();
    return *FixtureHolder();
}

// Only login and loading are timed; ending the session is not.
void BM_LoginAndLoader(benchmark::State &state)
{
    TFixture &f = Fixture();
    for (auto _ : state) {
        f.LogIn();
        if (!ZVmLoad(*f.Client))
            state.SkipWithError("the loader failed");
        state.PauseTiming();
        f.EndSession();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations());
}

// The replay builds nothing in the client, so disconnecting is enough to undo it.
void BM_LoginAndRawFetch(benchmark::State &state)
{
    TFixture &f = Fixture();
    for (auto _ : state) {
        f.LogIn();
        f.Replay();
        state.PauseTiming();
        ZDisconnectServer(f.Session);
        f.Session.IsLoggedIn = false;
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations());
}

// UseRealTime counts wall-clock time, which includes time spent waiting on the server thread.
BENCHMARK(BM_LoginAndLoader)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_LoginAndRawFetch)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char **argv)
{
    // The offscreen platform is used unless the caller chose one, so the client's windows need no
    // display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    std::printf("Creating a registry of %d demo patients...\n", DemoPatients);
    std::fflush(stdout);
    // The call to Fixture() here builds the registry, starts the server and records the loader's
    // requests before any benchmark runs.
    std::printf("Loader requests replayed raw: %lld\n", qlonglong(Fixture().Recorder->Requests.size()));
    RateReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Each rate is iterations per second, so dividing the raw rate by the loader's rate gives the
    // time ratio. For example, a loader rate of 2/s against a raw rate of 4/s gives 2.00x.
    const double loader = reporter.rates["BM_LoginAndLoader"];
    const double raw = reporter.rates["BM_LoginAndRawFetch"];
    if (loader > 0 && raw > 0)
        std::printf(
            "\nLogin and start-up loader take %.2fx the time of the same requests fetched raw (target <= 1.5)\n",
            raw / loader);
    std::fflush(stdout);
    // Destroys the fixture, and with it the client's windows, while the QApplication still exists.
    FixtureHolder().reset();
    benchmark::Shutdown();
    return 0;
}
