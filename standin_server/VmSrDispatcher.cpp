/*
 * Routes one session request at a time: Dispatch records the session in FSessions, sends CALL to
 * Call and GET_RECORDS to GetRecords, and turns every exception into a ServerException reply. Call
 * checks the signature, arguments, login and end state, then runs the handler through a TVmSrCall
 * over the reply's arguments, holding FLock only for handlers that share the sessions. GetRecords
 * checks access under FLock and runs the provider unlocked. EndSession, EndLogin and EndByServer
 * all run the release callbacks; EndSession and EndLogin also run the end cleanups.
 */
#include "standin_server/VmSrDispatcher.h"
#include "standin_server/VmSrTempBudget.h"
#include <QtGlobal>
#include <optional>

namespace {

// Only the request number, status and error text are set; Args, Result and Packet stay default.
TZReply Refuse(quint32 reqId, TZReplyStatus status, const QString &text)
{
    TZReply reply;
    reply.ReqId = reqId;
    reply.Status = status;
    reply.ErrorText = text;
    return reply;
}

QString NotLoggedInText()
{
    return QStringLiteral("Вход в систему не выполнен");
}

} // namespace

// The positional constant carries its method's number, so a constant of another method throws
// instead of indexing this call's arguments with a foreign position.
int TVmSrCall::IndexOf(qint32 dispId, int index) const
{
    if (dispId != Sig.DispId)
        throw Exception(
            QStringLiteral("Метод %1 (%2): обращение к параметру метода %3").arg(Sig.Name).arg(Sig.DispId).arg(dispId));
    return index;
}

// Also -1 when the name exists with the other direction, so Has is false for an out-parameter of
// that name.
int TVmSrCall::IndexOf(TZDispArgName name, TZParamDir dir) const
{
    const int i = Sig.IndexOf(name);
    return i >= 0 && Sig.Params[i].Dir == dir ? i : -1;
}

int TVmSrCall::MustIndexOf(TZDispArgName name, TZParamDir dir) const
{
    const int i = IndexOf(name, dir);
    if (i < 0)
        throw Exception(QStringLiteral("Метод %1 (%2) не имеет параметра %3")
                            .arg(Sig.Name)
                            .arg(Sig.DispId)
                            .arg(QLatin1String(name.Name)));
    return i;
}

const QVariant &TVmSrCall::Arg(TZDispInArg arg) const
{
    return Args.at(IndexOf(arg.DispId, arg.Index));
}

const QVariant &TVmSrCall::Arg(TZDispArgName name) const
{
    return Args.at(MustIndexOf(name, TZParamDir::In));
}

void TVmSrCall::Set(TZDispOutArg arg, const QVariant &value)
{
    const int i = IndexOf(arg.DispId, arg.Index);
    // Coercing to the declared type here lets the later ZCheckDispReply accept what handlers
    // wrote.
    Args[i] = ZCoerceToWireType(value, Sig.Params[i].Type);
}

void TVmSrCall::Set(TZDispArgName name, const QVariant &value)
{
    const int i = MustIndexOf(name, TZParamDir::Out);
    Args[i] = ZCoerceToWireType(value, Sig.Params[i].Type);
}

// Unlike Set, this writes without coercion and skips silently whichever of Code and Text the
// method lacks; a null text is sent as an empty string.
void TVmSrCall::SetCode(qint32 code, const QString &text)
{
    const int codeIndex = Sig.IndexOf(ZArgAny::Code);
    if (codeIndex >= 0)
        Args[codeIndex] = code;
    const int textIndex = Sig.IndexOf(ZArgAny::Text);
    if (textIndex >= 0)
        Args[textIndex] = text.isNull() ? QString("") : text;
}

bool TVmSrCall::AnswerEnd()
{
    const std::optional<QString> text = Session.EndedWith();
    if (!text)
        return false;
    // Marked told before answering, so the session counts as informed by this reply.
    Session.SetEndTold();
    SetCode(ZVmSr_Terminate, *text);
    return true;
}

void TVmSrCall::EndLogin()
{
    FDispatcher.EndLogin(Session);
}

void TVmSrCall::EndByServer(TVmSrSession &session, TVmSrSession::TEndReason reason, const QString &text)
{
    FDispatcher.EndByServer(session, reason, text);
}

const TVmSrLimits &TVmSrCall::Limits() const
{
    return FDispatcher.Limits();
}

const std::shared_ptr<TVmSrTempCount> &TVmSrCall::ServerTemp() const
{
    return FDispatcher.ServerTemp();
}

TVmSrDispatcher::TVmSrDispatcher(TVmSrDatabase &db)
    : FDb(db), FServerTemp(std::make_shared<TVmSrTempCount>(FLimits.MaxServerTempBytes))
{}

TVmSrDispatcher::~TVmSrDispatcher() = default;

void TVmSrDispatcher::SetLimits(const TVmSrLimits &limits)
{
    FLimits = limits;
    // Providers and calls share this one counter through the pointer, so the new bound reaches
    // them without handing out a new one.
    FServerTemp->SetMaxBytes(limits.MaxServerTempBytes);
}

void TVmSrDispatcher::RegisterMethod(qint32 dispId, TVmSrAccess access, TVmSrHandler handler, TVmSrShares shares,
                                     TVmSrLane lane)
{
    // Q_ASSERT_X checks only in debug builds; in release such a method registers, but Call refuses
    // it as unknown because its signature lookup fails.
    Q_ASSERT_X(ZFindDispSignature(dispId), "RegisterMethod", "a method without a signature");
    FMethods.insert(dispId, TMethod{access, std::move(handler), shares, lane});
}

void TVmSrDispatcher::RegisterProvider(const QString &name, TVmSrAccess access, TVmSrProvider provider, TVmSrLane lane)
{
    // Stored lowercased, and every lookup lowercases too.
    FProviders.insert(name.toLower(), TProviderEntry{access, std::move(provider), lane});
}

TVmSrLane TVmSrDispatcher::MethodLane(qint32 dispId) const
{
    const auto method = FMethods.constFind(dispId);
    return method == FMethods.cend() ? TVmSrLane::Quick : method->Lane;
}

TVmSrLane TVmSrDispatcher::ProviderLane(const QString &name) const
{
    const auto provider = FProviders.constFind(name.toLower());
    return provider == FProviders.cend() ? TVmSrLane::Quick : provider->Lane;
}

void TVmSrDispatcher::RegisterSessionRelease(std::function<void(TVmSrSession &)> release)
{
    FSessionRelease.append(std::move(release));
}

void TVmSrDispatcher::RegisterSessionEnd(std::function<void(TVmSrSession &)> cleanup)
{
    FSessionEnd.append(std::move(cleanup));
}

TZReply TVmSrDispatcher::Dispatch(TVmSrSession &session, const TZRequest &request, TVmSrDatabase &db)
{
    {
        // Added on the first request of a session and kept until EndSession removes it.
        const std::lock_guard<std::mutex> guard(FLock);
        if (!FSessions.contains(&session))
            FSessions.append(&session);
    }
    try {
        if (request.Op == TZRequestOp::Call)
            return Call(session, request, db);
        if (request.Op == TZRequestOp::GetRecords)
            return GetRecords(session, request, db);
        return Refuse(request.ReqId, TZReplyStatus::ProtocolError, QStringLiteral("Неожиданный запрос"));
    } catch (const Exception &e) {
        return Refuse(request.ReqId, TZReplyStatus::ServerException, e.Message());
    } catch (const std::exception &e) {
        return Refuse(request.ReqId, TZReplyStatus::ServerException, QString::fromLocal8Bit(e.what()));
    } catch (...) {
        return Refuse(request.ReqId, TZReplyStatus::ServerException, QStringLiteral("Внутренняя ошибка сервера"));
    }
}

TZReply TVmSrDispatcher::Call(TVmSrSession &session, const TZRequest &request, TVmSrDatabase &db)
{
    const TZDispSignature *sig = ZFindDispSignature(request.DispId);
    const auto method = FMethods.constFind(request.DispId);
    if (!sig || method == FMethods.constEnd())
        return Refuse(request.ReqId, TZReplyStatus::UnknownName,
                      QStringLiteral("Метод сервера с номером %1 не поддерживается").arg(request.DispId));
    const QString argError = ZCheckDispRequest(*sig, request.Args);
    if (!argError.isEmpty())
        return Refuse(request.ReqId, TZReplyStatus::ProtocolError, argError);
    // From here FLock guards the access and end checks, and stays held through the handler for
    // methods that share the sessions.
    std::unique_lock<std::mutex> lock(FLock);
    if (method->Access != TVmSrAccess::Anyone && !session.LoggedIn())
        return Refuse(request.ReqId, TZReplyStatus::NotLoggedIn, NotLoggedInText());

    TZReply reply;
    reply.ReqId = request.ReqId;
    // The reply starts as a copy of the request's arguments, with every out position cleared to
    // null.
    reply.Args = request.Args;
    for (int i = 0; i < sig->Params.size(); ++i)
        if (sig->Params[i].Dir == TZParamDir::Out)
            reply.Args[i] = QVariant();
    // Snapshot before the handler writes, so an end reply never carries partial out-arguments.
    const TZReply outsEmpty = reply;
    // LoggedInEvenIfEnded methods pass on to their handler, which reports or serves the end
    // itself.
    if (method->Access == TVmSrAccess::LoggedIn && session.EndReason() != TVmSrSession::TEndReason::None)
        return EndReply(session, db, *sig, outsEmpty);
    if (method->Shares == TVmSrShares::OwnSession)
        lock.unlock();
    // An OwnSession handler gets no lock pointer, so its Unlocked runs the work without unlocking
    // anything.
    TVmSrCall call(*this, session, db, *sig, reply.Args, lock.owns_lock() ? &lock : nullptr);
    // A working session's call saves only while the session works; an
    // ended session's own calls (its recent patients as it closes) are not
    // its saves.
    std::optional<TVmSrCallSession> saves;
    if (method->Access == TVmSrAccess::LoggedIn)
        saves.emplace(db, session);
    try {
        // On EVmSrSessionEnded the result stays null; whether the call was refused is decided by
        // the saves below.
        reply.Result = ZCoerceToWireType(method->Handler(call), sig->Result);
    } catch (const EVmSrSessionEnded &) {
        // Answered below as every save the end refused.
    }
    // Refused is read before reset destroys the saves object.
    const bool refused = saves && saves->Refused();
    saves.reset();
    // A call under way when the server ended its session leaves nothing
    // taken behind it.
    if (refused || session.CancelFlag()) {
        // Release runs the services' callbacks, which expect the dispatcher's lock as in
        // EndByServer, so an unlocked handler relocks first.
        if (!lock.owns_lock())
            lock.lock();
        if (session.EndReason() != TVmSrSession::TEndReason::None)
            Release(session);
    }
    if (refused)
        return EndReply(session, db, *sig, outsEmpty);
    // A handler whose outputs break the signature yields a ServerException rather than a malformed
    // reply.
    const QString replyError = ZCheckDispReply(*sig, reply.Args, reply.Result);
    if (!replyError.isEmpty())
        return Refuse(request.ReqId, TZReplyStatus::ServerException, replyError);
    return reply;
}

TZReply TVmSrDispatcher::EndReply(TVmSrSession &session, TVmSrDatabase &db, const TZDispSignature &sig, TZReply reply)
{
    session.SetEndTold();
    // A method without a code tells the end as a session it no longer knows.
    if (sig.IndexOf(ZArgAny::Code) < 0)
        return Refuse(reply.ReqId, TZReplyStatus::NotLoggedIn, session.EndText());
    // The temporary TVmSrCall wraps reply.Args, so SetCode writes the terminate code and end text
    // into the copy returned.
    TVmSrCall(*this, session, db, sig, reply.Args).SetCode(ZVmSr_Terminate, session.EndText());
    return reply;
}

TZReply TVmSrDispatcher::GetRecords(TVmSrSession &session, const TZRequest &request, TVmSrDatabase &db)
{
    // Provider lookup needs no lock; FLock is held only for the access checks, so providers of
    // different sessions run in parallel.
    const auto provider = FProviders.constFind(request.ProviderName.toLower());
    if (provider == FProviders.constEnd())
        return Refuse(request.ReqId, TZReplyStatus::UnknownName,
                      QStringLiteral("Провайдер данных \"%1\" не найден").arg(request.ProviderName));
    {
        const std::lock_guard<std::mutex> guard(FLock);
        if (provider->Access != TVmSrAccess::Anyone && !session.LoggedIn())
            return Refuse(request.ReqId, TZReplyStatus::NotLoggedIn, NotLoggedInText());
        // A packet has no Code argument, so an ended session hears of its end as NotLoggedIn with
        // the end's text.
        if (provider->Access == TVmSrAccess::LoggedIn && session.EndReason() != TVmSrSession::TEndReason::None) {
            session.SetEndTold();
            return Refuse(request.ReqId, TZReplyStatus::NotLoggedIn, session.EndText());
        }
    }
    // Valid counts are -1 for all records, 0 for field descriptions only, or a positive limit.
    if (request.MaxRecords < -1)
        return Refuse(request.ReqId, TZReplyStatus::ProtocolError,
                      QStringLiteral("Неверное число записей: %1").arg(request.MaxRecords));

    TVmSrProviderRead read{session, db, request.MaxRecords, FLimits, FServerTemp};
    TZReply reply;
    reply.ReqId = request.ReqId;
    reply.Packet = provider->Provider(read);
    // The reply must fit in a frame the client accepts.
    if (quint64(reply.Packet.size()) > ZMaxFrameSize - 4096)
        return Refuse(request.ReqId, TZReplyStatus::ServerException,
                      QStringLiteral("Пакет данных \"%1\" превышает допустимый размер").arg(request.ProviderName));
    // Enciphered only when the request asks, the session has data encryption on and a cipher
    // exists.
    if (request.Encrypted && session.DataEncryption() && session.Cipher())
        session.Cipher()->Encipher(reply.Packet);
    return reply;
}

void TVmSrDispatcher::EndSession(TVmSrSession &session)
{
    // Takes FLock itself: called from the connection side, not from a handler.
    const std::lock_guard<std::mutex> guard(FLock);
    FSessions.removeAll(&session);
    Release(session);
    for (const auto &cleanup : FSessionEnd)
        cleanup(session);
}

void TVmSrDispatcher::EndLogin(TVmSrSession &session)
{
    // Takes no lock: the caller must hold FLock. The session is logged out last, so the callbacks
    // still see it logged in.
    Release(session);
    for (const auto &cleanup : FSessionEnd)
        cleanup(session);
    session.LogOut();
}

void TVmSrDispatcher::EndByServer(TVmSrSession &session, TVmSrSession::TEndReason reason, const QString &text)
{
    // The end is recorded before the release callbacks run, so they see its reason; no end
    // cleanups run because the connection stays.
    session.End(reason, text);
    Release(session);
}

void TVmSrDispatcher::Release(TVmSrSession &session)
{
    // Callbacks run in the order they were registered.
    for (const auto &release : FSessionRelease)
        release(session);
}
