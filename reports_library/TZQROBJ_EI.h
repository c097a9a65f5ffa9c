#pragma once
// The transfer object of the patient extract: the patient's full name for
// the page header of the document load (empty for the extract itself).
#include <QString>

class TZQROBJ_EI
{
public:
    QString Patient_FIO;
};
