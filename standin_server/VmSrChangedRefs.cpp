#include "standin_server/VmSrChangedRefs.h"
#include "standin_server/VmSrDatabase.h"
#include "standin_server/VmSrRefService.h"
#include "standin_server/VmSrSession.h"
#include <QCryptographicHash>
#include <QHash>
#include <algorithm>
#include <iterator>

namespace {

// The references the program reads again when the server reports them.
constexpr qint32 ReportedRefs[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 20};

// What a session last saw of each reference's rows.
struct TVmSrRefSeen : TVmSrSessionState
{
    QHash<qint32, QByteArray> Digests;
};

QByteArray TableDigest(TVmSrDatabase &db, const QString &table)
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    TVmSrQuery query(db.Handle(), QStringLiteral("SELECT * FROM %1 ORDER BY CD").arg(table));
    while (query.Step())
        for (int i = 0; i < query.ColumnCount(); ++i) {
            const QVariant value = query.Value(i);
            hash.addData(value.isNull() ? QByteArray("N;") : "V" + value.toString().toUtf8().toHex() + ";");
        }
    return hash.result();
}

bool IsReported(qint32 refNo)
{
    return std::find(std::begin(ReportedRefs), std::end(ReportedRefs), refNo) != std::end(ReportedRefs);
}

} // namespace

void ZVmSrNoteRefRead(TVmSrSession &session, TVmSrDatabase &db, qint32 refNo)
{
    if (IsReported(refNo))
        session.State<TVmSrRefSeen>().Digests.insert(refNo, TableDigest(db, ZVmSrRefTableName(refNo)));
}

qint32 ZVmSrTakeChangedRefs(TVmSrSession &session, TVmSrDatabase &db)
{
    // Every digest is read before any is noted, so that a failed read
    // leaves every change to be told.
    QHash<qint32, QByteArray> now;
    for (const qint32 refNo : ReportedRefs)
        now.insert(refNo, TableDigest(db, ZVmSrRefTableName(refNo)));
    auto &seen = session.State<TVmSrRefSeen>().Digests;
    qint32 mask = 0;
    for (auto it = now.cbegin(); it != now.cend(); ++it)
        if (seen.value(it.key()) != it.value())
            mask |= 1 << it.key();
    seen.insert(now);
    return mask;
}
