#pragma once
// A bag of typed values (integer, boolean, string) under integer keys, each
// with a default, kept as one binary string in the typed value encoding.
// Settings can be added later without changing stored data: only values up to
// the last one that differs from its default are written, nothing at all when
// every value is default, and values missing from older data keep their
// defaults when read.
//
// Values are read back by position, so declarations must be made in the same
// order as when the data were written. A boolean is stored as its value
// alone, without type code or key, and its default is always False.
#include "codec/ZTypedStream.h"
#include <QHash>
#include <memory>
#include <vector>

enum TZValueTp : quint8 { vtNone = 0, vtInteger = 1, vtBoolean = 2, vtString = 3, vtArray = 4 };

class TZCustomValue
{
public:
    explicit TZCustomValue(qint32 key);
    virtual ~TZCustomValue();
    Q_DISABLE_COPY_MOVE(TZCustomValue)

    qint32 Key() const { return FKey; }

    virtual TZValueTp GetValueTp() const = 0;
    virtual bool GetIsDefault() const { return false; }
    virtual void Clear() = 0;
    virtual void LoadFromStream(TZTypedReader &reader) = 0;
    virtual void SaveToStream(TZTypedWriter &writer) const = 0;

protected:
    // The type code and key that precede keyed values; the stored key is
    // taken over on reading.
    void LoadHeader(TZTypedReader &reader);
    void SaveHeader(TZTypedWriter &writer) const;

private:
    friend class TZValueList;
    qint32 FKey;
};

class TZValue_Integer : public TZCustomValue
{
public:
    TZValue_Integer(qint32 key, qint32 defaultValue);

    qint32 GetValue() const { return FValue; }
    void SetValue(qint32 value) { FValue = value; }

    TZValueTp GetValueTp() const override { return vtInteger; }
    bool GetIsDefault() const override { return FValue == FDefaultValue; }
    void Clear() override { FValue = FDefaultValue; }
    void LoadFromStream(TZTypedReader &reader) override;
    void SaveToStream(TZTypedWriter &writer) const override;

private:
    qint32 FValue;
    qint32 FDefaultValue;
};

class TZValue_Boolean : public TZCustomValue
{
public:
    TZValue_Boolean(qint32 key, bool value);

    bool GetValue() const { return FValue; }
    void SetValue(bool value) { FValue = value; }

    TZValueTp GetValueTp() const override { return vtBoolean; }
    bool GetIsDefault() const override { return !FValue; }
    void Clear() override { FValue = false; }
    void LoadFromStream(TZTypedReader &reader) override;
    void SaveToStream(TZTypedWriter &writer) const override;

private:
    bool FValue;
};

class TZValue_String : public TZCustomValue
{
public:
    TZValue_String(qint32 key, const QString &defaultValue);

    QString GetValue() const { return FValue; }
    void SetValue(const QString &value) { FValue = value; }

    TZValueTp GetValueTp() const override { return vtString; }
    bool GetIsDefault() const override { return FValue == FDefaultValue; }
    void Clear() override { FValue = FDefaultValue; }
    void LoadFromStream(TZTypedReader &reader) override;
    void SaveToStream(TZTypedWriter &writer) const override;

private:
    QString FValue;
    QString FDefaultValue;
};

// The declared values in declaration order, owned, and the same by key.
class TZValueList
{
public:
    TZValueList();
    ~TZValueList();
    Q_DISABLE_COPY_MOVE(TZValueList)

    // Refuses a key that is already declared.
    TZCustomValue *Add(std::unique_ptr<TZCustomValue> value);
    TZCustomValue *Find(qint32 key) const { return FMap.value(key); }
    qsizetype Count() const { return qsizetype(FList.size()); }
    TZCustomValue *Items(qsizetype index) const { return FList[size_t(index)].get(); }

    void Clear();
    void ClearValues();
    // The count, then the first count values. Malformed data raise and leave
    // every value at its default, not half loaded.
    void LoadFromStream(TZTypedReader &reader);
    // The count of values up to the last non-default one, then those values.
    void SaveToStream(TZTypedWriter &writer) const;
    qsizetype StoredCount() const;

private:
    void LoadValues(TZTypedReader &reader);
    void ResetToDeclarations();

    std::vector<std::unique_ptr<TZCustomValue>> FList;
    QHash<qint32, TZCustomValue *> FMap;
};

class TZDataArray
{
public:
    TZDataArray();
    virtual ~TZDataArray();
    Q_DISABLE_COPY_MOVE(TZDataArray)

    TZValue_Integer *AddData_Integer(qint32 key, qint32 defaultValue = 0);
    // The default stays False; the value is the given one.
    TZValue_Boolean *AddData_Boolean(qint32 key, bool value = false);
    TZValue_String *AddData_String(qint32 key, const QString &defaultValue = QString());

    TZCustomValue *GetItem(qint32 key) const { return FValueList.Find(key); }
    bool FindKey(qint32 key) const { return GetItem(key) != nullptr; }
    // Raises for an undeclared key.
    TZCustomValue *GetData(qint32 key) const;
    // Raise for an undeclared key or a value of another type.
    qint32 GetData_Integer(qint32 key) const;
    bool GetData_Boolean(qint32 key) const;
    QString GetData_String(qint32 key) const;
    void SetData_Integer(qint32 key, qint32 value);
    void SetData_Boolean(qint32 key, bool value);
    void SetData_String(qint32 key, const QString &value);

    // Removes every declaration.
    void ZClear();
    // Sets every declared value to its default.
    void Clear_Values();

    // Reads the bag from the 1-based start position of a larger binary
    // string; a start beyond the end leaves every value at its default.
    void LoadFromString(const QByteArray &bytes, qint32 startPosition);
    QByteArray GetDataAsString() const;

    virtual void LoadFromStream(TZTypedReader &reader);
    virtual void SaveToStream(TZTypedWriter &writer) const;

    const TZValueList &ValueList() const { return FValueList; }

private:
    template <class T>
    T *TypedData(qint32 key) const;

    TZValueList FValueList;
};
