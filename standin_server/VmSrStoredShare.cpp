#include "standin_server/VmSrStoredShare.h"
#include <QStringList>

namespace {

// The tables whose rows count against their writer's share, with the key
// columns the notes keep as K1 and K2 (none: 0).
struct TShareTable
{
    const char *Table;
    const char *Key1;
    const char *Key2;
};

constexpr TShareTable ShareTables[] = {
    {"VOCDATA", "DTCD", "CD"},   {"QUERIES", "CD", nullptr}, {"QUERIES_TEST", "CD", nullptr},
    {"ZTMPS", "CD", nullptr},    {"POLCOMP", "CD", nullptr}, {"AREA", "CD", nullptr},
    {"SUBAREA", "CD", nullptr},  {"OBSORG", "CD", nullptr},  {"MEDORG", "CD", nullptr},
    {"SURGDOC", "CD", nullptr},  {"SENDORG", "CD", nullptr}, {"ZSECTION", "CD", nullptr},
    {"USERPREP", "CD", nullptr}, {"ZLOCDB", "CD", nullptr},  {"ZLAB", "CD", nullptr},
    {"ZREF", "RefCD", "CD"},
};

const TShareTable *ShareTable(const QString &table)
{
    for (const TShareTable &t : ShareTables)
        if (table.compare(QLatin1String(t.Table), Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

// The bytes of a row of the table (alias T): every column as stored, a
// text to its end whatever it holds.
QString RowBytes(TVmSrDatabase &db, const QString &table)
{
    QStringList terms;
    // A table that does not exist yields no rows here, so its rows count as 0 bytes.
    TVmSrQuery columns(db.Handle(), QStringLiteral("SELECT name FROM pragma_table_info(?)"));
    columns.Bind(1, table);
    while (columns.Step())
        terms << QStringLiteral("COALESCE(LENGTH(CAST(T.\"%1\" AS BLOB)), 0)").arg(columns.Value(0).toString());
    return terms.isEmpty() ? QStringLiteral("0") : terms.join(QStringLiteral(" + "));
}

} // namespace

void ZVmSrEnsureStoredShareTable(TVmSrDatabase &db)
{
    db.ExecScript(QStringLiteral("CREATE TABLE IF NOT EXISTS STOREDBY (Tbl VARCHAR(16), K1 INTEGER, K2 INTEGER, "
                                 "UserCd SMALLINT, PRIMARY KEY (Tbl, K1, K2));"
                                 "CREATE INDEX IF NOT EXISTS StoredBy_User ON STOREDBY (UserCd);"));
}

QStringList ZVmSrStoredKeyColumns(const QString &table)
{
    const TShareTable *t = ShareTable(table);
    if (!t)
        return {};
    QStringList keys{QLatin1String(t->Key1)};
    if (t->Key2)
        keys << QLatin1String(t->Key2);
    return keys;
}

void ZVmSrNoteStored(TVmSrDatabase &db, const QString &table, qint32 key1, qint32 key2, qint16 user)
{
    TVmSrQuery note(db.Handle(), QStringLiteral("INSERT OR REPLACE INTO STOREDBY (Tbl, K1, K2, UserCd) "
                                                "VALUES (?, ?, ?, ?)"));
    // The upper-case table matches the upper-case literal that ZVmSrStoredBytesOf filters on.
    // Because the key is (Tbl, K1, K2), REPLACE leaves one writer per row, the last one.
    note.Bind(1, table.toUpper()).Bind(2, key1).Bind(3, key2).Bind(4, qAbs(user));
    note.Exec();
}

qint64 ZVmSrStoredBytesOf(TVmSrDatabase &db, qint16 user)
{
    QStringList parts;
    for (const TShareTable &t : ShareTables)
        parts << QStringLiteral(
                     "SELECT COALESCE(SUM(%1), 0) AS N FROM STOREDBY S JOIN %2 T ON S.K1 = T.%3 AND S.K2 = %4 "
                     "WHERE S.Tbl = '%2' AND S.UserCd = ?1")
                     .arg(RowBytes(db, QLatin1String(t.Table)), QLatin1String(t.Table), QLatin1String(t.Key1),
                          t.Key2 ? QStringLiteral("T.") + QLatin1String(t.Key2) : QStringLiteral("0"));
    TVmSrQuery query(db.Handle(),
                     QStringLiteral("SELECT SUM(N) FROM (%1)").arg(parts.join(QStringLiteral(" UNION ALL "))));
    query.Bind(1, qAbs(user));
    // Each part yields one row, 0 when the user noted nothing there, so the total is 0 rather than
    // null.
    return query.Step() ? query.Value(0).toLongLong() : 0;
}

void ZVmSrCheckStoredShare(TVmSrDatabase &db, qint16 user, const TVmSrLimits &limits)
{
    // The limit is shown in whole megabytes, rounded down: 10485760 bytes reads as 10.
    if (ZVmSrStoredBytesOf(db, user) > limits.MaxStoredBytesPerUser)
        throw EDatabaseError(
            QStringLiteral("Превышен объем словарей, шаблонов и справочников, сохраненных пользователем "
                           "(не более %1 МБ)")
                .arg(limits.MaxStoredBytesPerUser >> 20));
}
