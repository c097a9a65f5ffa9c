/*
 * Checks of editor input and the texts of the editors' messages. Some checks only return a result:
 * a bool or a TZResult. The others report a failure through ZRaiseInputError, which beeps, focuses
 * the control and throws EZInputError. Masked edits are read through EditValue, which uses the
 * mask edit's Text() instead of the shown text. Date helpers compare registration dates and count
 * whole years of age.
 */
#include "session/ZInputChecks.h"
#include "codec/ZSystem.h"
#include "foundation/ZMask.h"
#include "session/TZSession.h"
#include "session/ZCommProc.h"
#include "session/ZNumText.h"
#include <QApplication>
#include <QLineEdit>

namespace {

// The value of an edit: a masked edit without its literals.
QString EditValue(const QLineEdit *edit)
{
    if (const auto *masked = qobject_cast<const TZCustomMaskEdit *>(edit))
        return masked->Text();
    return edit->text();
}

bool IsEditEmpty(const QLineEdit *edit)
{
    return EditValue(edit).trimmed().isEmpty();
}

} // namespace

bool ZCheckDecimalDigits(const QString &AText, QChar ASeparator, int AIntDigits, int AFracDigits)
{
    // Text is split at the separator. With 3 integer digits and 2 fraction digits, "123,45"
    // passes, "1234" fails, and "1,2,3" fails because it has three parts. Empty text gives one
    // empty part and passes. Every character of a part is counted, not only digits.
    const QStringList parts = AText.split(ASeparator);
    if (parts.size() > 2)
        return false;
    return parts[0].size() <= AIntDigits && (parts.size() < 2 || parts[1].size() <= AFracDigits);
}

TZResult ZCheckYear(qint32 AYear)
{
    if (AYear >= 1950 && AYear <= 2049)
        return {};
    return TZResult::Refused(QStringLiteral("Введен неверный год!"));
}

void ZRaiseInputError(QWidget *AControl, const QString &AText, qint32 ACode)
{
    QApplication::beep();
    if (AControl && AControl->isEnabled())
        AControl->setFocus();
    throw EZInputError(AText, ACode);
}

void ZCheckRomanEdits(QWidget *AControl, const QList<QLineEdit *> &AEdits)
{
    // Only the list entry that is the given control is checked; the other edits and null entries
    // are skipped.
    for (QLineEdit *edit : AEdits)
        if (edit && edit == AControl && !ZIsRomanNumber(EditValue(edit)))
            ZRaiseInputError(edit, QStringLiteral("Введено неверное римское число"));
}

bool ZIsOldPassportComplete(QLineEdit *ASerEdit, QLineEdit *ALettersEdit, QLineEdit *ANumEdit)
{
    const bool serEmpty = IsEditEmpty(ASerEdit);
    // Complete means all three edits are empty or all three are filled; series and number filled
    // with the letters empty gives false.
    return serEmpty == IsEditEmpty(ALettersEdit) && serEmpty == IsEditEmpty(ANumEdit);
}

void ZCheckOldPassport(QLineEdit *ASerEdit, QLineEdit *ALettersEdit, QLineEdit *ANumEdit)
{
    if (!ZIsOldPassportComplete(ASerEdit, ALettersEdit, ANumEdit))
        ZRaiseInputError(ASerEdit, QStringLiteral("Не полностью введены данные паспорта старого образца"));
    // Three empty edits pass, because an old passport is not required.
    if (IsEditEmpty(ANumEdit))
        return;
    const QString number = EditValue(ANumEdit);
    // The number must be integer text and not zero, so all zeros is refused.
    if (!ZIsIntegerText(number) || ZStrToInt(number) == 0)
        ZRaiseInputError(ANumEdit, QStringLiteral("Введен неверный номер паспорта старого образца"));
}

void ZCheckNewPassport(TZCustomMaskEdit *AMaskEdit)
{
    if (AMaskEdit->IsEmpty())
        return;
    // The number: six characters from the seventh of the text as shown.
    const QString digits = AMaskEdit->EditText().mid(6, 6);
    if (digits.size() != 6 || !ZIsIntegerText(digits) || ZStrToInt(digits) == 0)
        ZRaiseInputError(AMaskEdit, QStringLiteral("Введен неверный номер паспорта нового образца"));
}

bool ZCheckRegDate(const TZSession &ASession, qint32 ARegTp, SDate ADateA, SDate ADateB)
{
    // For the two registration kinds named here, the dates are not compared. A negative kind skips
    // the comparison with the session's codes, so date B must then be on or after date A.
    if (ARegTp >= 0 && (ARegTp == ASession.CD_RegTp_AliveFirst || ARegTp == ASession.CD_RegTp_DeadNotKnown))
        return true;
    return ADateB >= ADateA;
}

qint32 ZGetAgeYears(SDate ABirth, SDate ADate)
{
    // A birth date on or after the given date counts as age 0.
    if (ABirth >= ADate)
        return 0;
    quint16 by = 0, bm = 0, bd = 0, y = 0, m = 0, d = 0;
    ZDecodeSDate(ABirth, by, bm, bd);
    ZDecodeSDate(ADate, y, m, d);
    qint32 years = qint32(y) - qint32(by);
    // One year is taken off when the birthday has not yet come in the final year. Born on day 10
    // of month 5, twenty calendar years later on day 9 of month 5 gives 19, and on day 10 it gives
    // 20.
    if (m < bm || (m == bm && d < bd))
        --years;
    return years;
}

// ---- required fields

QString ZNotFilledText(const QString &ACaption)
{
    return QStringLiteral("Не заполнена графа \"%1\"!").arg(ACaption);
}

QString ZWrongFilledText(const QString &ACaption)
{
    return QStringLiteral("Неверно заполнена графа \"%1\"!").arg(ACaption);
}
