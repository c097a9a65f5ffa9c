#pragma once
// The five-year age groups of the population tables: 0-4, 5-9, ... and an
// open-ended last group such as 85-.
#include <QString>
#include <QtGlobal>

class TZLayout
{
public:
    void Load(bool AZIsFullInfo, qint32 AZLastGroup);
    // Empty outside the groups.
    QString GetGroupName(qint32 AIndex) const;

    bool ZIsFullInfo() const { return FZIsFullInfo; }
    qint32 ZLastGroup() const { return FZLastGroup; }
    qint32 ZGroupCount() const { return FZGroupCount; }

private:
    bool FZIsFullInfo = false;
    qint32 FZLastGroup = -1;
    qint32 FZGroupCount = 0;
};
