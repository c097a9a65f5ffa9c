/*
 * Delivers the rate template's lines to the report library in blocks. The constructor and
 * RepInitialize restart the line list. QuickRepNeedData has TakeBlock fill up to LineCount lines
 * through FillLine. The title takes the region, areas and year from the report parameters.
 */
#include "queries_reports/TZRep_RT.h"
#include "queries_reports/ZRepInfo.h"

namespace {

QString SexText(int ASex)
{
    // Code 3 prints "Оба пола"; any value other than 1 to 3, including 0, prints nothing.
    switch (ASex) {
    case 1:
        return QStringLiteral("М");
    case 2:
        return QStringLiteral("Ж");
    case 3:
        return QStringLiteral("Оба пола");
    default:
        return QString();
    }
}

} // namespace

TZRep_RT::TZRep_RT(TZRepInfo *AZRepInfo, const TZRT_Inall_ *AZRT_Inall_)
    : TZCustomRep(AZRepInfo, AZRepInfo->ZRTmp()), FZRT_Inall_(AZRT_Inall_)
{
    StartList(0);
}

void TZRep_RT::LoadTitle()
{
    FQROBJ->QRLabel_T_Region_Caption = FZRepInfo->GetStr_Region();
    FQROBJ->QRLabel_T_Area_Caption = FZRepInfo->GetStr_Areas();
    FQROBJ->QRLabel_Year_Caption = FZRepInfo->GetStr_Year();
}

void TZRep_RT::QuickRepNeedData(bool &MoreData, bool &QRBand_T_Enabled, bool &QRBand_S_Enabled, bool &,
                                qint32 &LineCount)
{
    MoreData = HasLine();
    if (!MoreData)
        return;
    LineCount = TakeBlock(TZQROBJ_RT::LineCount, [this](int ALine) { FillLine(ALine); });
    // The title band appears only with the first block, and the summary band with the block that
    // took the last line.
    QRBand_T_Enabled = FCurrBlock == 1;
    QRBand_S_Enabled = IsLastTaken();
}

// A no-calculation line shows only its name and codes. A sex code other
// than 0 to 3 shows no sex rather than the previous band's.
void TZRep_RT::FillLine(int ALine)
{
    QString *caption = FQROBJ->QRLabel_Caption_Caption[ALine];
    QString *sum = FQROBJ->QRLabel_Sum_Caption[ALine];
    caption[0] = LineText();
    caption[1] = LineMKB_10();
    const qint32 cd = LineCD();
    // A line without FInfo shows no sex even when it is calculated.
    caption[2] = FNoCalc || !FInfo ? QString() : SexText(FInfo->Sex);
    // Indexes 0 and 1 of the standardised holder fill columns 3 and 4; the crude holder fills the
    // sum columns by index c.
    caption[3] = FNoCalc ? QString() : ZRateText(ZInallValue(FZRT_Inall_->Inall_RTmp_Stand, {cd, 0}));
    caption[4] = FNoCalc ? QString() : ZRateText(ZInallValue(FZRT_Inall_->Inall_RTmp_Stand, {cd, 1}));
    for (int c = 0; c < TZQROBJ_RT::SumCount; ++c)
        sum[c] = FNoCalc ? QString() : ZRateText(ZInallValue(FZRT_Inall_->Inall_RTmp_Crude, {cd, c}));
}

bool TZRep_RT::IsForm_2012()
{
    return FZRepInfo->Get_IsForm_2012();
}
