/*
 * Names the five-year age groups. Load stores the last group's index and derives the count from
 * it; GetGroupName turns an index into a range text.
 */
#include "session/ZLayout.h"

void TZLayout::Load(bool AZIsFullInfo, qint32 AZLastGroup)
{
    FZIsFullInfo = AZIsFullInfo;
    FZLastGroup = AZLastGroup;
    // The count is the last index plus one: a last group of 17 gives 18 groups, and group 17 is
    // named "85-".
    FZGroupCount = AZLastGroup + 1;
}

QString TZLayout::GetGroupName(qint32 AIndex) const
{
    if (AIndex < 0 || AIndex >= FZGroupCount)
        return QString();
    // Each group starts at five times its index: index 3 gives "15-19".
    const qint32 from = 5 * AIndex;
    if (AIndex == FZLastGroup)
        return QStringLiteral("%1-").arg(from);
    return QStringLiteral("%1-%2").arg(from).arg(from + 4);
}
