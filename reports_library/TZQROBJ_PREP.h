#pragma once
// The transfer object of both preparation reports: the list's header and,
// record by record, the column texts (a text of several lines carries its
// line breaks). The Excel load writes the wrapped last column back.
#include <QString>

class TZQROBJ_PREP
{
public:
    // Columns numbered 1..10 (index 0 unused); report 29 uses 4, report 30 all ten.
    static constexpr int MaxColCount = 10;

    qint32 RepTp = 0;
    qint32 LastCol = -1;
    QString QRLabel_T_Header_Caption;
    QString QRLabel_Value_Caption[MaxColCount + 1];
};
