#pragma once
// Checks of what the user typed into the editors, and the messages about
// the fields an editor requires before it saves.
#include "foundation/CommDX.h"
#include "foundation/ZDataSetFields.h"
#include "platform/core/TZResult.h"
#include <QChar>
#include <QList>
#include <QString>

class QLineEdit;
class QWidget;
class TZCustomMaskEdit;
class TZSession;

bool ZCheckDecimalDigits(const QString &AText, QChar ASeparator, int AIntDigits, int AFracDigits);
// A year the registry keeps (1950 to 2049), else refused with the reason.
TZResult ZCheckYear(qint32 AYear);
void ZCheckRomanEdits(QWidget *AControl, const QList<QLineEdit *> &AEdits);
bool ZIsOldPassportComplete(QLineEdit *ASerEdit, QLineEdit *ALettersEdit, QLineEdit *ANumEdit);
void ZCheckOldPassport(QLineEdit *ASerEdit, QLineEdit *ALettersEdit, QLineEdit *ANumEdit);
void ZCheckNewPassport(TZCustomMaskEdit *AMaskEdit);
// Beeps, focuses the control when it is enabled, raises EZInputError.
[[noreturn]] void ZRaiseInputError(QWidget *AControl, const QString &AText, qint32 ACode = 0);
bool ZCheckRegDate(const TZSession &ASession, qint32 ARegTp, SDate ADateA, SDate ADateB);
qint32 ZGetAgeYears(SDate ABirth, SDate ADate);

// ---- required fields
// The messages of the editors' checks for a field's caption; the windows
// check the fields with ZCheckFilled and ZCheckCondition (foundation/ZDialogs.h).
QString ZNotFilledText(const QString &ACaption);
QString ZWrongFilledText(const QString &ACaption);
