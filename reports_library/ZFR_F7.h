#pragma once
// Form No. 7 ("Сведения о заболеваниях злокачественными новообразованиями")
// in its older, 2012 and 2016 editions: table 2000 from blocks of up to four
// lines handed over by the client's report object, with the title and
// table 2100 (older form) or table 2010 (2012 and 2016). Templates "F7"
// (older form) and "F7_NEW" (2012 and 2016); workbooks "<base>.vmd".
#include "reports_library/TZFR_Custom.h"
#include "reports_library/TZQROBJ_F7.h"

class TZWorkbook;
class TZWorksheet;

class TZFR_F7 : public TZFR_Of<ZRepIntf::TZRep_F7>
{
public:
    TZFR_F7(QWidget *AAppHandle, const QString &AReportName, TZReport *AReport = nullptr, bool AIsLoad = true);
    ~TZFR_F7() override;

    void Load(ZRepIntf::TZRep_F7 *AZRep) override;
    void LoadToExcel(const QVariant &AExcelApp) override;
    QString DocumentTitle() const override;
    bool HasMedStat() const override { return FIsForm_2012_2016; }
    TZResult LoadToMedStat() override;
    // The class is the form No. 7 part of the combined Excel export.
    void Load_IsExportToExcel_F7_And_F35(bool AValue) { FIsExportToExcel_F7_And_F35 = AValue; }
    // The workbook a combined Excel load keeps for form No. 35, or none.
    TZWorkbook *Workbook() const { return FWB.get(); }
    void ClearWorkbook();

    // The workbook template's base name for the edition and options of the
    // loaded report object.
    QString WorkbookBase() const;
    // The worksheet row that follows row ARow of table 2000 in the layout of
    // the workbook template.
    int NextTableRow(int ARow) const;

protected:
    void NeedData() override;

private:
    static constexpr int Lines = TZQROBJ_F7::LineCount;

    void ReadOptions();
    void FindObjects();
    void FillTitle();
    void FillTitle2016();
    void FillBlock();
    // Asks the report object for its next block; FLineCount stays within 0..4.
    void NextBlock();
    void SetBandVisible(const QString &AName, bool AVisible) const;
    void SetMemoText(const QString &AName, const QString &AText) const;

    bool HasAreaOrObsOrg() const;
    QString AreaOrObsOrgText() const;
    void SetExcelLayout();
    void WriteExcelTitle(TZWorkbook &AWorkbook);
    void WriteExcelTitle2016(TZWorkbook &AWorkbook);
    void WriteTitleRow(TZWorksheet &ASheet, int ASheetNo, int ARow, const QString &AText);
    void WriteTable2000(TZWorksheet &ASheet);
    void CleanUpWorkbook(TZWorkbook &AWorkbook) const;

    std::unique_ptr<TZQROBJ_F7> FQROBJ;

    TZMemo *FMV_Caption[Lines + 1][TZQROBJ_F7::CaptionCount] = {};
    TZMemo *FMV_Sum[Lines + 1][TZQROBJ_F7::SumCount] = {};
    TZBand *FBands[Lines + 1] = {};
    TZBand *FBand_PH = nullptr;
    TZBand *FBand_PH_Child = nullptr;

    // Rows of the workbook template, numbered from 1 as the arrays.
    int FZNum_Title[5] = {};
    bool FIsTitleNumRow[3][8] = {};
    int FZNum_Terr[5] = {};
    int FZNum_Area[5] = {};
    int FZNum_Table[7] = {};
    int FZNum_2100[3] = {};
    int FLastTableRow = 0;

    bool FQRBand_T_Enabled = false;
    bool FQRBand_S_Enabled = false;
    bool FIsLastItem = false;
    qint32 FLineCount = 0;

    bool FIsForm_2012 = false;
    bool FIsForm_2016 = false;
    bool FIsForm_2012_2016 = false;
    bool FIsPageNum = false;
    bool FIsLandScape = false;
    bool FNotSplitTable2000 = false;
    TZRepOptSet FRepOptSet;
    QString FYearAsStr;
    QString FBegDateAsStr;
    QString FEndDateAsStr;
    int FColOffset = 1;

    bool FIsExportToExcel_F7_And_F35 = false;
    std::unique_ptr<TZWorkbook> FWB;
};
