/*
 * Turns the parameters a report dialog collects into title texts. TZRTmps finds a report template
 * by its kind. TZCustomRepInfo keeps the year, the territory and the district vocabulary.
 * TZRepInfo adds the template it loaded, the observing organisations and the period. TZRepInfo_AB
 * derives an analytic-block report's column and row layout from its type. The vocabularies, codes
 * and template list are held by pointer or reference, and a TZRepInfo clears the template it
 * loaded when it is destroyed.
 */
#include "queries_reports/ZRepInfo.h"
#include "codec/ZSystem.h"
#include "foundation/TZCheckedVocTree.h"
#include "foundation/TZRTmp.h"
#include "foundation/TZSVoc.h"
#include "platform/core/AnsiText.h"
#include "platform/core/ScopeGuard.h"
#include "platform/remote/ReportTypes.h"
#include "session/ZSysInfo.h"
#include <QStringList>
#include <algorithm>

namespace {

// The names are taken in the order CheckedObjects returns them and converted from ANSI; a null
// tree or no checked node gives an empty text.
QString TextsOfChecked(const TZCheckedVocTree *voc)
{
    QStringList texts;
    if (voc)
        for (const TZVocNode *node : voc->CheckedObjects())
            texts.append(UnicodeFromAnsi(node->Data()->Text));
    return texts.join(QStringLiteral(", "));
}

} // namespace

// ---- TZRTmps

TZRTmps::TZRTmps(const QList<TZRTmp *> &rtmps)
{
    // The pairs keep the given order, so when two templates share a kind TpToZRTmp finds the
    // earlier one.
    for (TZRTmp *rtmp : rtmps)
        FItems.append({rtmp->ZTp(), rtmp});
}

TZRTmp *TZRTmps::TpToZRTmp(qint32 rtmpTp) const
{
    for (const auto &item : FItems)
        if (item.first == rtmpTp)
            return item.second;
    return nullptr;
}

// ---- TZCustomRepInfo

TZCustomRepInfo::TZCustomRepInfo(const TZRepCodes &codes, const TZSysInfo *zsysInfo, const TZSVoc *zsvocRegion,
                                 const TZCheckedVocTree *zvocArea)
    : FCodes(codes), FZSysInfo(zsysInfo), FZSVoc_Region(zsvocRegion), FZVocArea(zvocArea)
{}

// Load only stores the values, and Clear resets them through it: year 0 makes GetStr_Year empty,
// and territory -1 is the field's initial value.
void TZCustomRepInfo::Load(qint16 year, qint16 terr, const QString &medStat_TerrCdAsStr)
{
    FYear = year;
    FTerr = terr;
    FMedStat_TerrCdAsStr = medStat_TerrCdAsStr;
}

void TZCustomRepInfo::Clear()
{
    Load(0, -1, QString());
}

QString TZCustomRepInfo::GetStr_Year() const
{
    return FYear == 0 ? QString() : QString::number(FYear);
}

QString TZCustomRepInfo::GetStr_Region() const
{
    // Empty without the region vocabulary or the system data; otherwise the caption of the
    // registry's region code.
    if (!FZSVoc_Region || !FZSysInfo)
        return {};
    return FZSVoc_Region->GetItemCaption(FZSysInfo->RegionCD(), false);
}

bool TZCustomRepInfo::IsAreas() const
{
    // The territory must equal the "отдельные районы" code that ZLoadRepCodes found, and a
    // district vocabulary must be present.
    return FZVocArea && FTerr == FCodes.TerrCd_Areas;
}

QString TZCustomRepInfo::GetStr_Areas() const
{
    return IsAreas() ? TextsOfChecked(FZVocArea) : QString();
}

QString TZCustomRepInfo::GetStr_AreaCodes() const
{
    if (!IsAreas())
        return {};
    QList<qint32> codes;
    for (const TZVocNode *node : FZVocArea->CheckedObjects())
        codes.append(node->Data()->CD);
    // Sorted as numbers, so checked codes 12, 3 and 7 give "3, 7, 12".
    std::sort(codes.begin(), codes.end());
    QStringList texts;
    for (qint32 cd : std::as_const(codes))
        texts.append(QString::number(cd));
    return texts.join(QStringLiteral(", "));
}

QString TZCustomRepInfo::GetStr_AreaIDs() const
{
    return IsAreas() ? FZVocArea->GetIdTextOfCheckedObjects() : QString();
}

int TZCustomRepInfo::Get_AreaCount() const
{
    // Unlike the texts above, the count is not limited by IsAreas.
    return FZVocArea ? int(FZVocArea->CheckedObjects().size()) : 0;
}

// ---- TZRepInfo

TZRepInfo::TZRepInfo(const TZRepCodes &codes, const QString &sessionMedStat_TerrCdAsStr, const TZSysInfo *zsysInfo,
                     const TZSVoc *zsvocRegion, const TZCheckedVocTree *zvocArea,
                     TZFunction_GetRTmpTp function_GetRTmpTp, TZRTmps *zrtmps)
    : TZCustomRepInfo(codes, zsysInfo, zsvocRegion, zvocArea),
      FSessionMedStat_TerrCdAsStr(sessionMedStat_TerrCdAsStr),
      FZRTmps(zrtmps),
      Function_GetRTmpTp(std::move(function_GetRTmpTp)),
      FIsRTmps(FZRTmps && Function_GetRTmpTp)
{
    // FIsRTmps is computed in the initializer list from FZRTmps and Function_GetRTmpTp, so it must
    // stay declared after both members.
    Clear_Period();
}

TZRepInfo::~TZRepInfo()
{
    // Clears only the template Load_RTmp bound; one bound by Load_RTmp_Prepare is never stored in
    // FZRTmp.
    UnLoad_RTmp();
}

TZRTmp *TZRepInfo::RTmpOfCode(qint32 rtmpCD) const
{
    // The callback maps the code to a kind, and the list gives the first template of that kind, or
    // nullptr.
    return FIsRTmps ? FZRTmps->TpToZRTmp(Function_GetRTmpTp(rtmpCD)) : nullptr;
}

void TZRepInfo::Load_RTmp(qint32 rtmpCD, TZGetAlgId zgetAlgId, IZLVocHost *formOwner, IZLVocHost *formNd,
                          IZLVocHost *formFind, QClipboard *clipboard, TZLVocMode zlvocMode)
{
    if (!FIsRTmps)
        return;
    // The template is stored before it is read so that the guard can clear it and reset FZRTmp
    // when Load raises; a code of no kind leaves FZRTmp null.
    FZRTmp = RTmpOfCode(rtmpCD);
    if (!FZRTmp)
        return;
    // The report objects must not print from a template half read.
    const auto unload = ZOnFailure([this] { UnLoad_RTmp(); });
    // With true the template is read with its lines; Load_RTmp_Prepare passes false.
    FZRTmp->Load(rtmpCD, zgetAlgId, formOwner, formNd, formFind, clipboard, zlvocMode, true);
}

void TZRepInfo::Load_RTmp_Prepare(qint32 rtmpCD, IZLVocHost *formOwner)
{
    if (TZRTmp *rtmp = RTmpOfCode(rtmpCD))
        rtmp->Load(rtmpCD, gaNone, formOwner, nullptr, nullptr, nullptr, lvmView, false);
}

void TZRepInfo::Load_RTmp_From_Prepare(qint32 rtmpTp)
{
    // Looks up by kind, not by code; without a template list and callback it does nothing.
    if (TZRTmp *rtmp = FIsRTmps ? FZRTmps->TpToZRTmp(rtmpTp) : nullptr)
        rtmp->Load_LVocs();
}

void TZRepInfo::UnLoad_RTmp()
{
    if (!FZRTmp)
        return;
    // Resetting the pointer makes a second call, or the destructor, do nothing.
    FZRTmp->Clear();
    FZRTmp = nullptr;
}

void TZRepInfo::Load_ObsOrg(const TZCheckedVocTree *zvocObsOrg)
{
    // Only the pointer is kept, so the count and texts follow the items checked when they are
    // asked for.
    FZObsOrg = zvocObsOrg;
}

int TZRepInfo::Get_ObsOrgCount() const
{
    return FZObsOrg ? int(FZObsOrg->CheckedObjects().size()) : 0;
}

QString TZRepInfo::GetStr_ObsOrg() const
{
    return Get_ObsOrgCount() < 1 ? QString() : TextsOfChecked(FZObsOrg);
}

void TZRepInfo::Clear_Period()
{
    // Also drops the form-2012 flag, but not the form-2016 flag or the option set.
    FIsPeriod = false;
    FPeriod_Beg = ZNullSDate;
    FPeriod_End = ZNullSDate;
    FIsForm_2012 = false;
}

void TZRepInfo::Load_Period(SDate period_Beg, SDate period_End)
{
    FIsPeriod = true;
    FPeriod_Beg = period_Beg;
    FPeriod_End = period_End;
}

QString TZRepInfo::GetStr_Period_Beg() const
{
    // Raises after Clear_Period or when the bound was never loaded.
    if (FPeriod_Beg == ZNullSDate)
        throw EZRuntimeError(QStringLiteral("Ошибка в процедуре TZRepInfo.GetStr_Period_Beg"));
    return ZSDateToText(QStringLiteral("dd.mm.yy"), FPeriod_Beg);
}

QString TZRepInfo::GetStr_Period_End() const
{
    if (FPeriod_End == ZNullSDate)
        throw EZRuntimeError(QStringLiteral("Ошибка в процедуре TZRepInfo.GetStr_Period_End"));
    return ZSDateToText(QStringLiteral("dd.mm.yy"), FPeriod_End);
}

void TZRepInfo::Get_SuppInfo(qint32 &year, QString &medStatTerrCdAsStr) const
{
    year = FYear;
    // The MedStat code is the session's one, not the one passed to Load.
    medStatTerrCdAsStr = FSessionMedStat_TerrCdAsStr;
}

// ---- TZRepInfo_AB

TZRepInfo_AB::TZRepInfo_AB(const QString &regionName, qint32 repTp, const QString &form_Caption)
    : FRegionName(regionName), FForm_Caption(form_Caption)
{
    // The layout is computed here only; Load does not recompute it.
    SetRepTp(repTp);
}

void TZRepInfo_AB::SetRepTp(qint32 repTp)
{
    struct TLayout
    {
        qint32 LastCol, ColOffset, LastDetailRow;
        bool IsVariousColTp;
    };
    // Each type gives its last column, column offset, last detail row and whether column types
    // vary; for example rtAB_1_6 gives 12, 1, 1, false. Any other type gets -1 for the last column
    // and the last detail row, the same values the fields start with.
    const auto layout = [](qint32 tp) -> TLayout {
        switch (tp) {
        case rtAB_1_1:
            return {8, 0, 1, false};
        case rtAB_1_2:
        case rtAB_3_1:
            return {6, 0, 1, false};
        case rtAB_1_3:
        case rtAB_1_4:
            return {7, 0, 1, false};
        case rtAB_1_5:
            return {12, 0, 1, false};
        case rtAB_1_6:
            return {12, 1, 1, false};
        case rtAB_3_2:
            return {7, 1, 1, false};
        case rtAB_3_3:
            return {5, 1, 1, false};
        case rtAB_5_1:
        case rtAB_6_1:
            return {18, 0, 2, false};
        case rtAB_5_2:
        case rtAB_6_2:
            return {8, 0, 0, true};
        case rtAB_5_3:
        case rtAB_6_3:
            return {11, 0, 0, true};
        default:
            return {-1, 0, -1, false};
        }
    };
    const TLayout l = layout(repTp);
    FRepTp = repTp;
    FLastCol = l.LastCol;
    FColOffset = l.ColOffset;
    FZLastDetailRow = l.LastDetailRow;
    FZIsVariousColTp = l.IsVariousColTp;
}

void TZRepInfo_AB::Load(qint32 repTp, qint32 rowTp, const QString &title, TZID_QT_List *zid_QT_List)
{
    // Overwrites FRepTp without calling SetRepTp, so RepTp() can differ from the type LastCol and
    // ColOffset were derived from.
    FRepTp = repTp;
    FRowTp = rowTp;
    FTitle = title;
    FZID_QT_List = zid_QT_List;
}
