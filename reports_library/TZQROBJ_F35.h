#pragma once
// The transfer object of form No. 35: the client's report object writes the
// title texts, the summary tables and, block by block, the lines of the
// part being printed into it; before each part it asks the object for the
// part's block size and last column (Load_Init_Part_Ext).
#include <QString>
#include <QtGlobal>

class TZQROBJ_F35
{
public:
    static constexpr int LineCount = 4;    // lines of a block, numbered 1..4 (index 0 unused)
    static constexpr int CaptionCount = 4; // name, row number, ICD-9 (not printed), ICD-10 codes
    static constexpr int FirstSum = 4;     // form columns 4..11
    static constexpr int LastSum = 11;

    virtual ~TZQROBJ_F35() = default;

    // The block size and last column of a part; a part outside 1..3
    // changes nothing.
    virtual void Load_Init_Part(qint32 APartNumber) { InitPart(APartNumber, IsForm_2012); }
    virtual void Load_Init_Part_Ext(qint32 APartNumber, bool AIsForm_2012, bool AIsForm_2016)
    {
        InitPart(APartNumber, AIsForm_2012 || AIsForm_2016);
    }

    QString QRLabel_1_T_Region_Caption;
    QString QRLabel_1_T_Area_Caption; // empty: the whole region
    qint32 ObsOrgCount = 0;
    QString QRLabel_1_T_ObsOrg_Caption;
    QString QRLabel_1_T_Year_Caption;
    QString QRLabel_2_T_Year_Caption;
    QString QRLabel_3_T_Year_Caption;
    bool IsPeriod = false;
    QString QRLabel_Period_Beg_Caption;
    QString QRLabel_Period_End_Caption;
    // The summary tables, elements numbered from 1.
    QString QRLabel_1_S_Sum_2110[9];
    QString QRLabel_1_S_Sum_2120[8];
    QString QRLabel_2_S_Sum_2210[7];
    QString QRLabel_3_S_Sum_2310[10];
    QString QRLabel_1_S_Sum_2101[7];
    // [column][line] of the current block.
    QString QRLabel_Caption_Caption[CaptionCount][LineCount + 1];
    QString QRLabel_Sum_Caption[LastSum + 1][LineCount + 1];
    qint32 QRBand_D_Count = LineCount;
    qint32 QRLabel_Sum_High = 0;
    bool IsForm_2012 = false;

private:
    void InitPart(qint32 APartNumber, bool ANewer)
    {
        static constexpr qint32 newer[4][2] = {{0, 0}, {4, 9}, {4, 9}, {4, 10}};
        static constexpr qint32 older[4][2] = {{0, 0}, {4, 11}, {2, 5}, {2, 9}};
        if (APartNumber < 1 || APartNumber > 3)
            return;
        const qint32(&layout)[4][2] = ANewer ? newer : older;
        QRBand_D_Count = layout[APartNumber][0];
        QRLabel_Sum_High = layout[APartNumber][1];
    }
};
