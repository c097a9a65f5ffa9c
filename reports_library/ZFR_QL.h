#pragma once
// The query-list report: the patients of a query list or working list, one
// record per patient in thirteen columns under the list's header. The
// client's report object composes every text and the number of lines of
// each record; the class only places them. Template "QL"; workbook
// "QL_.vmd", one row per text line, records separated by a bottom border.
#include "reports_library/TZFR_Custom.h"
#include "reports_library/TZQROBJ_QL.h"
#include <QStringList>

class TZWorksheet;

class TZFR_QL : public TZFR_Of<ZRepIntf::TZRep_QL>
{
public:
    TZFR_QL(QWidget *AAppHandle, const QString &AReportName);
    ~TZFR_QL() override;

    void Load(ZRepIntf::TZRep_QL *AZRep) override;
    void LoadToExcel(const QVariant &AExcelApp) override;

    TZQROBJ_QL *QROBJ() const { return FQROBJ.get(); }

protected:
    void NeedData() override;

private:
    static constexpr int Cols = TZQROBJ_QL::ColCount;

    void FindObjects();
    void FillRecord();
    // Writes one record of ALineCount lines below ARow and moves ARow to its
    // last line; nothing for a count of 0 or less.
    void WriteRecord(TZWorksheet &ASheet, int &ARow, qint32 ALineCount);

    std::unique_ptr<TZQROBJ_QL> FQROBJ;
    double FBandWidth = 0;
    double FBandHeight = 0;
    TZBand *FBand_PH = nullptr;
    TZBand *FBand_D = nullptr;
    TZBand *FChildBand_D_Bottom = nullptr;
    TZMemo *FMemo_PH_Rect = nullptr;
    TZLine *FLine_D_BottomLine = nullptr;
    TZMemo *FMemo_Value[Cols + 1] = {};
    // The lines of each column text of the record being written.
    QStringList FValues[Cols + 1];
    TZMemo *FMemo_T_Header = nullptr;
    bool FIsLastItem = false;
    qint32 FLineCount = 0;
};
