/*
 * Implements a drop-down list with type-ahead selection. ZTypeAheadStep is a pure function: from
 * the item texts, the current index, the typed prefix and one key, it works out the next selection
 * and prefix. TZCBLabel keeps the typed prefix as its own text, passes it back into that function
 * on each key, and moves the box through SelectByUser. TZComboBox sends printable keys and
 * Backspace to the label, and clears the label whenever the index changes in any other way. In
 * only-drop-down mode it uses Escape and F4 inside the popup to restore or commit the selection.
 * TZScrollBox passes vertical scrolling to its form through a queued signal.
 */
#include "foundation/TZComboBox.h"
#include "platform/dataset/ClientDataSet.h"
#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QScrollBar>

namespace {

const QChar kBackspace(8);

// Gives a null character outside the string, so a short item never matches a real character.
QChar CharAt(const QString &s, int index)
{
    return index >= 0 && index < s.size() ? s.at(index) : QChar();
}

TZTypeAheadStep Backspace(const QStringList &items, int itemIndex, const QString &prefix)
{
    TZTypeAheadStep step{itemIndex, QString(), false};
    // The prefix after the Backspace. A one-character prefix, or a selection at or before the
    // first item, clears the label.
    const int n = prefix.size() - 1;
    if (n <= 0 || itemIndex <= 0)
        return step; // the label is cleared, the selection stays
    step.Prefix = prefix.left(n);
    // Back to the first item of the run that shares the n-th character.
    const QChar ch = CharAt(items.value(itemIndex), n - 1);
    // When every earlier item shares the character, the run starts at the first item.
    step.ItemIndex = 0;
    for (int i = itemIndex - 1; i >= 0; --i) {
        if (CharAt(items.at(i), n - 1) != ch) {
            step.ItemIndex = i + 1;
            break;
        }
    }
    return step;
}

} // namespace

TZTypeAheadStep ZTypeAheadStep(const QStringList &items, int itemIndex, const QString &prefix, QChar key)
{
    if (key == kBackspace)
        return Backspace(items, itemIndex, prefix);
    const int n = prefix.size();
    // With an empty prefix the search starts from the first item. Otherwise it starts from the
    // current item, which is taken to match the prefix already, so only later items are checked
    // against the whole prefix.
    const int start = n > 0 ? qMax(itemIndex, 0) : 0;
    for (int i = start; i < items.size(); ++i) {
        const QString &item = items.at(i);
        // Example: items apple, apricot, banana, index 0, prefix ap, key r. apple has 'p' at
        // position 2, apricot has 'r' and starts with ap, so the result is index 1 with prefix
        // apr.
        if (item.size() > n && item.at(n) == key && (i == start || item.startsWith(prefix)))
            return {i, prefix + key, false};
    }
    // No match: the selection and the prefix stay, and the label beeps.
    return {itemIndex, prefix, true};
}

// TZCBLabel

TZCBLabel::TZCBLabel(QWidget *parent) : QLabel(parent)
{
    // The label is disabled, so the Disabled palette entries set in SetLabelColor decide its
    // colours. Mouse transparency lets clicks reach the box below.
    setAutoFillBackground(true);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setEnabled(false);
    move(4, 4);
    resize(0, 0);
    SetLabelColor(QColor(Qt::cyan));
    hide();
}

void TZCBLabel::SetLabelColor(const QColor &color)
{
    QPalette p = palette();
    p.setColor(QPalette::Window, color);
    // The Disabled group is set as well, because the label is always disabled and would otherwise
    // show the default disabled colours.
    p.setColor(QPalette::Disabled, QPalette::Window, color);
    p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(Qt::black));
    setPalette(p);
}

void TZCBLabel::SetCB(TZComboBox *box)
{
    if (box == FCB)
        return;
    Clear();
    FCB = box;
    if (box) {
        setParent(box);
        setFont(box->font());
        // Height is the box height less 4, to match the offset of 4 set in the constructor.
        setFixedHeight(qMax(box->height() - 4, 0));
    }
}

void TZCBLabel::Clear()
{
    setText(QString());
    resize(0, height());
    hide();
    if (FCB)
        FCB->update();
}

void TZCBLabel::ZKeyPress(QChar key)
{
    if (!FCB)
        return;
    // The label's own text is the typed prefix, so clearing the label also resets the type-ahead.
    const TZTypeAheadStep step = ZTypeAheadStep(FCB->ItemTexts(), FCB->currentIndex(), text(), key);
    if (step.Beep) {
        QApplication::beep();
        return;
    }
    if (step.Prefix.isEmpty()) {
        Clear();
        return;
    }
    // The change event fires only when the key really moved the selection.
    if (step.ItemIndex != FCB->currentIndex())
        FCB->SelectByUser(step.ItemIndex);
    setText(step.Prefix);
    // adjustSize fits the width to the prefix, and the fixed height is then set again to follow
    // the box.
    adjustSize();
    setFixedHeight(qMax(FCB->height() - 4, 0));
    show();
    raise();
    FCB->update();
}

// TZComboBox

TZComboBox::TZComboBox(QWidget *parent) : QComboBox(parent)
{
    setEditable(false);
    QFont f = font();
    f.setPointSize(10);
    f.setBold(true);
    setFont(f);
    FZLabel = new TZCBLabel(this);
    FZLabel->SetCB(this);
    SetZLabelColor(QColor(Qt::cyan));
    // The popup list's keys come through eventFilter, where the only-drop-down mode handles Escape
    // and F4.
    view()->installEventFilter(this);
    connect(this, &QComboBox::currentIndexChanged, this, &TZComboBox::OnIndexChanged);
    connect(this, &QComboBox::activated, this, &TZComboBox::Change);
}

void TZComboBox::AddItem(const QString &text, qint32 code)
{
    // The code is stored as item data. ZIndexOfObject and ZItemObject read it back and skip items
    // that have none.
    addItem(text, QVariant(code));
}

void TZComboBox::Clear()
{
    if (!FZLabel_Off)
        FZLabel->Clear();
    clear();
}

void TZComboBox::ZClear()
{
    if (!FZLabel_Off)
        FZLabel->Clear();
    // Hides the label even when the label is off, and keeps the items.
    FZLabel->hide();
}

int TZComboBox::ZIndexOfObject(qint32 code) const
{
    // Linear search that returns the first item with the code. An index of -1 passed to
    // setCurrentIndex clears the selection.
    for (int i = 0; i < count(); ++i)
        if (itemData(i).isValid() && itemData(i).toInt() == code)
            return i;
    return -1;
}

std::optional<qint32> TZComboBox::ZItemObject() const
{
    if (currentIndex() < 0 || !itemData(currentIndex()).isValid())
        return std::nullopt;
    return itemData(currentIndex()).toInt();
}

QString TZComboBox::ZItemTextOfCD(qint32 code) const
{
    const int index = ZIndexOfObject(code);
    return index < 0 ? QString() : itemText(index);
}

void TZComboBox::ZSetIndexFromCD(qint32 code)
{
    setCurrentIndex(ZIndexOfObject(code));
}

namespace {
qint32 FieldCode(const TField *field)
{
    // A null or missing field gives -1, which still selects an item that carries the code -1.
    return !field || field->IsNull() ? -1 : field->AsInteger();
}
} // namespace

QString TZComboBox::ZItemTextOfField(const TField *field) const
{
    return ZItemTextOfCD(FieldCode(field));
}

void TZComboBox::ZSetIndexFromField(const TField *field)
{
    ZSetIndexFromCD(FieldCode(field));
}

QStringList TZComboBox::ItemTexts() const
{
    QStringList texts;
    texts.reserve(count());
    for (int i = 0; i < count(); ++i)
        texts << itemText(i);
    return texts;
}

void TZComboBox::SetZLabel_Off(bool off)
{
    FZLabel_Off = off;
    if (off)
        FZLabel->Clear();
}

void TZComboBox::SetZLabelColor(const QColor &color)
{
    if (color == FZLabelColor && FZLabel->palette().color(QPalette::Window) == color)
        return;
    FZLabelColor = color;
    FZLabel->SetLabelColor(color);
}

void TZComboBox::SetZOnlyDropDown(bool only)
{
    FZOnlyDropDown = only;
    // Turning the mode off does not turn the label back on.
    if (only)
        SetZLabel_Off(true);
}

void TZComboBox::SelectByUser(int index)
{
    // Keeps OnIndexChanged from clearing the label during a type-ahead selection. Change is
    // emitted even if the index did not move.
    FSelectingByKey = true;
    setCurrentIndex(index);
    FSelectingByKey = false;
    emit Change();
}

void TZComboBox::OnIndexChanged()
{
    // Arrow keys, mouse choice and code all clear the prefix, so the next typed key starts a new
    // search.
    if (!FSelectingByKey && !FZLabel->text().isEmpty())
        FZLabel->Clear();
}

void TZComboBox::keyPressEvent(QKeyEvent *event)
{
    const bool ctrlAlone =
        (event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier)) == Qt::ControlModifier;
    if (event->key() == Qt::Key_Delete && !ctrlAlone)
        FZLabel->Clear();
    if (FZOnlyDropDown && event->key() == Qt::Key_F4)
        FZBeforeItemIndex = currentIndex();
    if (!FZLabel_Off && event->key() != Qt::Key_Escape) {
        const bool plain = !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
        if (plain && event->key() == Qt::Key_Backspace) {
            FZLabel->ZKeyPress(QChar(8));
            return;
        }
        const QString typed = event->text();
        // Shift is allowed, so capital letters go to the type-ahead. Consumed keys never reach
        // QComboBox's own keyboard search.
        if (plain && typed.size() == 1 && typed.at(0).isPrint()) {
            FZLabel->ZKeyPress(typed.at(0));
            return;
        }
    }
    QComboBox::keyPressEvent(event);
}

bool TZComboBox::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == view() && event->type() == QEvent::KeyPress && FZOnlyDropDown)
        return HandlePopupKey(static_cast<QKeyEvent *>(event));
    return QComboBox::eventFilter(watched, event);
}

bool TZComboBox::HandlePopupKey(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        hidePopup();
        // Takes back any selection made while the popup was open.
        setCurrentIndex(FZBeforeItemIndex);
        return true; // the key goes no further
    }
    if (event->key() == Qt::Key_F4) {
        // The row highlighted in the popup, which may differ from the current index until it is
        // committed here.
        const QModelIndex chosen = view()->currentIndex();
        hidePopup();
        if (chosen.isValid())
            SelectByUser(chosen.row());
        return true;
    }
    return false; // Enter: the list's own choice, then activated
}

void TZComboBox::focusInEvent(QFocusEvent *event)
{
    QComboBox::focusInEvent(event);
    FZLabel->Clear();
    // The index at entry is the one Escape restores.
    FZBeforeItemIndex = currentIndex();
    // Entering opens the list; the window coming back to the front does not.
    if (FZOnlyDropDown && event->reason() != Qt::PopupFocusReason && event->reason() != Qt::ActiveWindowFocusReason)
        showPopup();
}

void TZComboBox::focusOutEvent(QFocusEvent *event)
{
    QComboBox::focusOutEvent(event);
    // The popup taking focus keeps the typed prefix visible.
    if (event->reason() != Qt::PopupFocusReason)
        FZLabel->Clear();
}

void TZComboBox::resizeEvent(QResizeEvent *event)
{
    QComboBox::resizeEvent(event);
    // Keeps the label height following the box, as SetCB does.
    FZLabel->setFixedHeight(qMax(height() - 4, 0));
}

// TZScrollBox

TZScrollBox::TZScrollBox(QWidget *parent) : QScrollArea(parent)
{
    // Queued: the form hears of the scroll once the contents have moved.
    connect(
        verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) { emit ZVScroll(value); },
        Qt::QueuedConnection);
}
