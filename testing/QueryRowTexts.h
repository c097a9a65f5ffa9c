#pragma once
// The rows a query gives, each row's values joined with "|", in the order
// read: a whole table or result compared as text before and after a step.
#include "standin_server/VmSrDatabase.h"
#include <QStringList>

inline QStringList ZQueryRowTexts(TVmSrQuery &AQuery)
{
    QStringList rows;
    while (AQuery.Step()) {
        QStringList values;
        for (int i = 0; i < AQuery.ColumnCount(); ++i)
            values << AQuery.Value(i).toString();
        rows << values.join(QLatin1Char('|'));
    }
    return rows;
}
