#pragma once
// The name a document is saved under, asked in the file dialog.
#include <QString>

class QWidget;

// Asks where to save a document of the kind whose extension is ASuffix
// (without the dot), AProposed a folder or a file proposed. A name typed
// without the extension takes it, as the file dialog's filter promises; the
// dialog asks before a file of that name is replaced. Empty when the user
// gives up.
QString ZAskSaveFileName(QWidget *AParent, const QString &ACaption, const QString &AProposed, const QString &AFilter,
                         const QString &ASuffix);

// A name chosen elsewhere (the print dialog's printing to a file) for a
// document of the kind ASuffix: kept when it has the extension; else it takes
// the extension, and when a file of that name exists the save dialog asks
// before it is replaced. Empty when the user gives up.
QString ZSaveFileNameWithSuffix(QWidget *AParent, const QString &ACaption, const QString &AChosen,
                                const QString &AFilter, const QString &ASuffix);
