/*
 * Holds values declared under integer keys in a TZValueList that owns them in declaration order
 * and also maps each key to its value. Saving writes StoredCount, then each value in order:
 * integers and strings behind a header of type code and key, booleans bare. Loading reads by
 * position, so declarations must come in writing order; LoadFromString resets every value to its
 * default first, and a failed load restores declared keys and defaults. Typed getters and setters
 * find the value by key and check its class with dynamic_cast.
 */
#include "foundation/ZDataArray.h"
#include "platform/core/ScopeGuard.h"
#include <QBuffer>

TZCustomValue::TZCustomValue(qint32 key) : FKey(key) {}

TZCustomValue::~TZCustomValue() = default;

void TZCustomValue::LoadHeader(TZTypedReader &reader)
{
    reader.ReadInteger(); // the type code: the declaration fixes the type
    // The stored key replaces the declared one; FMap still finds the value under its declared key,
    // which ResetToDeclarations puts back.
    FKey = reader.ReadInteger();
}

void TZCustomValue::SaveHeader(TZTypedWriter &writer) const
{
    // Only the low seven bits of the type code are written.
    writer.WriteInteger(GetValueTp() & 0x7F);
    writer.WriteInteger(FKey);
}

TZValue_Integer::TZValue_Integer(qint32 key, qint32 defaultValue)
    : TZCustomValue(key), FValue(defaultValue), FDefaultValue(defaultValue)
{}

void TZValue_Integer::LoadFromStream(TZTypedReader &reader)
{
    LoadHeader(reader);
    FValue = reader.ReadInteger();
}

void TZValue_Integer::SaveToStream(TZTypedWriter &writer) const
{
    SaveHeader(writer);
    writer.WriteInteger(FValue);
}

TZValue_Boolean::TZValue_Boolean(qint32 key, bool value) : TZCustomValue(key), FValue(value) {}

void TZValue_Boolean::LoadFromStream(TZTypedReader &reader)
{
    // No header: a boolean occupies only its value in the stream, matching SaveToStream.
    FValue = reader.ReadBoolean();
}

void TZValue_Boolean::SaveToStream(TZTypedWriter &writer) const
{
    writer.WriteBoolean(FValue);
}

TZValue_String::TZValue_String(qint32 key, const QString &defaultValue)
    : TZCustomValue(key), FValue(defaultValue), FDefaultValue(defaultValue)
{}

void TZValue_String::LoadFromStream(TZTypedReader &reader)
{
    LoadHeader(reader);
    FValue = reader.ReadString();
}

void TZValue_String::SaveToStream(TZTypedWriter &writer) const
{
    SaveHeader(writer);
    writer.WriteString(FValue);
}

TZValueList::TZValueList() = default;
TZValueList::~TZValueList() = default;

TZCustomValue *TZValueList::Add(std::unique_ptr<TZCustomValue> value)
{
    const qint32 key = value->Key();
    // A duplicate key raises before anything is stored, so list and map stay in step; the refused
    // value is destroyed with its unique_ptr.
    if (FMap.contains(key))
        throw EZRuntimeError(QStringLiteral("Значение с ключом %1 уже объявлено!").arg(key));
    TZCustomValue *added = value.get();
    FList.push_back(std::move(value));
    FMap.insert(key, added);
    return added;
}

void TZValueList::Clear()
{
    // The map holds raw pointers into FList, so both are emptied together.
    FMap.clear();
    FList.clear();
}

void TZValueList::ClearValues()
{
    for (const auto &value : FList)
        value->Clear();
}

qsizetype TZValueList::StoredCount() const
{
    // Example: values default, 5, default give 2, so the trailing default is not written; all
    // defaults give 0.
    for (qsizetype n = Count(); n > 0; --n)
        if (!Items(n - 1)->GetIsDefault())
            return n;
    return 0;
}

void TZValueList::SaveToStream(TZTypedWriter &writer) const
{
    const qsizetype n = StoredCount();
    writer.WriteInteger(qint32(n));
    for (qsizetype i = 0; i < n; ++i)
        Items(i)->SaveToStream(writer);
}

void TZValueList::LoadFromStream(TZTypedReader &reader)
{
    // The guard runs ResetToDeclarations when LoadValues leaves by an exception, so no value stays
    // half loaded.
    const auto reset = ZOnFailure([this] { ResetToDeclarations(); });
    LoadValues(reader);
}

void TZValueList::LoadValues(TZTypedReader &reader)
{
    const qint32 n = reader.ReadInteger();
    // More stored values than declared are refused; fewer fill the first n declarations and leave
    // the rest untouched.
    if (n < 0 || n > Count())
        throw EZRuntimeError(
            QStringLiteral("Число сохранённых значений (%1) не согласуется с объявленными (%2)!").arg(n).arg(Count()));
    for (qint32 i = 0; i < n; ++i)
        Items(i)->LoadFromStream(reader);
}

void TZValueList::ResetToDeclarations()
{
    // Keys taken over by LoadHeader are reset from the map, whose keys are the declared ones.
    for (auto it = FMap.cbegin(); it != FMap.cend(); ++it)
        it.value()->FKey = it.key();
    ClearValues();
}

TZDataArray::TZDataArray() = default;
TZDataArray::~TZDataArray() = default;

TZValue_Integer *TZDataArray::AddData_Integer(qint32 key, qint32 defaultValue)
{
    // The static_cast is exact because Add returns the pointer it was given.
    return static_cast<TZValue_Integer *>(FValueList.Add(std::make_unique<TZValue_Integer>(key, defaultValue)));
}

TZValue_Boolean *TZDataArray::AddData_Boolean(qint32 key, bool value)
{
    return static_cast<TZValue_Boolean *>(FValueList.Add(std::make_unique<TZValue_Boolean>(key, value)));
}

TZValue_String *TZDataArray::AddData_String(qint32 key, const QString &defaultValue)
{
    return static_cast<TZValue_String *>(FValueList.Add(std::make_unique<TZValue_String>(key, defaultValue)));
}

TZCustomValue *TZDataArray::GetData(qint32 key) const
{
    TZCustomValue *value = GetItem(key);
    if (!value)
        throw EZRuntimeError(QStringLiteral("Значение с ключом %1 не найдено!").arg(key));
    return value;
}

template <class T>
T *TZDataArray::TypedData(qint32 key) const
{
    // dynamic_cast yields null when the key belongs to another value type, e.g. GetData_String on
    // an integer key.
    auto *value = dynamic_cast<T *>(GetData(key));
    if (!value)
        throw EZRuntimeError(QStringLiteral("Значение с ключом %1 другого типа!").arg(key));
    return value;
}

qint32 TZDataArray::GetData_Integer(qint32 key) const
{
    return TypedData<TZValue_Integer>(key)->GetValue();
}

bool TZDataArray::GetData_Boolean(qint32 key) const
{
    return TypedData<TZValue_Boolean>(key)->GetValue();
}

QString TZDataArray::GetData_String(qint32 key) const
{
    return TypedData<TZValue_String>(key)->GetValue();
}

void TZDataArray::SetData_Integer(qint32 key, qint32 value)
{
    TypedData<TZValue_Integer>(key)->SetValue(value);
}

void TZDataArray::SetData_Boolean(qint32 key, bool value)
{
    TypedData<TZValue_Boolean>(key)->SetValue(value);
}

void TZDataArray::SetData_String(qint32 key, const QString &value)
{
    TypedData<TZValue_String>(key)->SetValue(value);
}

void TZDataArray::ZClear()
{
    FValueList.Clear();
}

void TZDataArray::Clear_Values()
{
    FValueList.ClearValues();
}

void TZDataArray::LoadFromString(const QByteArray &bytes, qint32 startPosition)
{
    // Values are reset before any check, so even a refused start position leaves defaults.
    Clear_Values();
    if (startPosition < 1)
        throw EZRuntimeError(QStringLiteral("Неверная начальная позиция данных %1!").arg(startPosition));
    // Example: empty bytes with start 1 leave every default; start 1 reads from offset 0.
    if (bytes.size() < startPosition)
        return;
    QBuffer stream;
    stream.setData(bytes);
    stream.open(QIODevice::ReadOnly);
    stream.seek(startPosition - 1);
    TZTypedReader reader(stream);
    LoadFromStream(reader);
}

QByteArray TZDataArray::GetDataAsString() const
{
    // All defaults give an empty array, which LoadFromString reads back as all defaults.
    if (FValueList.StoredCount() == 0)
        return QByteArray();
    QBuffer stream;
    stream.open(QIODevice::WriteOnly);
    TZTypedWriter writer(stream);
    SaveToStream(writer);
    return stream.data();
}

void TZDataArray::LoadFromStream(TZTypedReader &reader)
{
    FValueList.LoadFromStream(reader);
}

void TZDataArray::SaveToStream(TZTypedWriter &writer) const
{
    FValueList.SaveToStream(writer);
}
