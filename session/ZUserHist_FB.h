#pragma once
// The user's recently opened patients: at most a fixed number of codes
// (DBCD * 2^32 + patient code), the oldest first, kept on the server in one
// row read and written by column position (column 1 the count, columns 2
// on the codes).
#include "foundation/ZClasses.h"
#include "platform/core/TZResult.h"
#include <QString>

class IAppServer;
class TZClientDataSet;

class TZUserHist
{
public:
    // maxCount: the code columns written on save (and the list's capacity).
    TZUserHist(qint16 userCd, qint32 maxCount, TZClientDataSet *cds, IAppServer *remoteServer,
               const QString &providerName);
    TZUserHist(const TZUserHist &) = delete;
    TZUserHist &operator=(const TZUserHist &) = delete;

    void Clear();
    // Reads the stored list; it then counts as unchanged. The row read is
    // kept for the save.
    void Load();
    // Sends the list when it changed since it was loaded or last saved, as
    // a change of the row read at the save (of the row kept since the load
    // when the server ended the session); refused when the server did not
    // keep it (with the server's text as information when it gives one),
    // the list then still counting as changed.
    TZResult Save();
    // The patient becomes the most recent one.
    void Add(qint32 patientCD, qint32 dbcd);

    const TZCDArray &Codes() const { return FCodes; }
    bool Changed() const { return FChanged; }

    static qint64 Code(qint32 patientCD, qint32 dbcd) { return (qint64(dbcd) << 32) + patientCD; }

private:
    void ReadRowToWrite();
    void WriteRow();

    qint16 FUserCd;
    qint32 FMaxCount;
    TZCDArray FCodes;
    TZClientDataSet *FCDS;
    IAppServer *FRemoteServer;
    bool FChanged = false;
};
