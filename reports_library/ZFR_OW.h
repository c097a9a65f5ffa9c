#pragma once
// The data-entry report: one line per user with the user's name, the eleven
// counts of records entered in the period and their total. Template "OW";
// workbook "OW_.vmd" with the table from row 11, names longer than 38
// characters wrapped over several rows.
#include "reports_library/TZFR_Custom.h"
#include "reports_library/TZQROBJ_OW.h"
#include "reports_library/ZFR_ListExcel.h"

class TZWorksheet;

class TZFR_OW : public TZFR_Of<ZRepIntf::TZRep_OW>
{
public:
    TZFR_OW(QWidget *AAppHandle, const QString &AReportName);
    ~TZFR_OW() override;

    void Load(ZRepIntf::TZRep_OW *AZRep) override;
    void LoadToExcel(const QVariant &AExcelApp) override;

    TZQROBJ_OW *QROBJ() const { return FQROBJ.get(); }

protected:
    void NeedData() override;

private:
    static constexpr int Cols = TZQROBJ_OW::ColCount;

    void FindObjects();
    void FillLine();
    void WriteUser(TZWorksheet &ASheet, int &ARow, qint32 ALineCount);

    std::unique_ptr<TZQROBJ_OW> FQROBJ;
    TZBand *FBand_D = nullptr;
    TZBand *FChildBand_D_Bottom = nullptr;
    TZMemo *FMemo_PH_Rect = nullptr;
    TZMemo *FMemo_T_Header = nullptr;
    TZMemo *FMemo_Period_Data = nullptr;
    TZLine *FLine_D_BottomLine = nullptr;
    TZMemo *FMemo_Value[Cols + 1] = {};
    double FBandWidth = 0;
    TZFontWidths FFont;
    bool FIsLastItem = false;
    qint32 FLineCount = 0;
};
