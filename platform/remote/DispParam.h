#pragma once
// How code names a parameter of a server method. The names themselves are
// made from the catalogue at build time (DispArgs.h): ZArg::Login::Code is
// the out-parameter Code of Login, so a name the method does not have does
// not compile.
#include <QtGlobal>

enum class TZParamDir : quint8 {
    In,
    Out, // filled by the server; sent as null
};

// A parameter of one method: the method and the parameter's position in
// the call's arguments.
template <TZParamDir Dir>
struct TZDispArg
{
    explicit constexpr TZDispArg(qint32 dispId, int index) : DispId(dispId), Index(index) {}

    qint32 DispId;
    int Index;
};

using TZDispInArg = TZDispArg<TZParamDir::In>;
using TZDispOutArg = TZDispArg<TZParamDir::Out>;

// A parameter name several methods share (ZArgAny::Code, ZArgAny::Text),
// for code that serves more than one method and finds the position by the
// method's number at run time.
struct TZDispArgName
{
    explicit constexpr TZDispArgName(const char *name) : Name(name) {}

    const char *Name;
};
