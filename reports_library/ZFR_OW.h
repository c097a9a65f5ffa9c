#pragma once
// The data-entry report: one line per user with the user's name, the eleven
// counts of records entered in the period and their total. Template "OW";
// workbook "OW_.vmd" with the table from row 11, names longer than 38
// characters wrapped over several rows.
#include "reports_library/TZFR_List.h"
#include "reports_library/TZQROBJ_OW.h"
#include "reports_library/ZFR_ListExcel.h"

class TZWorksheet;

class TZFR_OW : public TZFR_List<TZQROBJ_OW>
{
public:
    TZFR_OW(QWidget *AAppHandle, const QString &AReportName);
    ~TZFR_OW() override;

    void Load(ZRepIntf::TZRep_OW *AZRep) override;
    void LoadToExcel(const QVariant &AExcelApp) override;

protected:
    void FindObjects() override;
    void BeforePrint(TZBand &ABand) override;

private:
    static constexpr int Cols = TZQROBJ_OW::ColCount;

    void WriteUser(TZWorksheet &ASheet, int &ARow, qint32 ALineCount);

    TZMemo *FMemo_Period_Data = nullptr;
    TZMemo *FMemo_Value[Cols + 1] = {};
    TZFontWidths FFont;
};
