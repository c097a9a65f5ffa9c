#pragma once
// The report object of the registration card table (report type 33): walks
// the card layout tree depth-first and delivers one item per record; the
// first node (the card's title) is the report's own title and is never
// delivered.
#include "queries_reports/ZDLLF.h"

class TZVocNode;
class TZVocRK;

class TZRep_RK : public TZRep_Custom<ZRepIntf::TZRep_RK, TZQROBJ_RK>
{
public:
    explicit TZRep_RK(TZVocRK *AZVocRK) : FZVocRK(AZVocRK) {}

    void RepInitialize() override;
    void QuickRepNeedData(bool &MoreData) override;

private:
    TZVocRK *FZVocRK;
    TZVocNode *FCurrNode = nullptr;
};
