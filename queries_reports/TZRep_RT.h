#pragma once
// The report object of the crude and standardised rates: the template's
// lines block by block, each with its sex, the standardised rate and its
// error and the rates by age group.
#include "queries_reports/TZCustomRep.h"
#include "queries_reports/ZDLLF.h"
#include "reports_library/TZQROBJ_RT.h"

class TZRep_RT : public TZRep_Custom<ZRepIntf::TZRep_RT, TZQROBJ_RT>, public TZCustomRep
{
public:
    // The template is the one the parameters loaded; the holder is not owned.
    TZRep_RT(TZRepInfo *AZRepInfo, const TZRT_Inall_ *AZRT_Inall_);

    void RepInitialize() override { StartList(0); }
    void QuickRepNeedData(bool &MoreData, bool &QRBand_T_Enabled, bool &QRBand_S_Enabled, bool &IsLastItem,
                          qint32 &LineCount) override;
    bool IsForm_2012() override;

protected:
    void LoadTitle() override;

private:
    void FillLine(int ALine);

    const TZRT_Inall_ *FZRT_Inall_;
};
