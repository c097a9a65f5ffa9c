// The folded names of Id: kept by every write of the server's connections,
// filled in a registry made before them, and a registry file that plain
// SQLite, without any function of the server's, checks as sound.
#include "standin_server/VmSrFoldedNames.h"
#include "codec/ZStringProc.h"
#include "standin_server/VmSrReadOnlySql.h"
#include "standin_server/VmSrSearchService.h"
#include "testing/StandinServiceFixture.h"
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

// PRAGMA integrity_check of the file on a connection of plain SQLite.
QStringList PlainIntegrityCheck(const QString &file)
{
    sqlite3 *db = nullptr;
    QStringList problems;
    if (sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        problems << QString::fromUtf8(sqlite3_errmsg(db));
    else
        try {
            TVmSrQuery check(db, QStringLiteral("PRAGMA integrity_check"));
            while (check.Step())
                problems << check.Value(0).toString();
        } catch (const EDatabaseError &e) {
            problems << e.Message();
        }
    sqlite3_close(db);
    return problems;
}

// Rows whose folded columns are not their names folded.
int Unfolded(TVmSrTestRegistry &registry)
{
    int wrong = 0;
    TVmSrQuery rows(registry.Db.Handle(),
                    QStringLiteral("SELECT Family, Name, Patronymic, FamilyFold, NameFold, PatronymicFold FROM Id"));
    while (rows.Step())
        for (int i = 0; i < 3; ++i)
            if (rows.Value(i + 3)
                != (rows.Value(i).isNull() ? QVariant() : QVariant(ZFoldText(rows.Value(i).toString()))))
                ++wrong;
    return wrong;
}

} // namespace

TEST(FoldedNames, ADemoRegistryIsSoundToPlainSqlite)
{
    TVmSrTestRegistry registry(50);
    EXPECT_EQ(PlainIntegrityCheck(registry.File()), QStringList{QStringLiteral("ok")});
    EXPECT_EQ(registry.Scalar("SELECT COUNT(*) FROM Id WHERE FamilyFold IS NULL").toInt(), 0);
    EXPECT_EQ(Unfolded(registry), 0);
}

TEST(FoldedNames, EveryWriteKeepsThemAndAnOlderRegistryGetsThemAtStart)
{
    TVmSrTestRegistry registry(20);
    const auto exec = [&](const QString &sql) { TVmSrQuery(registry.Db.Handle(), sql).Exec(); };
    exec("INSERT INTO Id (DBCD, CD, Family, Name, Patronymic) VALUES (1, 1, 'Фёдорова', 'алёна', NULL)");
    EXPECT_EQ(registry.Texts("SELECT FamilyFold || '|' || NameFold FROM Id WHERE CD = 1"),
              QStringList{QStringLiteral("ФЕДОРОВА|АЛЕНА")});
    exec("UPDATE Id SET Patronymic = 'Петровна', FamilyFold = 'ЧУЖАЯ' WHERE CD = 1");
    EXPECT_EQ(registry.Texts("SELECT FamilyFold || '|' || PatronymicFold FROM Id WHERE CD = 1"),
              QStringList{QStringLiteral("ФЕДОРОВА|ПЕТРОВНА")});
    // Another connection of the server keeps them too.
    {
        TVmSrDatabase other;
        other.Open(registry.File());
        TVmSrQuery(other.Handle(), QStringLiteral("UPDATE Id SET Family = 'Семёнова' WHERE CD = 1")).Exec();
    }
    EXPECT_EQ(registry.Texts("SELECT FamilyFold FROM Id WHERE CD = 1"), QStringList{QStringLiteral("СЕМЕНОВА")});
    EXPECT_EQ(Unfolded(registry), 0);

    // The registry as an older server left it: no folded columns, indexes
    // over the server's functions.
    exec("DROP INDEX Id_NamesFolded");
    exec("DROP INDEX Id_LocalNumber");
    for (const char *column : {"FamilyFold", "NameFold", "PatronymicFold"})
        exec(QStringLiteral("ALTER TABLE Id DROP COLUMN %1").arg(QLatin1String(column)));
    exec("CREATE INDEX Id_FamilyFold ON Id (ZFOLD(Family), ZFOLD(Name), ZFOLD(Patronymic))");
    exec("CREATE INDEX Id_Number ON Id (BIN_AND(CD, 16777215))");
    EXPECT_NE(PlainIntegrityCheck(registry.File()), QStringList{QStringLiteral("ok")});

    ZVmSrEnsureSearchIndexes(registry.Db);
    EXPECT_EQ(Unfolded(registry), 0);
    EXPECT_EQ(registry.Scalar("SELECT COUNT(*) FROM Id WHERE FamilyFold IS NULL").toInt(), 0);
    EXPECT_EQ(PlainIntegrityCheck(registry.File()), QStringList{QStringLiteral("ok")});
    exec("INSERT INTO Id (DBCD, CD, Family) VALUES (1, 2, 'ёлкин')");
    EXPECT_EQ(registry.Texts("SELECT FamilyFold FROM Id WHERE CD = 2"), QStringList{QStringLiteral("ЕЛКИН")});

    // A name another SQLite tool changed is folded again at the next start.
    sqlite3 *plain = nullptr;
    ASSERT_EQ(sqlite3_open(registry.File().toUtf8().constData(), &plain), SQLITE_OK);
    TVmSrQuery(plain, QStringLiteral("UPDATE Id SET Name = 'Пётр' WHERE CD = 2")).Exec();
    sqlite3_close(plain);
    EXPECT_EQ(Unfolded(registry), 1);
    ZVmSrEnsureSearchIndexes(registry.Db);
    EXPECT_EQ(Unfolded(registry), 0);
}

// The folded names are identification data: a user without that right
// reads them as nulls, as he reads the names.
TEST(FoldedNames, AUserWithoutTheIdentificationRightReadsNoneOfThem)
{
    TVmSrTestRegistry registry(50);
    const auto named = [&](qint16 user) {
        TVmSrReadOnlySql runner(registry.File(), TVmSrRights::Load(registry.Db, user));
        const auto query = runner.Prepare(QStringLiteral("SELECT COUNT(*) FROM Id WHERE "
                                                         "COALESCE(FamilyFold, NameFold, PatronymicFold) IS NOT NULL"),
                                          {{}, {QStringLiteral("count")}});
        return query->Step() ? query->Value(0).toInt() : -1;
    };
    EXPECT_GT(named(1), 0);
    EXPECT_EQ(named(5), 0); // districts 3 and 7, no identification right
}
