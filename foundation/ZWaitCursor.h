#pragma once
// The hourglass for the length of a scope: a calculation or a server call
// the user waits for.
#include <QApplication>

class TZWaitCursor
{
public:
    TZWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TZWaitCursor() { QApplication::restoreOverrideCursor(); }
    TZWaitCursor(const TZWaitCursor &) = delete;
    TZWaitCursor &operator=(const TZWaitCursor &) = delete;
};
