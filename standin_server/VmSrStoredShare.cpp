#include "standin_server/VmSrStoredShare.h"
#include <QStringList>

namespace {

struct TShareTable
{
    const char *Table;
    const char *Keys;  // its key columns as the notes' K1 and K2
    const char *Bytes; // the lengths of its blobs in a row
};

constexpr TShareTable ShareTables[] = {
    {"VOCDATA", "T.DTCD AND S.K2 = T.CD", "LENGTH(T.Data)"},
    {"QUERIES", "T.CD AND S.K2 = 0", "LENGTH(T.DataVL)"},
    {"QUERIES_TEST", "T.CD AND S.K2 = 0", "LENGTH(T.DataVL)"},
    {"ZTMPS", "T.CD AND S.K2 = 0", "COALESCE(LENGTH(T.DataVL), 0) + COALESCE(LENGTH(T.SuppDataVL), 0)"},
};

} // namespace

void ZVmSrEnsureStoredShareTable(TVmSrDatabase &db)
{
    db.ExecScript(QStringLiteral("CREATE TABLE IF NOT EXISTS STOREDBY (Tbl VARCHAR(16), K1 INTEGER, K2 INTEGER, "
                                 "UserCd SMALLINT, PRIMARY KEY (Tbl, K1, K2));"
                                 "CREATE INDEX IF NOT EXISTS StoredBy_User ON STOREDBY (UserCd);"));
}

bool ZVmSrIsStoredShareTable(const QString &table)
{
    for (const TShareTable &t : ShareTables)
        if (table.compare(QLatin1String(t.Table), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

void ZVmSrNoteStored(TVmSrDatabase &db, const QString &table, qint32 key1, qint32 key2, qint16 user)
{
    TVmSrQuery note(db.Handle(), QStringLiteral("INSERT OR REPLACE INTO STOREDBY (Tbl, K1, K2, UserCd) "
                                                "VALUES (?, ?, ?, ?)"));
    note.Bind(1, table.toUpper()).Bind(2, key1).Bind(3, key2).Bind(4, qAbs(user));
    note.Exec();
}

qint64 ZVmSrStoredBytesOf(TVmSrDatabase &db, qint16 user)
{
    QStringList parts;
    for (const TShareTable &t : ShareTables)
        parts << QStringLiteral("SELECT COALESCE(SUM(%1), 0) AS N FROM STOREDBY S JOIN %2 T ON S.K1 = %3 "
                                "WHERE S.Tbl = '%2' AND S.UserCd = ?1")
                     .arg(QLatin1String(t.Bytes), QLatin1String(t.Table), QLatin1String(t.Keys));
    TVmSrQuery query(db.Handle(),
                     QStringLiteral("SELECT SUM(N) FROM (%1)").arg(parts.join(QStringLiteral(" UNION ALL "))));
    query.Bind(1, qAbs(user));
    return query.Step() ? query.Value(0).toLongLong() : 0;
}

void ZVmSrCheckStoredShare(TVmSrDatabase &db, qint16 user, const TVmSrLimits &limits)
{
    if (ZVmSrStoredBytesOf(db, user) > limits.MaxStoredBytesPerUser)
        throw EDatabaseError(QStringLiteral("Превышен объем словарей и шаблонов, сохраненных пользователем "
                                            "(не более %1 МБ)")
                                 .arg(limits.MaxStoredBytesPerUser >> 20));
}
