#pragma once
// The application server's dispatch interface as the client uses it:
// custom methods called by dispatch number with var arguments, the result
// codes they end with, and the transport's failures turned into the
// program's own exceptions. A call takes the form that fits what the
// caller makes of the method's end:
// - Run: the method ends with "Code" and "Text" and any code but 0 is a
//   refusal, shown with the server's text;
// - InvokeForCode: the method ends with "Code" and the caller tells its
//   codes apart (codes 1 to 7 mean different things per method) or words
//   the refusal itself;
// - Invoke: the bare call, for a method that ends with no code (it answers
//   with its value or its out-arguments) and for a caller that reads the
//   code among the other out-arguments itself, the session-ended code
//   included;
// - InvokeRepeatedly: the method is asked again and again for the parts of
//   one answer.
#include "platform/core/TZResult.h"
#include "platform/remote/DispSignatures.h"
#include "platform/remote/IAppServer.h"
#include "platform/remote/ResultCodes.h"
#include <QString>

class IVmServer6JDDisp
{
public:
    explicit IVmServer6JDDisp(IAppServer *server) : FServer(server) {}

    IAppServer *AppServer() const { return FServer; }

    // Calls the method; var arguments come back in args. A server exception
    // raises EZRuntimeError with the server's text; a session the server no
    // longer knows raises EZRuntimeError_VmSrTerminate; a lost connection
    // raises ESocketError; no server at all raises EZRuntimeError.
    QVariant Invoke(qint32 dispId, QVariantList &args) const;

    // Invoke again and again, with up to depth calls on the way (see
    // IAppServer::CallRepeatedly), until onReply returns false.
    void InvokeRepeatedly(qint32 dispId, int depth, const std::function<bool(QVariantList &)> &onReply) const;

    // Invoke for a method that ends with an out-argument "Code": returns the
    // code. The session's end (code 8) never comes back: the session's
    // server (TZSessionServer) raises it on every call.
    qint32 InvokeForCode(qint32 dispId, QVariantList &args) const;

    // Invoke for a method that ends with the out-arguments "Code" and "Text":
    // code 0 is done; any other code is refused with the server's text, or ADefaultText when it sent
    // none, as information for ZVmSr_Message and as an error otherwise.
    TZResult Run(qint32 dispId, QVariantList &args, const QString &ADefaultText) const;

    // The out-arguments "Code" and "Text" of a call made (0 and empty when
    // the server sent none). A method without them is the caller's fault
    // and raises Exception.
    static qint32 ResultCode(qint32 dispId, const QVariantList &args);
    static QString ResultText(qint32 dispId, const QVariantList &args);

private:
    template <class TWork>
    auto Translated(TWork work) const;

    IAppServer *FServer;
};

// The text to show for a failed call: the server's text, or the caller's
// own when the server sent none.
QString ZVmSrErrorText(const QString &serverText, const QString &defaultText);
