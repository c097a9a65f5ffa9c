#include "standin_server/VmSrStoredShare.h"
#include <QStringList>

namespace {

struct TShareTable
{
    const char *Table;
    const char *Bytes; // the SQL sum of its blobs' lengths in a row
};

constexpr TShareTable ShareTables[] = {
    {"VOCDATA", "LENGTH(Data)"},
    {"QUERIES", "LENGTH(DataVL)"},
    {"QUERIES_TEST", "LENGTH(DataVL)"},
    {"ZTMPS", "COALESCE(LENGTH(DataVL), 0) + COALESCE(LENGTH(SuppDataVL), 0)"},
};

bool HasColumn(TVmSrDatabase &db, const QString &table, const QString &column)
{
    TVmSrQuery info(db.Handle(), QStringLiteral("SELECT 1 FROM pragma_table_info(?) WHERE name = ? COLLATE NOCASE"));
    info.Bind(1, table).Bind(2, column);
    return info.Step();
}

} // namespace

void ZVmSrEnsureStoredShareColumns(TVmSrDatabase &db)
{
    for (const TShareTable &t : ShareTables)
        if (!HasColumn(db, QLatin1String(t.Table), QStringLiteral("UserCd")))
            db.ExecScript(QStringLiteral("ALTER TABLE %1 ADD COLUMN UserCd SMALLINT;").arg(QLatin1String(t.Table)));
}

bool ZVmSrIsStoredShareTable(const QString &table)
{
    for (const TShareTable &t : ShareTables)
        if (table.compare(QLatin1String(t.Table), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

qint64 ZVmSrStoredBytesOf(TVmSrDatabase &db, qint16 user)
{
    QStringList parts;
    for (const TShareTable &t : ShareTables)
        parts << QStringLiteral("SELECT COALESCE(SUM(%1), 0) AS N FROM %2 WHERE ABS(UserCd) = ?1")
                     .arg(QLatin1String(t.Bytes), QLatin1String(t.Table));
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
