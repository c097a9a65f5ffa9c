#pragma once
// What the benchmarks that go through the stand-in share: the registry they
// run on and a server over it with one client logged in as the
// administrator, without the key exchange, which is not what is measured.
#include "platform/remote/DispCatalogue.h"
#include "platform/remote/TSocketConnection.h"
#include "standin_server/VmSrDatabase.h"
#include "standin_server/VmSrDemoPatients.h"
#include "standin_server/VmSrRights.h"
#include "standin_server/VmSrSearchService.h"
#include "standin_server/VmSrServerThread.h"
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>

// A new registry in the file with the given number of generated patients
// and the search indexes.
inline QString ZBenchNewRegistry(const QString &AFile, int APatients)
{
    QElapsedTimer timer;
    timer.start();
    TVmSrDatabase::Create(AFile, ZVmSrSeedSql());
    TVmSrDatabase db;
    db.Open(AFile);
    ZVmSrAddDemoPatients(db, APatients);
    ZVmSrEnsureSearchIndexes(db);
    std::printf("%d generated patients in %.1f s\n", APatients, timer.elapsed() / 1000.0);
    return AFile;
}

// VM_BENCH_DB when it names a registry, else a new one in ADir with
// VM_BENCH_PATIENTS generated patients (default ADefaultPatients).
inline QString ZBenchRegistry(const QTemporaryDir &ADir, int ADefaultPatients)
{
    const QString file = qEnvironmentVariable("VM_BENCH_DB");
    if (!file.isEmpty())
        return file;
    const int patients = qEnvironmentVariableIntValue("VM_BENCH_PATIENTS") > 0
                             ? qEnvironmentVariableIntValue("VM_BENCH_PATIENTS")
                             : ADefaultPatients;
    return ZBenchNewRegistry(ADir.filePath(QStringLiteral("bench.sqlite")), patients);
}

// A login without the key exchange: any login call logs the session in as
// the administrator.
inline void ZBenchLoginMethod(TVmSrDispatcher &ADispatcher)
{
    ADispatcher.RegisterMethod(
        ZDisp::Login, TVmSrAccess::Anyone,
        [](TVmSrCall &call) {
            call.Session.LogIn(1, TVmSrRights::Load(call.Db, 1));
            call.SetCode(ZVmSr_Ok);
            return QVariant();
        },
        TVmSrShares::Sessions);
}

// Logs a connection opened to a server with ZBenchLoginMethod in, as a
// client does right after its greeting: the server gives a connection not
// logged in a fixed time, whatever it asks meanwhile.
inline void ZBenchLogIn(TSocketConnection &AConnection)
{
    QVariantList login{QByteArray(), QByteArray(), QByteArray(), QByteArray(), 0, QVariant()};
    AConnection.AppServer()->Call(ZDisp::Login, login);
}

struct TBenchStandin
{
    explicit TBenchStandin(const QString &ADbFile)
    {
        Server = std::make_unique<TVmSrServerThread>(ADbFile, ZBenchLoginMethod);
        if (!Server->Start())
            qFatal("server: %s", qPrintable(Server->ErrorString()));
        Connection.SetHost(QStringLiteral("127.0.0.1"));
        Connection.SetPort(Server->Port());
        Connection.Open();
        ZBenchLogIn(Connection);
    }

    IAppServer *AppServer() { return Connection.AppServer(); }

    std::unique_ptr<TVmSrServerThread> Server;
    TSocketConnection Connection;
};
