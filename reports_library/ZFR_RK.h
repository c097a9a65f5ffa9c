#pragma once
// The registration card as a table: the client delivers one item of the
// card layout per record, and the record shows exactly one band of the
// template: the heading or the data band of the item's card part, filled
// with the item's texts. Template "RK"; no document load.
#include "reports_library/TZFR_Custom.h"
#include "reports_library/TZQROBJ_RK.h"
#include <array>

class TZFR_RK : public TZFR_Of<ZRepIntf::TZRep_RK>
{
public:
    // Card parts -1 to 15.
    static constexpr int FirstPart = -1;
    static constexpr int LastPart = 15;

    TZFR_RK(QWidget *AAppHandle, const QString &AReportName);
    ~TZFR_RK() override;

    void Load(ZRepIntf::TZRep_RK *AZRep) override;
    TZExportType ExportType() const override { return etNone; }

protected:
    void NeedData() override;

private:
    template <class T>
    using TByPart = std::array<T *, LastPart - FirstPart + 1>;

    void FindObjects();
    void HideAll();
    // Shows the band of the item just delivered, or none.
    void ShowItem();

    std::unique_ptr<TZQROBJ_RK> FQROBJ;
    TByPart<TZBand> FZBand{};
    TByPart<TZBand> FZBand_Data{};
    TByPart<TZMemo> FZMemo_Tit{};
    TByPart<TZMemo> FZMemo_Lab{};
    TByPart<TZMemo> FZMemo_Val{};
    TByPart<TZMemo> FZMemo_Num{};
};
