#pragma once
// The patients' tables as the client's card and working list read them: the
// catalogue of the card tables (provider, table, key, number in the save
// calls), the session state that later reads depend on (the open patient,
// the prepared working list) and the providers over it.
#include "standin_server/VmSrSession.h"
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class TVmSrDispatcher;

struct TVmSrPatientKey
{
    qint32 DBCD = 0;
    qint32 CD = 0;

    friend bool operator==(const TVmSrPatientKey &, const TVmSrPatientKey &) = default;
};

// What a session prepared for the patient providers.
class TVmSrPatientState : public TVmSrSessionState
{
public:
    // The patient whose card the session opened; none before or after.
    std::optional<TVmSrPatientKey> OpenPatient;
    // The prepared working list, in its order.
    QList<TVmSrPatientKey> WorkingList;
};

// One table of a patient's card.
struct TVmSrCardTable
{
    qint32 TableNo; // its number in the save calls
    QString Provider;
    QString Table;
    QString PatientColumn; // the column that holds the patient code
    QStringList Key;       // the primary key
};

// The fourteen card tables in the order of the save call's packets.
const QList<TVmSrCardTable> &ZVmSrCardTables();

// The identification data of a patient, columns of his Id row: his code and
// card numbers, names, documents, insurance, address and telephone. Users
// without the identification right read them as nulls.
const QStringList &ZVmSrIdentificationColumns();
// The columns of a card table the rights read as nulls: the identification
// columns of Id without the identification right; none of another table,
// whatever its columns are called (a stay's supplement is no address).
QStringList ZVmSrHiddenColumns(const TVmSrRights &rights, const QString &table);
// The card table of a number in the save calls; null for none.
const TVmSrCardTable *ZVmSrCardTable(qint32 tableNo);

// The eighteen columns of a working-list row, in order.
const QStringList &ZVmSrWorkingListColumns();

// Registers the card providers and "Provider_WL".
void ZVmSrRegisterPatientService(TVmSrDispatcher &dispatcher);
