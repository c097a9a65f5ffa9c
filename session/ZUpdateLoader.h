#pragma once
// Download of the setup program the application server offers, chunk by
// chunk, into the update package file, with a progress display.
//
// The chunks are written to a temporary file beside the package, which is
// renamed to the package's name only when the whole update has arrived, so
// a failed download never leaves a file that could be taken for a complete
// package.
#include <QString>
#include <QtGlobal>

class IAppServer;
class TZFileVer;
class TZProgressBar;

// Bytes asked for per chunk.
constexpr qint32 ZUpdateChunkSize = 100000;

// "Update_" + program name + "_" + update version "a_b_c_d" + "_rn": the
// package's file name without extension.
QString ZUpdatePackageName(const QString &appName, const TZFileVer &updateVersion);

// Downloads into fileName. code 0 is success; a code of the server's comes
// back with its text when the server refuses the download, and when it
// refuses a chunk after its text has been shown. A file that cannot be
// written and a lost connection set code ZVmSr_Error with the message and raise.
void ZDownloadUpdate(IAppServer *server, const QString &fileName, TZProgressBar *bar, qint32 &code, QString &text);

// ZDownloadUpdate with the caller's error text: errorFlag is its code, and
// when that is not 0 errorText names the client's file and adds the
// server's text.
void ZLoadUpdate(IAppServer *server, const QString &clientFileName, const QString &fileName, TZProgressBar *bar,
                 QString &errorText, qint32 &errorFlag);
