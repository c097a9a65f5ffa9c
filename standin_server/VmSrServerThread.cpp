/*
 * Runs the whole server on its own thread: run opens the database, registers the services, listens
 * and then records either the port or the error before it releases FReady. Start waits on FReady
 * before it reads FPort. The destructor stops the event loop and joins the thread.
 */
#include "standin_server/VmSrServerThread.h"
#include "standin_server/VmSrServer.h"
#include "standin_server/VmSrServices.h"

TVmSrServerThread::TVmSrServerThread(const QString &dbFile, std::function<void(TVmSrDispatcher &)> extra,
                                     std::function<void(TVmSrServer &)> onServer)
    : FDbFile(dbFile), FExtra(std::move(extra)), FOnServer(std::move(onServer))
{}

TVmSrServerThread::~TVmSrServerThread()
{
    quit();
    wait();
}

bool TVmSrServerThread::Start()
{
    start();
    // Every path through run releases FReady once (a listen, a failed listen, an Exception), so
    // this never waits forever.
    FReady.acquire();
    return FPort != 0;
}

void TVmSrServerThread::run()
{
    try {
        TVmSrDatabase db;
        db.Open(FDbFile);
        TVmSrDispatcher dispatcher(db);
        ZVmSrRegisterServices(dispatcher);
        if (FExtra)
            FExtra(dispatcher);
        TVmSrServer server(dispatcher);
        if (FOnServer)
            FOnServer(server);
        if (!server.Listen(QHostAddress::LocalHost, 0)) {
            FError = server.ErrorString();
            FReady.release();
            return;
        }
        FPort = server.Port();
        FReady.release();
        exec();
    } catch (const Exception &e) {
        FError = e.Message();
        FReady.release();
    }
}
