#pragma once
// Plain entry points of the statistical report dialog for the program's
// menus: each builds what the dialog needs (the report templates, the
// report parameters, the district and institution vocabularies from the
// server), shows the dialog modally and frees it all again. The session's
// report codes are looked up on first use and kept by the caller.
#include <QString>

class TZCheckedVocTree;
class TZComboBox;
struct TZRepCodes;
class TZSession;
class TZWorkingList;

// Forms No. 7 (kind 1), No. 35 (2), the rates (3) and form No. 7 of 2016 (35).
void ZShowRep_Cho(TZSession &ASession, TZRepCodes &ACodes, qint32 ARepTp);

// The patients of one form cell into the working list: the cell is chosen
// in "Выбор графы формы" (rcF7_Cell form No. 7, rcF35_Cell form No. 35,
// rcF7_2016_Cell the 2016 edition). True when the patients found were
// loaded; ATitle is then the list's title.
bool ZShowRep_Cho_Cell(TZSession &ASession, TZRepCodes &ACodes, qint32 ARepTp, bool AIsForm_2012, TZWorkingList *AWL,
                       QString &ATitle);

// The patients of whom nothing is known in a year into the working list;
// as for a cell, true with the list's title when they were loaded.
bool ZShowRep_Cho_NoObs(TZSession &ASession, TZRepCodes &ACodes, TZWorkingList *AWL, QString &ATitle);

// Fills the territory box and looks up, once, the territory and report
// template codes the dialog works with.
void ZLoadRepCodes(TZSession &ASession, TZRepCodes &ACodes, TZComboBox &ATerr);

// The districts ("Provider_Area") or observing institutions
// ("Provider_ObsOrg") as the dialog chooses them: a flat vocabulary of the
// reference's rows with their identifiers.
void ZLoadRepVoc(TZSession &ASession, TZCheckedVocTree &AVoc, const QString &AProvider);

// Shows the items of a vocabulary as a list of check boxes; true on "Ok".
bool ZChooseVocItems(TZCheckedVocTree &AVoc, const QString &ACaption);
