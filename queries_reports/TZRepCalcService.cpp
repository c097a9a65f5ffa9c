/*
 * Runs the report-choice dialog's calculations on the server and turns the answers into report
 * data. Each public method builds one argument list: CommonArgs first, then the institutions (and,
 * for form No. 35, the ignore switch), then the Options list. After the call, the server's outputs
 * are read back from that same list. The tables are deciphered in a fixed order, and the
 * calculation's text comes back as a warning. QueryCell differs from the Calc methods: it maps the
 * server's answer code to a kind instead of raising on it.
 */
#include "queries_reports/TZRepCalcService.h"
#include "codec/TZRc6RApi.h"
#include "codec/ZSystem.h"
#include "foundation/CommDX.h"
#include "platform/remote/DispSignatures.h"
#include "platform/remote/ResultCodes.h"
#include "session/IVmServer6JDDisp.h"
#include "session/TZSession.h"
#include "session/ZSysInfo.h"
#include "session/ZUserInfo.h"

namespace {

// The codes of a cell query besides done and failed.
constexpr qint32 CodeListFilled = 0;
constexpr qint32 CodeNotFound = 5;
constexpr qint32 CodeWithCodes = 10;

// The edition and period switches, sent as one list.
QVariant Options(const TZRepCalcParams &AParams)
{
    const QVariant noDate = QVariant::fromValue(qint16(ZNullSDate));
    const bool period = AParams.IsPeriod;
    return QVariantList{period,
                        period ? QVariant(AParams.PeriodBeg) : noDate,
                        period ? QVariant(AParams.PeriodEnd) : noDate,
                        AParams.IsForm_2012,
                        AParams.SysPopData,
                        AParams.IsForm_2016};
}

} // namespace

TZRepCalcService::TZRepCalcService(IAppServer *AServer, TZSession &ASession) : FServer(AServer), FSession(ASession) {}

// The argument order is CommonArgs, ObsOrg, Options. The outputs are read from args after Calc,
// because the call fills them in place.
TZValueResult<TZF7_Inall_> TZRepCalcService::CalcF7(const TZRepCalcParams &AParams) const
{
    QVariantList args = CommonArgs(AParams);
    args << AParams.ObsOrg << Options(AParams);
    const QString note = Calc(ZDisp::Rep_F7_Calc, args);
    TZF7_Inall_ holder;
    holder.Inall_RTmp = ZDispOut(args, ZArg::Rep_F7_Calc::TemplateResult);
    holder.Inall_2100 = ZDispOut(args, ZArg::Rep_F7_Calc::Table2100);
    FSession.Cipher.DecryptVariant(holder.Inall_2100, 4, IsEncryption(), true);
    return ZWithWarning(std::move(holder), note);
}

TZValueResult<TZF35_Inall_> TZRepCalcService::CalcF35(const TZRepCalcParams &AParams) const
{
    QVariantList args = CommonArgs(AParams);
    args << AParams.ObsOrg << AParams.ObsIgnore << Options(AParams);
    const QString note = Calc(ZDisp::Rep_F35_Calc, args);
    TZF35_Inall_ h;
    h.Inall_RTmp = ZDispOut(args, ZArg::Rep_F35_Calc::TemplateResult);
    h.Inall_2110 = ZDispOut(args, ZArg::Rep_F35_Calc::Table2110);
    h.Inall_2120 = ZDispOut(args, ZArg::Rep_F35_Calc::Table2120);
    h.Inall_2210 = ZDispOut(args, ZArg::Rep_F35_Calc::Table2210);
    h.Inall_2310 = ZDispOut(args, ZArg::Rep_F35_Calc::Table2310);
    // One cipher stream runs through the five tables in their order.
    const bool on = IsEncryption();
    FSession.Cipher.DecryptVariant(h.Inall_RTmp, 4, on, false);
    FSession.Cipher.DecryptVariant(h.Inall_2110, 4, on, false);
    FSession.Cipher.DecryptVariant(h.Inall_2120, 4, on, false);
    FSession.Cipher.DecryptVariant(h.Inall_2210, 4, on, false);
    FSession.Cipher.DecryptVariant(h.Inall_2310, 4, on, true);
    return ZWithWarning(std::move(h), note);
}

TZValueResult<TZRT_Inall_> TZRepCalcService::CalcRT(const TZRepCalcParams &AParams) const
{
    QVariantList args = CommonArgs(AParams);
    args << Options(AParams);
    const QString note = Calc(ZDisp::Rep_RT_Calc, args);
    TZRT_Inall_ holder;
    holder.Inall_RTmp_Crude = ZDispOut(args, ZArg::Rep_RT_Calc::Crude);
    holder.Inall_RTmp_Stand = ZDispOut(args, ZArg::Rep_RT_Calc::Standardised);
    // Both rate tables go through the same cipher call, in the order crude then standardised, and
    // only the second passes true.
    FSession.Cipher.DecryptVariant(holder.Inall_RTmp_Crude, 8, IsEncryption(), false);
    FSession.Cipher.DecryptVariant(holder.Inall_RTmp_Stand, 8, IsEncryption(), true);
    return ZWithWarning(std::move(holder), note);
}

// Only form No. 35 sends ObsIgnore, so a form No. 7 cell has one argument fewer before Options.
// Unlike Calc, a refusal code does not raise here. Invoke still raises when there is no server.
TZRepCellAnswer TZRepCalcService::QueryCell(const TZRepCalcParams &AParams, const TZRepCell &ACell) const
{
    const qint32 dispId = ACell.IsF7 ? ZDisp::Rep_F7_QueryCell : ZDisp::Rep_F35_QueryCell;
    QVariantList args = CommonArgs(AParams);
    args << AParams.ObsOrg;
    if (!ACell.IsF7)
        args << AParams.ObsIgnore;
    args << Options(AParams) << ACell.TableNum << ACell.ColNum << ACell.RowNum;
    TZRepCellAnswer answer;
    switch (Invoke(dispId, args)) {
    case CodeListFilled:
        answer.Kind = TZRepCellAnswer::caListFilled;
        break;
    case CodeNotFound:
        answer.Kind = TZRepCellAnswer::caNotFound;
        break;
    case ZVmSr_Error:
        answer.Kind = TZRepCellAnswer::caFailed;
        break;
    // The codes are read only for this answer. Every other kind leaves Codes empty.
    case CodeWithCodes: {
        answer.Kind = TZRepCellAnswer::caCodes;
        QVariant codes = ZDispOut(dispId, args, ZArgAny::Codes);
        answer.Codes = FSession.Cipher.DecryptVariantToString(codes, FSession.IsDataEncryption, true);
        break;
    }
    // Any code not matched above counts as a refusal, and the server's text is kept for the
    // dialog.
    default:
        answer.Kind = TZRepCellAnswer::caRefused;
        answer.Text = ZDispOut(dispId, args, ZArgAny::Text).toString();
        break;
    }
    return answer;
}

// Year, territory and region, then the districts.
QVariantList TZRepCalcService::CommonArgs(const TZRepCalcParams &AParams) const
{
    // The region is sent as 0 while the session has no system info.
    const qint32 region = FSession.SysInfo ? FSession.SysInfo->RegionCD() : 0;
    return {AParams.Year, AParams.Terr, region, AParams.Areas};
}

// A method that ends with "Code" and "Text": its code; the end of the
// session raises, no server at all raises.
qint32 TZRepCalcService::Invoke(qint32 ADispId, QVariantList &AArgs) const
{
    if (!FServer)
        throw EZRuntimeError(QStringLiteral("Нет соединения с сервером!"));
    return IVmServer6JDDisp(FServer).InvokeForCode(ADispId, AArgs);
}

QString TZRepCalcService::Calc(qint32 ADispId, QVariantList &AArgs) const
{
    // The result text is read whatever the code is, so a refusal raises with the server's own
    // message and code. On success the same text becomes the warning.
    const qint32 code = Invoke(ADispId, AArgs);
    const QString text = IVmServer6JDDisp::ResultText(ADispId, AArgs);
    if (code != ZVmSr_Ok)
        throw EZRuntimeError(text, code);
    return text;
}

// The user's encryption right; until the user's data are loaded the
// login's answer, which the server gives by the same right.
bool TZRepCalcService::IsEncryption() const
{
    return FSession.UserInfo ? FSession.UserInfo->UEncryption() : FSession.IsDataEncryption;
}
