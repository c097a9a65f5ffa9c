#pragma once
// Key filters and the input colour of the patient windows' fields: names
// take only Cyrillic capitals, Backspace and "-" (a space is dropped, the
// first letter of an empty field becomes a capital where asked), the
// old-passport series takes Roman numerals, codes refuse spaces; a field
// is coloured while it has the focus; a memo takes no more text than its
// stored form holds.
#include <functional>

class QLineEdit;
class QPlainTextEdit;
class QWidget;

// AUpperFirst: whether the first letter typed into the empty edit becomes
// a capital (the search asks it only without the substring option).
void ZFilterNameEdit(QLineEdit *AEdit, std::function<bool()> AUpperFirst);
// Only the capitals of the names, after upper-casing, and Backspace.
void ZFilterLettersEdit(QLineEdit *AEdit);
void ZFilterRomanEdit(QLineEdit *AEdit);
void ZFilterNoSpaces(QLineEdit *AEdit);
// clAqua while focused, clWindow when left.
void ZColorOnFocus(QWidget *AControl);
// At most AMaxLength characters, as a line edit's maximum length keeps
// them: what is typed or pasted past it is dropped, the text already there
// stays.
void ZLimitMemo(QPlainTextEdit *AMemo, int AMaxLength);
