#pragma once
// The keys of the population dialogs (a new year, the single years of a
// group, a group's total, the layout): Enter moves to the next control,
// Ctrl+Del empties the focused field in edit and add mode where the dialog
// allows it, and the help key does nothing. Esc and Ctrl+Z are the editor
// frame's own.
class QEvent;
class QObject;
class TZEnterMovesFocus;
class TZFRoot_;

class TZPopKeys
{
public:
    // AClears: Ctrl+Del empties the focused field.
    TZPopKeys(TZFRoot_ *AForm, bool AClears);

    // True when the key was taken; the dialog's event filter asks it before
    // the frame's.
    bool Take(QObject *AWatched, QEvent *AEvent) const;

private:
    TZFRoot_ *FForm;
    TZEnterMovesFocus *FEnter;
    bool FClears;
};
