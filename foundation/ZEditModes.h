#pragma once
// The modes every record editor, dataset wrapper and vocabulary shares.

// Mode of a record editor or dataset wrapper.
enum TZMode { mdNONE, mdVIEW, mdEDIT, mdADD, mdCopy, mdDEL, mdCHOICE, mdEDIT_UNDELETE };

// Where a vocabulary item is added.
enum TZAddMode { amNone, amFirst, amLast, amFirstOut, amLastOut, amPrev, amNext, amIn, amOut };

// What a vocabulary delete removes.
enum TZDeleteMode { dmNone, dmSelected, dmAllOut, dmAllOutAndSelected };

// Mode of the vocabulary item editor form.
enum TZFormMode { fmAdd, fmEdit, fmView };
