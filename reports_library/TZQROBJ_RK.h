#pragma once
// The transfer object of the registration card table: one item of the card
// layout per record.
#include <QString>
#include <QtGlobal>

class TZQROBJ_RK
{
public:
    QString FZLabel;
    QString FZValue;
    // The card part (-1 to 15) and the item kind: 1 section heading, 3
    // numbered heading, 4 label and value.
    qint8 FZPart = -1;
    quint8 FZItemTp = 0;
};
