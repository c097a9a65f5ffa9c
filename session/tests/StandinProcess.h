#pragma once
// The stand-in server program for the session's end-to-end tests, with the
// host text the login dialog takes.
#include "testing/StandinProcess.h"

class TStandinServer : public TStandinProcess
{
public:
    using TStandinProcess::TStandinProcess;

    QString Host() const { return QStringLiteral("127.0.0.1:%1").arg(Port()); }
    // Everything the server wrote so far.
    QByteArray Output()
    {
        Process().waitForReadyRead(100);
        return Process().readAllStandardOutput() + Process().readAllStandardError();
    }
    // Ends the server at once: its connections drop.
    void Kill()
    {
        Process().kill();
        Process().waitForFinished(10000);
    }
};
