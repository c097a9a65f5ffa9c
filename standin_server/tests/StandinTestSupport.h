#pragma once
// A stand-in server on a free loopback port, run in its own thread so that
// the blocking client calls of the test thread can be answered.
#include "standin_server/VmSrDatabase.h"
#include "standin_server/VmSrDispatcher.h"
#include "standin_server/VmSrServer.h"
#include "standin_server/VmSrServices.h"
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThread>
#include <functional>

class TStandinThread : public QThread
{
public:
    // extra: registrations a test adds to the real services.
    explicit TStandinThread(std::function<void(TVmSrDispatcher &)> extra = {}) : FExtra(std::move(extra))
    {
        FDbFile = FDir.filePath(QStringLiteral("registry.sqlite"));
        TVmSrDatabase::Create(FDbFile, ZVmSrSeedSql());
        start();
        FReady.acquire();
    }
    ~TStandinThread() override
    {
        quit();
        wait();
    }

    quint16 Port() const { return FPort; }
    QString DbFile() const { return FDbFile; }

protected:
    void run() override
    {
        TVmSrDatabase db;
        db.Open(FDbFile);
        TVmSrDispatcher dispatcher(db);
        ZVmSrRegisterServices(dispatcher);
        if (FExtra)
            FExtra(dispatcher);
        TVmSrServer server(dispatcher);
        server.Listen(QHostAddress::LocalHost, 0);
        FPort = server.Port();
        FReady.release();
        exec();
    }

private:
    std::function<void(TVmSrDispatcher &)> FExtra;
    QTemporaryDir FDir;
    QString FDbFile;
    QSemaphore FReady;
    quint16 FPort = 0;
};

// A login stand-in for tests: 337 logs the session in as the user code
// given in the Restart argument; 376 ends the caller's own session.
inline void ZTestLogin(TVmSrDispatcher &dispatcher)
{
    dispatcher.RegisterMethod(337, TVmSrAccess::Anyone, [](TVmSrCall &call) {
        call.Session.LogIn(qint16(call.Int(4)));
        call.Set(QStringLiteral("UserCode"), call.Int(4));
        call.SetCode(VmSr_Ok);
        return QVariant();
    });
    dispatcher.RegisterMethod(376, TVmSrAccess::LoggedIn, [](TVmSrCall &call) {
        call.Session.End(TVmSrSession::TEndReason::Restarted, call.Text(1));
        call.SetCode(VmSr_Ok);
        return QVariant();
    });
}
