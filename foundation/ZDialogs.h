#pragma once
// Message routines: the program's own message dialog and the fixed-caption
// message boxes. Every box of the program goes through one replaceable sink:
// the real sink shows Qt dialogs, tests install TZRecordingMessageSink.
#include "platform/core/Controls.h"
#include "platform/win/WinApi.h"
#include <QList>
#include <QString>
#include <QStringList>

class QWidget;

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
enum TMsgDlgBtn { mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore, mbAll, mbNoToAll, mbYesToAll, mbHelp };
using TMsgDlgButtons = QList<TMsgDlgBtn>;

// One box as the sink is asked to show it.
struct TZMessageRequest
{
    enum TKind { kDialog, kBox };
    TKind Kind = kDialog;
    QString Title;           // the Russian title as shown
    QString Text;
    QStringList Buttons;     // the button captions as shown, in order
    TMsgDlgType DlgType = mtCustom; // kDialog only
    int Flags = MB_OK;       // kBox only: the MB_ flags
    QWidget *Parent = nullptr;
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

// A sink for tests: records every box and answers from a script. It installs
// itself on construction and restores the previous sink on destruction.
class TZRecordingMessageSink : public IZMessageSink
{
public:
    TZRecordingMessageSink();
    ~TZRecordingMessageSink() override;

    // Answers given in order; once used up, DefaultAnswer is given (which is
    // mrOk / IDOK unless set, or the first button's result).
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

QString ZDeleteChars(const QString &text, QChar character);
