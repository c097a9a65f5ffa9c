#pragma once
// What a step of the card model came to: whether it was done, and the
// messages for the user in the order they arose (the reason of a refusal,
// or a notice about what the step changed on its own). The model shows
// nothing; the window that called it shows them with ZShowCardResult.
#include <QList>
#include <QString>

struct TZCardMessage
{
    enum TKind { cmInfo, cmError };
    TKind Kind = cmInfo;
    QString Text;
    bool operator==(const TZCardMessage &) const = default;
};

struct TZCardResult
{
    bool Ok = true;
    QList<TZCardMessage> Messages;

    static TZCardResult Refused(const QString &AText, TZCardMessage::TKind AKind = TZCardMessage::cmInfo);
    // A done step that has something to tell.
    static TZCardResult Notice(const QString &AText);
    // The next step after this one: its messages follow, its outcome counts.
    TZCardResult &Then(const TZCardResult &ANext);
    explicit operator bool() const { return Ok; }
};

// Shows the result's messages in their order, information or error boxes;
// whether the step was done.
bool ZShowCardResult(const TZCardResult &AResult);
