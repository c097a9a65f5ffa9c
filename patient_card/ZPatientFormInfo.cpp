/*
 * Checks a date typed into one of the card's date editors against the rules that concern that
 * editor. Load sets the editor pointers once, and Load_PI sets the current date and the birth date
 * for each patient. Check_ZMESD then tests the rules in a fixed order: today, birth, diagnosis,
 * the periods of the editor's own course or hospitalisation, death, registration and special
 * treatment. Each failed rule raises an input error, so only the first broken rule is reported.
 */
#include "patient_card/ZPatientFormInfo.h"
#include "foundation/ZMask.h"
#include "session/TZSession.h"
#include "session/ZInputChecks.h"

namespace {

SDate DateOf(const TZMaskEditSDate *AEdit)
{
    // A null editor gives the null date, so a rule that refers to an editor which was never set
    // treats that end as empty.
    return AEdit ? SDate(AEdit->SDate()) : ZNullSDate;
}

// A period is in order when either end is empty or the end is not earlier
// than the start.
bool InOrder(const TZMaskEditSDate *ABeg, const TZMaskEditSDate *AEnd)
{
    const SDate beg = DateOf(ABeg), end = DateOf(AEnd);
    return beg == ZNullSDate || end == ZNullSDate || end >= beg;
}

bool IsOneOf(const TZMaskEditSDate *AEdit, std::initializer_list<const TZMaskEditSDate *> AEditors)
{
    // Null entries are skipped, so an unset editor slot never counts as a match.
    for (const TZMaskEditSDate *editor : AEditors)
        if (editor && editor == AEdit)
            return true;
    return false;
}

} // namespace

void TZPatientFormInfo::Load_PI(SDate ANowSDate, SDate ABirthSDate)
{
    FNowSDate = ANowSDate;
    FBirthSDate = ABirthSDate;
}

void TZPatientFormInfo::CheckNow(const TZMaskEditSDate *AEdit, SDate ADate) const
{
    // When the current date is null, because Load_PI was never called or was given a null date, no
    // date counts as being in the future.
    if (FNowSDate != ZNullSDate && ADate > FNowSDate)
        ZRaiseInputError(const_cast<TZMaskEditSDate *>(AEdit), QStringLiteral("Введенная дата больше системной даты"));
}

void TZPatientFormInfo::Check_ZMESD_NowSDate(QObject *Sender) const
{
    const auto *edit = qobject_cast<TZMaskEditSDate *>(Sender);
    if (edit && edit->SDate() != ZNullSDate)
        CheckNow(edit, SDate(edit->SDate()));
}

// The periods of courses and hospitalisations; True when the editor is one
// of their ends, and then no further rule applies.
bool TZPatientFormInfo::CheckCoursePeriod(TZMaskEditSDate *AEdit) const
{
    const struct
    {
        TZMaskEditSDate *Beg;
        TZMaskEditSDate *End;
        const char *Text;
    } periods[] = {
        {FEditors.Ray, FEditors.RayEnd, "Дата окончания курса лучевой терапии не может меньше даты его начала"},
        {FEditors.Horm, FEditors.HormEnd, "Дата окончания курса гормоноиммунотерапии не может меньше даты его начала"},
        {FEditors.Chem, FEditors.ChemEnd, "Дата окончания курса химиотерапии не может меньше даты его начала"},
        {FEditors.HospBeg, FEditors.HospEnd, "Дата окончания госпитализации не может меньше даты его начала"},
    };
    for (const auto &period : periods) {
        if (!IsOneOf(AEdit, {period.Beg, period.End}))
            continue;
        // ZRaiseInputError raises an error, so the return below is reached only when the period is
        // in order.
        if (!InOrder(period.Beg, period.End))
            ZRaiseInputError(AEdit, QString::fromUtf8(period.Text));
        // Returning true for either end of a course or hospitalisation skips the death,
        // registration and special-treatment rules for that editor.
        return true;
    }
    return false;
}

void TZPatientFormInfo::CheckDeath(TZMaskEditSDate *AEdit, SDate ADate) const
{
    const SDate death = DateOf(FEditors.Death);
    // The removal date is never compared with the death date. A date equal to the death date
    // passes.
    if (death == ZNullSDate || AEdit == FEditors.Death || ADate <= death || AEdit == FEditors.UnReg)
        return;
    // A card registered after death may carry a diagnosis and a registration
    // later than the death.
    const bool alive =
        FZRegTp >= 0 && (FZRegTp == FSession.CD_RegTp_AliveFirst || FZRegTp == FSession.CD_RegTp_AliveAgain);
    // For example, when FZRegTp is still -1, alive is false, so a diagnosis or registration date
    // after the death is accepted. Any other editor dated after the death is refused.
    if (IsOneOf(AEdit, {FEditors.Ds, FEditors.Reg}) && !alive)
        return;
    ZRaiseInputError(AEdit, QStringLiteral("Введенная дата больше даты смерти"));
}

void TZPatientFormInfo::Check_ZMESD(QObject *Sender) const
{
    auto *edit = qobject_cast<TZMaskEditSDate *>(Sender);
    if (!edit || edit->SDate() == ZNullSDate)
        return;
    const SDate date = SDate(edit->SDate());
    // Removal from record and the next observation may lie in the future.
    if (!IsOneOf(edit, {FEditors.UnReg, FEditors.NextObs}))
        CheckNow(edit, date);
    if (FBirthSDate != ZNullSDate && date < FBirthSDate)
        ZRaiseInputError(edit, QStringLiteral("Введенная дата меньше даты рождения пациента"));
    const SDate ds = DateOf(FEditors.Ds);
    // Only radiation, hormone and chemotherapy starts are tied to the diagnosis date. An operation
    // date earlier than the diagnosis is not refused here.
    if (IsOneOf(edit, {FEditors.Ray, FEditors.Horm, FEditors.Chem}) && ds != ZNullSDate && date < ds)
        ZRaiseInputError(edit, QStringLiteral("Введенная дата курса меньше даты установления диагоноза"));
    if (CheckCoursePeriod(edit))
        return;
    CheckDeath(edit, date);
    if (IsOneOf(edit, {FEditors.Reg, FEditors.UnReg}) && !InOrder(FEditors.Reg, FEditors.UnReg))
        ZRaiseInputError(edit, QStringLiteral("Дата снятия с учета меньше даты взятия на учет"));
    if (IsOneOf(edit, {FEditors.BegSpecTreat, FEditors.EndSpecTreat})
        && !InOrder(FEditors.BegSpecTreat, FEditors.EndSpecTreat))
        ZRaiseInputError(edit, QStringLiteral("Дата окончания специального лечения не может меньше даты его начала"));
}
