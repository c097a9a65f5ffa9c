/*
 * Parses the method catalogue into signatures once, on first use, and checks and adjusts call
 * arguments against them. Each catalogue row becomes a TRawSignature. It is parsed into a
 * TZDispSignature kept in one static list and found by dispatch number through a static hash over
 * that list. The client runs ZPrepareDispArgs before sending, the server runs ZCheckDispRequest on
 * receipt, and replies go through ZCheckDispReply. All three return a Russian error text, empty on
 * success, built from the same type names.
 */
#include "platform/remote/DispSignatures.h"
#include "platform/core/SysUtils.h"
#include "platform/core/TZVarArray.h"
#include "platform/remote/WireCodec.h"
#include <QHash>
#include <QStringList>
#include <climits>

namespace {

// A catalogue entry as written there.
struct TRawSignature
{
    // The catalogue strings are literals, so these pointers stay valid for the life of the
    // program.
    qint32 DispId;
    const char *Name;
    const char *Params;
    const char *Result;
};

// One entry per catalogue row, in catalogue order; ZDispSignatures keeps that order.
const TRawSignature RawSignatures[] = {
#define VM_DISP_RAW(id, name, params, result) {id, #name, params, result},
    VM_DISP_METHODS(VM_DISP_RAW)
#undef VM_DISP_RAW
};

// Maps a type code to its wire type; a trailing ? is removed and reported through nullable. X and
// PX both become Bytes. An unknown code fails the assertion in debug builds and is treated as
// Variant otherwise. Example: "NA?" gives NumArray with nullable set.
TZWireType ParseType(QString token, bool *nullable)
{
    *nullable = token.endsWith(QLatin1Char('?'));
    if (*nullable)
        token.chop(1);
    static const QHash<QString, TZWireType> types = {
        {"I", TZWireType::Integer},   {"S", TZWireType::SmallInt},  {"Y", TZWireType::Byte},
        {"B", TZWireType::Boolean},   {"D", TZWireType::Double},    {"W", TZWireType::WideString},
        {"X", TZWireType::Bytes},     {"PX", TZWireType::Bytes},    {"V", TZWireType::Variant},
        {"VA", TZWireType::VarArray}, {"NA", TZWireType::NumArray},
    };
    const auto it = types.find(token);
    Q_ASSERT_X(it != types.end(), "ParseType", qPrintable(token));
    return it == types.end() ? TZWireType::Variant : *it;
}

// Appends one parameter per comma-separated item, all with the given direction. Empty items are
// skipped, so an empty side of the arrow adds nothing. After whitespace is collapsed, each item
// must be exactly a type code and a name: " I DBCD" gives an Integer named DBCD.
void ParseParams(const QString &text, TZParamDir dir, QList<TZDispParam> &params)
{
    for (const QString &item : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QStringList parts = item.simplified().split(QLatin1Char(' '));
        Q_ASSERT(parts.size() == 2);
        TZDispParam param;
        param.Type = ParseType(parts.value(0), &param.Nullable);
        param.Name = parts.value(1);
        param.Dir = dir;
        params.append(param);
    }
}

// Text before "->" holds in-parameters and text after it out-parameters; without an arrow every
// parameter is in. An empty result string leaves Result as None. Example: GetKeyPrefix gets no
// parameters and Result Bytes, while Login gets 6 in-parameters followed by 7 out-parameters.
TZDispSignature Parse(const TRawSignature &raw)
{
    TZDispSignature sig;
    sig.DispId = raw.DispId;
    sig.Name = QString::fromLatin1(raw.Name);
    const QString params = QString::fromLatin1(raw.Params);
    const int arrow = params.indexOf(QLatin1String("->"));
    ParseParams(arrow < 0 ? params : params.left(arrow), TZParamDir::In, sig.Params);
    if (arrow >= 0)
        ParseParams(params.mid(arrow + 2), TZParamDir::Out, sig.Params);
    // A ? on the result is parsed but not kept; ZCheckDispReply accepts a null result for every
    // method anyway.
    bool nullable = false;
    if (*raw.Result)
        sig.Result = ParseType(QString::fromLatin1(raw.Result), &nullable);
    return sig;
}

// Names shown for each wire type in the error messages below.
QString TypeName(TZWireType type)
{
    switch (type) {
    case TZWireType::None:
        return QStringLiteral("нет значения");
    case TZWireType::Variant:
        return QStringLiteral("вариант");
    case TZWireType::Boolean:
        return QStringLiteral("Boolean");
    case TZWireType::Byte:
        return QStringLiteral("Byte");
    case TZWireType::SmallInt:
        return QStringLiteral("SmallInt");
    case TZWireType::Integer:
        return QStringLiteral("Integer");
    case TZWireType::Double:
        return QStringLiteral("Double");
    case TZWireType::WideString:
        return QStringLiteral("WideString");
    case TZWireType::Bytes:
        return QStringLiteral("массив байтов");
    case TZWireType::VarArray:
        return QStringLiteral("массив вариантов");
    case TZWireType::NumArray:
        return QStringLiteral("числовой массив");
    }
    return QString();
}

QString WrongType(const TZDispSignature &sig, const TZDispParam &param)
{
    return QStringLiteral("Метод %1 (%2): параметр %3 должен иметь тип %4")
        .arg(sig.Name)
        .arg(sig.DispId)
        .arg(param.Name, TypeName(param.Type));
}

QString WrongCount(const TZDispSignature &sig, qsizetype count)
{
    return QStringLiteral("Метод %1 (%2): ожидается параметров: %3, передано: %4")
        .arg(sig.Name)
        .arg(sig.DispId)
        .arg(sig.Params.size())
        .arg(count);
}

// The value converted to the type without loss, or an invalid variant.
QVariant Coerce(const QVariant &value, TZWireType type)
{
    // Only integer-typed values are converted; doubles, strings, booleans and all other types give
    // an invalid variant. An unsigned 64-bit value above LLONG_MAX is refused before toLongLong
    // could wrap it. Each target checks its range: an int 300 gives nothing for Byte and a qint16
    // 300 for SmallInt. Double takes any integer.
    const bool isNumber = value.typeId() == QMetaType::Int || value.typeId() == QMetaType::Short
                          || value.typeId() == QMetaType::UChar || value.typeId() == QMetaType::UShort
                          || value.typeId() == QMetaType::UInt || value.typeId() == QMetaType::LongLong
                          || value.typeId() == QMetaType::ULongLong || value.typeId() == QMetaType::Long;
    if (!isNumber)
        return QVariant();
    const qlonglong n = value.toLongLong();
    if (value.typeId() == QMetaType::ULongLong && value.toULongLong() > quint64(LLONG_MAX))
        return QVariant();
    switch (type) {
    case TZWireType::Byte:
        return n >= 0 && n <= 255 ? QVariant::fromValue(quint8(n)) : QVariant();
    case TZWireType::SmallInt:
        return n >= -32768 && n <= 32767 ? QVariant::fromValue(qint16(n)) : QVariant();
    case TZWireType::Integer:
        return n >= INT_MIN && n <= INT_MAX ? QVariant::fromValue(qint32(n)) : QVariant();
    case TZWireType::Double:
        return QVariant(double(n));
    default:
        return QVariant();
    }
}

} // namespace

// Looks the name up in the method's signature. An unknown method or a name the method lacks
// throws, while a list shorter than the position gives null.
QVariant ZDispOut(qint32 dispId, const QVariantList &args, TZDispArgName name)
{
    const TZDispSignature *sig = ZFindDispSignature(dispId);
    const int i = sig ? sig->IndexOf(name) : -1;
    if (i < 0)
        throw Exception(QStringLiteral("Метод %1 не имеет параметра %2").arg(dispId).arg(QLatin1String(name.Name)));
    return i < args.size() ? args[i] : QVariant();
}

// Returns the first parameter with that name, compared as Latin-1 text.
int TZDispSignature::IndexOf(TZDispArgName name) const
{
    for (int i = 0; i < Params.size(); ++i)
        if (Params[i].Name == QLatin1String(name.Name))
            return i;
    return -1;
}

// Parsed on the first call only; the static is initialised once even under concurrent calls, and
// the list lives for the rest of the program.
const QList<TZDispSignature> &ZDispSignatures()
{
    static const QList<TZDispSignature> signatures = [] {
        QList<TZDispSignature> list;
        for (const TRawSignature &raw : RawSignatures)
            list.append(Parse(raw));
        return list;
    }();
    return signatures;
}

// Maps each dispatch number to its position in ZDispSignatures; if a number appeared twice, insert
// would keep the later entry. The returned pointer stays valid because the list is never changed.
const TZDispSignature *ZFindDispSignature(qint32 dispId)
{
    static const QHash<qint32, int> index = [] {
        QHash<qint32, int> map;
        const auto &list = ZDispSignatures();
        for (int i = 0; i < list.size(); ++i)
            map.insert(list[i].DispId, i);
        return map;
    }();
    const auto it = index.find(dispId);
    return it == index.end() ? nullptr : &ZDispSignatures()[*it];
}

// Types match exactly, with no conversion: an int is not a SmallInt and a float is not a Double. A
// null value passes only when nullable, for Variant, or for None, so a method without a result may
// return null. A list must also pass ZIsWireValue, and a numeric array must be consistent.
bool ZIsWireTypeOf(const QVariant &value, TZWireType type, bool nullable)
{
    if (!value.isValid())
        return nullable || type == TZWireType::Variant || type == TZWireType::None;
    switch (type) {
    case TZWireType::None:
        return false;
    case TZWireType::Variant:
        return ZIsWireValue(value);
    case TZWireType::Boolean:
        return value.typeId() == QMetaType::Bool;
    case TZWireType::Byte:
        return value.typeId() == QMetaType::UChar;
    case TZWireType::SmallInt:
        return value.typeId() == QMetaType::Short;
    case TZWireType::Integer:
        return value.typeId() == QMetaType::Int;
    case TZWireType::Double:
        return value.typeId() == QMetaType::Double;
    case TZWireType::WideString:
        return value.typeId() == QMetaType::QString;
    case TZWireType::Bytes:
        return value.typeId() == QMetaType::QByteArray;
    case TZWireType::VarArray:
        return value.typeId() == QMetaType::QVariantList && ZIsWireValue(value);
    case TZWireType::NumArray:
        return value.typeId() == qMetaTypeId<TZVarArray>() && value.value<TZVarArray>().IsConsistent();
    }
    return false;
}

// Passing nullable as true lets null through unchanged; a value Coerce cannot convert is also
// returned as it was.
QVariant ZCoerceToWireType(const QVariant &value, TZWireType type)
{
    if (ZIsWireTypeOf(value, type, true))
        return value;
    const QVariant coerced = Coerce(value, type);
    return coerced.isValid() ? coerced : value;
}

// More arguments than parameters is an error. Missing ones may only be trailing out-parameters,
// which are appended as null: Login called with its 6 in-arguments gets 7 nulls appended.
// Out-arguments are then nulled, and each in-argument must match its type or be converted by
// Coerce. After an error, args may already be partly converted.
QString ZPrepareDispArgs(const TZDispSignature &sig, QVariantList &args)
{
    if (args.size() > sig.Params.size())
        return WrongCount(sig, args.size());
    for (int i = int(args.size()); i < sig.Params.size(); ++i) {
        if (sig.Params[i].Dir == TZParamDir::In)
            return WrongCount(sig, args.size());
        args.append(QVariant());
    }
    for (int i = 0; i < sig.Params.size(); ++i) {
        const TZDispParam &param = sig.Params[i];
        if (param.Dir == TZParamDir::Out) {
            args[i] = QVariant();
            continue;
        }
        if (ZIsWireTypeOf(args[i], param.Type, param.Nullable))
            continue;
        const QVariant coerced = Coerce(args[i], param.Type);
        if (!coerced.isValid())
            return WrongType(sig, param);
        args[i] = coerced;
    }
    return QString();
}

// The count must match exactly. Only in-arguments are type-checked; out-arguments are not looked
// at.
QString ZCheckDispRequest(const TZDispSignature &sig, const QVariantList &args)
{
    if (args.size() != sig.Params.size())
        return WrongCount(sig, args.size());
    for (int i = 0; i < sig.Params.size(); ++i) {
        const TZDispParam &param = sig.Params[i];
        if (param.Dir == TZParamDir::In && !ZIsWireTypeOf(args[i], param.Type, param.Nullable))
            return WrongType(sig, param);
    }
    return QString();
}

// In-arguments are not checked; out-arguments and the result may be null and otherwise must have
// their declared types.
QString ZCheckDispReply(const TZDispSignature &sig, const QVariantList &args, const QVariant &result)
{
    if (args.size() != sig.Params.size())
        return WrongCount(sig, args.size());
    for (int i = 0; i < sig.Params.size(); ++i) {
        const TZDispParam &param = sig.Params[i];
        if (param.Dir == TZParamDir::Out && !ZIsWireTypeOf(args[i], param.Type, true))
            return WrongType(sig, param);
    }
    if (!ZIsWireTypeOf(result, sig.Result, true))
        return QStringLiteral("Метод %1 (%2): результат должен иметь тип %3")
            .arg(sig.Name)
            .arg(sig.DispId)
            .arg(TypeName(sig.Result));
    return QString();
}
