#pragma once
// The whole stand-in server (registry, services, listener) on a free
// loopback port in a thread of its own, for callers in this process whose
// calls block their own thread: tests and benchmarks.
#include "standin_server/VmSrDispatcher.h"
#include <QSemaphore>
#include <QThread>
#include <functional>

class TVmSrServer;

class TVmSrServerThread : public QThread
{
public:
    // extra: registrations added to the real services before listening;
    // onServer: what a test sets on the server before it listens.
    explicit TVmSrServerThread(const QString &dbFile, std::function<void(TVmSrDispatcher &)> extra = {},
                               std::function<void(TVmSrServer &)> onServer = {});
    ~TVmSrServerThread() override;

    // Starts the thread and waits until the server listens; false with
    // ErrorString() when it cannot.
    bool Start();
    quint16 Port() const { return FPort; }
    QString ErrorString() const { return FError; }

protected:
    void run() override;

private:
    QString FDbFile;
    std::function<void(TVmSrDispatcher &)> FExtra;
    std::function<void(TVmSrServer &)> FOnServer;
    QSemaphore FReady;
    quint16 FPort = 0;
    QString FError;
};
