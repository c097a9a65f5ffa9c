#pragma once
// The rates report: incidence of malignant neoplasms by age-sex groups for
// one year and territory. Each record of the client's report object is one
// localisation of up to four lines (by sex), each line with its standardised
// rate, the rate's error and nineteen rates by age group. Template "RT";
// workbook "RT_.vmd", four blocks (pages) whose rows are fixed.
#include "reports_library/TZFR_Custom.h"
#include "reports_library/TZQROBJ_RT.h"

class TZWorksheet;

class TZFR_RT : public TZFR_Of<ZRepIntf::TZRep_RT>
{
public:
    TZFR_RT(QWidget *AAppHandle, const QString &AReportName);
    ~TZFR_RT() override;

    void Load(ZRepIntf::TZRep_RT *AZRep) override;
    void LoadToExcel(const QVariant &AExcelApp) override;
    QString DocumentTitle() const override;

    // The worksheet row of the table that follows ARow: the table jumps over
    // the titles of the next block.
    static int NextTableRow(int ARow);

protected:
    void NeedData() override;

private:
    static constexpr int Lines = TZQROBJ_RT::LineCount;
    static constexpr int Blocks = 4;

    void FindObjects();
    void FillRecord();
    // Asks the report object for the next record; ALineCount stays within 0..4.
    void NextRecord(bool &AMoreData, qint32 &ALineCount);
    void WriteTitles(TZWorksheet &ASheet) const;
    void WriteTable(TZWorksheet &ASheet);

    std::unique_ptr<TZQROBJ_RT> FQROBJ;
    TZMemo *FMV_Caption[Lines + 1][TZQROBJ_RT::CaptionCount] = {};
    TZMemo *FMV_Sum[Lines + 1][TZQROBJ_RT::SumCount] = {};
    // The data band and its three child bands, one per line.
    TZBand *FBands[Lines + 1] = {};
    TZBand *FChildBand_D_Bottom = nullptr;
    TZMemo *FMemo_PH_Rect = nullptr;
    TZLine *FLine_D_BottomLine = nullptr;
    double FBandWidth = 0;
    double FBandHeight = 0;

    bool FQRBand_T_Enabled = false;
    bool FQRBand_S_Enabled = false;
    bool FIsLastItem = false;
    qint32 FLineCount = 0;
};
