/*
 * Keystroke filters for edit controls. Each filter takes the typed character by reference, and the
 * float and integer filters also take the current text. Esc and Backspace always pass. A character
 * that is not allowed is refused with a beep. The float and integer filters also refuse a key
 * without a beep when the text passed in is non-empty and not a valid number. The Roman filter
 * maps letters to numeral letters instead of refusing them.
 */
#include "session/ZKeyFilters.h"
#include "foundation/ZEnterMovesFocus.h"
#include "foundation/ZWinUtils.h"
#include "session/ZNumText.h"
#include <QApplication>
#include <QHash>
#include <QWidget>

namespace {

bool IsDigit(QChar key)
{
    return key >= QLatin1Char('0') && key <= QLatin1Char('9');
}

// Character codes of Esc and Backspace as they arrive in the typed character.
constexpr char16_t KeyEsc = 27;
constexpr char16_t KeyBackspace = 8;

// A refused key of the float and integer filters.
bool RefuseKey(QChar key)
{
    ZBeepOnChar(key);
    return false;
}

} // namespace

bool ZKeyPress_Float(const QString &AText, QChar &AKey)
{
    if (AKey == QChar(KeyEsc))
        return true;
    if (!IsDigit(AKey) && AKey != ZDecimalSeparator && AKey != QChar(KeyBackspace))
        return RefuseKey(AKey);
    // A second decimal separator is refused when the text already holds one.
    if (AKey == ZDecimalSeparator && AText.contains(ZDecimalSeparator))
        return RefuseKey(AKey);
    return AText.isEmpty() || ZIsFloatText(AText);
}

bool ZKeyPress_Integer(const QString &AText, QChar &AKey)
{
    if (AKey == QChar(KeyEsc))
        return true;
    if (!IsDigit(AKey) && AKey != QChar(KeyBackspace))
        return RefuseKey(AKey);
    return AText.isEmpty() || ZIsIntegerText(AText);
}

bool ZKeyPress_Digits(QChar &AKey)
{
    if (AKey == QChar(KeyEsc) || AKey == QChar(KeyBackspace) || IsDigit(AKey))
        return true;
    // Besides the false result, the key itself is cleared to the null character.
    AKey = QChar(0);
    QApplication::beep();
    return false;
}

void ZKeyPress_Roman(QChar &AKey)
{
    // The letter keys in the Latin and the Russian layout, either case.
    static const QHash<QChar, QChar> letters = [] {
        QHash<QChar, QChar> map;
        const struct
        {
            char16_t Latin;
            char16_t Russian;
        } keys[] = {
            {u'I', u'Ш'}, {u'V', u'М'}, {u'X', u'Ч'}, {u'L', u'Д'}, {u'M', u'Ь'}, {u'D', u'В'},
        };
        for (const auto &key : keys) {
            const QChar latin(key.Latin);
            const QChar russian(key.Russian);
            for (const QChar c : {latin, latin.toLower(), russian, russian.toLower()})
                map.insert(c, latin);
        }
        return map;
    }();
    if (AKey == QChar(KeyBackspace))
        return;
    // Any character not in the table becomes the null character; Backspace was let through
    // unchanged above.
    AKey = letters.value(AKey, QChar(0));
}

bool ZIsFormKey(QWidget *AActiveControl, int AKey, Qt::KeyboardModifiers AShift)
{
    const bool listKey = AKey == Qt::Key_Escape || AKey == Qt::Key_Return || AKey == Qt::Key_Enter;
    // Holding any of Shift, Ctrl or Alt makes Esc or Enter a form key, even while a combo list is
    // open.
    const bool noShift = (AShift & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) == 0;
    return !(listKey && noShift && ZIsComboListOpen(AActiveControl));
}
