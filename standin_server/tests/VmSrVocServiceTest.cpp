// Vocabulary data and the references' edit bracket between two sessions,
// and the references a session is told have changed.
#include "StandinLoginClient.h"
#include "StandinTestSupport.h"
#include "codec/ZSliceFormat.h"
#include "platform/dataset/DataPacket.h"
#include "platform/remote/DispSignatures.h"
#include "standin_server/VmSrDatabase.h"
#include "testing/StandinServiceFixture.h"
#include <gtest/gtest.h>

namespace {

struct TClient : TTestLoginClient
{
    using TTestLoginClient::TTestLoginClient;

    // The result code of a call with one integer argument.
    qint32 Code(qint32 dispId, qint32 arg)
    {
        QVariantList args{arg};
        conn.AppServer()->Call(dispId, args);
        return args.last().toInt();
    }
};

TEST(VmSrVocService, EditBracketIsHeldByOneSessionPerReference)
{
    TStandinThread standin(ZTestLogin);
    // Two sessions of the one account that may edit references.
    TClient a(standin.Port(), 1);
    TClient b(standin.Port(), 1);
    EXPECT_EQ(a.Code(37, 4), 0);
    EXPECT_EQ(a.Code(37, 4), 0);
    EXPECT_EQ(b.Code(37, 4), 7);
    EXPECT_EQ(b.Code(37, 5), 0);
    EXPECT_EQ(b.Code(38, 4), 7);
    EXPECT_EQ(a.Code(38, 4), 0);
    EXPECT_EQ(b.Code(37, 4), 0);
    EXPECT_EQ(a.Code(38, 9), 0);
}

// A session logged in is told only what changed after its login: a change
// made before it is in what its program reads at its start, and one made
// after it is told once.
TEST(VmSrVocService, ChangedReferencesSinceTheLoginOrTheLastTelling)
{
    TStandinThread standin;
    const auto rename = [&](const QString &name) {
        TVmSrDatabase db;
        db.Open(standin.DbFile());
        TVmSrQuery query(db.Handle(), QStringLiteral("UPDATE SURGDOC SET Name = ? WHERE CD = 1"));
        query.Bind(1, name);
        query.Exec();
    };
    rename(QStringLiteral("Прежний"));
    TLoginClient petrov(standin.Port());
    ASSERT_EQ(petrov.Login(QStringLiteral("PETROV"), QStringLiteral("qzv80461")).Code, 0);
    const auto told = [&] {
        QVariantList args{0};
        petrov.Server().Call(ZDisp::RefUser_GetChanged, args);
        EXPECT_EQ(ZDispOut(args, ZArg::RefUser_GetChanged::Code), QVariant(qint32(0)));
        return ZDispOut(args, ZArg::RefUser_GetChanged::ChangedMask).toInt();
    };
    EXPECT_EQ(told(), 0);
    rename(QStringLiteral("Другой"));
    EXPECT_EQ(told(), 1 << 6);
    EXPECT_EQ(told(), 0);
}

TEST(VmSrVocService, EmptyDataRemovesTheVocabulary)
{
    TStandinThread standin(ZTestLogin);
    TClient a(standin.Port(), 1);
    QVariantList save{3, 4, QByteArray("\x00\x01\xFF", 3)};
    a.conn.AppServer()->Call(ZDisp::Voc_SaveData, save);
    EXPECT_EQ(ZDispOut(save, ZArg::Voc_SaveData::Code), QVariant(qint32(0)));
    QVariantList load{3, 4};
    a.conn.AppServer()->Call(ZDisp::Voc_LoadData, load);
    EXPECT_EQ(ZDispOut(load, ZArg::Voc_LoadData::Data).toByteArray(), QByteArray("\x00\x01\xFF", 3));

    save = {3, 4, QByteArray()};
    a.conn.AppServer()->Call(ZDisp::Voc_SaveData, save);
    load = {3, 4};
    a.conn.AppServer()->Call(ZDisp::Voc_LoadData, load);
    EXPECT_TRUE(ZDispOut(load, ZArg::Voc_LoadData::Data).isNull());
    EXPECT_EQ(ZDispOut(load, ZArg::Voc_LoadData::Code), QVariant(qint32(0)));
}

// A call's refusal: its server error, or its Text where its Code is not 0;
// empty when it succeeded.
QString RefusalOf(TVmSrTestRegistry &registry, qint16 user, qint32 dispId, const QVariantList &args)
{
    const TZReply reply = registry.Call(user, dispId, args);
    if (reply.Status != TZReplyStatus::Ok)
        return reply.ErrorText;
    return ZDispOut(dispId, reply.Args, ZArgAny::Code).toInt() == 0
               ? QString()
               : ZDispOut(dispId, reply.Args, ZArgAny::Text).toString();
}

// A card opened after another session changed a reference tells that
// reference once, as call 41 does: the two share what the session was told.
// What the session was told is not told again; a change it read through the
// provider since is still told.
TEST(VmSrVocService, ACardOpenedAfterAnotherSessionChangedAReferenceTellsItOnce)
{
    TVmSrTestRegistry registry;
    constexpr qint16 Admin = 1, Petrov = 3;
    TVmSrSession &petrov = registry.As(Petrov);
    // The references the program reads at its start.
    for (const char *provider :
         {"Provider_PolicyCompany", "Provider_Area", "Provider_SubArea", "Provider_ObsOrg", "Provider_MedOrg",
          "Provider_SurgDoc", "Provider_SendOrg", "Provider_Section", "Provider_UserPrep", "Provider_QLT", "DSP_ZLab"})
        registry.Read(petrov, QString::fromLatin1(provider));
    const auto openCard = [&] {
        const TZReply reply = registry.Call(petrov, ZDisp::Patient_Open, {1, 1, false});
        EXPECT_EQ(ZDispOut(ZDisp::Patient_Open, reply.Args, ZArgAny::Code).toInt(), 0);
        return ZDispOut(reply.Args, ZArg::Patient_Open::ChangedRefs).toInt();
    };
    const auto asked = [&] {
        return ZDispOut(registry.Call(petrov, ZDisp::RefUser_GetChanged, {2}).Args,
                        ZArg::RefUser_GetChanged::ChangedMask)
            .toInt();
    };
    const auto addDistrict = [&](qint16 cd) {
        const QList<TPacketField> fields = {{"CD", ftSmallint, 0, pfaKey}, {"Name", ftString, 50}, {"ID", ftString, 8}};
        const TDeltaChange row{dkInsert, {}, {true, true, true}, {cd, QStringLiteral("Морской"), QStringLiteral("M")}};
        EXPECT_EQ(RefusalOf(registry, Admin, ZDisp::RefUser_Apply, {2, TDeltaPacket{fields, {row}}.Encode()}),
                  QString());
    };

    EXPECT_EQ(openCard(), 0);
    addDistrict(90);
    EXPECT_EQ(openCard(), 1 << 2);
    EXPECT_EQ(openCard(), 0);
    EXPECT_EQ(asked(), 0);

    addDistrict(91);
    EXPECT_EQ(asked(), 1 << 2);
    EXPECT_EQ(openCard(), 0);

    addDistrict(92);
    registry.Read(petrov, QStringLiteral("Provider_Area"));
    EXPECT_EQ(openCard(), 1 << 2);
    EXPECT_EQ(asked(), 0);
}

// A user held to his districts reads the districts reference but does not
// change it; he changes the other references his right allows, and a user
// with every district changes the districts.
TEST(VmSrVocService, AUserHeldToHisDistrictsDoesNotChangeTheDistricts)
{
    TVmSrTestRegistry registry;
    constexpr qint16 Admin = 1, Ivanov = 2;
    TVmSrQuery(registry.Db.Handle(), "INSERT INTO USERAREA (UserCd, AreaCd) VALUES (2, 3)").Exec();
    const auto insert = [&](qint16 user, qint32 refNo, qint16 cd) {
        const QList<TPacketField> fields = {{"CD", ftSmallint, 0, pfaKey}, {"Name", ftString, 50}, {"ID", ftString, 8}};
        const TDeltaChange row{dkInsert, {}, {true, true, true}, {cd, QStringLiteral("Новый"), QStringLiteral("N")}};
        return RefusalOf(registry, user, ZDisp::RefUser_Apply, {refNo, TDeltaPacket{fields, {row}}.Encode()});
    };
    EXPECT_EQ(insert(Ivanov, 2, 90), QStringLiteral("Недостаточно прав для правки информации!"));
    EXPECT_EQ(insert(Ivanov, 1, 90), QString());
    EXPECT_EQ(insert(Admin, 2, 91), QString());
    EXPECT_EQ(registry.Texts(QStringLiteral("SELECT CD FROM AREA WHERE CD >= 90")), QStringList{"91"});
}

// Each account keeps at most its share of vocabularies and templates (here
// 1 MiB): a save beyond it is refused with the reason and leaves nothing;
// replacing one's own data counts it once, and another account has a share
// of its own.
TEST(VmSrVocService, EachAccountStoresVocabulariesAndTemplatesWithinItsShare)
{
    TVmSrLimits limits;
    limits.MaxStoredBytesPerUser = 1024 * 1024;
    TVmSrTestRegistry registry(limits);
    TVmSrDatabase &db = registry.Db;
    constexpr qint16 Admin = 1, Ivanov = 2;

    const auto refusal = [&registry](qint16 user, qint32 dispId, const QVariantList &args) {
        return RefusalOf(registry, user, dispId, args);
    };
    const auto kib = [](int n) { return QByteArray(n * 1024, 'v'); };
    const auto vocabulary = [&](qint16 user, qint32 cd, const QByteArray &data) {
        return refusal(user, ZDisp::Voc_SaveData, {14, cd, data});
    };
    const auto layout = [&](qint16 user, int n) {
        return refusal(user, ZDisp::RefUserData_Save, {3, ZSliceMagic() + "{\"x\":\"" + kib(n) + "\"}"});
    };
    const auto queryTemplate = [&](qint16 user, qint16 cd, int n) {
        const QList<TPacketField> fields = {
            {"CD", ftSmallint, 0, pfaKey}, {"Name", ftString, 50}, {"Tp", ftSmallint}, {"DataVL", ftBlob}};
        const TDeltaChange insert{dkInsert, {}, {true, true, true, true}, {cd, QStringLiteral("Шаблон"), 1, kib(n)}};
        return refusal(user, ZDisp::RefUser_Apply, {11, TDeltaPacket{fields, {insert}}.Encode()});
    };
    const QString beyond =
        QStringLiteral("Превышен объем словарей, шаблонов и справочников, сохраненных пользователем (не более 1 МБ)");

    EXPECT_EQ(vocabulary(Admin, 1, kib(600)), QString());
    EXPECT_EQ(vocabulary(Admin, 2, kib(600)), beyond);
    EXPECT_EQ(vocabulary(Admin, 1, kib(900)), QString());
    EXPECT_EQ(layout(Admin, 200), beyond);
    EXPECT_TRUE(queryTemplate(Admin, 50, 200).endsWith(beyond));
    EXPECT_EQ(vocabulary(Ivanov, 2, kib(600)), QString());
    EXPECT_EQ(queryTemplate(Ivanov, 50, 300), QString());
    // What was refused left nothing; freeing the share makes room again.
    TVmSrQuery stored(db.Handle(), QStringLiteral("SELECT (SELECT COUNT(*) FROM VOCDATA WHERE DTCD = 14), "
                                                  "(SELECT LENGTH(DataVL) FROM QUERIES WHERE CD = 50), "
                                                  "(SELECT LENGTH(SuppDataVL) < 1024 FROM ZTMPS WHERE CD = 3)"));
    ASSERT_TRUE(stored.Step());
    EXPECT_EQ(stored.Value(0).toInt(), 2);
    EXPECT_EQ(stored.Value(1).toInt(), 300 * 1024);
    EXPECT_EQ(stored.Value(2).toInt(), 1);
    EXPECT_EQ(vocabulary(Admin, 1, QByteArray()), QString());
    EXPECT_EQ(layout(Admin, 200), QString());
}

// References and templates count every byte of every column of the rows
// an account wrote, a text led by a NUL to its end; a reference's text
// longer than its column's declared length is refused at the save.
TEST(VmSrVocService, StoredRowsCountEveryByteAndKeepTheirDeclaredLengths)
{
    TVmSrLimits limits;
    limits.MaxStoredBytesPerUser = 1024 * 1024;
    TVmSrTestRegistry registry(limits);
    constexpr qint16 Ivanov = 2;
    const auto insurers = [&](int first, int count, const QString &name, const QString &id) {
        const QList<TPacketField> fields = {{"CD", ftSmallint, 0, pfaKey}, {"Name", ftString, 50}, {"ID", ftString, 8}};
        TDeltaPacket packet{fields, {}};
        for (int cd = first; cd < first + count; ++cd)
            packet.Changes.append({dkInsert, {}, {true, true, true}, {cd, name, id}});
        return RefusalOf(registry, Ivanov, ZDisp::RefUser_Apply, {1, packet.Encode()});
    };
    const auto queryTemplate = [&](qint16 cd, const QString &data) {
        const QList<TPacketField> fields = {{"CD", ftSmallint, 0, pfaKey}, {"Name", ftString, 50}, {"DataVL", ftBlob}};
        const TDeltaChange insert{dkInsert, {}, {true, true, true}, {cd, QStringLiteral("Шаблон"), data}};
        return RefusalOf(registry, Ivanov, ZDisp::RefUser_Apply, {11, TDeltaPacket{fields, {insert}}.Encode()});
    };
    const QString fifty(50, QChar(0x0416));
    const QString beyond = QStringLiteral("Превышен объем словарей, шаблонов и справочников");

    EXPECT_TRUE(insurers(100, 1, QString(2000000, 'N'), QStringLiteral("1"))
                    .endsWith(QStringLiteral("Значение поля Name длиннее допустимых 50 символов")));
    EXPECT_TRUE(insurers(100, 1, fifty, QStringLiteral("123456789"))
                    .endsWith(QStringLiteral("Значение поля ID длиннее допустимых 8 символов")));
    EXPECT_EQ(insurers(100, 3000, fifty, QStringLiteral("12345678")), QString());
    EXPECT_TRUE(insurers(3100, 6000, fifty, QStringLiteral("12345678")).contains(beyond));
    EXPECT_EQ(registry.Scalar(QStringLiteral("SELECT COUNT(*) FROM POLCOMP WHERE CD >= 100")).toInt(), 3000);

    const QString ledByNul = QChar(0) + QString(400 * 1024, 'd');
    EXPECT_EQ(queryTemplate(60, ledByNul), QString());
    EXPECT_TRUE(queryTemplate(61, ledByNul).contains(beyond));
    EXPECT_EQ(registry.Scalar(QStringLiteral("SELECT COUNT(*) FROM QUERIES WHERE CD = 61")).toInt(), 0);
}

// A template's key is its column's integer: sent as a text, a real number,
// a 64-bit integer or beyond its column, the row is refused, so that none
// is stored under a key the share does not note it by and the share holds.
TEST(VmSrVocService, ATemplateKeyThatIsNotItsColumnsIntegerIsRefused)
{
    TVmSrLimits limits;
    limits.MaxStoredBytesPerUser = 1024 * 1024;
    TVmSrTestRegistry registry(limits);
    constexpr qint16 Admin = 1;
    const auto queryTemplate = [&](const QVariant &cd, TFieldType type) {
        const QList<TPacketField> fields = {{"CD", type, 0, pfaKey}, {"Name", ftString, 50}, {"DataVL", ftBlob}};
        const TDeltaChange insert{
            dkInsert, {}, {true, true, true}, {cd, QStringLiteral("Шаблон"), QByteArray(600 * 1024, 'v')}};
        return RefusalOf(registry, Admin, ZDisp::RefUser_Apply, {11, TDeltaPacket{fields, {insert}}.Encode()});
    };
    ASSERT_EQ(queryTemplate(70, ftSmallint), QString());
    const struct
    {
        const char *Name;
        QVariant CD;
        TFieldType Type;
    } keys[] = {
        {"a text", QStringLiteral("71"), ftString}, {"a text of a real number", QStringLiteral("72.0"), ftString},
        {"a real number", 73.0, ftFloat},           {"a 64-bit integer", (qint64(1) << 32) + 74, ftLargeint},
        {"beyond its column", 40000, ftInteger},
    };
    for (const auto &key : keys)
        EXPECT_TRUE(
            queryTemplate(key.CD, key.Type).contains(QStringLiteral("Ключевое поле CD должно быть целым числом")))
            << key.Name;
    EXPECT_EQ(registry.Column(QStringLiteral("SELECT CD FROM QUERIES WHERE LENGTH(DataVL) = 614400")),
              QVariantList{70});
}

} // namespace
