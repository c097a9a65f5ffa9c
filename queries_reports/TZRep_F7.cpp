#include "queries_reports/TZRep_F7.h"
#include "foundation/TZRTmp.h"
#include "queries_reports/ZRepInfo.h"

namespace {

// Codes of the sexes "мужчина" and "женщина": the elements of table 2100 of
// the older form.
constexpr qint32 SexMale = 1;
constexpr qint32 SexFemale = 2;

} // namespace

TZRep_F7::TZRep_F7(TZRepInfo *AZRepInfo, const TZF7_Inall_ *AZF7_Inall_)
    : TZRep_Form(AZRepInfo, AZRepInfo->ZRTmps() ? AZRepInfo->ZRTmps()->TpToZRTmp(rtForm7) : nullptr),
      FZF7_Inall_(AZF7_Inall_)
{
    StartList(0);
}

void TZRep_F7::LoadTitle()
{
    TZQROBJ_F7 &q = *FQROBJ;
    if (IsForm_2012() || Get_IsForm_2016()) {
        for (int i = 1; i <= TZQROBJ_F7::Table2010Count; ++i)
            q.QRLabel_2010_Caption[i] = ZInallIntText(FZF7_Inall_->Inall_2100, {i});
    } else {
        q.QRLabel_2100_1_Caption = ZInallIntText(FZF7_Inall_->Inall_2100, {SexMale});
        q.QRLabel_2100_2_Caption = ZInallIntText(FZF7_Inall_->Inall_2100, {SexFemale});
    }
    q.QRLabel_T_Region_Caption = FZRepInfo->GetStr_Region();
    q.QRLabel_T_Area_Caption = FZRepInfo->GetStr_Areas();
    q.IsPeriod = FZRepInfo->Get_IsPeriod();
    if (q.IsPeriod) {
        q.QRLabel_Period_Beg_Caption = FZRepInfo->GetStr_Period_Beg();
        q.QRLabel_Period_End_Caption = FZRepInfo->GetStr_Period_End();
    } else {
        q.QRLabel_Year_Caption = FZRepInfo->GetStr_Year();
    }
    q.ObsOrgCount = FZRepInfo->Get_ObsOrgCount();
    q.QRLabel_T_ObsOrg_Caption = FZRepInfo->GetStr_ObsOrg();
}

void TZRep_F7::RepInitialize()
{
    StartList(0);
}

void TZRep_F7::QuickRepNeedData(bool &MoreData, bool &QRBand_T_Enabled, bool &QRBand_S_Enabled, bool &,
                                qint32 &LineCount)
{
    MoreData = HasLine();
    if (!MoreData)
        return;
    LineCount = TakeBlock(TZQROBJ_F7::LineCount, [this](int ALine) { FillLine(ALine); });
    QRBand_T_Enabled = FCurrBlock == 1;
    QRBand_S_Enabled = IsLastTaken();
    if (Get_IsForm_2016() && FRepStateSet.testFlag(rssExportToExcel))
        MergeNoCalcLines(LineCount);
}

// The library's order of the captions: name, sex, the line's number, codes.
void TZRep_F7::FillLine(int ALine)
{
    TZQROBJ_F7 &q = *FQROBJ;
    q.QRLabel_Caption_Caption[ALine][0] = LineText();
    q.QRLabel_Caption_Caption[ALine][1] = LineSexID();
    q.QRLabel_Caption_Caption[ALine][2] = LineTop();
    q.QRLabel_Caption_Caption[ALine][3] = LineMKB_10();
    FBlockNoCalc[ALine] = FNoCalc;
    for (int c = 0; c < TZQROBJ_F7::SumCount; ++c)
        q.QRLabel_Sum_Caption[ALine][c] = FNoCalc ? QString() : ZInallIntText(FZF7_Inall_->Inall_RTmp, {LineCD(), c});
}

// In the workbook the no-calculation lines at the end of a block join the
// calculated line before them: their numbers and codes follow its own after
// ", ". A block with a calculated line after a flagged one, or starting
// with a flagged line, stays as it is, so no calculated line is lost.
void TZRep_F7::MergeNoCalcLines(qint32 &LineCount)
{
    int first = 1;
    while (first <= LineCount && !FBlockNoCalc[first])
        ++first;
    if (first == 1 || first > LineCount)
        return;
    for (int i = first; i <= LineCount; ++i)
        if (!FBlockNoCalc[i])
            return;
    const int target = first - 1;
    for (int i = first; i <= LineCount; ++i) {
        for (int column : {2, 3}) {
            QString &text = FQROBJ->QRLabel_Caption_Caption[i][column];
            if (text.isEmpty())
                continue;
            FQROBJ->QRLabel_Caption_Caption[target][column] += QStringLiteral(", ") + text;
            text.clear();
        }
    }
    LineCount = target;
}

void TZRep_F7::Load_RTmp_From_Prepare(qint16 ARTmpCD)
{
    FZRepInfo->Load_RTmp_From_Prepare(ARTmpCD);
    StartList(0);
}
