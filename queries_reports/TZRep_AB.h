#pragma once
// The report object of the analytic-block reports: one row per chosen
// territory (row type 1) or per chosen line of form No. 7 (row type 2),
// with the values the server computed for the report's columns, and the
// report's parameters as the title's texts.
#include "queries_reports/ZDLLF.h"
#include "reports_library/TZQROBJ_AB.h"
#include <QVariant>
#include <memory>

class TZCheckedVocTree;
class TZID_AB;
class TZID_QT_TZVocabulary_Ext;
class TZID_Sick_For_AB;
class TZRepInfo_AB;

// The server's analytic-block result: three arrays [row, server column],
// 0 counts, 1 and 2 floating-point values.
struct TZAB_Inall_
{
    QVariant Inall_RTmp;
};

class TZRep_AB : public TZRep_Custom_AB
{
public:
    // The parameters and the holder are not owned and must outlive the
    // object; ALocVoc is the vocabulary of the localisation list in use,
    // whose nodes carry the lines' sex codes.
    TZRep_AB(TZRepInfo_AB *AZRepInfo_AB, const TZAB_Inall_ *AZAB_Inall_, qint32 AZVocLocTp,
             TZCheckedVocTree *ALocVoc = nullptr);
    ~TZRep_AB() override;

    qint32 GetRowTp() const override;
    void RepInitialize() override;
    void QuickRepNeedData(bool &MoreData, bool &QRBand_T_Enabled, bool &IsLastItem) override;

protected:
    void LoadTitle() override;

private:
    TZID_QT_TZVocabulary_Ext *RowCriterion() const;
    void FillRow(int ARow);
    // The row's line applies to none of the chosen sexes.
    bool IsNotApplicable(int ARow) const;
    QString Value(int AElement, int ARow, int AServerColumn, const char *AFormat) const;

    TZRepInfo_AB *FZRepInfo_AB;
    const TZAB_Inall_ *FZAB_Inall_;
    qint32 FZVocLocTp;
    std::unique_ptr<TZID_AB> FZID_AB;
    std::unique_ptr<TZID_Sick_For_AB> FZID_SICK_FOR_AB;
    int FIndex = 0;
    int FCountItems = 0;
};
