#pragma once
// The connections' indexes, by which the connected users' list names a
// session and an administrator closes it: given in turn from 1 to 32767 and
// round again, never one an open connection holds, so that an index names
// one open connection at most.
#include <QSet>
#include <QtGlobal>

class TVmSrUserIndexes
{
public:
    // The next index in turn that no open connection holds; the connection
    // holds it until it is given back. The connections open are far fewer
    // than the indexes.
    qint16 Take();
    void Give(qint16 index) { FHeld.remove(index); }

private:
    QSet<qint16> FHeld;
    qint16 FNext = 1;
};
