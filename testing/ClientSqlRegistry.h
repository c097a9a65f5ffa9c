#pragma once
// A scratch registry for the SQL texts the client builds: a SQLite file made
// from a script, and the rows a text gives when run as the stand-in server
// runs client SQL (the server's SQL dialect rewritten, sub-selects allowed).
// Links with vm_standin (vm_testing_session).
#include "standin_server/VmSrDatabase.h"
#include "standin_server/VmSrSqlDialect.h"
#include "testing/QueryRowTexts.h"
#include <QStringList>
#include <QTemporaryDir>

class TClientSqlRegistry
{
public:
    explicit TClientSqlRegistry(const QString &AScript)
    {
        const QString file = FDir.filePath(QStringLiteral("registry.sqlite"));
        TVmSrDatabase::Create(file, AScript);
        FDb.Open(file);
    }

    // The rows of a text, each row's values joined with "|", sorted.
    QStringList Rows(const QByteArray &ASql)
    {
        TVmSrDialectRules rules;
        rules.AllowSubqueries = true;
        // Whole SELECT texts, as the analytic tables' service runs them.
        rules.AllowComments = true;
        rules.MaxLength = 1 << 16;
        TVmSrQuery query(FDb.Handle(), ZVmSrRewriteDialect(QString::fromLatin1(ASql), rules));
        QStringList rows = ZQueryRowTexts(query);
        rows.sort();
        return rows;
    }

private:
    QTemporaryDir FDir;
    TVmSrDatabase FDb;
};
