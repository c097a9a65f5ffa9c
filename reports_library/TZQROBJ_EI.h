#pragma once
// The transfer object of the patient extract: the patient's full name for
// the page header of the document load (empty for the extract itself), and
// what the loaded document is named after (the report and the patient).
#include <QString>

class TZQROBJ_EI
{
public:
    QString Patient_FIO;
    QString DocumentName;
};
