// The references a session is told have changed (41, and every card open)
// follow each reference's change number, which every write to the
// reference's table raises in the write's own transaction: whatever road
// writes a reported reference, another session is told it, and a save that
// is refused, or one that writes no reported reference, tells nothing.
#include "platform/remote/DispSignatures.h"
#include "standin_server/VmSrDeltaApply.h"
#include "standin_server/VmSrRefService.h"
#include "testing/StandinServiceFixture.h"
#include <functional>

namespace {

constexpr qint16 Ivanov = 2; // may edit references
constexpr qint16 Petrov = 3;

const QList<TPacketField> PlainFields = {{"CD", ftSmallint, 0, pfaKey}, {"Name", ftString, 50}, {"ID", ftString, 8}};
const QList<TPacketField> TemplateFields = {
    {"CD", ftSmallint, 0, pfaKey}, {"Name", ftString, 50}, {"Tp", ftSmallint}, {"DataVL", ftBlob}};

TDeltaChange Insert(const QVariantList &row)
{
    return {dkInsert, {}, QList<bool>(row.size(), true), row};
}

// The roads below write through these as IVANOV, and PETROV is told.
class RefChanges : public StandinServiceFixture
{
public:
    RefChanges() : StandinServiceFixture(100) {}

    // What PETROV is told has changed since he was last told.
    qint32 Told()
    {
        const TZReply reply = Call(Petrov, ZDisp::RefUser_GetChanged, {0});
        EXPECT_EQ(ZDispOut(ZDisp::RefUser_GetChanged, reply.Args, ZArgAny::Code).toInt(), 0);
        return ZDispOut(reply.Args, ZArg::RefUser_GetChanged::ChangedMask).toInt();
    }

    // IVANOV's save of a reference packet: its refusal, empty when saved.
    QString Apply(qint32 dispId, qint32 refNo, const QList<TPacketField> &fields, const QList<TDeltaChange> &changes)
    {
        const TZReply reply = Call(Ivanov, dispId, {refNo, TDeltaPacket{fields, changes}.Encode()});
        EXPECT_EQ(reply.Status, TZReplyStatus::Ok) << reply.ErrorText.toStdString();
        return ZDispOut(dispId, reply.Args, ZArgAny::Code).toInt() == 0
                   ? QString()
                   : ZDispOut(dispId, reply.Args, ZArgAny::Text).toString();
    }
    QString ApplyPlain(qint32 refNo, const QList<TDeltaChange> &changes)
    {
        return Apply(ZDisp::RefUser_Apply, refNo, PlainFields, changes);
    }

    // A new row of a plain reference, and once PETROV was told of it, the
    // row deleted: the refusals of the two saves.
    QString AddThenDelete(qint32 refNo, qint32 cd)
    {
        const QVariantList row{cd, QStringLiteral("Лишний"), QStringLiteral("L")};
        const QString added = ApplyPlain(refNo, {Insert(row)});
        Told();
        return added + ApplyPlain(refNo, {{dkDelete, row, {}, {}}});
    }

    qint32 FreeCode(const QString &table)
    {
        return Scalar(QStringLiteral("SELECT MAX(CD) + 1 FROM %1").arg(table)).toInt();
    }

    // A stored row of a plain reference, as its window sends it back.
    QVariantList Stored(const QString &table, qint32 code)
    {
        TVmSrQuery query(Db.Handle(), QStringLiteral("SELECT CD, Name, ID FROM %1 WHERE CD = ?").arg(table));
        query.Bind(1, code);
        EXPECT_TRUE(query.Step()) << table.toStdString() << " " << code;
        return {query.Value(0), query.Value(1), query.Value(2)};
    }
};

// A write and what PETROV is told of it.
struct TRoad
{
    QString Name;
    std::function<QString(RefChanges &)> Write; // its refusal, empty when saved
    qint32 Told;
    QString Refused = QString(); // a part of its refusal; empty: saved
};

} // namespace

TEST_F(RefChanges, EveryRoadThatWritesAReportedReferenceTellsIt)
{
    ASSERT_EQ(ZDispOut(ZDisp::DeleteMode_On, Call(Ivanov, ZDisp::DeleteMode_On, {}).Args, ZArgAny::Code).toInt(), 0);
    const qint32 settlementInUse =
        Scalar(QStringLiteral("SELECT MIN(SubAreaCD) FROM Patient WHERE SubAreaCD > 0")).toInt();
    ASSERT_GT(settlementInUse, 0);

    QList<TRoad> roads;
    const QList<std::pair<qint32, const char *>> plain = {
        {1, "POLCOMP"}, {2, "AREA"},    {3, "SUBAREA"},  {4, "OBSORG"},   {5, "MEDORG"},
        {6, "SURGDOC"}, {7, "SENDORG"}, {8, "ZSECTION"}, {9, "USERPREP"}, {20, "ZLAB"}};
    for (const auto &[refNo, table] : plain)
        roads.append({QStringLiteral("a new row of %1 (10)").arg(QLatin1String(table)),
                      [refNo, table](RefChanges &t) {
                          const qint32 cd = t.FreeCode(QLatin1String(table));
                          return t.ApplyPlain(refNo, {Insert({cd, QStringLiteral("Новая"), QStringLiteral("N")})});
                      },
                      1 << refNo});
    // The formulas (15) share the query templates' table (11).
    for (const qint32 refNo : {11, 15})
        roads.append({QStringLiteral("a new template of reference %1 (10)").arg(refNo),
                      [refNo](RefChanges &t) {
                          const QVariantList row{t.FreeCode(QStringLiteral("QUERIES")), QStringLiteral("Шаблон"), 1,
                                                 QByteArray("data")};
                          return t.Apply(ZDisp::RefUser_Apply, refNo, TemplateFields, {Insert(row)});
                      },
                      1 << 11});
    roads += QList<TRoad>{
        {QStringLiteral("a settlement renamed (10)"),
         [settlementInUse](RefChanges &t) {
             const QVariantList stored = t.Stored(QStringLiteral("SUBAREA"), settlementInUse);
             QVariantList renamed = stored;
             renamed[1] = QStringLiteral("Переименованный");
             return t.ApplyPlain(3, {{dkModify, stored, {false, true, false}, renamed}});
         },
         1 << 3},
        {QStringLiteral("a settlement deleted under the delete mode (10)"),
         [](RefChanges &t) { return t.AddThenDelete(3, t.FreeCode(QStringLiteral("SUBAREA"))); }, 1 << 3},
        // A new district brings its population rows of zeros, and they go with it.
        {QStringLiteral("a district deleted under the delete mode, with its rows of zeros (10)"),
         [](RefChanges &t) {
             const qint32 cd = t.FreeCode(QStringLiteral("AREA"));
             const QString refusal = t.AddThenDelete(2, cd);
             EXPECT_EQ(t.Scalar(QStringLiteral("SELECT COUNT(*) FROM POPDATA WHERE AreaCd = ?"), {cd}).toInt(), 0);
             return refusal;
         },
         1 << 2},
        // Its first row is written before the packet is judged.
        {QStringLiteral("a refused packet: a new settlement and one in use deleted (10)"),
         [settlementInUse](RefChanges &t) {
             const qint32 cd = t.FreeCode(QStringLiteral("SUBAREA"));
             return t.ApplyPlain(3, {Insert({cd, QStringLiteral("Новый"), QStringLiteral("N")}),
                                     {dkDelete, t.Stored(QStringLiteral("SUBAREA"), settlementInUse), {}, {}}});
         },
         0, QStringLiteral("удалить невозможно")},
        // The treating doctors and the district registries are not told.
        {QStringLiteral("a new treating doctor (350)"),
         [](RefChanges &t) {
             const QList<TPacketField> fields = {
                 {"RefCD", ftSmallint, 0, pfaKey}, {"CD", ftSmallint, 0, pfaKey}, {"Name", ftString, 100}};
             const qint32 cd =
                 t.Scalar(QStringLiteral("SELECT COALESCE(MAX(CD), 0) + 1 FROM ZREF WHERE RefCD = 1")).toInt();
             return t.Apply(ZDisp::RefUserZRef_Apply, 1, fields, {Insert({1, cd, QStringLiteral("Врач")})});
         },
         0},
        {QStringLiteral("a new district registry (10, reference 12)"),
         [](RefChanges &t) {
             return t.ApplyPlain(
                 12, {Insert({t.FreeCode(QStringLiteral("ZLOCDB")), QStringLiteral("Новая"), QStringLiteral("N")})});
         },
         0},
    };

    for (const TRoad &road : roads) {
        SCOPED_TRACE(road.Name.toStdString());
        Told();
        const QString refusal = road.Write(*this);
        if (road.Refused.isEmpty())
            EXPECT_EQ(refusal, QString());
        else
            EXPECT_TRUE(refusal.contains(road.Refused)) << refusal.toStdString();
        EXPECT_EQ(Told(), road.Told);
        EXPECT_EQ(Told(), 0);
    }
}

// The windows that read a reference for a copy of their own (the reference's
// window closed unchanged, the report dialogs, the formula templates reading
// the query templates) leave the program's copy as it was: a change PETROV
// reads between IVANOV's write and his telling is still told, once.
TEST_F(RefChanges, AReadBetweenTheWriteAndTheTellingLeavesTheChangeTold)
{
    const struct
    {
        const char *Provider;
        qint32 RefNo; // written
        qint32 Told;
    } reads[] = {
        {"Provider_PolicyCompany", 1, 1 << 1},
        {"Provider_Area", 2, 1 << 2},
        {"Provider_SubArea", 3, 1 << 3},
        {"Provider_ObsOrg", 4, 1 << 4},
        {"Provider_MedOrg", 5, 1 << 5},
        {"Provider_SurgDoc", 6, 1 << 6},
        {"Provider_SendOrg", 7, 1 << 7},
        {"Provider_Section", 8, 1 << 8},
        {"Provider_UserPrep", 9, 1 << 9},
        {"DSP_ZLab", 20, 1 << 20},
        // A new formula is read with the query templates, whose table it shares.
        {"Provider_QLT", 15, 1 << 11},
    };
    EXPECT_EQ(Told(), 0); // PETROV logged in before every write
    for (const auto &read : reads) {
        SCOPED_TRACE(read.Provider);
        const QString table = ZVmSrRefTableName(read.RefNo);
        const qint32 cd = FreeCode(table);
        const QString refusal =
            read.RefNo == 15 ? Apply(ZDisp::RefUser_Apply, 15, TemplateFields,
                                     {Insert({cd, QStringLiteral("Формула"), 2, QByteArray("data")})})
                             : ApplyPlain(read.RefNo, {Insert({cd, QStringLiteral("Новая"), QStringLiteral("N")})});
        ASSERT_EQ(refusal, QString());
        Read(As(Petrov), QString::fromLatin1(read.Provider));
        EXPECT_EQ(Told(), read.Told);
        EXPECT_EQ(Told(), 0);
    }
}
