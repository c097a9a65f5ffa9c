#pragma once
// Item-data descriptors of topography lists: the codes are chosen in a
// checked source vocabulary.
#include "foundation/TZID.h"
#include <QByteArray>
#include <QList>
#include <QString>

class TZCheckedVocTree;

// One element of a topography list: the code in the low 16 bits.
struct TZID_Tops_Item
{
    quint16 TopCD = 0;
    quint8 InfoLo = 0;
    quint8 InfoHi = 0;

    quint32 AsInteger() const { return quint32(TopCD) | (quint32(InfoLo) << 16) | (quint32(InfoHi) << 24); }
    static TZID_Tops_Item FromInteger(quint32 value);
};

// Lists of topography codes chosen from another vocabulary.
class TZID_CustomTops : public TZID
{
public:
    TZID_CustomTops(QObject *form, TZCheckedVocTree *vocOwner, TZCheckedVocTree *vocSource);

    void LoadFromString(const QByteArray &vl) override;
    void Clear() override;
    QByteArray GetDataAsString() override;
    QString GetDataText(const TZVocNode *node) override;

    virtual void ReadItem(const QByteArray &vl);
    virtual void WriteItem(quint32 value, QByteArray &vl);
    virtual void LoadItemFromNode(const TZVocNode *node);
    virtual void SetNodeState(TZVocNode *node, quint32 value);
    virtual void ReadItemInfoText(const QByteArray &vl, qint32 &position, QString &text);
    virtual bool IsEmpty() const;

    void LoadFromCheckedObjects();
    void LoadToCheckedObjects();

    // No caller in this program; these are kept as part of the unit's named interface.
    TZCheckedVocTree *ZVocOwner() const { return FZVocOwner; }
    TZCheckedVocTree *ZVocSource() const { return FZVocSource; }
    QList<quint32> Tops;

protected:
    // Reads the list at FPosition; stops where the data end.
    void ReadTops(const QByteArray &vl);
    // The topography part of a caption's data text, read from FPosition.
    QString TopsText(const QByteArray &vl);

    TZCheckedVocTree *FZVocOwner;
    TZCheckedVocTree *FZVocSource;
    TZID_Tops_Item FItem;
};

// A line of an analytic-block report: topography list, ICD-9 and ICD-10
// texts and a sex code.
class TZID_AB : public TZID_CustomTops
{
public:
    TZID_AB(QObject *form, TZCheckedVocTree *vocOwner, TZCheckedVocTree *vocSource);

    void LoadFromString(const QByteArray &vl) override;
    void Clear() override;
    QByteArray GetDataAsString() override;
    QString GetDataText(const TZVocNode *node) override;
    QString GetDataTextExt(const TZVocNode *node) override;
    bool IsEmpty() const override;

    // No caller in this program; kept as part of the unit's named interface.
    void LoadOnlyTops(const QByteArray &vl);
    QString GetIdTextOfCheckedObjects() const;
    // Lets the user choose the topography codes in the source vocabulary.
    bool Choice();
    qint16 GetSexCd(const TZVocNode *node);

    QByteArray MKB_9;
    QByteArray MKB_10;
    qint16 SexCd = 0;

private:
    struct TTail
    {
        QByteArray MKB_9;
        QByteArray MKB_10;
        qint16 SexCd = 0;
    };
    // Skips the list, then reads what follows it.
    TTail ReadTail(const QByteArray &vl);
};
