#pragma once
// Streamable records (TZData), lists of records of one class that the server
// exchanges as byte arrays (TZDataList), and dictionaries from text keys to
// variants (TZVariantArray).
#include "codec/ZTypedStream.h"
#include "platform/core/TZResult.h"
#include <QHash>
#include <QVariant>
#include <functional>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

class QIODevice;
class TClientDataSet;

// Base of streamable records: a caption, and the record's own fields in
// subclasses, which replace LoadFromStream and SaveToStream.
class TZData
{
public:
    TZData();
    virtual ~TZData();
    Q_DISABLE_COPY_MOVE(TZData)

    QString Caption() const { return FCaption; }
    void SetCaption(const QString &caption) { FCaption = caption; }

    virtual void Clear();
    // The caption as a text, then LoadFromStream.
    virtual void LoadFromStreamWithCaption(QIODevice &stream);
    virtual void LoadFromStream(TZTypedReader &reader);
    // The caption as a text, then SaveToStream.
    virtual void SaveToStreamWithCaption(QIODevice &stream) const;
    virtual void SaveToStream(TZTypedWriter &writer) const;
    // The record's display text.
    virtual QString GetDataAsText() const;

protected:
    QString FCaption;
};

// A list that owns records of one class. Stream form: the count, then each
// record's SaveToStream form, without caption or class tag.
class TZDataList
{
public:
    using TZDataClass = std::function<std::unique_ptr<TZData>()>;

    explicit TZDataList(TZDataClass dataClass);
    ~TZDataList();
    Q_DISABLE_COPY_MOVE(TZDataList)

    qsizetype Count() const { return qsizetype(FItems.size()); }
    TZData *Items(qsizetype index) const { return FItems[size_t(index)].get(); }
    void Add(std::unique_ptr<TZData> item);
    void Clear();

    // Reads from the stream's position. Malformed data raise and leave the
    // list empty.
    void LoadFromStream(QIODevice &stream);
    void SaveToStream(QIODevice &stream) const;
    // The stream form as a variant byte array (lower bound 0; its size is
    // the count of its bytes). A failure is refused with the error text.
    TZValueResult<QVariant> SaveToOleVarian() const;

private:
    TZDataClass FZDataClass;
    std::vector<std::unique_ptr<TZData>> FItems;
};

template <class T>
TZDataList::TZDataClass ZDataClass()
{
    return [] { return std::make_unique<T>(); };
}

// A dictionary from text keys to variants; with keyToUpperCase every key is
// upper-cased (ASCII letters only) before use.
class TZVariantArray
{
public:
    TZVariantArray(qsizetype capacity, bool keyToUpperCase);
    virtual ~TZVariantArray();

    virtual void Clear();
    // Empties every value, keeping the keys.
    void ClearValues();
    // Adds or replaces.
    void AddValue(const QString &key, const QVariant &value);
    void AddValues(std::initializer_list<std::pair<QString, QVariant>> values);
    // Raise for an absent key.
    QVariant GetValue(const QString &key) const;
    void SetValue(const QString &key, const QVariant &value);

    qsizetype Count() const { return FMap.size(); }

private:
    QString MapKey(const QString &key) const;
    [[noreturn]] void RaiseNotFound(const QString &key) const;

    QHash<QString, QVariant> FMap;
    bool FKeyToUpperCase;
};

// Copies records of a dataset under the key record number (decimal) followed
// by the field name, upper-cased: "1CD", "1NAME", "2CD", ...
class TZVariantArray_DS : public TZVariantArray
{
public:
    // Capacity twice the field count of an open dataset, else 10.
    explicit TZVariantArray_DS(TClientDataSet *dataSet);

    void Clear() override;
    // The current record's data fields (not calculated ones) under the
    // number; nothing when the dataset is closed.
    void Add_DS_Record(qint32 recordNumber);
    // The same under the highest number stored so far plus one.
    void Add_DS_Record();
    // Every record from the first, numbered on from the highest stored.
    void Add_DS_Records();
    QVariant Get_DS_Value(qint32 recordNumber, const QString &fieldName) const;

    qint32 RecordCount() const { return FRecordCount; }

private:
    TClientDataSet *FDataSet;
    qint32 FRecordCount = 0;
};
