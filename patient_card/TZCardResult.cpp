/*
 * Builds card-step results and shows them to the user. Then chains steps, keeping every message in
 * order, while the last step's Ok decides the outcome.
 */
#include "patient_card/TZCardResult.h"
#include "foundation/ZDialogs.h"

TZCardResult TZCardResult::Refused(const QString &AText, TZCardMessage::TKind AKind)
{
    return {false, {{AKind, AText}}};
}

TZCardResult TZCardResult::Notice(const QString &AText)
{
    return {true, {{TZCardMessage::cmInfo, AText}}};
}

TZCardResult &TZCardResult::Then(const TZCardResult &ANext)
{
    Messages += ANext.Messages;
    // Ok is replaced, not combined, so Refused(...).Then(Notice(...)) ends with Ok true.
    Ok = ANext.Ok;
    return *this;
}

bool ZShowCardResult(const TZCardResult &AResult)
{
    for (const TZCardMessage &message : AResult.Messages) {
        if (message.Kind == TZCardMessage::cmError)
            ZShowError(message.Text);
        else
            ZShowInfo(message.Text);
    }
    return AResult.Ok;
}
