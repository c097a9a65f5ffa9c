/*
 * Shows the program's message dialogs and message boxes and turns result notes into them. Each
 * public call builds a TZMessageRequest: a dialog from a TMsgDlgType and a set of buttons, or a
 * box from MB_ flags. ZShow then routes the request to the sink installed by ZSetMessageSink, or
 * to the Qt sink when none is installed. The Qt sink builds a TZMessageForm, places it with
 * ZMsgDlgPosition and runs it modally. Without a GUI it logs the message and returns
 * ZCautiousAnswer instead. English titles and button captions are replaced by Russian ones through
 * two tables. TZRecordingMessageSink installs itself while it lives, so recorders that are nested
 * must end in reverse order.
 */
#include "foundation/ZDialogs.h"
#include "foundation/ZControlGroups.h"
#include "foundation/ZDesktopOpen.h"
#include "foundation/ZWinUtils.h"
#include "platform/core/UserFolders.h"
#include "platform/report/ZSaveFileName.h"
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <algorithm>
#include <functional>

namespace {

// Pairs an English text with the Russian text shown in its place; the Russian literal is read back
// as UTF-8.
struct TZTitleRow
{
    const char *English;
    const char *Russian;
};

const TZTitleRow ZDlgTitles[] = {
    {"Confirm", "Подтвердите"},
    {"Information", "Сообщение"},
    {"Warning", "Предупреждение"},
    {"Error", "Ошибка"},
};

// The keys are compared upper-cased against ZNormalizeButtonCaption's output, so "NoToAll" matches
// "N&o to All" from ZDlgButtonDef, because both become "NOTOALL".
const TZTitleRow ZDlgButtonCaptions[] = {
    {"Yes", "Да"},           {"No", "Нет"},           {"OK", "OK"},          {"Cancel", "Отмена"},
    {"Abort", "Прервать"},   {"Retry", "Повтор"},     {"Ignore", "Пропуск"}, {"All", "Все"},
    {"NoToAll", "Нет Всем"}, {"YesToAll", "Да Всем"}, {"Help", "Помощь"},
};

// The platform's own caption and modal result of each dialog button, with
// the OK and Cancel captions the program sets for the whole process.
struct TZDlgButtonDef
{
    QString Caption;
    int Result;
};

// mbHelp maps to mrNone, so TZMessageForm connects no click handler to it and the button closes
// nothing.
TZDlgButtonDef ZDlgButtonDef(TMsgDlgBtn button)
{
    switch (button) {
    case mbYes:
        return {QStringLiteral("&Yes"), mrYes};
    case mbNo:
        return {QStringLiteral("&No"), mrNo};
    case mbOK:
        return {ZCaptionOk, mrOk};
    case mbCancel:
        return {ZCaptionCancel, mrCancel};
    case mbAbort:
        return {QStringLiteral("&Abort"), mrAbort};
    case mbRetry:
        return {QStringLiteral("&Retry"), mrRetry};
    case mbIgnore:
        return {QStringLiteral("&Ignore"), mrIgnore};
    case mbAll:
        return {QStringLiteral("&All"), mrAll};
    case mbNoToAll:
        return {QStringLiteral("N&o to All"), mrNoToAll};
    case mbYesToAll:
        return {QStringLiteral("Yes to &All"), mrYesToAll};
    case mbHelp:
        return {QStringLiteral("&Help"), mrNone};
    }
    return {QString(), mrNone};
}

// mtCustom falls back to the application's display name, which ZRussianDlgTitle leaves unchanged
// unless it equals one of the English titles.
QString ZDlgEnglishTitle(TMsgDlgType dlgType)
{
    switch (dlgType) {
    case mtWarning:
        return QStringLiteral("Warning");
    case mtError:
        return QStringLiteral("Error");
    case mtInformation:
        return QStringLiteral("Information");
    case mtConfirmation:
        return QStringLiteral("Confirm");
    case mtCustom:
        break;
    }
    return QGuiApplication::applicationDisplayName();
}

// Only the first ampersand is dropped, but every space is removed; for example, "Yes to &All"
// becomes "YESTOALL".
QString ZNormalizeButtonCaption(const QString &caption)
{
    QString s = caption;
    const qsizetype amp = s.indexOf(QLatin1Char('&'));
    if (amp >= 0)
        s.remove(amp, 1);
    s.remove(QLatin1Char(' '));
    return s.toUpper();
}

// Captions and results of a message box's buttons for its MB_ flags.
void ZBoxButtons(int flags, QStringList &captions, QList<int> &results)
{
    const QString yes = QStringLiteral("Да");
    const QString no = QStringLiteral("Нет");
    // The low nibble selects the button set; any value other than these three, MB_OK included,
    // gives a single OK button.
    switch (flags & 0x0F) {
    case MB_OKCANCEL:
        captions = {ZCaptionOk, ZCaptionCancel};
        results = {IDOK, IDCANCEL};
        break;
    case MB_YESNOCANCEL:
        captions = {yes, no, ZCaptionCancel};
        results = {IDYES, IDNO, IDCANCEL};
        break;
    case MB_YESNO:
        captions = {yes, no};
        results = {IDYES, IDNO};
        break;
    default:
        captions = {ZCaptionOk};
        results = {IDOK};
        break;
    }
}

// The result Esc and the window's close box give, or -1 when the box can
// only be closed with one of its buttons.
int ZEscapeResult(const TZMessageRequest &request)
{
    // A box with Cancel answers IDCANCEL and a box with only OK answers IDOK; a Yes/No box gets
    // -1, so reject() ignores Esc and the close box.
    if (request.Kind == TZMessageRequest::kBox) {
        if (request.Results.contains(IDCANCEL))
            return IDCANCEL;
        return request.Results == QList<int>{IDOK} ? IDOK : -1;
    }
    // A dialog tries Cancel, then No, then OK; when it has none of them, mrCancel is returned even
    // though no button carries it.
    for (int r : {int(mrCancel), int(mrNo), int(mrOk)})
        if (request.Results.contains(r))
            return r;
    return mrCancel;
}

// Returns the first OK button, else the first Yes button, else index 0. TZMessageForm calls this
// only when there is at least one button.
int ZDefaultButtonIndex(const TZMessageRequest &request)
{
    for (int r : {int(mrOk), int(mrYes)}) { // IDOK and IDYES have the same values
        const qsizetype i = request.Results.indexOf(r);
        if (i >= 0)
            return int(i);
    }
    return 0;
}

QStyle::StandardPixmap ZRequestIcon(const TZMessageRequest &request, bool &hasIcon)
{
    // hasIcon starts true and is cleared only on the fall-through, so every return inside the
    // switches reports an icon.
    hasIcon = true;
    if (request.Kind == TZMessageRequest::kDialog) {
        switch (request.DlgType) {
        case mtWarning:
            return QStyle::SP_MessageBoxWarning;
        case mtError:
            return QStyle::SP_MessageBoxCritical;
        case mtInformation:
            return QStyle::SP_MessageBoxInformation;
        case mtConfirmation:
            return QStyle::SP_MessageBoxQuestion;
        case mtCustom:
            break;
        }
    } else {
        // The icon bits form the second nibble, and each MB_ICON value is compared against the
        // whole nibble.
        switch (request.Flags & 0xF0) {
        case MB_ICONERROR:
            return QStyle::SP_MessageBoxCritical;
        case MB_ICONQUESTION:
            return QStyle::SP_MessageBoxQuestion;
        case MB_ICONWARNING:
            return QStyle::SP_MessageBoxWarning;
        case MB_ICONINFORMATION:
            return QStyle::SP_MessageBoxInformation;
        default:
            break;
        }
    }
    hasIcon = false;
    return QStyle::SP_CustomBase;
}

// The program's message window: icon, text and a centred row of buttons,
// laid out by the line count of the text.
class TZMessageForm : public QDialog
{
public:
    TZMessageForm(const TZMessageRequest &request, QWidget *parent)
        : QDialog(parent), FEscapeResult(ZEscapeResult(request))
    {
        setObjectName(QStringLiteral("ZMessageForm"));
        setWindowTitle(request.Title);
        if (request.TopMost)
            setWindowFlag(Qt::WindowStaysOnTopHint);
        BuildContents(request);
    }

    // With no escape result, Esc and the close box do nothing, because QDialog's own reject is
    // never called.
    void reject() override
    {
        if (FEscapeResult >= 0)
            done(FEscapeResult);
    }

private:
    static constexpr int kMargin = 12;
    static constexpr int kIconSize = 32;
    static constexpr int kButtonSpacing = 8;
    static constexpr int kMinButtonWidth = 75;

    void BuildContents(const TZMessageRequest &request)
    {
        // screen() can still be unset before the form is shown; 1024 is used only when no screen
        // is known at all.
        QScreen *shownOn = screen() ? screen() : QGuiApplication::primaryScreen();
        const int screenWidth = shownOn ? shownOn->geometry().width() : 1024;
        int right = 0;

        int labelLeft = kMargin;
        bool hasIcon = false;
        const QStyle::StandardPixmap iconKind = ZRequestIcon(request, hasIcon);
        if (hasIcon) {
            auto *image = new QLabel(this);
            image->setPixmap(style()->standardIcon(iconKind, nullptr, this).pixmap(kIconSize, kIconSize));
            image->setGeometry(kMargin, kMargin - 4, kIconSize, kIconSize);
            labelLeft += kIconSize + kMargin;
        }

        // The line count comes from the CRLF pairs of the original text, before they are converted
        // below. It only steers the label shift and the button gap.
        const int lineCount = ZMsgLineCount(request.Text);
        QString shown = request.Text;
        shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        auto *label = new QLabel(this);
        label->setObjectName(QStringLiteral("Message"));
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        label->setText(shown);
        // The wrapping width is half the screen but at least 200; a screen 1920 wide gives 960.
        const int maxTextWidth = std::max(200, screenWidth / 2);
        const QRect textRect =
            QFontMetrics(label->font())
                .boundingRect(QRect(0, 0, maxTextWidth, 1 << 20), Qt::AlignLeft | Qt::TextWordWrap, shown);
        // The label's top moves by ZMsgLabelShift: +2 for one line, -2 for two lines and -4 for
        // more.
        label->setGeometry(labelLeft, kMargin + ZMsgLabelShift(lineCount), textRect.width() + 2, textRect.height());
        const int labelBottom = label->y() + label->height();
        right = label->x() + label->width();

        QList<QPushButton *> buttons;
        int rowWidth = 0;
        for (qsizetype i = 0; i < request.Buttons.size(); ++i) {
            auto *button = new QPushButton(request.Buttons.at(i), this);
            // A caption without a matching result gets mrNone and therefore no handler.
            const int result = request.Results.value(i, mrNone);
            if (result != mrNone)
                connect(button, &QPushButton::clicked, this, [this, result] { done(result); });
            // Each button is at least 75 wide, and rowWidth adds 8 between neighbours, so three
            // 75-wide buttons give 241.
            button->resize(std::max(kMinButtonWidth, button->sizeHint().width()), button->sizeHint().height());
            rowWidth += button->width() + (buttons.isEmpty() ? 0 : kButtonSpacing);
            buttons.append(button);
        }
        if (!buttons.isEmpty()) {
            buttons.at(ZDefaultButtonIndex(request))->setDefault(true);
            buttons.at(ZDefaultButtonIndex(request))->setFocus();
        }

        // The form takes the widest of three values: the text block plus its margin, the button
        // row with both margins, and the title text.
        const int width = std::max({right + kMargin, rowWidth + 2 * kMargin, ZTitleBarWidth(request.Title, font())});
        // The row is centred; with a width of 300 and a rowWidth of 158, the first button starts
        // at x 71.
        int x = (width - rowWidth) / 2;
        int buttonBottom = labelBottom;
        for (QPushButton *button : buttons) {
            // Each button's top is the label's bottom plus 20, 12 or 10, chosen by line count.
            // buttonBottom keeps the last button's bottom, or the label's bottom when there are no
            // buttons.
            button->move(x, labelBottom + ZMsgButtonGap(lineCount));
            x += button->width() + kButtonSpacing;
            buttonBottom = button->y() + button->height();
        }

        // The outer height includes the title bar, which the window system adds.
        const int titleBar = style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this);
        // ZMsgFormHeight adds 42 below the buttons; buttons ending at 100 with a 20-pixel title
        // bar give a fixed height of 122.
        setFixedSize(width, ZMsgFormHeight(buttonBottom) - titleBar);
    }

    int FEscapeResult;
};

QWidget *ZAnchorWindow(const TZMessageRequest &request)
{
    // The parent's top-level window is used; without a parent, the active window is used, which
    // may be null.
    if (request.Parent)
        return request.Parent->window();
    return QApplication::activeWindow();
}

// The sink that really shows the boxes.
class TZQtMessageSink : public IZMessageSink
{
public:
    int Show(const TZMessageRequest &request) override
    {
        // A program without a GUI (the stand-in server, a console tool) logs
        // the message and takes the most cautious answer instead of aborting.
        if (!qobject_cast<QApplication *>(QCoreApplication::instance())) {
            qWarning("%s: %s", qUtf8Printable(request.Title), qUtf8Printable(request.Text));
            return ZCautiousAnswer(request);
        }
        QWidget *anchor = ZAnchorWindow(request);
        int result;
        {
            TZMessageForm form(request, anchor);
            // A hidden anchor counts as none, and the form is then centred on the primary screen.
            const bool anchorShown = anchor && anchor->isVisible();
            QScreen *screen = anchorShown ? anchor->screen() : QGuiApplication::primaryScreen();
            if (screen)
                form.move(
                    ZMsgDlgPosition(form.size(), anchorShown ? anchor->frameGeometry() : QRect(), screen->geometry()));
            // The form lives in its own scope, so it is destroyed before the pending events are
            // processed.
            result = form.exec();
        }
        QCoreApplication::processEvents();
        return result;
    }
};

TZQtMessageSink ZQtSink;
// When ZSink is set, it receives every request and the Qt sink is not used.
IZMessageSink *ZSink = nullptr;

int ZShow(const TZMessageRequest &request)
{
    return (ZSink ? ZSink : &ZQtSink)->Show(request);
}

using TZButtonResults = QList<std::pair<QString, int>>;

int ZShowDialogOf(const QString &text, TMsgDlgType dlgType, const TZButtonResults &buttons, bool topMost)
{
    TZMessageRequest request;
    request.Kind = TZMessageRequest::kDialog;
    // The title comes from the dialog type and is then translated; the buttons keep the caller's
    // order and results.
    request.Title = ZRussianDlgTitle(ZDlgEnglishTitle(dlgType));
    request.Text = text;
    request.DlgType = dlgType;
    request.TopMost = topMost;
    for (const auto &[caption, result] : buttons) {
        request.Buttons.append(caption);
        request.Results.append(result);
    }
    return ZShow(request);
}

int ZShowDialog(const QString &text, TMsgDlgType dlgType, const TMsgDlgButtons &buttons, bool topMost)
{
    // A set of buttons: each once, in the platform's order.
    TZButtonResults shown;
    // Walking the enumeration from mbYes to mbHelp makes the set's order irrelevant and adds each
    // button at most once.
    for (int b = mbYes; b <= mbHelp; ++b) {
        if (!buttons.contains(TMsgDlgBtn(b)))
            continue;
        const TZDlgButtonDef def = ZDlgButtonDef(TMsgDlgBtn(b));
        shown.append({ZRussianButtonCaption(def.Caption), def.Result});
    }
    return ZShowDialogOf(text, dlgType, shown, topMost);
}

int ZShowBox(QWidget *parent, const QString &text, const QString &caption, int flags, bool topMost)
{
    TZMessageRequest request;
    request.Kind = TZMessageRequest::kBox;
    request.Title = caption;
    request.Text = text;
    request.Flags = flags;
    request.Parent = parent;
    request.TopMost = topMost;
    // Buttons and results are derived from the flags here, so any sink sees the same lists that
    // the form would show.
    ZBoxButtons(flags, request.Buttons, request.Results);
    return ZShow(request);
}

const QString ZConfirmCaption = QStringLiteral("Подтвердите");

// Shows the notes in their order; whether the step was done.
bool ZShowNotes(const TZResult &AResult, const std::function<void(const TZNote &)> &AShow)
{
    // Every note is shown even when the result failed; the return value is only the Ok flag.
    for (const TZNote &note : AResult.Notes)
        AShow(note);
    return AResult.Ok;
}

} // namespace

IZMessageSink::~IZMessageSink() = default;

// Tries mrCancel, mrNo and mrOk in that order, then the first result, and gives mrCancel when
// there are no results.
int ZCautiousAnswer(const TZMessageRequest &request)
{
    for (int r : {int(mrCancel), int(mrNo), int(mrOk)})
        if (request.Results.contains(r))
            return r;
    return request.Results.value(0, mrCancel);
}

// Returns the previous sink so that it can be restored; passing null brings back the Qt sink.
IZMessageSink *ZSetMessageSink(IZMessageSink *sink)
{
    IZMessageSink *previous = ZSink;
    ZSink = sink;
    return previous;
}

int ZShowMessage(const TZMessageRequest &request)
{
    return ZShow(request);
}

// Installing the recorder in the member initialiser makes it active from construction; the
// destructor restores whatever sink was active before.
TZRecordingMessageSink::TZRecordingMessageSink() : FPrevious(ZSetMessageSink(this)) {}

TZRecordingMessageSink::~TZRecordingMessageSink()
{
    ZSetMessageSink(FPrevious);
}

void TZRecordingMessageSink::Script(const QList<int> &answers)
{
    FAnswers = answers;
}

void TZRecordingMessageSink::SetDefaultAnswer(int answer)
{
    FDefaultAnswer = answer;
}

// Drops the recorded requests and the scripted answers but keeps the default answer.
void TZRecordingMessageSink::Clear()
{
    FShown.clear();
    FAnswers.clear();
}

// Every request is recorded first. The answer is then the next scripted one, else a non-negative
// default, else mrOk when it is offered or there are no results, else the first result.
int TZRecordingMessageSink::Show(const TZMessageRequest &request)
{
    FShown.append(request);
    if (!FAnswers.isEmpty())
        return FAnswers.takeFirst();
    if (FDefaultAnswer >= 0)
        return FDefaultAnswer;
    if (request.Results.isEmpty() || request.Results.contains(mrOk)) // mrOk == IDOK
        return mrOk;
    return request.Results.first();
}

// The match is exact and case-sensitive, and an unmatched title is returned unchanged.
QString ZRussianDlgTitle(const QString &englishTitle)
{
    for (const TZTitleRow &row : ZDlgTitles)
        if (englishTitle == QLatin1String(row.English))
            return QString::fromUtf8(row.Russian);
    return englishTitle;
}

QString ZRussianButtonCaption(const QString &caption)
{
    // Normalising first means "&Cancel", "Cancel" and "CANCEL" all find the same row; unmatched
    // captions stay as given.
    const QString key = ZNormalizeButtonCaption(caption);
    for (const TZTitleRow &row : ZDlgButtonCaptions)
        if (key == QString::fromLatin1(row.English).toUpper())
            return QString::fromUtf8(row.Russian);
    return caption;
}

// Counts CRLF pairs only, so a lone LF does not add a line; "a\r\nb\r\nc" gives 3.
int ZMsgLineCount(const QString &text)
{
    int count = 1;
    for (qsizetype i = 0; i + 2 < text.size(); ++i)
        if (text.at(i) == QLatin1Char('\r') && text.at(i + 1) == QLatin1Char('\n'))
            ++count;
    return count;
}

int ZMsgLabelShift(int lineCount)
{
    if (lineCount == 1)
        return 2;
    return lineCount == 2 ? -2 : -4;
}

int ZMsgButtonGap(int lineCount)
{
    if (lineCount == 1)
        return 20;
    return lineCount == 2 ? 12 : 10;
}

int ZMsgFormHeight(int buttonBottom)
{
    return buttonBottom + 42;
}

namespace {

// Centres the dialog on the anchor, then clamps it to the screen; with centre 100, size 300 and a
// screen starting at 0 and 1920 wide, -50 becomes 0.
int ZCentredOnAxis(int centre, int size, int screenStart, int screenSize)
{
    int pos = centre - size / 2;
    if (pos < screenStart)
        pos = screenStart;
    else if (pos > screenStart + screenSize - size)
        pos = screenStart + screenSize - size;
    return pos;
}

} // namespace

QPoint ZMsgDlgPosition(const QSize &dialog, const QRect &activeForm, const QRect &screen)
{
    // Without a valid anchor rectangle, the dialog is centred on the screen with no clamping.
    if (!activeForm.isValid())
        return {screen.x() + (screen.width() - dialog.width()) / 2,
                screen.y() + (screen.height() - dialog.height()) / 2};
    const int cx = activeForm.x() + activeForm.width() / 2;
    const int cy = activeForm.y() + activeForm.height() / 2;
    return {ZCentredOnAxis(cx, dialog.width(), screen.x(), screen.width()),
            ZCentredOnAxis(cy, dialog.height(), screen.y(), screen.height())};
}

int ZMessageDlg(const QString &text, TMsgDlgType dlgType, const TMsgDlgButtons &buttons)
{
    return ZShowDialog(text, dlgType, buttons, false);
}

int ZMessageDlgButtons(const QString &text, TMsgDlgType dlgType, const QList<std::pair<QString, int>> &buttons)
{
    return ZShowDialogOf(text, dlgType, buttons, false);
}

void ZShowInfo(const QString &text)
{
    // Info and error dialogs stay on top, while the captioned boxes below are not topmost.
    ZShowDialog(text, mtInformation, {mbOK}, true);
}

void ZShowError(const QString &text)
{
    ZShowDialog(text, mtError, {mbOK}, true);
}

int ZMessageBox(const QString &text, const QString &caption, int flags)
{
    // With no parent, the box anchors to the active window and stays on top.
    return ZShowBox(nullptr, text, caption, flags, true);
}

int ZConfirm(const QString &text)
{
    return ZMessageBox(text, ZConfirmCaption, MB_YESNO);
}

int ZConfirmCancel(const QString &text)
{
    return ZMessageBox(text, ZConfirmCaption, MB_YESNOCANCEL);
}

void ZMessageBoxError(QWidget *application, const QString &text)
{
    ZShowBox(application, text, QStringLiteral("СООБЩЕНИЕ ОБ ОШИБКЕ"), MB_OK, false);
}

void ZShowErrorBox(const QString &text)
{
    ZMessageBoxError(nullptr, text);
}

void ZMessageBoxInfo(QWidget *application, const QString &text)
{
    ZShowBox(application, text, QStringLiteral("ИНФОРМАЦИОННОЕ СООБЩЕНИЕ"), MB_OK, false);
}

void ZShowWarning(QWidget *application, const QString &text)
{
    ZShowBox(application, text, QStringLiteral("ПРЕДУПРЕЖДЕНИЕ"), MB_OK, false);
}

void ZShowWarningBox(const QString &text)
{
    ZShowWarning(nullptr, text);
}

quint16 ZConfirmBox(QWidget *application, const QString &text)
{
    // The box's result is narrowed to 16 bits.
    return quint16(ZShowBox(application, text, ZConfirmCaption, MB_YESNO, true));
}

namespace {

// A note in the box with the fixed caption of its kind.
void ShowNoteInBox(const TZNote &ANote, QWidget *AParent)
{
    switch (ANote.Kind) {
    case TZNote::nkInfo:
        ZMessageBoxInfo(AParent, ANote.Text);
        break;
    case TZNote::nkWarning:
        ZShowWarning(AParent, ANote.Text);
        break;
    case TZNote::nkError:
        ZMessageBoxError(AParent, ANote.Text);
        break;
    }
}

} // namespace

bool ZShowResult(const TZResult &AResult)
{
    return ZShowNotes(AResult, [](const TZNote &ANote) {
        // Notes in box form use the captioned boxes; the others use dialogs, except warnings,
        // which go to a box.
        if (ANote.Form == TZNote::nfBox) {
            ShowNoteInBox(ANote, nullptr);
            return;
        }
        switch (ANote.Kind) {
        case TZNote::nkInfo:
            ZShowInfo(ANote.Text);
            break;
        case TZNote::nkWarning:
            ZShowWarningBox(ANote.Text);
            break;
        case TZNote::nkError:
            ZShowError(ANote.Text);
            break;
        }
    });
}

bool ZShowResultBox(const TZResult &AResult, QWidget *AParent)
{
    return ZShowNotes(AResult, [AParent](const TZNote &ANote) { ShowNoteInBox(ANote, AParent); });
}

void ZShowWrittenDocument(const QString &AFilePath)
{
    // The user is offered to save a copy only when opening the file fails.
    if (ZOpenDocument(AFilePath))
        return;
    const int answer = ZMessageDlgButtons(
        QStringLiteral("Файл сохранен: %1\r\nНа этом компьютере нет программы, открывающей файлы этого типа.")
            .arg(QDir::toNativeSeparators(AFilePath)),
        mtInformation, {{QStringLiteral("Сохранить как..."), mrYes}, {QStringLiteral("OK"), mrOk}});
    // Only the "save as" button, which carries mrYes, goes on; OK and Esc end here.
    if (answer != mrYes)
        return;
    const QFileInfo written(AFilePath);
    const QString suffix = written.suffix();
    // The copy is proposed in the documents folder under the written file's name; for the suffix
    // xlsx the filter is *.xlsx, labelled with XLSX.
    const QString target =
        ZAskSaveFileName(nullptr, QStringLiteral("Сохранить как"), QDir(ZDocumentsDir()).filePath(written.fileName()),
                         QStringLiteral("Файлы %1 (*.%2)").arg(suffix.toUpper(), suffix), suffix);
    // An empty choice means the user cancelled; otherwise the copy's notice or its refusal is
    // shown.
    if (!target.isEmpty())
        ZShowResult(ZCopyDocument(AFilePath, target));
}

bool ZCheckFilled_Page(QWidget *AControl, const QString &AMessage, QTabWidget *APageControl, QWidget *ATabSheet)
{
    if (!ZIsControlEmpty(AControl))
        return true;
    // An empty message still moves focus but shows no error.
    if (!AMessage.isEmpty())
        ZShowError(AMessage);
    // The tab sheet is passed only together with a page control.
    ZSetActivePageAndFocus(AControl, APageControl, APageControl ? ATabSheet : nullptr);
    return false;
}

bool ZCheckFilled(QWidget *AControl, const QString &AMessage)
{
    return ZCheckFilled_Page(AControl, AMessage, nullptr, nullptr);
}

bool ZCheckCondition(QWidget *AButton, bool ACondition, const QString &AMessage)
{
    // When the condition fails, the error is shown and focus moves to AButton.
    if (ACondition)
        return true;
    ZShowError(AMessage);
    ZFocusControl(AButton);
    return false;
}

int ZConfirmCancelBox(QWidget *application, const QString &text)
{
    return ZShowBox(application, text, ZConfirmCaption, MB_YESNOCANCEL, false);
}

QString ZDeleteChars(const QString &text, QChar character)
{
    // Removes every occurrence of the character from a copy; the input stays unchanged.
    return QString(text).remove(character);
}
