// The report calculations against a real stand-in over the hand-worked
// registry of ReportFixture.h: the figures come back deciphered for a user
// whose data travel enciphered, a cell answers with the patients counted
// or with nobody, and a refusal brings the server's text.
#include "queries_reports/TZRepCalcService.h"
#include "codec/ZSystem.h"
#include "platform/core/TZVarArray.h"
#include "platform/remote/DispSignatures.h"
#include "platform/remote/ResultCodes.h"
#include "testing/InterceptServer.h"
#include "testing/ReportStandinSession.h"

namespace {

class RepCalcService : public ReportStandinSession
{
protected:
    // The year 2024 over the whole region, the edition of 2011.
    static TZRepCalcParams Year2024()
    {
        TZRepCalcParams p;
        p.Year = 2024;
        p.IsForm_2012 = true;
        return p;
    }

    TZRepCalcService Service(IAppServer *AServer = nullptr)
    {
        return TZRepCalcService(AServer ? AServer : Session().AppServer, Session());
    }
};

// Answers a call with the code and text of the server's refusal.
void Answer(qint32 ADispId, QVariantList &AArgs, qint32 ACode, const QString &AText)
{
    const TZDispSignature &sig = *ZFindDispSignature(ADispId);
    while (AArgs.size() < sig.Params.size())
        AArgs.append(QVariant());
    AArgs[sig.IndexOf(ZArgAny::Code)] = ACode;
    AArgs[sig.IndexOf(ZArgAny::Text)] = AText;
}

QByteArray Bytes(const QVariant &AArray)
{
    return AArray.value<TZVarArray>().Data;
}

// The rates of the first column of a table, as the report prints them.
QStringList FirstColumnRates(const QVariant &AArray)
{
    QStringList rates;
    const TZVarArray a = AArray.value<TZVarArray>();
    for (qint32 cd = a.Bounds.value(0).first; cd <= a.Bounds.value(0).second; ++cd)
        rates << ZRateText(ZInallValue(AArray, {cd, 0}));
    return rates;
}

} // namespace

// ADMIN's tables travel in the clear, IVANOV's enciphered in one stream per
// call: deciphered, they are the same tables, byte for byte.
TEST_F(RepCalcService, TablesAreTheSameWhateverTheUsersEncryption)
{
    LogIn(QStringLiteral("ADMIN"), QStringLiteral("velmora-admin"));
    const TZF7_Inall_ f7 = Service().CalcF7(Year2024()).Value();
    const TZF35_Inall_ f35 = Service().CalcF35(Year2024()).Value();
    const TZRT_Inall_ rt = Service().CalcRT(Year2024()).Value();
    // Table 2010 of form No. 7; the sums of tables 2110, 2120 and 2101 (the
    // server's 2210: the deaths of line 01).
    EXPECT_EQ(ZInallValue(f7.Inall_2100, {1}), 4);
    EXPECT_EQ(ZInallValue(f7.Inall_2100, {3}), 2);
    EXPECT_EQ(ZInallValue(f35.Inall_2110, {1}), 11);
    EXPECT_EQ(ZInallValue(f35.Inall_2120, {1}), 2);
    EXPECT_EQ(ZInallValue(f35.Inall_2210, {1}), 3);
    // Standardised rates of all tumours: men 5,4, both sexes 4,1.
    const QStringList rates = FirstColumnRates(rt.Inall_RTmp_Stand);
    EXPECT_TRUE(rates.contains(QStringLiteral("5,4"))) << rates.join(' ').toStdString();
    EXPECT_TRUE(rates.contains(QStringLiteral("4,1"))) << rates.join(' ').toStdString();
    ZDisconnectServer(Session());

    LogIn(QStringLiteral("IVANOV"), QStringLiteral("ivanov-2026"));
    ASSERT_TRUE(Session().IsDataEncryption);
    const TZF7_Inall_ f7Enc = Service().CalcF7(Year2024()).Value();
    const TZF35_Inall_ f35Enc = Service().CalcF35(Year2024()).Value();
    const TZRT_Inall_ rtEnc = Service().CalcRT(Year2024()).Value();
    const std::pair<const char *, std::pair<QVariant, QVariant>> tables[] = {
        {"F7 lines", {f7.Inall_RTmp, f7Enc.Inall_RTmp}},
        {"F7 2010", {f7.Inall_2100, f7Enc.Inall_2100}},
        {"F35 lines", {f35.Inall_RTmp, f35Enc.Inall_RTmp}},
        {"F35 2110", {f35.Inall_2110, f35Enc.Inall_2110}},
        {"F35 2120", {f35.Inall_2120, f35Enc.Inall_2120}},
        {"F35 2210", {f35.Inall_2210, f35Enc.Inall_2210}},
        {"F35 2310", {f35.Inall_2310, f35Enc.Inall_2310}},
        {"RT crude", {rt.Inall_RTmp_Crude, rtEnc.Inall_RTmp_Crude}},
        {"RT standardised", {rt.Inall_RTmp_Stand, rtEnc.Inall_RTmp_Stand}},
    };
    for (const auto &[name, pair] : tables) {
        EXPECT_FALSE(Bytes(pair.first).isEmpty()) << name;
        EXPECT_EQ(Bytes(pair.first), Bytes(pair.second)) << name;
    }
}

TEST_F(RepCalcService, CellAnswersWithThePatientsCountedOrNobody)
{
    LogIn(QStringLiteral("IVANOV"), QStringLiteral("ivanov-2026"));
    // Table 2200 of this edition, column 5: confirmed morphologically.
    const TZRepCellAnswer found = Service().QueryCell(Year2024(), {false, 2200, 5, 1});
    EXPECT_EQ(found.Kind, TZRepCellAnswer::caCodes);
    EXPECT_EQ(found.Codes, QStringLiteral("1,2,3,4,5,6,15,16,17"));
    const TZRepCellAnswer empty = Service().QueryCell(Year2024(), {true, 2000, 5, 1});
    EXPECT_EQ(empty.Kind, TZRepCellAnswer::caNotFound);
    EXPECT_TRUE(empty.Codes.isEmpty());
}

// The server's answers as it may give them: a refusal with its text raises
// from a calculation; a cell hands over a message with its text and tells an
// error or a list the server filled itself.
TEST_F(RepCalcService, RefusalsBringTheServersText)
{
    LogIn(QStringLiteral("ADMIN"), QStringLiteral("velmora-admin"));
    TInterceptServer server(Session().AppServer);
    qint32 code = 0;
    server.Intercept = [&](qint32 dispId, int, QVariantList &args) {
        Answer(dispId, args, code, QStringLiteral("Расчет отклонен сервером"));
        return true;
    };
    code = ZVmSr_Error;
    try {
        Service(&server).CalcF7(Year2024());
        ADD_FAILURE() << "no refusal";
    } catch (const EZRuntimeError &error) {
        EXPECT_EQ(error.Message(), QStringLiteral("Расчет отклонен сервером"));
    }
    EXPECT_THROW(Service(&server).CalcRT(Year2024()), EZRuntimeError);
    // A done calculation's text is a warning beside its tables.
    code = ZVmSr_Ok;
    const TZValueResult<TZRT_Inall_> done = Service(&server).CalcRT(Year2024());
    EXPECT_TRUE(done.Ok);
    EXPECT_EQ(done.Notes, (QList<TZNote>{{TZNote::nkWarning, QStringLiteral("Расчет отклонен сервером")}}));
    code = ZVmSr_Message;
    const TZRepCellAnswer refused = Service(&server).QueryCell(Year2024(), {false, 2300, 10, 1});
    EXPECT_EQ(refused.Kind, TZRepCellAnswer::caRefused);
    EXPECT_EQ(refused.Text, QStringLiteral("Расчет отклонен сервером"));
    code = ZVmSr_Error;
    EXPECT_EQ(Service(&server).QueryCell(Year2024(), {true, 2000, 5, 1}).Kind, TZRepCellAnswer::caFailed);
    code = 0;
    EXPECT_EQ(Service(&server).QueryCell(Year2024(), {true, 2000, 5, 1}).Kind, TZRepCellAnswer::caListFilled);

    EXPECT_THROW(TZRepCalcService(nullptr, Session()).CalcF35(Year2024()), EZRuntimeError);
}
