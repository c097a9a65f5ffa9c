#pragma once
// The preparation reports: the drugs used in treatment with their totals
// (report 29, "PREP_1", four columns) and the patients with the drugs of
// their treatment (report 30, "PREP_2", ten columns). The client's report
// object composes every text; a variant only names its value memos. The
// workbooks "PREP_1_.vmd" and "PREP_2_.vmd" take one row per text line, the
// last column wrapped to its memo's width when it is long.
#include "reports_library/TZFR_List.h"
#include "reports_library/TZQROBJ_PREP.h"
#include "reports_library/ZFR_ListExcel.h"

class TZWorksheet;

class TZFR_PREP : public TZFR_List<TZQROBJ_PREP>
{
public:
    static constexpr int MaxCols = TZQROBJ_PREP::MaxColCount;

    TZFR_PREP(QWidget *AAppHandle, const QString &AReportName);
    ~TZFR_PREP() override;

    void Load(ZRepIntf::TZRep_Prep *AZRep) override;
    void LoadToExcel(const QVariant &AExcelApp) override;

protected:
    void FindObjects() override;
    void BeforePrint(TZBand &ABand) override;
    // The value memos of the variant, in the order of the column texts.
    virtual QStringList ValueMemoNames() const = 0;

private:
    void WriteRecord(TZWorksheet &ASheet, int &ARow, qint32 ALineCount);

    TZMemo *FMemo_Value[MaxCols + 1] = {};
    // How many widest characters fit into each value memo.
    qint32 FMemo_MaxLength[MaxCols + 1] = {};
    TZFontWidths FFont;
    qint32 FColCount = 0;
    // The patient's card number and the codes stay as typed, never figures.
    QSet<int> FTypedColumns;
};

class TZFR_PREP_1 : public TZFR_PREP
{
public:
    using TZFR_PREP::TZFR_PREP;

protected:
    QStringList ValueMemoNames() const override;
};

class TZFR_PREP_2 : public TZFR_PREP
{
public:
    using TZFR_PREP::TZFR_PREP;

protected:
    QStringList ValueMemoNames() const override;
};
