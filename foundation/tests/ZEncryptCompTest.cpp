#include "foundation/ZEncryptComp.h"
#include "codec/TZRc6RApi.h"
#include "testing/DataSetFixtures.h"
#include <gtest/gtest.h>

namespace {

const QString SessionKey = QString(TZRc6RApi::KeyLength, QChar(u'Ж'));

// Bytes enciphered from the initial vector by a cipher of its own.
QByteArray Enciphered(QByteArray bytes, const QString &key = SessionKey)
{
    TZRc6RApi cipher;
    cipher.SetKeyAsStr(key);
    cipher.Encrypt(bytes);
    return bytes;
}

QByteArray Deciphered(QByteArray bytes)
{
    TZRc6RApi cipher;
    cipher.SetKeyAsStr(SessionKey);
    cipher.Decrypt(bytes);
    return bytes;
}

// True when the cipher's feedback block stands at the initial vector.
bool AtInitialVector(TZRc6RApi &cipher)
{
    QByteArray probe("probe bytes");
    const QByteArray expected = Enciphered(probe);
    cipher.Encrypt(probe);
    cipher.Restart();
    return probe == expected;
}

class ZClientDataSetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        cipher.SetKeyAsStr(SessionKey);
        server.Raw["Provider_Ds"] = Enciphered(DiagnosisPacket().Encode());
        ds.SetRemoteServer(&server);
        ds.SetProviderName("Provider_Ds");
    }

    TZRc6RApi cipher;
    TFakeAppServer server;
    TZClientDataSet ds;
};

} // namespace

TEST_F(ZClientDataSetTest, EncipheredPacketsReadAsPlainDataOnlyWithEncryption)
{
    // Without the flag the enciphered bytes are no packet at all.
    ds.Load_ZEncrypt(&cipher, false);
    try {
        ds.Open();
        FAIL() << "opened an enciphered packet";
    } catch (const EDatabaseError &e) {
        EXPECT_EQ(e.Message(), "Неверный формат пакета данных");
    }
    EXPECT_FALSE(server.Requests.last().Encrypted);
    EXPECT_TRUE(AtInitialVector(cipher));

    ds.Load_ZEncrypt(&cipher, true);
    EXPECT_TRUE(ds.IsEncryption());
    ds.Open();
    EXPECT_TRUE(server.Requests.last().Encrypted); // the server is asked for enciphered rows
    EXPECT_EQ(Column(ds, "Top"), (QVariantList{"C50.1", "C18.0", "C34.9", "D05.1"}));
    EXPECT_TRUE(AtInitialVector(cipher));

    // A second dataset on the same cipher starts from the initial vector too.
    TZClientDataSet other;
    other.SetRemoteServer(&server);
    other.SetProviderName("Provider_Ds");
    other.Load_ZEncrypt(&cipher, true);
    other.Open();
    EXPECT_EQ(other.RecordCount(), 4);
    EXPECT_TRUE(AtInitialVector(cipher));

    // Plain packets still open on a dataset that does not encipher.
    TZClientDataSet plain;
    plain.Load_ZEncrypt(&cipher, false);
    plain.SetData(DiagnosisPacket().Encode());
    EXPECT_EQ(plain.RecordCount(), 4);
}

TEST_F(ZClientDataSetTest, WrongKeyOrMissingCipherIsAClearError)
{
    server.Raw["Provider_Ds"] = Enciphered(DiagnosisPacket().Encode(), QString(TZRc6RApi::KeyLength, QChar(u'Щ')));
    ds.Load_ZEncrypt(&cipher, true);
    try {
        ds.Open();
        FAIL() << "opened with another key";
    } catch (const EDatabaseError &e) {
        EXPECT_EQ(e.Message(), "Неверный формат пакета данных");
    }
    EXPECT_FALSE(ds.Active());
    EXPECT_TRUE(AtInitialVector(cipher));

    TZClientDataSet noCipher;
    noCipher.SetRemoteServer(&server);
    noCipher.SetProviderName("Provider_Ds");
    noCipher.Load_ZEncrypt(nullptr, true);
    try {
        noCipher.Open();
        FAIL() << "opened without a cipher";
    } catch (const EDatabaseError &e) {
        EXPECT_EQ(e.Message(), "Набору данных не задан шифр сеанса");
    }
}

// A packet fetched by the caller (along with a server call) is deciphered
// and checked as the dataset's own fetch, and the provider stays bound.
TEST_F(ZClientDataSetTest, APacketReceivedElsewhereOpensAsTheDataSetsOwnFetch)
{
    ds.Load_ZEncrypt(&cipher, true);
    ASSERT_TRUE(ds.PacketsEnciphered());
    ds.OpenReceived(Enciphered(DiagnosisPacket().Encode()));
    EXPECT_EQ(Column(ds, "Top"), (QVariantList{"C50.1", "C18.0", "C34.9", "D05.1"}));
    EXPECT_TRUE(AtInitialVector(cipher));
    EXPECT_TRUE(server.Requests.isEmpty());
    ds.Refresh();
    ASSERT_EQ(server.Requests.size(), 1);
    EXPECT_EQ(server.Requests[0].Provider, "Provider_Ds");
    EXPECT_EQ(ds.RecordCount(), 4);

    // Garbage or a packet under another key closes the dataset with the
    // packet error, not with rows of the previous open.
    for (const QByteArray &bad : {QByteArray("\x01\x02"), DiagnosisPacket().Encode().left(40),
                                  Enciphered(DiagnosisPacket().Encode(), QString(TZRc6RApi::KeyLength, QChar(u'Щ')))}) {
        ds.OpenReceived(Enciphered(DiagnosisPacket().Encode()));
        try {
            ds.OpenReceived(bad);
            ADD_FAILURE() << "opened a broken packet";
        } catch (const EDatabaseError &e) {
            EXPECT_EQ(e.Message(), "Неверный формат пакета данных");
        }
        EXPECT_FALSE(ds.Active());
        EXPECT_TRUE(AtInitialVector(cipher));
    }
}

TEST_F(ZClientDataSetTest, EncryptedDeltaIsTheChangePacketEnciphered)
{
    EXPECT_TRUE(ds.GetEncryptedDelta().isNull()); // a closed dataset has none

    ds.Load_ZEncrypt(&cipher, true);
    ds.Open();
    ds.Edit();
    ds.FieldByName("Top")->SetAsString("C50.9");
    ds.Post();
    const QByteArray plain = ds.Delta();
    const QByteArray first = ds.GetEncryptedDelta().toByteArray();
    EXPECT_NE(first, plain);
    EXPECT_EQ(Deciphered(first), plain);
    EXPECT_TRUE(AtInitialVector(cipher));
    EXPECT_EQ(ds.GetEncryptedDelta().toByteArray(), first); // each packet from the initial vector

    ds.SetIsEncryption(false);
    EXPECT_EQ(ds.GetEncryptedDelta().toByteArray(), plain);
}
