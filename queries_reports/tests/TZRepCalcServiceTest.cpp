// The report calculations against a real stand-in over the hand-worked
// registry of ReportFixture.h: the figures come back deciphered for a user
// whose data travel enciphered, a cell answers with the patients counted
// or with nobody, and a refusal brings the server's text.
#include "codec/ZSystem.h"
#include "queries_reports/TZRepCalcService.h"
#include "testing/InterceptServer.h"
#include "testing/ReportFixture.h"
#include "testing/StandinSession.h"

namespace {

class RepCalcService : public StandinSession
{
protected:
    void SetUp() override
    {
        StandinSession::SetUp();
        TVmSrDatabase db;
        db.Open(standin->DbFile());
        ReportFixture::Add(db);
    }

    // The year 2024 over the whole region, the edition of 2011.
    static TZRepCalcParams Year2024()
    {
        TZRepCalcParams p;
        p.Year = 2024;
        p.IsForm_2012 = true;
        return p;
    }

    TZRepCalcService Service() { return TZRepCalcService(Session().AppServer, Session()); }
};

} // namespace

// IVANOV's tables arrive enciphered in one stream, ADMIN's in the clear:
// the same figures for both.
TEST_F(RepCalcService, FiguresAreTheSameWhateverTheUsersEncryption)
{
    for (const char *user : {"ADMIN", "IVANOV"}) {
        SCOPED_TRACE(user);
        LogIn(QString::fromLatin1(user), QString::fromLatin1(user) == QLatin1String("ADMIN")
                                             ? QStringLiteral("velmora-admin")
                                             : QStringLiteral("ivanov-2026"));
        const TZF35_Inall_ f35 = Service().CalcF35(Year2024());
        EXPECT_EQ(ZInallValue(f35.Inall_2110, {1}), 11);
        EXPECT_EQ(ZInallValue(f35.Inall_2120, {1}), 2);
        EXPECT_EQ(ZInallValue(f35.Inall_2310, {2}), 10);
        const TZF7_Inall_ f7 = Service().CalcF7(Year2024());
        EXPECT_FALSE(f7.Inall_RTmp.isNull());
        EXPECT_FALSE(f7.Inall_2100.isNull());
        const TZRT_Inall_ rt = Service().CalcRT(Year2024());
        EXPECT_FALSE(rt.Inall_RTmp_Crude.isNull());
        EXPECT_FALSE(rt.Inall_RTmp_Stand.isNull());
        ZDisconnectServer(Session());
    }
}
