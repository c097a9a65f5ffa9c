#pragma once
// Form No. 35 ("Сведения о больных со злокачественными новообразованиями")
// in three parts, each prepared from a template of its own into one set of
// pages: TZFR_F35 for the older form (templates "F35_1" to "F35_3"),
// TZFR_F35_NEW for the 2012 and 2016 editions ("F35_1_NEW" to "F35_3_NEW";
// "F7_2016_F35_1" to "_3", "_LS" for landscape, in the combined 2016
// report), which also loads into MedStat. The client's report object walks
// the parts and the library moves it on with Load_NextPart.
#include "reports_library/TZFR_Custom.h"
#include "reports_library/TZQROBJ_F35.h"

class TZWorkbook;
class TZWorksheet;

class TZFR_F35 : public TZFR_Of<ZRepIntf::TZRep_F35>
{
public:
    TZFR_F35(QWidget *AAppHandle, const QString &AReportName, TZReport *AReport = nullptr);
    ~TZFR_F35() override;

    void Load(ZRepIntf::TZRep_F35 *AZRep) override;
    // The three part templates exist; else the message and false.
    TZResult LoadParts() override;
    // Prepares part 1 as new pages and parts 2 and 3 appended.
    void PrepareReport() override;
    // Binds the data set and the objects of part APartNumber (1..3).
    virtual void Load_Init_Part(qint32 APartNumber);
    void LoadToExcel(const QVariant &AExcelApp) override;
    QString DocumentTitle() const override;
    void Load_IsExportToExcel_F7_And_F35(bool AValue) { FIsExportToExcel_F7_And_F35 = AValue; }
    // The workbook of the combined 2016 export, whose worksheets follow
    // form No. 7's two.
    void Load_Workbook(TZWorkbook *AWorkbook) { FWB = AWorkbook; }

    // The template of a part for the edition and options loaded.
    QString PartTemplate(qint32 APartNumber) const;
    // Prepares the parts after the title page or form No. 7 part of the
    // combined report (appended when AAppend).
    void PrepareParts(bool AAppend);

protected:
    void NeedData() override;
    virtual void ZLoadPartTitle(qint32 APartNumber);
    void FillBlock();
    void SetBandVisible(const QString &AName, bool AVisible) const;
    void SetMemoText(const QString &AName, const QString &AText) const;
    QString AreaOrObsOrgText() const;
    bool HasAreaOrObsOrg() const;
    // Runs the report object's rows of all three parts; AOnLine gets the
    // part and the line of the current block.
    void WalkParts(const std::function<void(qint32 APart, int ALine)> &AOnLine);

    std::unique_ptr<TZQROBJ_F35> FQROBJ;
    qint32 FPartNumber = 0;
    bool FIsForm_2012 = false;
    bool FIsForm_2016 = false;
    bool FIsForm_2012_2016 = false;
    bool FIsPageNum = false;
    bool FIsLandScape = false;
    TZRepOptSet FRepOptSet;
    QString FYearAsStr;
    QString FBegDateAsStr;
    QString FEndDateAsStr;
    bool FIsExportToExcel_F7_And_F35 = false;
    TZWorkbook *FWB = nullptr;

    bool FMoreData_Part = true;
    bool FQRBand_T_Enabled = false;
    bool FQRBand_S_Enabled = false;
    bool FIsLastItem = false;
    qint32 FLineCount = 0;

private:
    static constexpr int Lines = TZQROBJ_F35::LineCount;

    TZBand *FBand_D[Lines + 1] = {};
    TZBand *FBand_PH = nullptr;
    TZBand *FBand_PH_Child = nullptr;
    TZMemo *FMV_Caption[3][Lines + 1] = {};
    TZMemo *FMV_Sum[TZQROBJ_F35::LastSum + 1][Lines + 1] = {};
};

class TZFR_F35_NEW : public TZFR_F35
{
public:
    using TZFR_F35::TZFR_F35;

    bool HasMedStat() const override { return true; }
    TZResult LoadToMedStat() override;
};
