/*
 * A fixed-size dialog that asks for a territory code. The edit holds at most six characters, and
 * an event filter on it lets only digit keystrokes through. The edit is also handed to
 * TZEnterMovesFocus. OK closes the dialog only when the text parses as an integer; otherwise it
 * shows an error and stays open.
 */
#include "reports_library/MedStatParams.h"
#include "foundation/ZDialogs.h"
#include "foundation/ZEnterMovesFocus.h"
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmMedStatParams::TfrmMedStatParams(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Параметры выгрузки в МедСтат"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    Label_TerrCd = new QLabel(QStringLiteral("Код территории:"), this);
    Edit_TerrCd = new QLineEdit(this);
    Edit_TerrCd->setAlignment(Qt::AlignRight);
    Edit_TerrCd->setMaxLength(6);
    Edit_TerrCd->installEventFilter(this);
    (new TZEnterMovesFocus(this, {}))->Watch(Edit_TerrCd);
    Label_TerrCd->setBuddy(Edit_TerrCd);
    BitBtn_Ok = new QPushButton(ZCaptionOk, this);
    BitBtn_Cancel = new QPushButton(ZCaptionCancel, this);
    // With auto-default off, neither button becomes the dialog's default, so Enter in the edit
    // does not click OK or Cancel.
    BitBtn_Ok->setAutoDefault(false);
    BitBtn_Cancel->setAutoDefault(false);
    connect(BitBtn_Ok, &QPushButton::clicked, this, &TfrmMedStatParams::accept);
    connect(BitBtn_Cancel, &QPushButton::clicked, this, &TfrmMedStatParams::reject);

    auto *Panel_D = new QHBoxLayout; // the label and the edit
    Panel_D->addWidget(Label_TerrCd);
    Panel_D->addWidget(Edit_TerrCd);
    auto *Panel_B_R = new QHBoxLayout; // the buttons, on the right
    Panel_B_R->addStretch(1);
    Panel_B_R->addWidget(BitBtn_Ok);
    Panel_B_R->addWidget(BitBtn_Cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(Panel_D);
    layout->addLayout(Panel_B_R);
    // SetFixedSize sizes the dialog to its layout's size hint and keeps the user from resizing it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TfrmMedStatParams::Load(const QString &ATerrCdAsStr)
{
    Edit_TerrCd->setText(ATerrCdAsStr);
}

bool TfrmMedStatParams::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != Edit_TerrCd || event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    // Returning false lets the key reach the edit, so Backspace always works.
    if (key->key() == Qt::Key_Backspace)
        return false;
    // Keys that type nothing (arrows, Delete) pass; of typed characters only digits.
    const QString text = key->text();
    if (text.isEmpty())
        return false;
    // Returning true swallows the key. For example, "7" passes, while "a" or "-" is dropped.
    return !(text.size() == 1 && QStringLiteral("0123456789").contains(text.at(0)));
}

void TfrmMedStatParams::accept()
{
    bool isInteger = false;
    // Only success matters here; the value itself is not kept. An empty edit fails, so it raises
    // the error, while "007" parses and is accepted.
    Edit_TerrCd->text().toInt(&isInteger);
    if (!isInteger) {
        ZShowErrorBox(QStringLiteral("Неверный код территории!"));
        // Focus goes back to the edit for correction; QDialog::accept is never reached, so the
        // dialog stays open.
        Edit_TerrCd->setFocus();
        return;
    }
    QDialog::accept();
}
