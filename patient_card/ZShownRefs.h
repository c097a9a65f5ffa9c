#pragma once
// The reference rows a card's save writes, as the card showed them. Another
// user may change a reference while a card is open (delete a row and give
// its code to a new one, rename it); the card learns of it only when it asks
// the server. Before a save the card asks, reads the changed references
// again and compares: a code that now names another row, a renamed one or
// none stops the save, so that nothing is stored under a row the clerk did
// not see.
#include "platform/core/TZResult.h"
#include <QList>
#include <QString>
#include <functional>

class TZCDSInfo;

// A column of a card table that holds a reference's code: the section and
// the field that show it, and the name the card shows for a code (empty for
// none).
struct TZCardRefColumn
{
    TZCDSInfo *Table = nullptr;
    QString Column;
    QString Section;
    QString Field;
    std::function<QString(qint32)> Name;
};

// Runs AReload (which reads again the references the server reports
// changed) between two looks at the codes that the rows to be saved
// (inserted or changed) hold in the columns. Refused, naming the section,
// the field, the name it showed and what its code names now, when the name
// of any of them changed; a change of other rows lets the save go on.
TZResult ZCheckShownRefs(const QList<TZCardRefColumn> &AColumns, const std::function<void()> &AReload);
