#pragma once
// Item-data descriptors of the card's coded fields:
//   TZID_Tops, TZID_ExtTops  the topographies a morphology or an operation
//                            may be combined with (the extended list also
//                            marks a pairing unlikely or impossible) and the
//                            check of a choice against the patient's
//                            topography
//   TZID_Region              region identifier and territory code
//   TZID_SVoc                the combo-box references of an item of the
//                            vocabulary of small vocabularies
//   TZID_Prep                drug flags: courses a drug is reserved for and
//                            the root parts of the other drugs
#include "foundation/TZID_CustomTops.h"
#include <QString>

class QTreeWidget;
class TZLVocRefCB;

enum TZRootUPart { rupNone, rupChem, rupHorm, rupOther };

// Raises the error of item data that do not have their descriptor's layout;
// the node, when known, is named by its ID.
[[noreturn]] void ZRaiseBrokenItemData(const TZVocNode *node = nullptr);

class TZID_Tops : public TZID_CustomTops
{
public:
    TZID_Tops(QObject *form, TZCheckedVocTree *vocOwner, TZCheckedVocTree *vocSource, QTreeWidget *listView,
              const QString &errorMessageString, const QString &rareMessageString);

    // A list whose length does not match its count raises and changes nothing.
    void LoadFromString(const QByteArray &vl) override;
    void Clear() override;
    // Outside vmEdit the list is inherited: the data of the nearest node
    // up the tree that has any.
    void Load(const TZVocNode *node) override;
    TZResult AllowChoice(const TZVocTree &voc) override;

    // Rebuilds the lines of the list view from the list.
    void LoadListView();
    // Removes the focused line and its element.
    void DeleteListItem();
    // The nearest of the topography and its ancestors that is in the list
    // decides; none: refused with the error message.
    TZResult ValidateTop(qint32 topCD);
    // Whether the topography fits the list of the item at node, with the
    // unlikely-pair notice and the error message; an item without a list
    // fits any.
    TZResult CheckTopOfItem(const TZVocNode *node, qint32 topCD);
    void Load_ChoiceCheckInfo(qint32 topCD) { FCheckInfo_TopCD = topCD; }
    qint32 CheckInfo_TopCD() const { return FCheckInfo_TopCD; }

    QTreeWidget *ListView() const { return FListView; }

    // An unlikely pair fits without its notice.
    bool RareMessageOff = false;

protected:
    virtual void AddListItem(quint32 value);
    // May an element of the list be taken.
    virtual TZResult CheckCode(quint32 value);
    // Bytes of one stored element.
    virtual int ItemSize() const { return 2; }
    // The refusal of a topography that does not fit, and the notice of an
    // unlikely one (each silent when switched off).
    TZResult Impossible() const;
    TZResult Rare() const;

private:
    QTreeWidget *FListView;
    qint32 FCheckInfo_TopCD = 0;
    QString FErrorMessageString;
    QString FRareMessageString;
};

// Each element carries a state in byte 2 of its value: 0 allowed,
// 1 unlikely, 2 impossible. Stored element: code:2 state:1.
class TZID_ExtTops : public TZID_Tops
{
public:
    using TZID_Tops::TZID_Tops;

    enum TState : quint8 { tsAllowed = 0, tsRare = 1, tsImpossible = 2 };

    void GetCheckedImageIndex(const TZVocNode *node, int &imageIndex, int &selectedIndex) override;
    void ReadItem(const QByteArray &vl) override;
    void WriteItem(quint32 value, QByteArray &vl) override;
    void LoadItemFromNode(const TZVocNode *node) override;
    void SetNodeState(TZVocNode *node, quint32 value) override;
    void ReadItemInfoText(const QByteArray &vl, qint32 &position, QString &text) override;

    // The state a node of the source vocabulary holds while the list is edited.
    static quint8 NodeState(const TZVocNode *node);

protected:
    void AddListItem(quint32 value) override;
    TZResult CheckCode(quint32 value) override;
    int ItemSize() const override { return 3; }
};

// Stored form: RegionID, then "," and TerrCdAsStr when the latter is set.
class TZID_Region : public TZID
{
public:
    using TZID::TZID;

    void LoadFromString(const QByteArray &vl) override;
    void Clear() override;
    QByteArray GetDataAsString() override;
    QString GetDataText(const TZVocNode *node) override;

    static QString GetRegionID(const TZVocNode *node);
    static QString GetTerrCdAsStr(const TZVocNode *node);

    QString RegionID;
    QString TerrCdAsStr;
};

// Stored form: the list string of the combo-box references.
class TZID_SVoc : public TZID
{
public:
    TZID_SVoc(QObject *form, TZLVocRefCB *zlvocRefCB);

    // A damaged list string raises and changes nothing.
    void LoadFromString(const QByteArray &vl) override;
    void Clear() override;
    QByteArray GetDataAsString() override;

    // No caller in this program; kept as part of the unit's named interface.
    TZLVocRefCB *ZLVocRefCB() const { return FZLVocRefCB; }

private:
    TZLVocRefCB *FZLVocRefCB;
};

// Stored form: empty for no flags, else the flags byte.
class TZID_Prep : public TZID_BoolValues
{
public:
    TZID_Prep(QObject *form, const QString &choiceChemErrorMessageString, const QString &choiceHormErrorMessageString);

    static constexpr int FNum_OnlyCourse_Chem = 0;
    static constexpr int FNum_OnlyCourse_Horm = 1;
    static constexpr int FNum_RootUPart_Chem = 2;
    static constexpr int FNum_RootUPart_Horm = 3;
    static constexpr int FNum_RootUPart_Other = 4;

    // Course types of a choice.
    static constexpr qint32 CourseTp_Chem = 3;
    static constexpr qint32 CourseTp_Horm = 4;

    // The codes of the drug kinds, course kinds and root parts, looked up by
    // their texts in the small vocabularies at start-up; -1 when not found.
    struct TCodes
    {
        qint32 PrepChem = -1; // "15/4" "препарат химиотерапии"
        qint32 PrepHorm = -1; // "15/4" "препарат гормоноиммунотерапии"
        qint32 PrepDrugTherapy = -1; // "15/4" "препарат, применяемый в лекарственной терапии ЗНО"
        qint32 CourseChem = -1; // "15/1" "химиотерапии"
        qint32 CourseHorm = -1; // "15/1" "гормоноиммунотерапии"
        qint32 RootChem = -1;   // "15/2" "Другие препараты химиотерапии"
        qint32 RootHorm = -1;   // "15/2" "Другие препараты гормоноиммунотерапии"
        qint32 RootOther = -1; // "15/2" "Другие препараты, применяемые в ... не внесенные в основной список"
    };

    void LoadFromString(const QByteArray &vl) override;
    // source: the TZVocOutRow of a drug of the user reference; its group is
    // the drug kind (small vocabulary "15/4").
    void LoadFromOut(const void *source) override;
    QByteArray GetDataAsString() override;
    QString GetDataText(const TZVocNode *node) override;
    // Refused for a drug reserved for the other kind of course.
    TZResult AllowChoice(const TZVocTree &voc) override;

    void Load_ChoiceCheckInfo(qint32 courseTp) { CheckInfo_CourseTp = courseTp; }
    qint32 GetNode_OnlyCourse(const TZVocNode *node);
    TZRootUPart GetNode_RootUPart(const TZVocNode *node);

    // 3 for chemotherapy only (also when both flags are set), 4 for hormone
    // therapy only, else 0.
    qint32 OnlyCourse() const;
    TZRootUPart RootUPart() const;
    qint32 OnlyCourseAsCD() const;
    qint32 RootUPartAsCD() const;

    bool OnlyCourse_Chem() const { return BoolValue(FNum_OnlyCourse_Chem); }
    void SetOnlyCourse_Chem(bool value) { SetBoolValue(FNum_OnlyCourse_Chem, value); }
    bool OnlyCourse_Horm() const { return BoolValue(FNum_OnlyCourse_Horm); }
    void SetOnlyCourse_Horm(bool value) { SetBoolValue(FNum_OnlyCourse_Horm, value); }
    // The setters of the three bits: no caller in this program; kept as part
    // of the unit's named interface.
    bool RootUPart_Chem() const { return BoolValue(FNum_RootUPart_Chem); }
    void SetRootUPart_Chem(bool value) { SetBoolValue(FNum_RootUPart_Chem, value); }
    bool RootUPart_Horm() const { return BoolValue(FNum_RootUPart_Horm); }
    void SetRootUPart_Horm(bool value) { SetBoolValue(FNum_RootUPart_Horm, value); }
    bool RootUPart_Other() const { return BoolValue(FNum_RootUPart_Other); }
    void SetRootUPart_Other(bool value) { SetBoolValue(FNum_RootUPart_Other, value); }
    quint8 BoolValues() const { return FBoolValues; }

    qint32 CheckInfo_CourseTp = 0;
    QString ChoiceChemErrorMessageString;
    QString ChoiceHormErrorMessageString;
    TCodes Codes;
};
