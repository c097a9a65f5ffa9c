#pragma once
// Message routines: the program's own message dialog and the fixed-caption
// message boxes. Every box of the program goes through one replaceable sink:
// the real sink shows Qt dialogs, tests install TZRecordingMessageSink.
#include "platform/core/Controls.h"
#include "platform/core/TZResult.h"
#include "platform/win/WinApi.h"
#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>
#include <utility>

class QTabWidget;
class QWidget;

// The process-wide captions of the OK and Cancel buttons of every dialog the
// program builds (message boxes, input boxes).
inline const QString ZCaptionOk = QStringLiteral("Ok");
inline const QString ZCaptionCancel = QStringLiteral("Отмена");

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
enum TMsgDlgBtn { mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore, mbAll, mbNoToAll, mbYesToAll, mbHelp };
using TMsgDlgButtons = QList<TMsgDlgBtn>;

// One box as the sink is asked to show it.
struct TZMessageRequest
{
    enum TKind { kDialog, kBox };
    TKind Kind = kDialog;
    QString Title; // the Russian title as shown
    QString Text;
    QStringList Buttons;            // the button captions as shown, in order
    QList<int> Results;             // the result of each button, parallel to Buttons
    TMsgDlgType DlgType = mtCustom; // kDialog only
    int Flags = MB_OK;              // kBox only: the MB_ flags
    QWidget *Parent = nullptr;
    bool TopMost = false; // kept above the program's stay-on-top windows
};

// Shows a box and returns its result: a TModalResult for kDialog, an ID
// value (IDOK, IDYES, ...) for kBox.
class IZMessageSink
{
public:
    virtual ~IZMessageSink();
    virtual int Show(const TZMessageRequest &request) = 0;
};

// Installs a sink (nullptr restores the real Qt sink); returns the previous one.
IZMessageSink *ZSetMessageSink(IZMessageSink *sink);
// Shows a box through the installed sink and returns its result.
int ZShowMessage(const TZMessageRequest &request);

// The answer that changes least: Cancel, else No, else OK (IDCANCEL, IDNO,
// IDOK equal mrCancel, mrNo, mrOk), else the first button's.
int ZCautiousAnswer(const TZMessageRequest &request);

// A sink for tests: records every box and answers from a script. It installs
// itself on construction and restores the previous sink on destruction.
class TZRecordingMessageSink : public IZMessageSink
{
public:
    TZRecordingMessageSink();
    ~TZRecordingMessageSink() override;

    // Answers given in order; once used up, DefaultAnswer is given. Unless
    // set, that is mrOk / IDOK when the box offers it, else the result of its
    // first button (so an unscripted ZConfirm answers IDYES).
    void Script(const QList<int> &answers);
    void SetDefaultAnswer(int answer);

    const QList<TZMessageRequest> &Shown() const { return FShown; }
    void Clear();

    int Show(const TZMessageRequest &request) override;

private:
    QList<TZMessageRequest> FShown;
    QList<int> FAnswers;
    int FDefaultAnswer = -1;
    IZMessageSink *FPrevious = nullptr;
};

int ZMessageDlg(const QString &text, TMsgDlgType dlgType, const TMsgDlgButtons &buttons);
// The same with buttons of the program's own captions, each giving the
// modal result paired with it.
int ZMessageDlgButtons(const QString &text, TMsgDlgType dlgType, const QList<std::pair<QString, int>> &buttons);
void ZShowInfo(const QString &text);
void ZShowError(const QString &text);
int ZMessageBox(const QString &text, const QString &caption, int flags);
int ZConfirm(const QString &text);
int ZConfirmCancel(const QString &text);
void ZMessageBoxError(QWidget *application, const QString &text);
void ZShowErrorBox(const QString &text);
void ZMessageBoxInfo(QWidget *application, const QString &text);
void ZShowWarning(QWidget *application, const QString &text);
void ZShowWarningBox(const QString &text);
quint16 ZConfirmBox(QWidget *application, const QString &text);
int ZConfirmCancelBox(QWidget *application, const QString &text);
// Shows the result's notes in their order, each as an information, warning
// or error message in the note's form; whether the step was done.
bool ZShowResult(const TZResult &AResult);
// The same with each note in the captioned box of its kind (ZMessageBoxInfo,
// ZShowWarning, ZMessageBoxError) over AParent's window.
bool ZShowResultBox(const TZResult &AResult, QWidget *AParent = nullptr);
// A written export as the user gets it: opened with the desktop's program
// for its type (ZOpenDocument); where there is none the file stays where it
// was written, a box says where, and its "Сохранить как..." copies it where
// the user chooses (ZCopyDocument).
void ZShowWrittenDocument(const QString &AFilePath);

// ---- required fields of the editors
// True when the control is filled (ZIsControlEmpty); otherwise the message
// (when given) as an error, then the tab sheet made active (when both are
// given) and the control enabled and focused.
bool ZCheckFilled_Page(QWidget *AControl, const QString &AMessage, QTabWidget *APageControl, QWidget *ATabSheet);
bool ZCheckFilled(QWidget *AControl, const QString &AMessage);
// True when the condition holds; otherwise the message as an error, then
// the button enabled and focused.
bool ZCheckCondition(QWidget *AButton, bool ACondition, const QString &AMessage);

QString ZDeleteChars(const QString &text, QChar character);

// Pieces of the message dialog's layout, kept apart so they can be checked
// without showing anything.

// The Russian title for the platform's English dialog title, else the title.
QString ZRussianDlgTitle(const QString &englishTitle);
// The Russian caption for a platform button caption such as "N&o to All":
// the first "&" and all blanks dropped, compared without case.
QString ZRussianButtonCaption(const QString &caption);
// 1 plus the inner CR LF pairs of the text; a final CR LF counts no line.
int ZMsgLineCount(const QString &text);
// How far the label moves down (negative: up) for its line count.
int ZMsgLabelShift(int lineCount);
// The gap between the label's bottom and the buttons' top.
int ZMsgButtonGap(int lineCount);
// The dialog's outer height for the bottom of its last button.
int ZMsgFormHeight(int buttonBottom);
// Top left of a dialog of the given size: centred on the active form when
// one is given (an invalid rect means none), else on the screen, and moved
// back onto the screen where it sticks out.
QPoint ZMsgDlgPosition(const QSize &dialog, const QRect &activeForm, const QRect &screen);
