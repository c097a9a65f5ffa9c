#pragma once
// What the application server tells about itself: its versions and its
// operating system.
#include <QString>

class IAppServer;

// What the server tells about itself (GetServerInfo).
struct TZServerInfo
{
    QString FileVersion;
    QString ProductVersion;
    qint32 Platform = 0;
    qint32 Product = 0;
    QString ServicePack; // the server's own service-pack text
    qint32 Build = 0;
    qint32 Version = 0; // major version in the high 16 bits, minor in the low
    QString OSName;     // the server's own name of its system, when it gives one
};

// Asks the connected server for its facts; none without a server.
TZServerInfo ZGetServerInfo(IAppServer *AServer);
