// The card's datasets against a real stand-in server with generated
// patients: every provider's packet opens into its dataset, in clear and
// enciphered with the session key, with the same columns as declared.
#include "codec/TZRc6RApi.h"
#include "patient_card/_DM_PI_FB.h"
#include "testing/StandinSession.h"
#include <set>

namespace {

class DmPIStandin : public StandinSession
{
protected:
    QStringList InitArgs() const override { return {QStringLiteral("--demo-patients"), QStringLiteral("5")}; }

    void OpenEveryDataSet()
    {
        T_dmPI dm;
        for (TZClientDataSet *ds : dm.DataSets()) {
            if (ds->ProviderName().isEmpty())
                continue;
            SCOPED_TRACE(ds->objectName().toStdString());
            ds->SetRemoteServer(Session().AppServer);
            ds->Load_ZEncrypt(&Session().Cipher, Session().IsDataEncryption);
            EXPECT_NO_THROW(ds->Open());
            ASSERT_TRUE(ds->Active());
            // Before a patient is opened or a list prepared there are no rows.
            EXPECT_EQ(ds->RecordCount(), 0);
            std::set<QString> declared;
            for (int i = 0; i < ds->FieldCount(); ++i)
                if (ds->Fields(i)->FieldKind() == fkData)
                    declared.insert(ds->Fields(i)->FieldName().toUpper());
            std::set<QString> delivered;
            for (const TPacketField &f : ds->FieldDefs())
                delivered.insert(f.Name.toUpper());
            EXPECT_EQ(delivered, declared);
        }
    }
};

} // namespace

TEST_F(DmPIStandin, ProvidersOpenIntoTheDataSets)
{
    LogIn(QStringLiteral("ADMIN"), QStringLiteral("velmora-admin"));
    ASSERT_FALSE(Session().IsDataEncryption);
    OpenEveryDataSet();
}

TEST_F(DmPIStandin, EncipheredProvidersOpenIntoTheDataSets)
{
    LogIn(QStringLiteral("IVANOV"), QStringLiteral("ivanov-2026"));
    ASSERT_TRUE(Session().IsDataEncryption);
    OpenEveryDataSet();
}
