// End to end against a real stand-in server process: log in, fetch a
// provider's packet into client datasets, in clear and enciphered with the
// session key.
#include "codec/TZRc6RApi.h"
#include "foundation/ZDialogs.h"
#include "foundation/ZEncryptComp.h"
#include "platform/dataset/DataPacket.h"
#include "platform/remote/DispSignatures.h"
#include "platform/remote/IAppServer.h"
#include "session/PW_EXT.h"
#include "session/T_dmCON.h"
#include "testing/StandinSession.h"
#include <QLineEdit>
#include <QTemporaryDir>

using StandinFetch = StandinSession;

// ADMIN's session runs without data encryption, so a plain TClientDataSet can decode the provider
// packet without any cipher.
TEST_F(StandinFetch, ProviderPacketOpensInAClientDataSet)
{
    ASSERT_NO_FATAL_FAILURE(LogIn(QStringLiteral("ADMIN"), QStringLiteral("velmora-admin")));
    ASSERT_FALSE(Session().IsDataEncryption);
    TClientDataSet sysInfo;
    sysInfo.SetRemoteServer(Session().AppServer);
    sysInfo.SetProviderName(QStringLiteral("Provider_SysInfo"));
    sysInfo.Open();
    ASSERT_EQ(sysInfo.RecordCount(), 1);
    // DBCD carries the region code in its top byte. For example, region 50 gives 50 << 24 =
    // 838860800.
    EXPECT_EQ(sysInfo.FieldByName(QStringLiteral("DBCD"))->AsInteger(),
              sysInfo.FieldByName(QStringLiteral("RegionCD"))->AsInteger() << 24);
    EXPECT_FALSE(sysInfo.FieldByName(QStringLiteral("OrgName"))->AsString().isEmpty());

    // The session goes on after the fetch.
    QVariantList state;
    // A later call on the same connection must still answer with code 0, so the fetch left the
    // session usable.
    Session().AppServer->Call(ZDisp::CheckClientState, state);
    EXPECT_EQ(ZDispOut(state, ZArg::CheckClientState::Code), QVariant(qint32(0)));
}

TEST_F(StandinFetch, EncipheredSessionPacketsAreDecipheredByTheDataset)
{
    // IVANOV's session has data encryption switched on, unlike ADMIN's.
    ASSERT_NO_FATAL_FAILURE(LogIn(QStringLiteral("IVANOV"), QStringLiteral("ivanov-2026")));
    ASSERT_TRUE(Session().IsDataEncryption);
    const QByteArray clear = Session().AppServer->GetRecords(QStringLiteral("Provider_SysInfo"), -1, false);
    // The same provider is fetched twice, in clear and enciphered. The enciphered bytes must
    // differ, and the plain packet decoder must reject them with EDatabaseError.
    const QByteArray enciphered = Session().AppServer->GetRecords(QStringLiteral("Provider_SysInfo"), -1, true);
    EXPECT_NE(enciphered, clear);
    EXPECT_THROW(TDataPacket::Decode(enciphered), EDatabaseError);

    TZClientDataSet sysInfo;
    sysInfo.SetRemoteServer(Session().AppServer);
    sysInfo.SetProviderName(QStringLiteral("Provider_SysInfo"));
    // Handing the session cipher to the dataset lets Open decipher the packet before decoding it.
    sysInfo.Load_ZEncrypt(&Session().Cipher, true);
    sysInfo.Open();
    ASSERT_EQ(sysInfo.RecordCount(), 1);
    // Compared with column 1 of the first row of the clear packet, read through the plain decoder.
    EXPECT_EQ(sysInfo.FieldByName(QStringLiteral("OrgName"))->AsString(),
              TDataPacket::Decode(clear).Rows.value(0).value(1).toString());
}
