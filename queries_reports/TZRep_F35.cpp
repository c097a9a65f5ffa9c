/*
 * Drives the three parts of form No. 35 through the report library's callbacks. StartPart opens a
 * part's line list and sends the library to block output. QuickRepNeedData then hands over block
 * after block of lines. When the list runs out, it switches to the summary event, so the next call
 * enables the summary band. Load_NextPart moves to the following part, and any number outside 1..3
 * ends the data. The summary tables of all parts are filled once, in LoadTitle.
 */
#include "queries_reports/TZRep_F35.h"
#include "foundation/TZRTmp.h"
#include "queries_reports/ZRepInfo.h"

TZRep_F35::TZRep_F35(TZRepInfo *AZRepInfo, const TZF35_Inall_ *AZF35_Inall_)
    : TZRep_Form(AZRepInfo, AZRepInfo->ZRTmps() ? AZRepInfo->ZRTmps()->TpToZRTmp(rtForm35) : nullptr),
      FZF35_Inall_(AZF35_Inall_)
{}

void TZRep_F35::LoadTitle()
{
    TZQROBJ_F35 &q = *FQROBJ;
    const TZF35_Inall_ &r = *FZF35_Inall_;
    // The 2012 and 2016 editions share one layout. Table 2110 gets 8 sums instead of 4, table 2210
    // fills the 2101 labels, and table 2310 gets 8 sums instead of 9.
    const bool newer = IsForm_2012() || Get_IsForm_2016();
    q.QRLabel_1_T_Region_Caption = FZRepInfo->GetStr_Region();
    q.QRLabel_1_T_Area_Caption = FZRepInfo->GetStr_Areas();
    q.IsPeriod = FZRepInfo->Get_IsPeriod();
    if (q.IsPeriod) {
        q.QRLabel_Period_Beg_Caption = FZRepInfo->GetStr_Period_Beg();
        q.QRLabel_Period_End_Caption = FZRepInfo->GetStr_Period_End();
    } else {
        q.QRLabel_1_T_Year_Caption = q.QRLabel_2_T_Year_Caption = q.QRLabel_3_T_Year_Caption = FZRepInfo->GetStr_Year();
    }
    for (int i = 1; i <= (newer ? 8 : 4); ++i)
        q.QRLabel_1_S_Sum_2110[i] = ZInallIntText(r.Inall_2110, {i});
    for (int i = 1; i <= 7; ++i)
        q.QRLabel_1_S_Sum_2120[i] = ZInallIntText(r.Inall_2120, {i});
    for (int i = 1; i <= 6; ++i)
        (newer ? q.QRLabel_1_S_Sum_2101 : q.QRLabel_2_S_Sum_2210)[i] = ZInallIntText(r.Inall_2210, {i});
    for (int i = 1; i <= (newer ? 8 : 9); ++i)
        q.QRLabel_3_S_Sum_2310[i] = ZInallIntText(r.Inall_2310, {i});
    q.ObsOrgCount = FZRepInfo->Get_ObsOrgCount();
    q.QRLabel_1_T_ObsOrg_Caption = FZRepInfo->GetStr_ObsOrg();
}

void TZRep_F35::StartPart(qint32 ANumber)
{
    // FNumber is stored even when it is out of range. That way, after part 3 the next
    // QuickRepNeedData reports no more data. Line lists are numbered from 0, and parts from 1.
    FNumber = ANumber;
    if (ANumber < 1 || ANumber > 3)
        return;
    StartList(ANumber - 1);
    if (FQROBJ)
        FQROBJ->Load_Init_Part_Ext(ANumber, IsForm_2012(), Get_IsForm_2016());
    FZQREvent = qreOutputRepBlock;
}

void TZRep_F35::QuickRepNeedData(bool &MoreData, bool &QRBand_D_Bottom_Enabled, bool &QRBand_S_Enabled,
                                 bool &IsLastItem, qint32 &LineCount, bool &MoreData_Part)
{
    MoreData = FNumber >= 1 && FNumber <= 3;
    if (!MoreData)
        return;
    // When the list has no line left, the item is the last only if there was no last item at all.
    IsLastItem = !HasLine() ? FLastItem == nullptr : FCurrItem == FLastItem;
    MoreData_Part = HasLine();
    // Once a list has run out, the following call only shows the summary band and rearms block
    // output, without delivering lines.
    if (FZQREvent == qreOutputRepSummary) {
        QRBand_S_Enabled = true;
        FZQREvent = qreOutputRepBlock;
        return;
    }
    if (HasLine()) {
        DeliverBlock(IsLastItem, LineCount);
        QRBand_D_Bottom_Enabled = true;
    } else {
        LineCount = 0;
        QRBand_D_Bottom_Enabled = false;
        FZQREvent = qreOutputRepSummary;
    }
}

void TZRep_F35::DeliverBlock(bool &IsLastItem, qint32 &LineCount)
{
    // The library's band size is clamped to 1..LineCount, so a zero or oversized request still
    // delivers at least one line and never more than the arrays hold.
    const int count = qBound(1, FQROBJ->QRBand_D_Count, TZQROBJ_F35::LineCount);
    LineCount = TakeBlock(count, [this](int ALine) { FillLine(ALine); });
    IsLastItem = IsLastTaken();
    if (Get_IsForm_2016())
        MergeEmptyLines(LineCount);
}

// The library's order of the captions: name, the line's number, ICD-9, ICD-10.
void TZRep_F35::FillLine(int ALine)
{
    TZQROBJ_F35 &q = *FQROBJ;
    q.QRLabel_Caption_Caption[0][ALine] = LineText();
    q.QRLabel_Caption_Caption[1][ALine] = LineTop();
    q.QRLabel_Caption_Caption[2][ALine] = LineMKB_9();
    q.QRLabel_Caption_Caption[3][ALine] = LineMKB_10();
    const int high = qMin(q.QRLabel_Sum_High, TZQROBJ_F35::LastSum);
    // Each sum is keyed by the line's code, the part number and the column. With FNoCalc set,
    // every sum prints blank.
    for (int c = TZQROBJ_F35::FirstSum; c <= high; ++c)
        q.QRLabel_Sum_Caption[c][ALine] =
            FNoCalc ? QString() : ZInallIntText(FZF35_Inall_->Inall_RTmp, {LineCD(), FNumber, c});
}

// The 2016 edition prints a line without a value in column 5 as part of the
// block's first line: its name and codes follow the first line's after a
// blank. The lines after it move up, so no line with values is lost.
void TZRep_F35::MergeEmptyLines(qint32 &LineCount)
{
    TZQROBJ_F35 &q = *FQROBJ;
    int kept = 1;
    for (int i = 2; i <= LineCount; ++i) {
        if (!q.QRLabel_Sum_Caption[5][i].isEmpty()) {
            MoveLine(i, ++kept);
            continue;
        }
        for (int column : {1, 3})
            if (!q.QRLabel_Caption_Caption[column][i].isEmpty())
                q.QRLabel_Caption_Caption[column][1] += QLatin1Char(' ') + q.QRLabel_Caption_Caption[column][i];
    }
    LineCount = kept;
}

void TZRep_F35::MoveLine(int AFrom, int ATo)
{
    if (AFrom == ATo)
        return;
    TZQROBJ_F35 &q = *FQROBJ;
    for (int c = 0; c < TZQROBJ_F35::CaptionCount; ++c)
        q.QRLabel_Caption_Caption[c][ATo] = q.QRLabel_Caption_Caption[c][AFrom];
    for (int c = TZQROBJ_F35::FirstSum; c <= TZQROBJ_F35::LastSum; ++c)
        q.QRLabel_Sum_Caption[c][ATo] = q.QRLabel_Sum_Caption[c][AFrom];
}

void TZRep_F35::T_BeforePrint(bool &PrintBand, bool &Is_T, qint32 ANumber)
{
    // Is_T lets the part's title band print once. Only the band whose number matches the current
    // part prints.
    PrintBand = ANumber == FNumber && !Is_T;
    if (PrintBand)
        Is_T = true;
}

void TZRep_F35::PH_BeforePrint(bool &PrintBand, qint32 ANumber)
{
    // The page header is held back while a summary is pending.
    PrintBand = ANumber == FNumber && FZQREvent != qreOutputRepSummary;
}

void TZRep_F35::Load_RTmp_From_Prepare(qint16 ARTmpCD)
{
    FZRepInfo->Load_RTmp_From_Prepare(ARTmpCD);
    // With FNumber at 0, no part is active until RepInitialize starts part 1 again.
    FNumber = 0;
    StartList(0);
}
