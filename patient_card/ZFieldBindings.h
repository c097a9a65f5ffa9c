#pragma once
// An editor's row bound to its controls: one table of columns, each with
// how its control is filled from the column and how the column is set from
// the control; both the load and the save follow the table.
#include <QList>
#include <QString>
#include <functional>

class TClientDataSet;
class TField;

// One column of the edited row and the control that shows it (no setter
// for a column that is only shown, no filler for one that is only written).
struct TZFieldBinding
{
    QString Field;
    std::function<void(const TField *)> Load;
    std::function<void(TField *)> Save;
};

// The controls filled from the bound columns of the current row.
void ZLoadBindings(const QList<TZFieldBinding> &ABindings, const TClientDataSet *ADataSet);
// The bound columns set from the controls (the row in edit).
void ZSaveBindings(const QList<TZFieldBinding> &ABindings, TClientDataSet *ADataSet);
