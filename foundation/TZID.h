#pragma once
// Item-data descriptors: each knows one layout of the item data (VL) of a
// vocabulary's items. It reads a node's VL into its fields, writes them back
// as a string, gives the short text shown behind a caption and decides
// whether a node may be chosen: a refusal comes back with its reason, and
// the window the user chooses in shows it.
#include "platform/core/TZResult.h"
#include <QByteArray>
#include <QList>
#include <QString>
#include <memory>

class QObject;
class TZDataArray;
class TZVocNode;
class TZVocTree;

class TZID
{
public:
    explicit TZID(QObject *form = nullptr);
    virtual ~TZID();
    TZID(const TZID &) = delete;
    TZID &operator=(const TZID &) = delete;

    virtual void LoadFromString(const QByteArray &vl);
    virtual void GetCheckedImageIndex(const TZVocNode *node, int &imageIndex, int &selectedIndex);
    // No caller in this program; kept as part of the unit's named interface.
    virtual quint16 GetOutCD() const;
    virtual quint16 GetSVocCD(const TZVocNode *node) const;
    virtual bool IsRadioItem(const TZVocNode *node);
    virtual void Clear() = 0;
    // Reads the node's VL (clears for nullptr).
    virtual void Load(const TZVocNode *node);
    // Takes data from a user-reference row or tag; nothing here.
    virtual void LoadFromOut(const void *source);
    virtual QByteArray GetDataAsString() = 0;
    virtual QString GetDataText(const TZVocNode *node);
    virtual QString GetDataTextExt(const TZVocNode *node);
    // Whether the loaded node may be chosen in voc.
    virtual TZResult AllowChoice(const TZVocTree &voc);

    // Settings that trail the fixed part of a VL; key 1 is the "unused" flag.
    TZDataArray &ZDataArray() const { return *FZDataArray; }
    const TZVocNode *TreeNode() const { return FTreeNode; }

    bool FAlwaysUseDataText = false;
    // Refusals come without their reason: nothing is told.
    bool ErrorMessageOff = false;
    QObject *Form = nullptr;

protected:
    // Item data are read as far as they go: a part cut short keeps its default.
    static quint32 ReadVLBytes(const QByteArray &vl, qint32 &position, int n);
    static bool HasVLBytes(const QByteArray &vl, qint32 position, int n);
    // A refusal with its reason, or without under ErrorMessageOff.
    TZResult Refusal(const QString &text, TZNote::TKind kind = TZNote::nkError) const;
    static TZResult SilentRefusal();

    const TZVocNode *FTreeNode = nullptr;
    qint32 FPosition = 1;

private:
    std::unique_ptr<TZDataArray> FZDataArray;
};

// A byte of eight flags in front of the data.
class TZID_BoolValues : public TZID
{
public:
    using TZID::TZID;

    void Clear() override;
    // The bit of the first VL byte; False for nullptr or an empty VL.
    virtual bool GetNodeBit(const TZVocNode *node, int bit);

    bool BoolValue(int bit) const { return (FBoolValues >> bit) & 1; }
    void SetBoolValue(int bit, bool value);

protected:
    quint8 FBoolValues = 0;
};

// The data of a diagnosis: classification groups, sex and age range.
class TZID_Sick : public TZID_BoolValues
{
public:
    TZID_Sick(QObject *form, const QString &sexErrorMessageString, const QString &ageErrorMessageString);

    static constexpr int FNum_Visible = 0;
    static constexpr int FNum_C00_C96 = 1;
    static constexpr int FNum_D00_D09 = 2;
    static constexpr int FNum_D10_D36 = 3;
    static constexpr int FNum_D37_D48 = 4;
    static constexpr int FNum_D06 = 5;
    static constexpr int FNum_Comp = 6;
    static constexpr int FNum_C81_C96 = 7;

    void LoadFromString(const QByteArray &vl) override;
    void Clear() override;
    QByteArray GetDataAsString() override;
    QString GetDataText(const TZVocNode *node) override;
    // Refused for another sex than the patient's (error) and, in a single
    // choice, for an unused code.
    TZResult AllowChoice(const TZVocTree &voc) override;

    void Load_ChoiceCheckInfo(qint32 sexCD, qint32 age);
    // Refused (as information) when the patient's age is out of the loaded
    // node's range.
    TZResult ValidateAge();

    bool Unused() const;
    void SetUnused(bool value);

    // No caller in this program; kept as part of the unit's named interface.
    bool GetNode_Visible(const TZVocNode *node) { return GetNodeBit(node, FNum_Visible); }
    bool GetNode_C00_C96(const TZVocNode *node) { return GetNodeBit(node, FNum_C00_C96); }
    bool GetNode_D00_D09(const TZVocNode *node) { return GetNodeBit(node, FNum_D00_D09); }
    // No caller in this program; these are kept as part of the unit's named interface.
    bool GetNode_D10_D36(const TZVocNode *node) { return GetNodeBit(node, FNum_D10_D36); }
    bool GetNode_D37_D48(const TZVocNode *node) { return GetNodeBit(node, FNum_D37_D48); }
    bool GetNode_D06(const TZVocNode *node) { return GetNodeBit(node, FNum_D06); }
    // No caller in this program; kept as part of the unit's named interface.
    bool GetNode_Comp(const TZVocNode *node) { return GetNodeBit(node, FNum_Comp); }
    bool GetNode_C81_C96(const TZVocNode *node) { return GetNodeBit(node, FNum_C81_C96); }
    // Codes 645 to 649.
    static bool GetNode_D05(const TZVocNode *node);
    // The ID begins with the Latin letter D.
    static bool GetNode_D00_D89(const TZVocNode *node);

    qint32 CheckInfo_SexCD = 0;
    qint32 CheckInfo_Age = 0;
    quint8 SexCD = 0;
    quint8 AgeBeg = 0;
    quint8 AgeEnd = 0;

private:
    QString FSexErrorMessageString;
    QString FAgeErrorMessageString;
};

// The diagnosis data as the analytic block reads it.
class TZID_Sick_For_AB : public TZID_Sick
{
public:
    using TZID_Sick::TZID_Sick;

    QString GetDataTextExt(const TZVocNode *node) override;
    quint8 GetSexCd(const TZVocNode *node);
};

// An item of a small string vocabulary shown as a tree: out code and radio flag.
class TZID_STVoc : public TZID_BoolValues
{
public:
    explicit TZID_STVoc(QObject *form = nullptr);

    static constexpr int FNum_RadioItem = 0;

    void LoadFromString(const QByteArray &vl) override;
    void Clear() override;
    QByteArray GetDataAsString() override;
    QString GetDataText(const TZVocNode *node) override;
    // No caller in this program; kept as part of the unit's named interface.
    quint16 GetOutCD() const override { return FOutCD; }
    quint16 GetSVocCD(const TZVocNode *node) const override;
    bool IsRadioItem(const TZVocNode *node) override;
    // Only a VL of exactly 3 bytes carries flags.
    bool GetNodeBit(const TZVocNode *node, int bit) override;

    quint16 OutCD() const { return FOutCD; }
    void SetOutCD(quint16 value) { FOutCD = value; }
    QString OutCdAsText() const;
    void SetOutCdAsText(const QString &text);
    bool RadioItem() const { return BoolValue(FNum_RadioItem); }
    void SetRadioItem(bool value) { SetBoolValue(FNum_RadioItem, value); }

private:
    quint16 FOutCD = 0;
};
