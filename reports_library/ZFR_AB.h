#pragma once
// The analytic-block reports: quality-indicator tables with one row per
// territory or per line of form No. 7, a fixed set of value columns per
// report type and one to three value lines per row. The client computes
// every value; the class lays the table out on its template (report name
// "AB_" + variant), previews it and loads it into a workbook template.
//
// The thirteen variants differ only in the template objects they have; a
// TZAB_Variant names them, and the base does the rest:
//   - the title and parameter lines, hiding the parameters not set and
//     moving the lines below them up;
//   - for territory rows on a template drawn with two identification
//     columns, the second column is removed and everything right of it
//     moves left;
//   - page margins chosen by the free width of the table;
//   - in the variants over form No. 7 lines, the identification texts
//     continue on a second line when they do not fit.
#include "reports_library/TZFR_Custom.h"
#include "reports_library/TZQROBJ_AB.h"
#include "reports_library/ZFR_ListExcel.h"

class TZWorksheet;

// The row kind of the variants whose template serves one row kind only.
enum TZSpecRepTp { srtNone, srtF7, srtTerr };
TZSpecRepTp ZSpecRepTp(qint32 ARepTp, qint32 ARowTp);

// The objects a variant's template has.
struct TZAB_Variant
{
    enum TRowStep { rsLabels2, rsLabels3, rsNoLabels };

    bool HasDateLine = false;
    // Value cells: columns 0..LastCol, lines 1..Lines; two-digit column
    // numbers; cells named by column alone (line 1 only).
    int LastCol = 0;
    int Lines = 2;
    bool TwoDigit = false;
    bool ColumnOnlyNames = false;
    // The template has the second identification column.
    bool HasSecondColumn = true;
    // Form No. 7 rows whose identification texts continue on the child
    // band "Child_D_1"; the bottom child band then has this height.
    bool WrapLines = false;
    double BottomChildHeight = 0;
    TRowStep RowStep = rsLabels2;
};

class TZFR_AB : public TZFR_Of<ZRepIntf::TZRep_AB>
{
public:
    TZFR_AB(QWidget *AAppHandle, const QString &AReportName, const TZAB_Variant &AVariant);
    ~TZFR_AB() override;

    void Load(ZRepIntf::TZRep_AB *AZRep) override;
    void LoadToExcel(const QVariant &AExcelApp) override;

    // The left and right margins for a free width W of the page, in
    // millimetres; false when the template's margins stay.
    static bool ZMarginsForFreeWidth(double AFreeWidth, double ATemplateLeft, double &ALeft, double &ARight);

protected:
    void NeedData() override;

private:
    struct TParamLine
    {
        TZMemo *Caption = nullptr;
        TZMemo *Data = nullptr;
    };

    void FindObjects();
    void LoadTitle();
    void LoadRow();
    void LayoutPage();
    void LayoutParams();
    void CollapseParams();
    void DropSecondColumn();
    void PrepareWrap();
    void LoadWrapLines();
    QStringList WrapToMemo(const TZMemo *AMemo, const QString &AText) const;

    int ExcelFirstRow() const;
    QString ExcelTemplateBase() const;
    void ExportRow(TZWorksheet &ASheet, int &ARow);
    QStringList WrapColumnText(int AColumn) const;

    TZAB_Variant FVariant;
    std::unique_ptr<TZQROBJ_AB> FQROBJ;
    TZSpecRepTp FZSpecRepTp = srtNone;
    bool FIsLastItem = false;

    double FBandWidth = 0;
    double FBandHeight = 0;
    TZBand *FBand_T_2 = nullptr;
    TZBand *FBand_PH = nullptr;
    TZBand *FBand_D = nullptr;
    TZMemo *FMemo_PH_Rect = nullptr;
    TZLine *FLine_PH_01 = nullptr;
    TZLine *FLine_PH_02 = nullptr;
    TZLine *FLine_D_LeftLine = nullptr;
    TZLine *FLine_D_RightLine = nullptr;
    TZLine *FLine_D_BottomLine = nullptr;
    TZLine *FLine_D_01 = nullptr;
    TZMemo *FMemo_Title = nullptr;
    TZMemo *FMemo_PageNumber = nullptr;
    TParamLine FTerr_Or_F7;
    TParamLine FPeriod;
    TParamLine FAge;
    TParamLine FSex;
    TParamLine FAreaTp;
    TParamLine FStage;
    TParamLine FCalcSDate;
    TZMemo *FMemo_PH[3] = {};
    TZMemo *FMemo_F[3] = {};
    TZMemo *FMemo_F_Supp[3] = {};
    TZMemo *FMemo_D[TZQROBJ_AB::LineCount + 1][TZQROBJ_AB::MaxCol + 1] = {};
    TZBand *FChild_D = nullptr;
    TZBand *FChildBand_D_Bottom = nullptr;

    // The Excel load.
    int FColCount_F = 1;
    int FLastCol_Excel = 0;
    int FColWidth_F[3] = {};
    TZFontWidths FFont;
};
