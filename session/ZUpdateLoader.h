#pragma once
// Download of the setup program the application server offers, chunk by
// chunk, into the update package file, with a progress display.
//
// The chunks are written to a temporary file beside the package, which is
// renamed to the package's name only when the whole update has arrived, so
// a failed download never leaves a file that could be taken for a complete
// package. The package is a program: its owner may run it.
#include "platform/core/TZResult.h"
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
// refuses a chunk, whose text the result then carries as the refusal's error.
// A file that cannot be written and a lost connection set code ZVmSr_Error
// with the message and raise.
TZResult ZDownloadUpdate(IAppServer *server, const QString &fileName, TZProgressBar *bar, qint32 &code, QString &text);

// ZDownloadUpdate as the user is told of it: done, or refused with the
// server's refusal of a chunk (if that was the cause) and then, in the error
// box, "Ошибка при установке обновления приложения " + the client's file name
// and the server's text on the next line when it gave one. Raises as
// ZDownloadUpdate does.
[[nodiscard]] TZResult ZLoadUpdate(IAppServer *server, const QString &clientFileName, const QString &fileName,
                                   TZProgressBar *bar);
