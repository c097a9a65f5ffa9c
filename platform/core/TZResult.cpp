/*
 * Builds results that carry one note, and chains the results of successive steps into one.
 */
#include "platform/core/TZResult.h"

TZResult TZResult::Refused(const QString &AText, TZNote::TKind AKind, TZNote::TForm AForm)
{
    return {false, {{AKind, AText, AForm}}};
}

TZResult TZResult::Notice(const QString &AText, TZNote::TForm AForm)
{
    return {true, {{TZNote::nkInfo, AText, AForm}}};
}

TZResult &TZResult::Then(const TZResult &ANext)
{
    Notes += ANext.Notes;
    // The outcome is replaced, not combined: a refused step followed by a done one reads as done.
    Ok = ANext.Ok;
    return *this;
}
