/*
 * Adds key filters and a focus colour to Qt edits, and limits a plain-text memo's length. Each
 * ZFilter function and ZColorOnFocus creates a TEditFilter whose parent is the control, so the
 * filter lives and is destroyed with that control and needs no other owner. Its eventFilter sees
 * each event before the control does. For a key it does one of three things: passes it on by
 * returning false, swallows it by returning true, or types a substitute character through Replace.
 * ZLimitMemo uses no filter. It connects two document signals that share one recorded range:
 * contentsChange stores where text went in, and contentsChanged trims the overflow from that
 * range.
 */
#include "patient_card/ZPatientEdits.h"
#include "session/ZGlobProc.h"
#include "session/ZKeyFilters.h"
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>
#include <memory>
#include <utility>

namespace {

const QString Capitals = QStringLiteral("АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ");

enum class TKind { Name, Letters, Roman, NoSpaces, Color };

// One filter per control and kind, owned by the control.
class TEditFilter : public QObject
{
public:
    TEditFilter(QWidget *control, TKind kind, std::function<bool()> upperFirst = {})
        : QObject(control), FKind(kind), FUpperFirst(std::move(upperFirst))
    {
        control->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The cast holds because the constructor is the only place that installs the filter, and
        // it installs it only on the control it owns.
        auto *control = static_cast<QWidget *>(watched);
        // A Color filter only recolours the control on focus changes. It returns false for every
        // event, so focus and keys still reach the control.
        if (FKind == TKind::Color && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
            ZSetEditColor(control, event->type() == QEvent::FocusIn ? QColor(Qt::cyan) : QColor(Qt::white));
        if (event->type() != QEvent::KeyPress || FKind == TKind::Color)
            return false;
        auto *key = static_cast<QKeyEvent *>(event);
        // Keys that type no character (Tab, Backtab, Enter, Esc, Backspace)
        // go on to the edit and the window.
        if (key->text().isEmpty() || key->modifiers().testFlag(Qt::ControlModifier)
            || key->text().at(0).category() == QChar::Other_Control)
            return false;
        QChar c = key->text().at(0);
        // A space is swallowed for every key kind, NoSpaces included. For NoSpaces, every other
        // character then goes through unchanged.
        if (c == QLatin1Char(' '))
            return true; // dropped without a beep
        switch (FKind) {
        case TKind::NoSpaces:
            return false;
        case TKind::Roman: {
            // Whatever c holds after ZKeyPress_Roman goes to Replace: a null character beeps, the
            // typed character passes through, and any other character is inserted in its place.
            ZKeyPress_Roman(c);
            return Replace(static_cast<QLineEdit *>(control), key, c);
        }
        case TKind::Name:
        case TKind::Letters: {
            const QChar upper = c.toUpper();
            // For example, Latin 'a' upper-cases to 'A', which is not in Capitals, so Replace gets
            // a null character and beeps. A Name field also accepts '-', and since '-' is
            // unchanged by toUpper, it reaches the edit as typed.
            if (!Capitals.contains(upper) && !(FKind == TKind::Name && c == QLatin1Char('-')))
                return Replace(static_cast<QLineEdit *>(control), key, QChar());
            const auto *edit = static_cast<QLineEdit *>(control);
            // Letters always gets capitals. Name gets a capital only for the first letter typed
            // into an empty field, and only when the callback exists and returns true: typing 'п'
            // then inserts 'П'.
            const bool toUpper = FKind == TKind::Letters || (edit->text().isEmpty() && FUpperFirst && FUpperFirst());
            return Replace(static_cast<QLineEdit *>(control), key, toUpper ? upper : c);
        }
        default:
            return false;
        }
    }

private:
    // Types the character in place of the key; a null one beeps.
    static bool Replace(QLineEdit *edit, QKeyEvent *key, QChar c)
    {
        if (c.isNull()) {
            QApplication::beep();
            return true;
        }
        // Returning false when nothing changes lets the line edit handle the key itself.
        if (key->text() == QString(c))
            return false;
        // QLineEdit::insert replaces any selected text. Returning true stops the original key from
        // also being typed.
        edit->insert(QString(c));
        return true;
    }

    TKind FKind;
    std::function<bool()> FUpperFirst;
};

} // namespace

void ZFilterNameEdit(QLineEdit *AEdit, std::function<bool()> AUpperFirst)
{
    new TEditFilter(AEdit, TKind::Name, std::move(AUpperFirst));
}

void ZFilterLettersEdit(QLineEdit *AEdit)
{
    new TEditFilter(AEdit, TKind::Letters);
}

void ZFilterRomanEdit(QLineEdit *AEdit)
{
    new TEditFilter(AEdit, TKind::Roman);
}

void ZFilterNoSpaces(QLineEdit *AEdit)
{
    new TEditFilter(AEdit, TKind::NoSpaces);
}

void ZColorOnFocus(QWidget *AControl)
{
    new TEditFilter(AControl, TKind::Color);
}

void ZLimitMemo(QPlainTextEdit *AMemo, int AMaxLength)
{
    QTextDocument *doc = AMemo->document();
    // The latest insertion, cut back from its end once the document has
    // finished changing.
    auto inserted = std::make_shared<std::pair<int, int>>(0, 0);
    // For example, pasting 5 characters at position 8 records the range {8, 13}.
    QObject::connect(doc, &QTextDocument::contentsChange, AMemo, [inserted](int APosition, int, int AAdded) {
        *inserted = {APosition, APosition + AAdded};
    });
    QObject::connect(doc, &QTextDocument::contentsChanged, AMemo, [doc, inserted, AMaxLength] {
        // characterCount counts the final paragraph separator, which is not text, so one is
        // subtracted.
        const int length = doc->characterCount() - 1;
        const auto [begin, insertedEnd] = std::exchange(*inserted, {0, 0});
        const int end = qMin(insertedEnd, length);
        const int excess = length - AMaxLength;
        // When the text fits, or nothing was inserted (deletions and the trim below), nothing is
        // removed.
        if (excess <= 0 || end <= begin)
            return;
        QTextCursor cursor(doc);
        // Trimming starts no earlier than the insertion, so text that was already there is never
        // cut. Example: limit 10, 8 characters present, 5 pasted at the end. The length is 13 and
        // the excess is 3, so positions 10 to 13 are removed and the first 2 pasted characters
        // stay. The removal fires both signals again, with an empty recorded range.
        cursor.setPosition(qMax(begin, end - excess));
        cursor.setPosition(end, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    });
}
