#pragma once
// The transfer object of the rates report: the client's report object writes
// the title texts and, record by record, up to four lines of one
// localisation into it (already formatted); the report class reads them into
// the template or the workbook.
#include <QString>

class TZQROBJ_RT
{
public:
    static constexpr int LineCount = 4;    // lines of a record, numbered 1..4 (index 0 unused)
    static constexpr int CaptionCount = 5; // topography, ICD-10 codes, sex, standardised rate, its error
    static constexpr int SumCount = 19;    // rates by age group

    QString QRLabel_T_Region_Caption;
    QString QRLabel_T_Area_Caption; // empty: the whole region
    QString QRLabel_Year_Caption;
    QString QRLabel_Caption_Caption[LineCount + 1][CaptionCount];
    QString QRLabel_Sum_Caption[LineCount + 1][SumCount];
};
