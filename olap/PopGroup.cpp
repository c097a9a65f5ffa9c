/*
 * Edits the five single years of one five-year group of the population editor. It reads CD, G0..G4
 * and GInall from the owner's current view at its current row. Load fills the fields from those
 * values, then sets read-only state and focus by mode; every keystroke in a year recomputes the
 * disabled total. ZValidate demands all five years in edit mode. ZSaveData writes only when some
 * year differs and the owner can locate its data row, updating both the view and the age slots of
 * the owner's data set. ZPopNumberEdit builds the digit-only fields that this dialog and the other
 * population dialogs share.
 */
#include "olap/PopGroup.h"
#include "foundation/ZDialogs.h"
#include "foundation/ZEditModes.h"
#include "foundation/ZEncryptComp.h"
#include "olap/PopData.h"
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTimer>

namespace {

// Highlights a field while it has the focus, and selects its text.
class TFocusHighlight : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Installed only on the QLineEdit it highlights, so the cast holds; returning false lets
        // the edit still handle the focus change itself.
        auto *edit = static_cast<QLineEdit *>(watched);
        if (event->type() == QEvent::FocusIn) {
            QPalette palette = edit->palette();
            palette.setColor(QPalette::Base, QColor(255, 255, 200));
            edit->setPalette(palette);
            // Deferred by a zero timer so the selection runs after the focus change has been
            // handled.
            QTimer::singleShot(0, edit, &QLineEdit::selectAll);
        } else if (event->type() == QEvent::FocusOut) {
            // An empty palette returns the field to its default colours.
            edit->setPalette(QPalette());
        }
        return false;
    }
};

} // namespace

QLineEdit *ZPopNumberEdit(int maxLength, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setMaxLength(maxLength);
    // The pattern is \d{0,maxLength}, e.g. \d{0,6} for 6: digits only, no sign, and empty text is
    // accepted, which the dialogs' ZValidate then refuses in edit mode.
    edit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,%1}").arg(maxLength)), edit));
    // The filter is parented to the edit and is destroyed with it.
    edit->installEventFilter(new TFocusHighlight(edit));
    return edit;
}

TfrmPopGroup::TfrmPopGroup(TfrmPopData *owner, QWidget *parent) : TZFRoot_(parent, QSize(260, 210)), FOwner(owner)
{
    auto *grid = new QGridLayout(ZClientArea());
    // Row i holds the single year 5 * group + i; its label is set in ZLoadData.
    for (int i = 0; i < 5; ++i) {
        FLabels[i] = new QLabel(this);
        FMemos[i] = ZPopNumberEdit(6, this);
        grid->addWidget(FLabels[i], i, 0);
        grid->addWidget(FMemos[i], i, 1);
        connect(FMemos[i], &QLineEdit::textChanged, this, &TfrmPopGroup::Recount);
    }
    grid->addWidget(new QLabel(QStringLiteral("Всего:"), this), 5, 0);
    FInall = ZPopNumberEdit(7, this);
    // The total is derived from the five years and is never typed.
    FInall->setEnabled(false);
    grid->addWidget(FInall, 5, 1);
    SetZRoot_Controls_Widen(true);
    SetZRoot_Controls_Visible(true);
}

void TfrmPopGroup::Load(TZMode mode)
{
    TZFRoot_::Load(mode);
    ZLoadData();
    const TClientDataSet *view = FOwner->ZCurrentView();
    setWindowTitle(QStringLiteral("Возраст: ") + view->FieldByName(QStringLiteral("GName"))->AsString()
                   + (mode == mdVIEW ? QStringLiteral(" (просмотр)") : QStringLiteral(" (правка)")));
    for (QLineEdit *memo : FMemos)
        memo->setReadOnly(mode == mdVIEW);
    // In view mode the focus goes to the frame's cancel button, the way out of a read-only dialog.
    if (mode == mdEDIT)
        FMemos[0]->setFocus();
    else
        Root_BitBtn_Cancel()->setFocus();
    SetZIsLoad(true);
}

void TfrmPopGroup::ZLoadData()
{
    const TClientDataSet *view = FOwner->ZCurrentView();
    // CD is the group's index: group 3 labels its rows 15: to 19:.
    FGroup = view->FieldByName(QStringLiteral("CD"))->AsInteger();
    for (int i = 0; i < 5; ++i) {
        FLabels[i]->setText(QStringLiteral("%1:").arg(5 * FGroup + i));
        const TField *single = view->FieldByName(QStringLiteral("G%1").arg(i));
        // A null field shows as empty, so ZValidate makes the user fill it before saving.
        FMemos[i]->setText(single->IsNull() ? QString() : QString::number(single->AsInteger()));
    }
    const TField *inall = view->FieldByName(QStringLiteral("GInall"));
    FInall->setText(inall->IsNull() ? QString() : QString::number(inall->AsInteger()));
}

void TfrmPopGroup::Recount()
{
    // Empty text counts as 0 through toLongLong; e.g. 12, empty, 7, 0, 3 gives 22.
    qint64 sum = 0;
    for (QLineEdit *memo : FMemos)
        sum += memo->text().toLongLong();
    FInall->setText(QString::number(sum));
}

bool TfrmPopGroup::ZValidate()
{
    // View mode has nothing to check, so it always passes.
    if (Mode() != mdEDIT)
        return true;
    for (QLineEdit *memo : FMemos)
        if (memo->text().isEmpty()) {
            ZShowError(QStringLiteral("Введены не все данные!"));
            memo->setFocus();
            return false;
        }
    return true;
}

void TfrmPopGroup::ZSaveData()
{
    TClientDataSet *view = FOwner->ZCurrentView();
    bool changed = false;
    for (int i = 0; i < 5; ++i) {
        const TField *single = view->FieldByName(QStringLiteral("G%1").arg(i));
        // A null field counts as changed even when 0 is typed, so a first entry of zeros is still
        // saved.
        changed = changed || single->IsNull() || single->AsInteger() != FMemos[i]->text().toInt();
    }
    // Nothing is written when no year changed, or when the owner finds no data row for the page's
    // territory and sex.
    if (!changed || !FOwner->ZLocateData())
        return;
    FOwner->ZModified = true;
    view->Edit();
    for (int i = 0; i < 5; ++i)
        view->FieldByName(QStringLiteral("G%1").arg(i))->SetAsInteger(FMemos[i]->text().toInt());
    // GInall takes the dialog's running total, the sum of the five years.
    view->FieldByName(QStringLiteral("GInall"))->SetAsInteger(FInall->text().toInt());
    view->Post();
    TZClientDataSet *data = FOwner->ZDataSet();
    // The same five years also go into the age slots of the located data row: group 3 writes ages
    // 15 to 19.
    TZPopSlots ages = ZPopReadSlots(data);
    for (int i = 0; i < 5; ++i)
        ages[5 * FGroup + i] = FMemos[i]->text().toInt();
    ZPopWriteSlots(data, ages);
}

bool TfrmPopGroup::eventFilter(QObject *watched, QEvent *event)
{
    // FKeys gets the first look at every event; only what it does not take goes on to the frame.
    return FKeys.Take(watched, event) || TZFRoot_::eventFilter(watched, event);
}
