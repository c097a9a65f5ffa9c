#pragma once
// What the patients' windows take from the rest of the program: the
// registration card window, the extract, the printed registration card,
// the query lists and report dialogs and the list print. The client holds
// one set; each function is set by the part of the program that owns it
// (the query lists and reports come later in the dependency order), and
// the windows read the set when a function is called. A window leaves a function that is not
// set disabled, and without the card window the list opens the
// identification editor in its place.
#include "foundation/ZEditModes.h"
#include "platform/core/Controls.h"
#include <QString>
#include <functional>
#include <optional>

class QWidget;
class TClientDataSet;
class TZRefUser;
class TZWorkingList;

// The printed registration card's format, remembered by the list and the
// search form.
enum TZRK_Format { foNone, foTextDoc, foTable };

// The patient a print is for: its key and, when the caller's row carries
// it, its access group; without one the server's check on opening decides.
struct TZPrintedPatient
{
    qint32 DBCD = 0;
    qint32 CD = 0;
    std::optional<qint32> GAccess;
};

// The patient of the current row of a dataset with the working list's
// columns (the working list, the search result).
TZPrintedPatient ZPrintedPatientOfRow(const TClientDataSet *ARows);

struct TZPatientsServices
{
    // The registration card of the patient the card model holds.
    std::function<TModalResult(TZMode AMode)> RegistrationCard;
    // The card's window, maximised with the list and the identification
    // editor.
    QWidget *CardWindow = nullptr;
    // The extract of the patient the card model holds (view mode).
    std::function<void()> Extract;
    // The printed card of a patient, checked against that patient's own
    // access group; the format is read and written back.
    std::function<void(TZRK_Format &AFormat, const TZPrintedPatient &APatient)> PrintRK;
    // The query form of a type (1 lists, 6 tests) over the list's working
    // list: OK, the name typed and whether it loaded a result into it.
    std::function<bool(qint32 AType, TZWorkingList *AWL, QString &ATitle, bool &AIsLoaded)> QueryList;
    // The template reference of a provider edited; True when it changed.
    std::function<bool(const QString &AProvider)> QueryTemplates;
    // A cell of the statistical forms: report type, the 2011 and 2016
    // flags; true with the full title once its patients are in the list.
    std::function<bool(qint32 ARepType, bool AIs2011, bool AIs2016, QString &ATitle)> CellList;
    // The patients without information for a year; true with the title
    // once they are in the list.
    std::function<bool(QString &ATitle)> NoObsList;
    // The print of the working list under a report title.
    std::function<void(const QString &ATitle)> PrintList;
    // Ctrl+Insert on a reference's list in an editor: the reference opened
    // for editing and adding (not deleting) over the form; the list keeps
    // the code it showed.
    std::function<void(TZRefUser &ARefUser, QWidget *ACombo, QWidget *AForm)> EditRefUser;
};
