// Vocabulary data and the references' edit bracket between two sessions,
// and the references a session is told have changed.
#include "StandinTestSupport.h"
#include "platform/remote/DispSignatures.h"
#include "standin_server/VmSrDatabase.h"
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
    qint32 ChangedMask()
    {
        QVariantList args{0};
        conn.AppServer()->Call(ZDisp::RefUser_GetChanged, args);
        EXPECT_EQ(ZDispOut(ZDisp::RefUser_GetChanged, args, "Code"), QVariant(qint32(0)));
        return ZDispOut(ZDisp::RefUser_GetChanged, args, "ChangedMask").toInt();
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

TEST(VmSrVocService, ChangedReferencesSinceTheSessionLastAsked)
{
    TStandinThread standin(ZTestLogin);
    TClient a(standin.Port(), 1);
    const qint32 all = (1 << 1) | (1 << 2) | (1 << 3) | (1 << 4) | (1 << 5) | (1 << 6) | (1 << 7) | (1 << 8)
        | (1 << 9) | (1 << 11) | (1 << 20);
    EXPECT_EQ(a.ChangedMask(), all);
    EXPECT_EQ(a.ChangedMask(), 0);
    {
        TVmSrDatabase db;
        db.Open(standin.DbFile());
        db.ExecScript(QStringLiteral("UPDATE SURGDOC SET Name = 'Другой' WHERE CD = 1"));
    }
    EXPECT_EQ(a.ChangedMask(), 1 << 6);
    EXPECT_EQ(a.ChangedMask(), 0);
}

TEST(VmSrVocService, EmptyDataRemovesTheVocabulary)
{
    TStandinThread standin(ZTestLogin);
    TClient a(standin.Port(), 1);
    QVariantList save{3, 4, QByteArray("\x00\x01\xFF", 3)};
    a.conn.AppServer()->Call(ZDisp::Voc_SaveData, save);
    EXPECT_EQ(ZDispOut(ZDisp::Voc_SaveData, save, "Code"), QVariant(qint32(0)));
    QVariantList load{3, 4};
    a.conn.AppServer()->Call(ZDisp::Voc_LoadData, load);
    EXPECT_EQ(ZDispOut(ZDisp::Voc_LoadData, load, "Data").toByteArray(), QByteArray("\x00\x01\xFF", 3));

    save = {3, 4, QByteArray()};
    a.conn.AppServer()->Call(ZDisp::Voc_SaveData, save);
    load = {3, 4};
    a.conn.AppServer()->Call(ZDisp::Voc_LoadData, load);
    EXPECT_TRUE(ZDispOut(ZDisp::Voc_LoadData, load, "Data").isNull());
    EXPECT_EQ(ZDispOut(ZDisp::Voc_LoadData, load, "Code"), QVariant(qint32(0)));
}

} // namespace
