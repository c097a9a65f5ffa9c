#include "platform/core/TZResult.h"

TZResult TZResult::Refused(const QString &AText, TZNote::TKind AKind)
{
    return {false, {{AKind, AText}}};
}

TZResult TZResult::Notice(const QString &AText)
{
    return {true, {{TZNote::nkInfo, AText}}};
}

TZResult &TZResult::Then(const TZResult &ANext)
{
    Notes += ANext.Notes;
    Ok = ANext.Ok;
    return *this;
}
