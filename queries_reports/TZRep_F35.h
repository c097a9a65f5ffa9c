#pragma once
// The report object of form No. 35: its three parts one after the other,
// each a line list of the template delivered block by block and closed by
// its summary band, with the summary tables in the title data.
#include "queries_reports/TZCustomRep.h"
#include "queries_reports/ZDLLF.h"
#include "reports_library/TZQROBJ_F35.h"

enum TZQREvent {
    qreGoNextRepPart,
    qreOutputRepTitle,
    qreAfterOutputRepTitle,
    qreOutputRepBlock,
    qreOutputRepSummary,
    qreAfterOutputRepSummary,
};

class TZRep_F35 : public TZRep_Form<ZRepIntf::TZRep_F35, TZQROBJ_F35>
{
public:
    // The holder is not owned and must outlive the object.
    TZRep_F35(TZRepInfo *AZRepInfo, const TZF35_Inall_ *AZF35_Inall_);

    void RepInitialize() override { StartPart(1); }
    void QuickRepNeedData(bool &MoreData, bool &QRBand_D_Bottom_Enabled, bool &QRBand_S_Enabled, bool &IsLastItem,
                          qint32 &LineCount, bool &MoreData_Part) override;
    void T_BeforePrint(bool &PrintBand, bool &Is_T, qint32 ANumber) override;
    void PH_BeforePrint(bool &PrintBand, qint32 ANumber) override;
    void Load_NextPart() override { StartPart(FNumber + 1); }
    qint32 GetPartNumber() override { return FNumber; }
    void Load_RTmp_From_Prepare(qint16 ARTmpCD) override;

protected:
    void LoadTitle() override;

private:
    void StartPart(qint32 ANumber);
    void DeliverBlock(bool &IsLastItem, qint32 &LineCount);
    void FillLine(int ALine);
    void MergeEmptyLines(qint32 &LineCount);
    void MoveLine(int AFrom, int ATo);

    const TZF35_Inall_ *FZF35_Inall_;
    TZQREvent FZQREvent = qreOutputRepBlock;
    qint32 FNumber = 0;
};
