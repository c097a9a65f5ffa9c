#pragma once
// The SQL conditions over the patient table that the patient search and the
// duplicate check of the identification editor hand to the server. Every
// typed text enters them as a quoted literal and every number only after it
// was read as digits, so that nothing typed or pasted is ever run as SQL.
#include "foundation/CommDX.h"
#include "foundation/ZDataSetFields.h"
#include "platform/core/SysUtils.h"
#include <QString>

// A field whose text cannot go into a condition; the form focuses it.
class EZConditionInput : public Exception
{
public:
    EZConditionInput(int AField, const QString &AText) : Exception(AText), Field(AField) {}
    int Field;
};

// The kinds of search, in the order of the search form's items.
enum TZFindKind : int { fkFIO = 0, fkInsuranceNum, fkCD, fkNewPas, fkOldPas, fkID };

// The search form's fields as typed; masked texts with their literals.
struct TZFindFields
{
    enum TField : int {
        fFamily,
        fName,
        fPatronymic,
        fBirthDate,
        fMapNumber,
        fAddress,
        fInsuranceNum,
        fCD,
        fNewPas,
        fOldPasSer1,
        fOldPasSer2,
        fOldPasNum,
        fID
    };

    QString Family, Name, Patronymic;
    SDate BirthDate = ZNullSDate;
    QString MapNumber, Address;
    bool IsSubString = false;
    QString InsuranceNum; // "ddd-ddd-ddd-dd"
    QString CD;
    QString NewPas; // "dd-dd-dddddd"
    QString OldPasSer1, OldPasSer2, OldPasNum;
    QString ID;
};

// What the search conditions take from the system data.
struct TZFindSysInfo
{
    qint32 DBCD = 0;
    bool IsExtCD = false;
    bool IsRegionCD_UXA = false;
    bool IsRegionCD_UXF = false;
    // The user's right to the patients' identification data: without it
    // the server shows them to no search.
    bool SeesIdentification = true;
};

// The search condition of a kind over the alias A; empty when the kind's
// fields are blank. Raises EZConditionInput for a field that cannot go in.
QString ZGetFindCondition(TZFindKind AKind, const TZFindFields &AFields, const TZFindSysInfo &ASys);

// Whether the search of the kind looks at identification data (names, card
// number, policy, passports, identification code), which a user without
// the right to them never finds.
bool ZFindReadsIdentification(TZFindKind AKind, const TZFindFields &AFields);

// The identification editor's fields for the duplicate check.
struct TZIdCheckFields
{
    enum TField : int { fMapNumber, fOldPasSer1, fOldPasSer2, fOldPasNum, fNewPas, fInsuranceNum };

    QString Family, Name, Patronymic; // required, checked by the editor
    QString MapNumber;
    QString OldPasSer1, OldPasSer2, OldPasNum; // Roman numeral, letters, digits
    QString NewPas;                            // "dd-dd-dddddd", blank mask when not filled
    QString InsuranceNum;                      // "ddd-ddd-ddd-dd", blank mask when not filled
};

// The filter of patients with similar identification data, other than the
// patient APatientCD itself. Raises EZConditionInput.
QString ZGetIdCheckFilter(const TZIdCheckFields &AFields, qint32 APatientCD);
