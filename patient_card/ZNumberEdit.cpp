/*
 * A line edit for numbers. Typed characters pass a decimal or whole-number filter, and every
 * resulting text is checked against the digit limits, with the last accepted text coming back when
 * a change breaks them. The readers give 0 for empty or unreadable text.
 */
#include "patient_card/ZNumberEdit.h"
#include "session/ZInputChecks.h"
#include "session/ZKeyFilters.h"
#include "session/ZNumText.h"
#include <QKeyEvent>
#include <cmath>

TZNumberEdit::TZNumberEdit(int AMaxLength, bool AIsFloat, int AIntDigits, int AFracDigits, QWidget *AParent)
    : QLineEdit(AParent), FIsFloat(AIsFloat), FIntDigits(AIntDigits), FFracDigits(AFracDigits)
{
    setMaxLength(AMaxLength);
    connect(this, &QLineEdit::textChanged, this, &TZNumberEdit::CheckChange);
}

void TZNumberEdit::keyPressEvent(QKeyEvent *AEvent)
{
    const QString text = AEvent->text();
    if (text.size() == 1 && text.at(0).isPrint()) {
        QChar key = text.at(0);
        // A typed "." becomes the program's separator, so either key enters it.
        if (key == QLatin1Char('.'))
            key = ZDecimalSeparator;
        const bool pass = FIsFloat ? ZKeyPress_Float(this->text(), key) : ZKeyPress_Integer(this->text(), key);
        // A rejected key is swallowed, not passed on to the base edit.
        if (!pass || key.isNull())
            return;
        insert(QString(key));
        return;
    }
    // Non-printing keys such as arrows, Backspace and shortcuts keep the base behaviour.
    QLineEdit::keyPressEvent(AEvent);
}

// The text of any change, typed or pasted, is checked after it happened.
void TZNumberEdit::CheckChange(const QString &AText)
{
    const bool ok = FIntDigits < 0 || ZCheckDecimalDigits(AText, ZDecimalSeparator, FIntDigits, FFracDigits);
    if (ok) {
        FAccepted = AText;
        return;
    }
    // Blocking keeps the restore from re-entering this check and from reaching other textChanged
    // listeners.
    const QSignalBlocker block(this);
    setText(FAccepted);
}

namespace {

// The text without a separator left dangling at its end.
QString NumberText(const QString &AText)
{
    QString text = AText.trimmed();
    // So a half-typed "12," still reads as 12.
    if (text.endsWith(ZDecimalSeparator))
        text.chop(1);
    return text;
}

} // namespace

double TZNumberEdit::AsFloat() const
{
    const QString text = NumberText(this->text());
    return ZIsFloatText(text) ? ZStrToFloat(text) : 0.0;
}

qint32 TZNumberEdit::AsInteger() const
{
    const QString text = NumberText(this->text());
    return ZIsIntegerText(text) ? ZStrToInt(text) : 0;
}

QString ZFormatFloatMask(double AValue, int AFracDigits)
{
    if (!std::isfinite(AValue))
        return QString();
    QString text = QString::number(AValue, 'f', AFracDigits);
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    if (text == QLatin1String("0") || text == QLatin1String("-0"))
        return QString();
    // Worked: 0.50 with two decimals gives "0.50", then "0.5", then ".5" with the separator.
    // -0.004 rounds to "-0.00", trims to "-0" and gives the empty text.
    if (text.startsWith(QLatin1String("0.")))
        text.remove(0, 1);
    else if (text.startsWith(QLatin1String("-0.")))
        text.remove(1, 1);
    return text.replace(QLatin1Char('.'), ZDecimalSeparator);
}
