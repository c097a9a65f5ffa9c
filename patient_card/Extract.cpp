/*
 * Shows a patient's extract or registration card in a rich text editor and prints it through one
 * print routine shared by the whole program. The toolbar offers undo, select all, cut, copy, paste
 * and bold, italic and underline actions. Load fills the document according to the extract type.
 * SelectionChange then keeps the style buttons in step with the caret under the FUpdating flag, so
 * ApplyStyle does not write their states back. Printing is queued: the click disables the window,
 * and DoPrint runs later and enables it again on success or error.
 */
#include "patient_card/Extract.h"
#include "codec/ZSessionEnd.h"
#include "codec/ZSystem.h"
#include "foundation/ZControlGroups.h"
#include "foundation/ZDialogs.h"
#include "patient_card/ZExtract.h"
#include "patient_card/ZPatientInfo.h"
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QTextEdit>
#include <QToolBar>
#include <QVBoxLayout>
#include <exception>

namespace {

// A function-local static holds the routine. It stays empty until ZSetExtractPrint is called, and
// DoPrint reports an empty routine as a library that is not connected.
TZExtractPrint &Print()
{
    static TZExtractPrint print;
    return print;
}

// The program's own Exception type supplies its Message; any other std::exception supplies what(),
// decoded as UTF-8.
QString MessageOf(const std::exception &AError)
{
    const auto *own = dynamic_cast<const Exception *>(&AError);
    return own ? own->Message() : QString::fromUtf8(AError.what());
}

} // namespace

void ZSetExtractPrint(TZExtractPrint APrint)
{
    Print() = std::move(APrint);
}

TfrmExtract::TfrmExtract(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("ВЫПИСКА"));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
    resize(722, 496);
    setMinimumSize(738 - 16, 534 - 38);
    auto *layout = new QVBoxLayout(this);
    ToolBar = new QToolBar(this);
    // Each action shows its caption as its tooltip as well. Only the style actions are checkable,
    // so their checked state can mirror the format at the caret.
    const auto add = [this](const QString &hint, bool checkable) {
        QAction *action = ToolBar->addAction(hint);
        action->setToolTip(hint);
        action->setCheckable(checkable);
        return action;
    };
    UndoButton = add(QStringLiteral("Отменить"), false);
    // Undo starts disabled; the undoAvailable connection below keeps it in step with the document
    // after that.
    UndoButton->setEnabled(false);
    ToolBar->addSeparator();
    SelectAllButton = add(QStringLiteral("Выделить все"), false);
    ToolBar->addSeparator();
    CutButton = add(QStringLiteral("Удалить в буфер"), false);
    CopyButton = add(QStringLiteral("Копировать в буфер"), false);
    PasteButton = add(QStringLiteral("Вставить из буфера"), false);
    ToolBar->addSeparator();
    BoldButton = add(QStringLiteral("Полужирный"), true);
    ItalicButton = add(QStringLiteral("Курсив"), true);
    UnderlineButton = add(QStringLiteral("Подчеркивание"), true);
    layout->addWidget(ToolBar);

    RichEdit_EI = new QTextEdit(this);
    QFont font(QStringLiteral("Times New Roman"));
    font.setPixelSize(13);
    font.setBold(true);
    RichEdit_EI->setFont(font);
    RichEdit_EI->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    layout->addWidget(RichEdit_EI, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    SpeedButton_Print = new QPushButton(QStringLiteral("Печать"), this);
    BitBtn_Exit = new QPushButton(QStringLiteral("Выход"), this);
    SpeedButton_Print->setAutoDefault(false);
    BitBtn_Exit->setAutoDefault(false);
    buttons->addWidget(SpeedButton_Print);
    buttons->addWidget(BitBtn_Exit);
    layout->addLayout(buttons);

    connect(UndoButton, &QAction::triggered, RichEdit_EI, &QTextEdit::undo);
    connect(SelectAllButton, &QAction::triggered, this, [this] {
        RichEdit_EI->setFocus();
        RichEdit_EI->selectAll();
    });
    connect(CutButton, &QAction::triggered, RichEdit_EI, &QTextEdit::cut);
    connect(CopyButton, &QAction::triggered, RichEdit_EI, &QTextEdit::copy);
    connect(PasteButton, &QAction::triggered, RichEdit_EI, &QTextEdit::paste);
    // Toggling a style action, by the user or by SelectionChange, reaches ApplyStyle; FUpdating
    // tells the two cases apart.
    for (QAction *style : {BoldButton, ItalicButton, UnderlineButton})
        connect(style, &QAction::toggled, this, [this, style] { ApplyStyle(style); });
    connect(RichEdit_EI, &QTextEdit::selectionChanged, this, &TfrmExtract::SelectionChange);
    // Caret moves without a selection change the format at the caret but emit no selectionChanged,
    // so both signals refresh the buttons.
    connect(RichEdit_EI, &QTextEdit::cursorPositionChanged, this, &TfrmExtract::SelectionChange);
    connect(RichEdit_EI->document(), &QTextDocument::undoAvailable, UndoButton, &QAction::setEnabled);
    connect(SpeedButton_Print, &QPushButton::clicked, this, &TfrmExtract::SpeedButton_PrintClick);
    // Exit closes with mrCancel, while Escape in keyPressEvent closes with mrOk.
    connect(BitBtn_Exit, &QPushButton::clicked, this, [this] { done(mrCancel); });
    SelectionChange();
}

TfrmExtract::~TfrmExtract() = default;

void TfrmExtract::Load(TZMode AMode, TZExtractInfo *AZEI, TZExtractTP AZExtractTP)
{
    FMode = AMode;
    FZEI = AZEI;
    FZExtractTP = AZExtractTP;
    // The document is cleared before the mode check, so a mode other than view or edit leaves an
    // empty editor and the title the window already had.
    ZClearRichEdit(RichEdit_EI->document());
    QString title;
    FPatient_FIO.clear();
    FDocumentName.clear();
    // An empty name results when there is no extract info or it has no patient info.
    const QString fio = AZEI && AZEI->PI() ? AZEI->PI()->GetFIO() : QString();
    if (AZExtractTP == TZExtractTP::etExtract) {
        title = QStringLiteral("ВЫПИСКА");
        FDocumentName = QStringLiteral("Выписка ") + fio;
    }
    if (AZExtractTP == TZExtractTP::etRK) {
        title = QStringLiteral("РЕГИСТРАЦИОННАЯ КАРТА");
        // Only the registration card passes the patient's name to printing; an extract prints with
        // an empty name.
        FPatient_FIO = fio;
        FDocumentName = QStringLiteral("Регистрационная карта ") + fio;
    }
    if (AMode != mdVIEW && AMode != mdEDIT)
        return;
    setWindowTitle(title + (AMode == mdVIEW ? QStringLiteral(" (просмотр)") : QStringLiteral(" (редактирование)")));
    if (AZEI && AZExtractTP == TZExtractTP::etExtract)
        AZEI->LoadToRichEdit(RichEdit_EI->document());
    if (AZEI && AZExtractTP == TZExtractTP::etRK)
        AZEI->LoadToRichEdit_RK(RichEdit_EI->document(), foTextDoc);
    // Clearing the undo stack after loading keeps Undo from removing the loaded text.
    RichEdit_EI->document()->clearUndoRedoStacks();
    BitBtn_Exit->setEnabled(true);
    RichEdit_EI->setEnabled(true);
    // Put the registration number in view: the caret goes to the end of the
    // line before it.
    QTextCursor cursor(RichEdit_EI->document());
    const QTextCursor found =
        RichEdit_EI->document()->find(QStringLiteral("Регистрационный номер:"), 0, QTextDocument::FindWholeWords);
    // Example: the label found at position 120 puts the caret at 119. A missing label, or one at
    // position 0, leaves the caret at the start of the document.
    if (!found.isNull() && found.selectionStart() > 0)
        cursor.setPosition(found.selectionStart() - 1);
    RichEdit_EI->setTextCursor(cursor);
}

void TfrmExtract::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    RefreshCopyCut();
    RefreshUndo();
    ZFocusControl(RichEdit_EI);
}

void TfrmExtract::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        done(mrOk);
        return;
    }
    QDialog::keyPressEvent(event);
}

void TfrmExtract::SelectionChange()
{
    // Without this flag, setChecked would emit toggled and merge the caret's own format back into
    // the text.
    FUpdating = true;
    const QTextCharFormat format = RichEdit_EI->currentCharFormat();
    // Any weight at or above QFont::Bold, such as Black, checks the bold button.
    BoldButton->setChecked(format.fontWeight() >= QFont::Bold);
    ItalicButton->setChecked(format.fontItalic());
    UnderlineButton->setChecked(format.fontUnderline());
    FUpdating = false;
    RefreshCopyCut();
}

void TfrmExtract::RefreshCopyCut()
{
    const bool selected = RichEdit_EI->textCursor().hasSelection();
    CopyButton->setEnabled(selected);
    CutButton->setEnabled(selected);
}

void TfrmExtract::RefreshUndo()
{
    UndoButton->setEnabled(RichEdit_EI->document()->isUndoAvailable());
}

void TfrmExtract::ApplyStyle(QAction *AButton)
{
    if (FUpdating)
        return;
    // The fresh format carries only the toggled property, so the merge leaves the selection's
    // other properties as they are.
    QTextCharFormat format;
    const bool down = AButton->isChecked();
    if (AButton == BoldButton)
        format.setFontWeight(down ? QFont::Bold : QFont::Normal);
    if (AButton == ItalicButton)
        format.setFontItalic(down);
    if (AButton == UnderlineButton)
        format.setFontUnderline(down);
    RichEdit_EI->mergeCurrentCharFormat(format);
}

void TfrmExtract::SpeedButton_PrintClick()
{
    setEnabled(false);
    // The queued call lets the click handler return and the disabled state take effect before the
    // print routine runs.
    QMetaObject::invokeMethod(this, &TfrmExtract::DoPrint, Qt::QueuedConnection);
}

void TfrmExtract::DoPrint()
{
    // A library that is missing or fails must neither leave the window
    // disabled nor end the program: the error is shown and the user goes on.
    try {
        // The empty check sits inside the try so it reaches the user through the same error
        // message as a failing routine.
        if (!Print())
            throw EZRuntimeError(QStringLiteral("Библиотека отчетов не подключена!"));
        // Trimming drops the trailing space when the name is empty, e.g. "Выписка " becomes
        // "Выписка".
        Print()(RichEdit_EI, FPatient_FIO, FDocumentName.trimmed());
    } catch (const std::exception &error) {
        ZPassSessionEnd();
        ZShowError(QStringLiteral("Ошибка при формировании отчета!\n") + MessageOf(error));
    }
    // These two steps run after success and after an error alike, because the catch does not
    // rethrow.
    setEnabled(true);
    BitBtn_Exit->setFocus();
}
