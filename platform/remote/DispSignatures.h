#pragma once
// The signature of every custom method of the application server, by
// dispatch number, parsed from the catalogue: its parameters in call order
// with their wire types and directions, and the type of its function
// result. The client checks the calls it makes against it, the server
// checks the calls it receives.
#include "platform/remote/DispArgs.h"
#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantList>

enum class TZWireType : quint8 {
    None,    // no value (a method without a function result)
    Variant, // any wire value
    Boolean,
    Byte,
    SmallInt,
    Integer,
    Double, // also date-times, days since 30.12.1899
    WideString,
    Bytes,    // byte arrays, packed wide strings and 8-bit texts
    VarArray, // array of variants (a list; a 2-D array is a list of rows)
    NumArray, // numeric array (TZVarArray)
};

struct TZDispParam
{
    QString Name;
    TZWireType Type = TZWireType::Variant;
    TZParamDir Dir = TZParamDir::In;
    bool Nullable = false; // an in-parameter that may be null
};

struct TZDispSignature
{
    qint32 DispId = 0;
    QString Name;
    QList<TZDispParam> Params;
    TZWireType Result = TZWireType::None;

    // Position of the named parameter, -1 when there is none.
    int IndexOf(TZDispArgName name) const;
};

// Every method, in the order of the catalogue.
const QList<TZDispSignature> &ZDispSignatures();
// nullptr for a number that is not a method of the server.
const TZDispSignature *ZFindDispSignature(qint32 dispId);

// The argument of a call by its parameter's name, null when the list is
// shorter: ZDispOut(args, ZArg::GetServerInfo::FileVersion).
template <TZParamDir Dir>
QVariant ZDispOut(const QVariantList &args, TZDispArg<Dir> arg)
{
    return arg.Index < args.size() ? args[arg.Index] : QVariant();
}

// The same for code that serves several methods: the argument of the named
// parameter of the method dispId, null when the list is shorter. A method
// without that parameter is a fault of the caller and raises Exception.
QVariant ZDispOut(qint32 dispId, const QVariantList &args, TZDispArgName name);

// Whether a value matches a wire type (null only where allowed).
bool ZIsWireTypeOf(const QVariant &value, TZWireType type, bool nullable);

// The value converted to the wire type where no value is lost (a short for
// an Integer, an int for a SmallInt in range, ...); otherwise unchanged.
QVariant ZCoerceToWireType(const QVariant &value, TZWireType type);

// Client side: converts in-arguments to the declared types where no value
// is lost (as late-bound dispatch does), sends out-arguments as null, and
// appends missing trailing out-arguments. Returns the reason a call cannot
// be made, empty when it can.
QString ZPrepareDispArgs(const TZDispSignature &sig, QVariantList &args);

// Server side: the arguments received must be exactly the declared list,
// in-arguments of their declared types. Empty when they are.
QString ZCheckDispRequest(const TZDispSignature &sig, const QVariantList &args);

// Both sides: the arguments and result of a reply; out-arguments and the
// result may be null. Empty when they match.
QString ZCheckDispReply(const TZDispSignature &sig, const QVariantList &args, const QVariant &result);
