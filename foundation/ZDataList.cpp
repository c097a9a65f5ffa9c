/*
 * Serializes lists of records built by a factory, and keeps variant values under string keys,
 * optionally raised to ASCII upper case. TZDataList writes a count and then each record's
 * SaveToStream; loading creates each record with FZDataClass before reading it. SaveToOleVarian
 * wraps those bytes in a byte variant array and turns a std::exception into a refused result.
 * TZVariantArray_DS copies the data fields of dataset records into the map under keys made of
 * record number and field name, numbering new records after the highest number added so far.
 */
#include "foundation/ZDataList.h"
#include "platform/core/TZVarArray.h"
#include "platform/dataset/ClientDataSet.h"
#include <QBuffer>

TZData::TZData() = default;
TZData::~TZData() = default;

void TZData::Clear()
{
    FCaption.clear();
}

void TZData::LoadFromStreamWithCaption(QIODevice &stream)
{
    TZTypedReader reader(stream);
    FCaption = reader.ReadString();
    LoadFromStream(reader);
}

void TZData::LoadFromStream(TZTypedReader &reader)
{
    FCaption = reader.ReadString();
}

void TZData::SaveToStreamWithCaption(QIODevice &stream) const
{
    TZTypedWriter writer(stream);
    writer.WriteString(FCaption);
    SaveToStream(writer);
}

void TZData::SaveToStream(TZTypedWriter &writer) const
{
    writer.WriteString(FCaption);
}

QString TZData::GetDataAsText() const
{
    return FCaption;
}

TZDataList::TZDataList(TZDataClass dataClass) : FZDataClass(std::move(dataClass)) {}

TZDataList::~TZDataList() = default;

void TZDataList::Add(std::unique_ptr<TZData> item)
{
    FItems.push_back(std::move(item));
}

void TZDataList::Clear()
{
    FItems.clear();
}

void TZDataList::LoadFromStream(QIODevice &stream)
{
    // Records are built in a local vector and moved in only after all are read, so a failed load
    // leaves the list empty.
    Clear();
    TZTypedReader reader(stream);
    const qint32 count = reader.ReadInteger();
    // Every record takes at least one byte: a larger count is corrupt data,
    // not a reason to create millions of records.
    if (count < 0 || count > stream.bytesAvailable())
        throw EZRuntimeError(QStringLiteral("Неверное число записей списка: %1!").arg(count));
    std::vector<std::unique_ptr<TZData>> items;
    items.reserve(size_t(count));
    for (qint32 i = 0; i < count; ++i) {
        // Each record comes from the factory, so the list holds the subclass it was made for.
        items.push_back(FZDataClass());
        items.back()->LoadFromStream(reader);
    }
    FItems = std::move(items);
}

void TZDataList::SaveToStream(QIODevice &stream) const
{
    TZTypedWriter writer(stream);
    writer.WriteInteger(qint32(FItems.size()));
    for (const auto &item : FItems)
        item->SaveToStream(writer);
}

TZValueResult<QVariant> TZDataList::SaveToOleVarian() const
{
    try {
        QBuffer stream;
        stream.open(QIODevice::WriteOnly);
        SaveToStream(stream);
        TZVarArray bytes;
        bytes.ElemType = TZVarArray::varByte;
        bytes.Data = stream.data();
        // Bounds span indices 0 to size-1: 10 bytes give 0..9.
        bytes.Bounds = {{0, qint32(bytes.Data.size()) - 1}};
        return QVariant::fromValue(bytes);
    } catch (const std::exception &e) {
        return TZResult::Refused(QStringLiteral("Ошибка в процедуре TZDataList.SaveToOleVarian\r\n")
                                 + ZExceptionMessage(e));
    }
}

TZVariantArray::TZVariantArray(qsizetype capacity, bool keyToUpperCase) : FKeyToUpperCase(keyToUpperCase)
{
    // The capacity only reserves room; it sets no limit.
    FMap.reserve(capacity);
}

TZVariantArray::~TZVariantArray() = default;

QString TZVariantArray::MapKey(const QString &key) const
{
    if (!FKeyToUpperCase)
        return key;
    QString upper = key;
    // Only ASCII a–z are raised: "name" becomes "NAME", while other letters keep their case.
    for (QChar &ch : upper)
        if (ch >= u'a' && ch <= u'z')
            ch = QChar(ch.unicode() - (u'a' - u'A'));
    return upper;
}

void TZVariantArray::RaiseNotFound(const QString &key) const
{
    throw EZRuntimeError(QStringLiteral("Значение с ключом %1 не найдено!").arg(key));
}

void TZVariantArray::Clear()
{
    FMap.clear();
}

void TZVariantArray::ClearValues()
{
    // Keys stay and only values are emptied, so SetValue still finds them.
    for (QVariant &value : FMap)
        if (value.isValid())
            value = QVariant();
}

void TZVariantArray::AddValue(const QString &key, const QVariant &value)
{
    // insert replaces the value of a key already present.
    FMap.insert(MapKey(key), value);
}

void TZVariantArray::AddValues(std::initializer_list<std::pair<QString, QVariant>> values)
{
    for (const auto &[key, value] : values)
        AddValue(key, value);
}

QVariant TZVariantArray::GetValue(const QString &key) const
{
    const auto it = FMap.constFind(MapKey(key));
    // RaiseNotFound throws, so the end iterator is never dereferenced.
    if (it == FMap.cend())
        RaiseNotFound(key);
    return it.value();
}

void TZVariantArray::SetValue(const QString &key, const QVariant &value)
{
    const auto it = FMap.find(MapKey(key));
    if (it == FMap.end())
        RaiseNotFound(key);
    it.value() = value;
}

namespace {

QString RecordKey(qint32 recordNumber, const QString &fieldName)
{
    // Example: record 3 and field "Name" give "3Name", raised to "3NAME" by MapKey.
    return QString::number(recordNumber) + fieldName;
}

} // namespace

TZVariantArray_DS::TZVariantArray_DS(TClientDataSet *dataSet)
    : TZVariantArray(dataSet->Active() ? 2 * dataSet->FieldCount() : 10, true), FDataSet(dataSet)
{}

void TZVariantArray_DS::Clear()
{
    TZVariantArray::Clear();
    // The count is reset so numbering restarts at 1.
    FRecordCount = 0;
}

void TZVariantArray_DS::Add_DS_Record(qint32 recordNumber)
{
    // An inactive dataset adds nothing and leaves the count unchanged.
    if (!FDataSet->Active())
        return;
    for (int i = 0; i < FDataSet->FieldCount(); ++i) {
        const TField *field = FDataSet->Fields(i);
        // Only fields of kind fkData are copied; other field kinds are skipped.
        if (field->FieldKind() == fkData)
            AddValue(RecordKey(recordNumber, field->FieldName()), field->Value());
    }
    // The count is the highest number seen, so storing an earlier record number does not lower it.
    FRecordCount = qMax(FRecordCount, recordNumber);
}

void TZVariantArray_DS::Add_DS_Record()
{
    // Stores the current record under the next number: after records 1..3 it becomes 4.
    Add_DS_Record(FRecordCount + 1);
}

void TZVariantArray_DS::Add_DS_Records()
{
    if (!FDataSet->Active())
        return;
    // Walks the dataset from its first record and leaves its cursor at the end; a second call
    // appends another copy numbered after the first.
    for (FDataSet->First(); !FDataSet->Eof(); FDataSet->Next())
        Add_DS_Record();
}

QVariant TZVariantArray_DS::Get_DS_Value(qint32 recordNumber, const QString &fieldName) const
{
    return GetValue(RecordKey(recordNumber, fieldName));
}
