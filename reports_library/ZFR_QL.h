#pragma once
// The query-list report: the patients of a query list or working list, one
// record per patient in thirteen columns under the list's header. The
// client's report object composes every text and the number of lines of
// each record; the class only places them. Template "QL"; workbook
// "QL_.vmd", one row per text line, records separated by a bottom border.
#include "reports_library/TZFR_List.h"
#include "reports_library/TZQROBJ_QL.h"

class TZFR_QL : public TZFR_List<TZQROBJ_QL>
{
public:
    TZFR_QL(QWidget *AAppHandle, const QString &AReportName);
    ~TZFR_QL() override;

    void Load(ZRepIntf::TZRep_QL *AZRep) override;
    void LoadToExcel(const QVariant &AExcelApp) override;

protected:
    void FindObjects() override;
    // Only the data band carries the record.
    void BeforePrint(TZBand &ABand) override;

private:
    static constexpr int Cols = TZQROBJ_QL::ColCount;

    TZMemo *FMemo_Value[Cols + 1] = {};
};
