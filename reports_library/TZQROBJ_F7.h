#pragma once
// The transfer object of form No. 7: the client's report object writes the
// title texts and, block by block, up to four lines of table 2000 into it;
// the report class reads them into the template or the workbook.
#include <QString>
#include <QtGlobal>

class TZQROBJ_F7
{
public:
    static constexpr int LineCount = 4;    // lines of a block, numbered 1..4 (index 0 unused)
    static constexpr int CaptionCount = 4; // name, sex, row number, ICD-10 codes
    static constexpr int SumCount = 20;    // columns 5 to 24 of the form
    static constexpr int Table2010Count = 7;

    QString QRLabel_2100_1_Caption;
    QString QRLabel_2100_2_Caption;
    QString QRLabel_T_Region_Caption;
    QString QRLabel_T_Area_Caption; // empty: the whole region
    QString QRLabel_Year_Caption;
    QString QRLabel_Caption_Caption[LineCount + 1][CaptionCount];
    QString QRLabel_Sum_Caption[LineCount + 1][SumCount];
    qint32 ObsOrgCount = 0;
    QString QRLabel_T_ObsOrg_Caption;
    bool IsPeriod = false;
    QString QRLabel_Period_Beg_Caption;
    QString QRLabel_Period_End_Caption;
    QString QRLabel_2010_Caption[Table2010Count + 1]; // 1..7
};
