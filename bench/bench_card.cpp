// A whole registration card opened for editing, changed and saved through
// the card window, against the raw calls the card makes for the same data:
// the open, the fourteen provider fetches and the one save call of the
// same packet, and the release. The ratio is the client's own overhead,
// taken between the medians of repetitions run in interleaved order.
#include "RateReporter.h"
#include "foundation/TZSVoc.h"
#include "foundation/ZDialogs.h"
#include "patient_card/RegMap.h"
#include "patient_card/TZRefUsers.h"
#include "patient_card/ZPatientInfo.h"
#include "patient_card/_DM_PI_FB.h"
#include "platform/remote/DispCatalogue.h"
#include "platform/remote/DispSignatures.h"
#include "platform/remote/IAppServer.h"
#include "session/PW_EXT.h"
#include "session/TZSession.h"
#include "session/T_dmCON.h"
#include "session/ZLoad_Path.h"
#include "session/ZRunParams.h"
#include "session/ZSysInfo.h"
#include "session/ZUserInfo.h"
#include "standin_server/VmSrDatabase.h"
#include "standin_server/VmSrDemoPatients.h"
#include "standin_server/VmSrServerThread.h"
#include <QApplication>
#include <QLineEdit>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <list>
#include <memory>

namespace {

const char *const Providers[] = {"Provider_Id",  "Provider_Patient", "Provider_Ds",   "Provider_Oper",
                                 "Provider_Ray", "Provider_Horm",    "Provider_Chem", "Provider_Prep",
                                 "Provider_Obs", "Provider_ObsDs",   "Provider_Hosp", "DSP_IGX",
                                 "DSP_IGXRES",   "Provider_ZData"};

// Passes every call on and keeps the last save packet.
class TRecordingServer : public IAppServer
{
public:
    explicit TRecordingServer(IAppServer *target) : FTarget(target) {}
    QVariant Call(qint32 dispId, QVariantList &args) override
    {
        if (dispId == ZDisp::Patient_SaveAll)
            SavePacket = args.value(0);
        return FTarget->Call(dispId, args);
    }
    QByteArray GetRecords(const QString &providerName, qint32 maxRecords, bool encrypted) override
    {
        return FTarget->GetRecords(providerName, maxRecords, encrypted);
    }
    QVariant SavePacket;

private:
    IAppServer *FTarget;
};

void LoadSVoc(TZSVoc &AVoc, int ACount)
{
    QList<TZVocItemDataAsRec> records;
    for (int cd = 1; cd <= ACount; ++cd) {
        TZVocItemDataAsRec rec;
        rec.Load(quint16(cd), QString::number(cd), QString::number(cd));
        records << rec;
    }
    AVoc.LoadFromArrOfVocItemDataAsRec(records);
    AVoc.LoadItems(tvNone);
}

// A registry with demo patients, its server, a logged-in client and its
// card; the patient with the most rows among the living.
struct TFixture
{
    QTemporaryDir Dir;
    std::unique_ptr<TVmSrServerThread> Server;
    TZSession Session;
    T_dmCON dmCON{Session};
    TZRecordingMessageSink Sink;
    std::list<TZSVoc> SVocs;
    TClientDataSet SysCds, Users, UserOne, UserArea, UserOpt;
    TZClientDataSet UhCds;
    std::unique_ptr<TRecordingServer> Recorder;
    std::unique_ptr<TZSysInfo> SysInfo;
    std::unique_ptr<TZUserInfo> User;
    T_dmPI DM;
    TZRefUsers RefUsers;
    std::unique_ptr<TZPatientInfo> PI;
    std::unique_ptr<TfrmRegMap> Card;
    qint32 DBCD = 0, CD = 0;

    TFixture()
    {
        qputenv("APPDATA", Dir.path().toUtf8());
        qputenv("VELMORA_INSTALL_INFO", Dir.filePath(QStringLiteral("setup.ini")).toUtf8());
        VelmoraVerInfo().Load(6, TZVerTp::vtJD);
        RunParams().SetCommandLine({});
        const QString dbFile = Dir.filePath(QStringLiteral("card.sqlite"));
        TVmSrDatabase::Create(dbFile, ZVmSrSeedSql());
        {
            TVmSrDatabase db;
            db.Open(dbFile);
            ZVmSrAddDemoPatients(db, 200);
            TVmSrQuery query(
                db.Handle(),
                QStringLiteral(
                    "SELECT P.DBCD, P.CD FROM Patient P WHERE COALESCE(P.DeathSDate, -32767) = -32767 AND "
                    "COALESCE(P.UnRegSDate, -32767) = -32767 ORDER BY (SELECT COUNT(*) FROM Ds WHERE PatientCD = P.CD) "
                    "+ (SELECT COUNT(*) FROM Obs WHERE PatientCD = P.CD) + (SELECT COUNT(*) FROM Hosp WHERE "
                    "PatientCD = P.CD) + (SELECT COUNT(*) FROM Prep WHERE PatientCD = P.CD) DESC LIMIT 1"));
            if (!query.Step())
                qFatal("no demo patient");
            DBCD = query.Value(0).toInt();
            CD = query.Value(1).toInt();
        }
        Server = std::make_unique<TVmSrServerThread>(dbFile);
        if (!Server->Start())
            qFatal("server: %s", qPrintable(Server->ErrorString()));
        TfrmPW login(dmCON);
        login.Edit_HostName->setText(QStringLiteral("localhost:%1").arg(Server->Port()));
        login.Edit_UserName->setText(QStringLiteral("IVANOV"));
        login.Edit_Password->setText(QStringLiteral("ivanov-2026"));
        if (!login.ZLogin())
            qFatal("login refused");
        login.ZSaveIniInfo();
        for (const char *id : {"01/13", "01/19", "01/20", "01/23", "01/27", "07/2"}) {
            LoadSVoc(SVocs.emplace_back(false, siSpace, false, zstNone, false), 6);
            Session.SetSVoc(id, &SVocs.back());
        }
        TZSVoc &areas = SVocs.emplace_back(false, siSpace, false, zstNone, false);
        LoadSVoc(areas, 20);
        Recorder = std::make_unique<TRecordingServer>(Session.AppServer);
        SysInfo = std::make_unique<TZSysInfo>(&SysCds, Recorder.get(), QStringLiteral("Provider_SysInfo"));
        SysInfo->Load();
        User = std::make_unique<TZUserInfo>(&Users, "Provider_Users", &UserOne, "Provider_User", &UserArea,
                                            "Provider_UserArea", &UserOpt, "Provider_UserOpt", Recorder.get());
        User->Load(qint16(Session.WorkUserCD), Session.IsUserArea, Session.IsAdminLogin);
        PI = std::make_unique<TZPatientInfo>(Session, RefUsers, SysInfo.get(), User.get(), nullptr, nullptr, &UhCds,
                                             Recorder.get(), QStringLiteral("Provider_UserHist"));
        PI->Load_DataSets(&DM, Recorder.get(), &Session.Cipher, Session.IsDataEncryption);
        TZCardContext ctx;
        ctx.Session = &Session;
        ctx.RefUsers = &RefUsers;
        ctx.PI = PI.get();
        ctx.ZSVocArea = &areas;
        ctx.ZSVocLocArea = &areas;
        Card = std::make_unique<TfrmRegMap>(ctx);
    }
};

std::unique_ptr<TFixture> TheFixture;

TFixture &Fixture()
{
    if (!TheFixture)
        TheFixture = std::make_unique<TFixture>();
    return *TheFixture;
}

// Opens, changes and saves the card through its window.
void SaveThroughCard(int AIteration)
{
    TFixture &f = Fixture();
    if (!f.PI->Load(mdEDIT, f.DBCD, f.CD))
        qFatal("card refused");
    f.Card->Load(mdEDIT);
    f.Card->Edit_Phone->setText(QStringLiteral("55-%1").arg(AIteration % 100, 2, 10, QLatin1Char('0')));
    f.Card->SetModalResult(mrOk);
    if (f.Card->ModalResult() != mrOk)
        qFatal("card not saved: %s", qPrintable(f.Sink.Shown().value(0).Text));
    f.PI->UnLoad();
}

void BM_CardOpenEditSave(benchmark::State &state)
{
    int i = 0;
    for (auto _ : state)
        SaveThroughCard(++i);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CardOpenEditSave)->Unit(benchmark::kMillisecond)->MinTime(0.5)->Repetitions(5)->ReportAggregatesOnly(true);

// The card's own save packet that changes the phone from the one of
// AFrom to the one of ATo.
QVariant CardSavePacket(int AFrom, int ATo)
{
    SaveThroughCard(AFrom);
    SaveThroughCard(ATo);
    return Fixture().Recorder->SavePacket;
}

// The same calls with the same data, straight through the connection. The
// saves change the phone there and back, so that each one is written as
// the card's is: a packet whose original values are stale would be
// refused before anything is written.
void BM_RawFetchesAndSave(benchmark::State &state)
{
    TFixture &f = Fixture();
    const QVariant packets[] = {CardSavePacket(2, 1), CardSavePacket(1, 2)};
    IAppServer *server = f.Session.AppServer;
    int i = 0;
    for (auto _ : state) {
        QVariantList open{f.DBCD, f.CD, true};
        server->Call(ZDisp::Patient_Open, open);
        for (const char *provider : Providers)
            benchmark::DoNotOptimize(server->GetRecords(QLatin1String(provider), -1, f.Session.IsDataEncryption));
        QVariantList save{packets[i++ % 2]};
        server->Call(ZDisp::Patient_SaveAll, save);
        if (ZDispOut(save, ZArg::Patient_SaveAll::Code).toInt() != 0)
            qFatal("raw save refused: %s", qPrintable(ZDispOut(save, ZArg::Patient_SaveAll::Text).toString()));
        QVariantList close{f.DBCD, f.CD, true};
        server->Call(ZDisp::Patient_Close, close);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RawFetchesAndSave)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.5)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TInterleavedArgs args(argc, argv);
    benchmark::Initialize(&args.Count, args.Argv());
    Fixture();
    TimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double card = reporter.Times["BM_CardOpenEditSave"];
    const double raw = reporter.Times["BM_RawFetchesAndSave"];
    if (raw > 0)
        std::printf("\nRatio (target at most 1.3):\n%-55s %6.2fx\n", "card open, edit and save / raw fetches and save",
                    card / raw);
    std::fflush(stdout);
    TheFixture.reset(); // the windows go before the application
    benchmark::Shutdown();
    return 0;
}
