#pragma once
// What the list reports (query list, data entry, preparations) share: the
// transfer object of their kind, created with the class when the template
// is there; the first steps of Load; and the rows asked of the report object
// for the preview and, afresh, for each Excel load.
//
// Load binds the report object and finds the template's page header
// "PageHeader", master data band "MasterData_D" (bound to the user data
// set), bottom child band "Child_D_Bottom", frame memo "Memo_PH_Rect" (its
// width the band width), header memo "Memo_T_Header" and bottom line
// "Line_D_Bottom" (stretched to the band width), then the class's own
// objects (FindObjects); the child band takes the class's height. The
// engine's before-print hook hands each band to BeforePrint.
#include "reports_library/TZFR_Custom.h"

template <class TQROBJ>
class TZFR_List : public TZFR_Of<ZRepIntf::TZRep_List<TQROBJ>>
{
public:
    using TMirror = ZRepIntf::TZRep_List<TQROBJ>;

    TZFR_List(QWidget *AAppHandle, const QString &AReportName, const QString &AUDSName, double ABottomHeight)
        : TZFR_Of<TMirror>(AAppHandle, AReportName, AUDSName), FBottomHeight(ABottomHeight)
    {
        if (this->IsTemplateFound())
            FQROBJ = std::make_unique<TQROBJ>();
    }

    // The common first steps; the class goes on with its own.
    void Load(TMirror *AZRep) override
    {
        TZFR_Of<TMirror>::Load(AZRep);
        this->FMoreData = true;
        FLineCount = 0;
        this->RequireBand(QStringLiteral("PageHeader"));
        FBand_D = this->RequireBand(QStringLiteral("MasterData_D"));
        FChildBand_D_Bottom = this->RequireBand(QStringLiteral("Child_D_Bottom"));
        FBandWidth = this->RequireMemo(QStringLiteral("Memo_PH_Rect"))->Width;
        FMemo_T_Header = this->RequireMemo(QStringLiteral("Memo_T_Header"));
        FLine_D_BottomLine = this->RequireLine(QStringLiteral("Line_D_Bottom"));
        FindObjects();
        this->Report()->OnBeforePrint = [this](TZBand &ABand) { BeforePrint(ABand); };
        this->BindUserDataSet(QStringLiteral("MasterData_D"));
        FChildBand_D_Bottom->Height = FBottomHeight;
        FLine_D_BottomLine->Width = FBandWidth;
    }

protected:
    // The class's own template objects.
    virtual void FindObjects() = 0;
    // Fills the band's memos from the transfer object before it prints.
    virtual void BeforePrint(TZBand &ABand) = 0;

    void NeedData() override
    {
        bool bandT = false;
        bool bandS = false;
        FIsLastItem = false;
        this->FZRep->QuickRepNeedData(this->FMoreData, bandT, bandS, FIsLastItem, FLineCount);
    }

    // The next record of an Excel load, asked past the preview's own state;
    // false when the report object has none left.
    bool NextExcelRecord(qint32 &ALineCount)
    {
        bool moreData = false;
        bool bandT = false;
        bool bandS = false;
        bool isLastItem = false;
        ALineCount = 0;
        this->FZRep->QuickRepNeedData(moreData, bandT, bandS, isLastItem, ALineCount);
        return moreData;
    }

    // The value memos print in the plain style of the band's font.
    static void SetPlain(TZMemo *AMemo)
    {
        QFont &font = AMemo->Font;
        font.setBold(false);
        font.setItalic(false);
        font.setUnderline(false);
        font.setStrikeOut(false);
    }

    std::unique_ptr<TQROBJ> FQROBJ;
    TZBand *FBand_D = nullptr;
    TZBand *FChildBand_D_Bottom = nullptr;
    TZMemo *FMemo_T_Header = nullptr;
    TZLine *FLine_D_BottomLine = nullptr;
    double FBandWidth = 0;

private:
    double FBottomHeight;
    bool FIsLastItem = false;
    qint32 FLineCount = 0;
};
