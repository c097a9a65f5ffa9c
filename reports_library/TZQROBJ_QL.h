#pragma once
// The transfer object of the query-list report: the client's report object
// writes the list's header and, patient by patient, the thirteen column
// texts (a text of several lines carries its line breaks).
#include <QString>

class TZQROBJ_QL
{
public:
    // Columns numbered 1..13 (index 0 unused): full name, birth date, sex,
    // registration date, registration kind, diagnosis topography, diagnosis
    // date, stage, deregistration date, deregistration kind, registration
    // number, district, address.
    static constexpr int ColCount = 13;

    QString QRLabel_T_Header_Caption;
    QString QRLabel_Value_Caption[ColCount + 1];
};
