#pragma once
// The analytic-block group of the main form: for one menu item, a value
// editor of its own, the report dialog over the program's parameter
// template, its report information, shown modally and released again.
#include <QString>
#include <functional>

class QWidget;
class TZClient;
class TZSession;
class TfrmAB;
enum class TZMenuItem : int;

// Fills the dialog's row-type and localisation-list boxes from the small
// vocabularies "18/1" and "18/6" of the session.
void ZLoad_AB_ComboBoxs(const TZSession &ASession, TfrmAB &AForm);

// The dialog of the report of an analytic-block menu item; AShowModal shows
// it (with the main form hidden).
void ZShowRep_AB(TZClient &C, TZMenuItem AItem, QWidget *AMainForm, const std::function<void(TfrmAB &)> &AShowModal);
