#pragma once
// The date rules of the patient card: every date editor of the card checks
// an entered date against today, the patient's birth and death, the date of
// the diagnosis and the other end of its period, and refuses it with an
// input error that names the violated rule.
#include "foundation/CommDX.h"
#include "foundation/ZDataSetFields.h"
#include <QtGlobal>

class QObject;
class TZMaskEditSDate;
class TZSession;

// The card's date editors the rules refer to; editors of windows that are
// not loaded stay null and take part in no rule.
struct TZCardDateEditors
{
    TZMaskEditSDate *Reg = nullptr;   // registration of the card
    TZMaskEditSDate *UnReg = nullptr; // removal from record
    TZMaskEditSDate *Death = nullptr;
    TZMaskEditSDate *NextObs = nullptr; // next observation
    TZMaskEditSDate *Ds = nullptr;      // date of the diagnosis
    TZMaskEditSDate *Oper = nullptr;
    TZMaskEditSDate *Ray = nullptr;
    TZMaskEditSDate *RayEnd = nullptr;
    TZMaskEditSDate *Horm = nullptr;
    TZMaskEditSDate *HormEnd = nullptr;
    TZMaskEditSDate *Chem = nullptr;
    TZMaskEditSDate *ChemEnd = nullptr;
    TZMaskEditSDate *HospBeg = nullptr;
    TZMaskEditSDate *HospEnd = nullptr;
    TZMaskEditSDate *BegSpecTreat = nullptr; // special treatment
    TZMaskEditSDate *EndSpecTreat = nullptr;
    TZMaskEditSDate *IGX_TestSDate = nullptr; // pathomorphology examination
};

class TZPatientFormInfo
{
public:
    // The session gives the registration types a card registered alive has.
    explicit TZPatientFormInfo(const TZSession &ASession) : FSession(ASession) {}

    // Once, when the card's windows are created.
    void Load(const TZCardDateEditors &AEditors) { FEditors = AEditors; }
    // When a patient is loaded into the card or the identification editor.
    void Load_PI(SDate ANowSDate, SDate ABirthSDate);

    // Raises EZInputError (after a beep, with the editor focused) for the
    // first rule the editor's date breaks; nothing for other senders or an
    // empty date.
    void Check_ZMESD(QObject *Sender) const;
    // Only the rule that the date may not be later than today.
    void Check_ZMESD_NowSDate(QObject *Sender) const;

    SDate NowSDate() const { return FNowSDate; }
    SDate BirthSDate() const { return FBirthSDate; }
    // The registration type and removal reason chosen on the card.
    qint32 ZRegTp() const { return FZRegTp; }
    void SetZRegTp(qint32 AValue) { FZRegTp = AValue; }
    // No caller in this program; kept as part of the unit's named interface.
    qint32 ZRegUnTp() const { return FZRegUnTp; }
    void SetZRegUnTp(qint32 AValue) { FZRegUnTp = AValue; }
    const TZCardDateEditors &Editors() const { return FEditors; }

private:
    void CheckNow(const TZMaskEditSDate *AEdit, SDate ADate) const;
    bool CheckCoursePeriod(TZMaskEditSDate *AEdit) const;
    void CheckDeath(TZMaskEditSDate *AEdit, SDate ADate) const;

    const TZSession &FSession;
    TZCardDateEditors FEditors;
    SDate FNowSDate = ZNullSDate;
    SDate FBirthSDate = ZNullSDate;
    qint32 FZRegTp = -1;
    qint32 FZRegUnTp = -1;
};
