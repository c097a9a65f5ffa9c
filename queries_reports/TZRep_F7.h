#pragma once
// The report object of form No. 7: the template's lines block by block
// with the values of table 2000, and the title with table 2010 (2012 and
// 2016 editions) or table 2100 (older form).
#include "queries_reports/TZCustomRep.h"
#include "queries_reports/ZDLLF.h"
#include "reports_library/TZQROBJ_F7.h"

class TZRep_F7 : public TZRep_Form<ZRepIntf::TZRep_F7, TZQROBJ_F7>
{
public:
    // The holder is not owned and must outlive the object.
    TZRep_F7(TZRepInfo *AZRepInfo, const TZF7_Inall_ *AZF7_Inall_);

    void RepInitialize() override;
    void QuickRepNeedData(bool &MoreData, bool &QRBand_T_Enabled, bool &QRBand_S_Enabled, bool &IsLastItem,
                          qint32 &LineCount) override;
    void Load_RTmp_From_Prepare(qint16 ARTmpCD) override;

protected:
    void LoadTitle() override;

private:
    void FillLine(int ALine);
    void MergeNoCalcLines(qint32 &LineCount);

    const TZF7_Inall_ *FZF7_Inall_;
    // Whether each line of the block being delivered is a no-calculation line.
    bool FBlockNoCalc[TZQROBJ_F7::LineCount + 1] = {};
};
