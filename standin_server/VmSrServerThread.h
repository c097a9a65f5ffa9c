#pragma once
// The whole stand-in server (registry, services, listener) on a free
// loopback port in a thread of its own, for callers in this process whose
// calls block their own thread: tests and benchmarks.
#include "standin_server/VmSrDispatcher.h"
#include <QSemaphore>
#include <QThread>
#include <functional>

class TVmSrServerThread : public QThread
{
public:
    // extra: registrations added to the real services before listening.
    explicit TVmSrServerThread(const QString &dbFile, std::function<void(TVmSrDispatcher &)> extra = {});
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
    QSemaphore FReady;
    quint16 FPort = 0;
    QString FError;
};
