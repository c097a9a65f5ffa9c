#pragma once
// The transfer object of the analytic-block reports: the client's report
// object writes the title texts once and, row by row, the identification
// texts and up to three value lines of at most 19 columns.
#include <QString>

class TZQROBJ_AB
{
public:
    static constexpr int MaxCol = 18;
    static constexpr int LineCount = 3;

    qint32 RepTp = 0;
    // 1 one row per territory, 2 one row per line of form No. 7.
    qint32 RowTp = 0;
    // Columns 0..LastCol are in use.
    qint32 LastCol = -1;
    bool IsParam_Age = false;
    bool IsParam_Sex = false;
    bool IsParam_AreaTp = false;
    bool IsParam_Stage = false;
    bool IsParam_CalcSDate = false;
    QString QRLabel_Form_Caption;
    QString QRLabel_Title_Caption;
    QString QRLabel_Terr_Or_F7_Caption;
    QString QRLabel_PH_01_Caption;
    QString QRLabel_Period_Data;
    QString QRLabel_Terr_Or_F7_Data;
    QString QRLabel_Sex_Data;
    QString QRLabel_Age_Data;
    QString QRLabel_AreaTp_Data;
    QString QRLabel_Stage_Data;
    QString QRLabel_CalcSDate_Data;
    // [1] the territory or localisation, [2] the second identification text (index 0 unused).
    QString F_Data[3];
    // Value line 1..3 (index 0 unused), column 0..18.
    QString D_Data[LineCount + 1][MaxCol + 1];
};
