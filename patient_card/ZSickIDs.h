#pragma once
// The item-data validators of the program's vocabularies keep what a choice
// is checked against (the patient's sex and age, the diagnosis' topography,
// the course of a drug); a window that chooses for no patient resets them.
#include <QList>

class TZVocTree;

// Clears the validators of the vocabularies and resets what their choices
// are checked against: the diagnosis validator to no sex and age 0, the
// topography validators to no topography, the drug validator to no course.
// A vocabulary without a validator is passed over.
void ZClearSickIDs(const QList<TZVocTree *> &AVocs);
