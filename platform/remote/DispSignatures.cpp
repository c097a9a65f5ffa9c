#include "platform/remote/DispSignatures.h"
#include "platform/core/TZVarArray.h"
#include "platform/remote/WireCodec.h"
#include <QHash>
#include <climits>
#include <QStringList>

namespace {

// Parameters are written "TYPE Name" in call order, in-parameters before
// "->" and out-parameters after it. Types: I Integer, S SmallInt, Y Byte,
// B Boolean, D Double, W WideString, X byte array, PX packed wide string,
// V any value, VA array of variants, NA numeric array; "?" allows null.
struct TRawSignature
{
    qint32 DispId;
    const char *Name;
    const char *Params;
    const char *Result;
};

const TRawSignature RawSignatures[] = {
    // Login and session
    {345, "SetClientInfo", "V ClientInfo -> I Code, W Text", ""},
    {314, "GetLoginKeys", "-> PX KeyText, PX Prefix", ""},
    {337, "Login",
     "PX User, PX Password, PX SessionKey, PX Mac, I Restart, V ClientInfo"
     " -> I UserCode, B UserArea, B DataEncryption, B Admin, V Reply, I Code, W Text", ""},
    {322, "GetKeyPrefix", "", "PX"},
    {330, "CheckClientState", "-> I Code", ""},
    {312, "CheckSession", "I UserCode -> I Code, W Text", "B"},
    {313, "GetServerNow", "-> D DateTime", ""},
    {23, "LogClientError", "D Date, D Time, W Text, I ErrorCode, I DBCD, I PatientCD -> I Code", ""},
    {335, "GetServerInfo",
     "-> W FileVersion, W ProductVersion, I Platform, I Product, W Reserved1, I Build, I Reserved2, W Reserved3", ""},
    // Update download
    {342, "Update_Open", "I ChunkSize -> I TotalSize, I Code, W Text", ""},
    {344, "Update_ReadChunk", "-> X Data, I Count, I Code, W Text", ""},
    {343, "Update_Close", "-> I Code, W Text", ""},
    // Patient card
    {1, "Patient_Open", "I DBCD, I PatientCD, B Edit -> I ChangedRefs, I Code, W Text", ""},
    {2, "Patient_Close", "I DBCD, I PatientCD, B Edit -> I Code", ""},
    {3, "Patient_Delete", "I DBCD, I PatientCD -> I Code, W Text", ""},
    {4, "Patient_NewKey", "-> I DBCD, I PatientCD, I Code, W Text", ""},
    {5, "MapNumberAuto_New", "Y ShortYear -> I NewNumber, I Code", ""},
    {6, "MapNumberAuto_Max", "Y ShortYear -> I MaxNumber, I Code", ""},
    {7, "Patient_SaveId", "X? DeltaId, X? DeltaPatient -> I Code, W Text", ""},
    {21, "MapNumberAuto_IsFree", "I Number", "B"},
    {373, "Patient_SaveAll", "VA Packets -> I Code, W Text", ""},
    // Working list and search
    {9, "WL_Prepare", "I LoadKind, NA? Codes -> I Code, W Text", ""},
    {42, "WL_PrepareSQL", "W SqlText", ""},
    {47, "WL_PrepareCodes", "W Codes", ""},
    {46, "PrintWL_Prepare", "W Codes", ""},
    {20, "FindPatient_Prepare", "X Condition", ""},
    {22, "IdCheck_Prepare", "X Filter", ""},
    {321, "Patient_CanTake", "I DBCD, I PatientCD -> I Code, W Text", "B"},
    // User references, vocabularies, templates
    {37, "RefUser_BeginEdit", "I RefNo -> I Code", ""},
    {38, "RefUser_EndEdit", "I RefNo -> I Code", ""},
    {41, "RefUser_GetChanged", "I RefNo -> I ChangedMask, I Code", ""},
    {10, "RefUser_Apply", "I RefNo, X Delta -> I Code, W Text", ""},
    {350, "RefUserZRef_Apply", "I RefNo, X Delta -> I Code, W Text", ""},
    {11, "RefUser_CanDelete", "I RefNo, I CD", "B"},
    {351, "RefUserZRef_Delete", "I RefNo, I CD -> I Code, W Text", ""},
    {39, "DeleteMode_On", "-> I Code", ""},
    {40, "DeleteMode_Off", "-> I Code", ""},
    {323, "RefUser_NewCounterKey", "I RefNo -> I NewCode, I Code, W Text", ""},
    {347, "RefUserZRef_NewCounterKey", "I RefNo -> I NewCode, I Code, W Text", ""},
    {348, "RefUserZRef_Open", "I RefNo -> I Code, W Text", ""},
    {349, "RefUserZRef_Close", "-> I Code, W Text", ""},
    {361, "SysData_Get", "I PacketNo -> X DataPacket, I Code, W Text", ""},
    {371, "RefUserData_Load", "I RowCode -> X Data, I Code, W Text", ""},
    {372, "RefUserData_Save", "I RowCode, X Data -> I Code, W Text", ""},
    {24, "Voc_LoadData", "I DTCD, I CD -> X Data, I Code", ""},
    {25, "Voc_SaveData", "I DTCD, I CD, X Data -> I Code", ""},
    {26, "RTmp_Load", "I CD -> I Tp, I GAccess, X Name, X Data", ""},
    {27, "RTmp_GetType", "I CD", "I"},
    // Users, options, history, connected users
    {15, "UserData_Begin", "", ""},
    {16, "UserData_End", "", ""},
    {324, "UserArea_Begin", "I UserCode", ""},
    {325, "UserArea_End", "", ""},
    {17, "User_Add",
     "S UType, I Rights, NA? Areas, PX FIO, PX Login, PX Password, I Region, S DefaultMode, B Replace"
     " -> I NewCode, I Code, W Text", ""},
    {36, "User_Save", "I UserCode, S UType, I Rights, NA? Areas, PX FIO, PX Login, PX Password -> I Code, W Text", ""},
    {18, "User_Delete", "I UserCode, PX Login -> I Code, W Text", ""},
    {306, "UserOpt_Save", "X Delta, PX? Password -> I Code, W Text", ""},
    {302, "UserHist_Save", "X Delta -> I Code, W Text", ""},
    {346, "Users_GetState", "W Filter -> X List, I Count, I Code, W Text", ""},
    {376, "User_Close", "I UserIndex, W Message -> I Code, W Text", ""},
    // System data and population
    {307, "SysInfo_Save", "X? Delta, I RegionCD, B FirstTimeRegion -> I Code, W Text", ""},
    {28, "PopYear_Add", "I Year -> I Code, W Text", ""},
    {29, "PopYear_Delete", "I Year -> I Code, W Text", ""},
    {30, "PopYear_Select", "I Year", ""},
    {301, "PopData_Save", "X? DeltaPopInfo, X? DeltaPopData -> I Code, W Text", ""},
    // Reports, query lists, analytic tables
    {31, "Rep_F7_Calc",
     "I Year, I Territory, I Region, V Areas, V Institutions, VA Options"
     " -> NA TemplateResult, NA Table2100, I Code, W Text", ""},
    {32, "Rep_F35_Calc",
     "I Year, I Territory, I Region, V Areas, V Institutions, B ObsIgnore, VA Options"
     " -> NA TemplateResult, NA Table2110, NA Table2120, NA Table2210, NA Table2310, I Code, W Text", ""},
    {44, "Rep_RT_Calc",
     "I Year, I Territory, I Region, V Areas, VA Options -> NA Crude, NA Standardised, I Code, W Text", ""},
    {338, "Rep_F7_QueryCell",
     "I Year, I Territory, I Region, V Areas, V Institutions, VA Options, I Table, I Column, I Row"
     " -> V Codes, I Code, W Text", ""},
    {45, "Rep_F35_QueryCell",
     "I Year, I Territory, I Region, V Areas, V Institutions, B ObsIgnore, VA Options, I Table, I Column, I Row"
     " -> V Codes, I Code, W Text", ""},
    {331, "Rep_AB_Calc",
     "I Kind, I RowType, I LastColumn, I Region, V Territory, V Localisation, V Period, V Sex, V Age,"
     " V AreaType, V Stage, V CalcDate, VA Options -> VA Result, I Code, W Text", ""},
    {319, "Rep_OW_Calc", "S BegSDate, S EndSDate, V Users -> I Code, W Text", ""},
    {304, "QL_Count", "W SqlText -> I Count, I Code, W Text", ""},
    {308, "Rep_Prep1_Prepare", "W JoinWhere1, W JoinWhere2 -> I Code, W Text", ""},
    {305, "Rep_Prep2_Prepare", "W JoinWhere1, W JoinWhere2 -> I Code, W Text", ""},
    {328, "OLAP_Prepare", "W SqlText -> I Code, W Text", ""},
};

TZWireType ParseType(QString token, bool *nullable)
{
    *nullable = token.endsWith(QLatin1Char('?'));
    if (*nullable)
        token.chop(1);
    static const QHash<QString, TZWireType> types = {
        {"I", TZWireType::Integer},   {"S", TZWireType::SmallInt}, {"Y", TZWireType::Byte},
        {"B", TZWireType::Boolean},   {"D", TZWireType::Double},   {"W", TZWireType::WideString},
        {"X", TZWireType::Bytes},     {"PX", TZWireType::Bytes},   {"V", TZWireType::Variant},
        {"VA", TZWireType::VarArray}, {"NA", TZWireType::NumArray},
    };
    const auto it = types.find(token);
    Q_ASSERT_X(it != types.end(), "ParseType", qPrintable(token));
    return it == types.end() ? TZWireType::Variant : *it;
}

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
    bool nullable = false;
    if (*raw.Result)
        sig.Result = ParseType(QString::fromLatin1(raw.Result), &nullable);
    return sig;
}

QString TypeName(TZWireType type)
{
    switch (type) {
    case TZWireType::None: return QStringLiteral("нет значения");
    case TZWireType::Variant: return QStringLiteral("вариант");
    case TZWireType::Boolean: return QStringLiteral("Boolean");
    case TZWireType::Byte: return QStringLiteral("Byte");
    case TZWireType::SmallInt: return QStringLiteral("SmallInt");
    case TZWireType::Integer: return QStringLiteral("Integer");
    case TZWireType::Double: return QStringLiteral("Double");
    case TZWireType::WideString: return QStringLiteral("WideString");
    case TZWireType::Bytes: return QStringLiteral("массив байтов");
    case TZWireType::VarArray: return QStringLiteral("массив вариантов");
    case TZWireType::NumArray: return QStringLiteral("числовой массив");
    }
    return QString();
}

QString WrongType(const TZDispSignature &sig, const TZDispParam &param)
{
    return QStringLiteral("Метод %1 (%2): параметр %3 должен иметь тип %4")
        .arg(sig.Name).arg(sig.DispId).arg(param.Name, TypeName(param.Type));
}

QString WrongCount(const TZDispSignature &sig, qsizetype count)
{
    return QStringLiteral("Метод %1 (%2): ожидается параметров: %3, передано: %4")
        .arg(sig.Name).arg(sig.DispId).arg(sig.Params.size()).arg(count);
}

// The value converted to the type without loss, or an invalid variant.
QVariant Coerce(const QVariant &value, TZWireType type)
{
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

int TZDispSignature::IndexOf(const QString &paramName) const
{
    for (int i = 0; i < Params.size(); ++i)
        if (Params[i].Name.compare(paramName, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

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

bool ZIsWireTypeOf(const QVariant &value, TZWireType type, bool nullable)
{
    if (!value.isValid())
        return nullable || type == TZWireType::Variant || type == TZWireType::None;
    switch (type) {
    case TZWireType::None: return false;
    case TZWireType::Variant: return ZIsWireValue(value);
    case TZWireType::Boolean: return value.typeId() == QMetaType::Bool;
    case TZWireType::Byte: return value.typeId() == QMetaType::UChar;
    case TZWireType::SmallInt: return value.typeId() == QMetaType::Short;
    case TZWireType::Integer: return value.typeId() == QMetaType::Int;
    case TZWireType::Double: return value.typeId() == QMetaType::Double;
    case TZWireType::WideString: return value.typeId() == QMetaType::QString;
    case TZWireType::Bytes: return value.typeId() == QMetaType::QByteArray;
    case TZWireType::VarArray: return value.typeId() == QMetaType::QVariantList && ZIsWireValue(value);
    case TZWireType::NumArray:
        return value.typeId() == qMetaTypeId<TZVarArray>() && value.value<TZVarArray>().IsConsistent();
    }
    return false;
}

QVariant ZCoerceToWireType(const QVariant &value, TZWireType type)
{
    if (ZIsWireTypeOf(value, type, true))
        return value;
    const QVariant coerced = Coerce(value, type);
    return coerced.isValid() ? coerced : value;
}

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
            .arg(sig.Name).arg(sig.DispId).arg(TypeName(sig.Result));
    return QString();
}
