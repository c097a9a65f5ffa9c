#pragma once
// The editors' own controls: a drop-down list whose items carry integer
// codes and which selects items by a typed prefix shown in a small coloured
// label inside the box; and a scroll box that reports vertical scrolling to
// its form once the scroll has been carried out.
#include <QColor>
#include <QComboBox>
#include <QLabel>
#include <QScrollArea>
#include <QStringList>
#include <optional>

// One type-ahead step over the item texts: the selection and the typed
// prefix after the key (Backspace is the character 8).
struct TZTypeAheadStep
{
    int ItemIndex = -1;
    QString Prefix;
    bool Beep = false; // the key matched no item; nothing changed
};
TZTypeAheadStep ZTypeAheadStep(const QStringList &items, int itemIndex, const QString &prefix, QChar key);

class TField;
class TZComboBox;

// The type-ahead label: shows the typed prefix inside its combo box.
class TZCBLabel : public QLabel
{
    Q_OBJECT
public:
    explicit TZCBLabel(QWidget *parent = nullptr);

    void SetCB(TZComboBox *box);
    void Clear();
    void SetLabelColor(const QColor &color);
    // Consumes one character key of the box (Backspace included).
    void ZKeyPress(QChar key);

private:
    TZComboBox *FCB = nullptr;
};

class TZComboBox : public QComboBox
{
    Q_OBJECT
public:
    explicit TZComboBox(QWidget *parent = nullptr);

    void AddItem(const QString &text, qint32 code);
    void Clear();
    void ZClear();

    int ZIndexOfObject(qint32 code) const;
    std::optional<qint32> ZItemObject() const;
    QString ZItemTextOfCD(qint32 code) const;
    void ZSetIndexFromCD(qint32 code);
    // The same by a field's integer value; a null field counts as code -1.
    QString ZItemTextOfField(const TField *field) const;
    void ZSetIndexFromField(const TField *field);
    QStringList ItemTexts() const;

    bool ZLabel_Off() const { return FZLabel_Off; }
    void SetZLabel_Off(bool off);
    // No caller in this program; kept as part of the unit's named interface.
    QColor ZLabelColor() const { return FZLabelColor; }
    void SetZLabelColor(const QColor &color);
    // No caller in this program; kept as part of the unit's named interface.
    bool ZOnlyDropDown() const { return FZOnlyDropDown; }
    void SetZOnlyDropDown(bool only);

    TZCBLabel *ZLabel() const { return FZLabel; }
    // No caller in this program; kept as part of the unit's named interface.
    int ZBeforeItemIndex() const { return FZBeforeItemIndex; }

    // Selects an item as the user does: the change event follows.
    void SelectByUser(int index);

signals:
    // The user chose an item (the box's change event).
    void Change();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void OnIndexChanged();
    bool HandlePopupKey(QKeyEvent *event);

    bool FZLabel_Off = false;
    QColor FZLabelColor = QColor(Qt::cyan);
    bool FZOnlyDropDown = false;
    TZCBLabel *FZLabel = nullptr;
    int FZBeforeItemIndex = -1;
    bool FSelectingByKey = false;
};

// A scroll area that reports each vertical scroll after it is carried out.
class TZScrollBox : public QScrollArea
{
    Q_OBJECT
public:
    explicit TZScrollBox(QWidget *parent = nullptr);

signals:
    void ZVScroll(int position);
};
