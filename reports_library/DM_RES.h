#pragma once
// Resources of one export: the icons of the preview's load buttons. The
// export creates it before the report class and frees it after.
#include <QIcon>
#include <QList>
#include <QObject>

class TdmResource : public QObject
{
    Q_OBJECT
public:
    explicit TdmResource(QObject *AOwner = nullptr);

    // Index 0 Word, 1 Excel, 2 MedStat.
    QList<QIcon> ImageList_Preview;
};
