#pragma once
// The transfer object of the data-entry report: the client's report object
// writes the captions once and, user by user, the thirteen texts of a line.
#include <QString>

class TZQROBJ_OW
{
public:
    // Texts numbered 1..13 (index 0 unused): the user's name, the eleven
    // counts of records entered, the total.
    static constexpr int ColCount = 13;

    qint32 LastCol = 0;
    QString QRLabel_Form_Caption;
    QString QRLabel_Title_Caption;
    QString QRLabel_Period_Data;
    QString QRLabel_D_Data[ColCount + 1];
};
