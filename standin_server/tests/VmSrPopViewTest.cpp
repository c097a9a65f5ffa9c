// The population view the rate tables join: the registry's example year
// gives the region's age groups 1..18 and all ages, by sex.
#include "standin_server/VmSrDatabase.h"
#include "testing/StandinServiceFixture.h"
#include <gtest/gtest.h>

namespace {

qint64 Value(TVmSrDatabase &db, const QString &sql, qint32 sex, qint32 a = 0, qint32 b = 0)
{
    TVmSrQuery query(db.Handle(), sql);
    query.Bind(1, sex);
    if (a || b)
        query.Bind(2, a).Bind(3, b);
    EXPECT_TRUE(query.Step()) << sql.toStdString();
    return query.Value(0).toLongLong();
}

} // namespace

TEST(VmSrPopView, AgeGroupsAndAllAgesOfTheRegion)
{
    TVmSrTestRegistry registry;
    TVmSrDatabase &db = registry.Db;
    const QString view = QStringLiteral("SELECT Population FROM MZ_POP_DATA WHERE DBCD = 838860800 AND YEAR_ = 2025 "
                                        "AND Sex = ? AND AgeGROUP = ?");
    for (qint32 sex : {1, 2}) {
        qint64 groups = 0;
        for (qint32 group = 1; group <= 17; ++group) {
            QString columns;
            for (int a = 5 * (group - 1); a < 5 * group; ++a)
                columns += QStringLiteral("+G_%1").arg(a);
            const qint64 expected = Value(
                db,
                QStringLiteral("SELECT 0%1 FROM POPDATA WHERE AreaCd = 0 AND Year_ = 2025 AND Sex = ?").arg(columns),
                sex);
            TVmSrQuery query(db.Handle(), view);
            query.Bind(1, sex).Bind(2, group);
            ASSERT_TRUE(query.Step());
            EXPECT_EQ(query.Value(0).toLongLong(), expected) << sex << " " << group;
            groups += expected;
        }
        TVmSrQuery oldest(db.Handle(), view);
        oldest.Bind(1, sex).Bind(2, 18);
        ASSERT_TRUE(oldest.Step());
        const qint64 open = Value(db,
                                  QStringLiteral("SELECT G_85 FROM POPDATA WHERE AreaCd = 0 AND Year_ = 2025 "
                                                 "AND Sex = ?"),
                                  sex);
        EXPECT_GT(open, 0);
        EXPECT_EQ(oldest.Value(0).toLongLong(), open);

        TVmSrQuery all(db.Handle(), view);
        all.Bind(1, sex).Bind(2, 100);
        ASSERT_TRUE(all.Step());
        const qint64 total =
            Value(db, QStringLiteral("SELECT IIF(? = 1, MCount, FCount) FROM POPINFO WHERE Year_ = 2025"), sex);
        EXPECT_EQ(all.Value(0).toLongLong(), total);
        EXPECT_EQ(groups + open, total);
    }
    // Districts are not part of the region's rates.
    EXPECT_EQ(Value(db, QStringLiteral("SELECT COUNT(*) FROM MZ_POP_DATA WHERE Sex = ?"), 1), 19);
}
