#pragma once
// One client connection's session on the stand-in server: who is logged
// in, whether the server has ended the session, the session cipher and the
// state that earlier calls prepared for later provider reads. Services keep
// their own per-session state as a TVmSrSessionState subclass.
#include "standin_server/VmSrDatabase.h"
#include "standin_server/VmSrRights.h"
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <typeindex>

// Enciphers what goes to the client with the session key (set by the login).
class IVmSrSessionCipher
{
public:
    virtual ~IVmSrSessionCipher() = default;
    // In place, from the initial vector.
    virtual void Encipher(QByteArray &data) = 0;
    virtual void Decipher(QByteArray &data) = 0;
};

class TVmSrSessionState
{
public:
    virtual ~TVmSrSessionState() = default;
};

class TVmSrSession : public IVmSrSaveGate
{
public:
    enum class TEndReason {
        None,
        Restarted,     // the same login came in again with restart
        ClosedByAdmin, // an administrator closed the session
    };

    TVmSrSession(qint16 userIndex, const QString &peer);

    qint16 UserIndex() const { return FUserIndex; }
    QString Peer() const { return FPeer; }
    QDateTime StartTime() const { return FStartTime; }
    QDateTime TimerTime() const { return FTimerTime; }
    void TouchTimer() { FTimerTime = QDateTime::currentDateTime(); }

    bool LoggedIn() const { return FLoggedIn; }
    qint16 UserCd() const { return FUserCd; }
    const TVmSrRights &Rights() const { return FRights; }
    void LogIn(qint16 userCd, const TVmSrRights &rights);
    // Back to a session nobody logged in to: no user, cipher or prepared state.
    void LogOut();

    TEndReason EndReason() const { return FEndReason; }
    QString EndText() const { return FEndText; }
    // Ends the session from the server's side: its calls answer code 8.
    // Handlers end a session through TVmSrCall::EndByServer, which also
    // frees what it held. The first end stands: ending an ended session
    // again (a second close, a restart) changes neither its reason and text
    // nor the time its connection has left.
    void End(TEndReason reason, const QString &text);
    // Runs the step that makes a call's writes last (a save's commit) unless
    // the server has ended the session; an end waits for a step under way,
    // so that what the call writes is stored before the end or not at all.
    // False, and nothing run, for an ended session.
    bool RunUnlessEnded(const std::function<void()> &step) override;
    // A save of the session (its write transaction) begins, unless the
    // server has ended the session (false), and ends. While one is under
    // way an end keeps what the save writes under (a reference's edit
    // bracket) until the save has ended.
    bool BeginSaveUnlessEnded() override;
    void EndSave() override { --FSaves; }
    bool SaveUnderWay() const { return FSaves > 0; }
    // The end's text once the server has ended the session, read from any
    // thread; none while the session runs.
    std::optional<QString> EndedWith() const override;
    // A reply has told the ended session's program of the end.
    bool EndTold() const { return FEndTold; }
    void SetEndTold() { FEndTold = true; }
    // Set when the session ended or its connection went: its running
    // statements stop at their next check.
    const std::atomic<bool> &CancelFlag() const { return FCancelled; }
    void Cancel() { FCancelled = true; }
    // Told when the server ends the session (from any thread).
    void SetOnEnd(std::function<void()> onEnd) { FOnEnd = std::move(onEnd); }

    bool DataEncryption() const { return FDataEncryption; }
    void SetDataEncryption(bool on) { FDataEncryption = on; }
    IVmSrSessionCipher *Cipher() const { return FCipher.get(); }
    void SetCipher(std::unique_ptr<IVmSrSessionCipher> cipher) { FCipher = std::move(cipher); }

    // The state a service keeps for this session, created on first use.
    template <class T>
    T &State()
    {
        const std::lock_guard<std::mutex> guard(FStatesLock);
        auto &slot = FStates[std::type_index(typeid(T))];
        if (!slot)
            slot = std::make_unique<T>();
        return static_cast<T &>(*slot);
    }

private:
    qint16 FUserIndex;
    QString FPeer;
    QDateTime FStartTime;
    QDateTime FTimerTime;
    std::atomic<bool> FLoggedIn = false; // also read by the connection's thread
    qint16 FUserCd = 0;
    TVmSrRights FRights;
    TEndReason FEndReason = TEndReason::None;
    mutable std::mutex FEndLock; // an end and a step run unless ended, one at a time
    std::atomic<bool> FCancelled = false;
    std::atomic<int> FSaves = 0;        // begun under FEndLock
    std::atomic<bool> FEndTold = false; // also read by the connection's thread
    std::function<void()> FOnEnd;
    QString FEndText;
    bool FDataEncryption = false;
    std::unique_ptr<IVmSrSessionCipher> FCipher;
    std::mutex FStatesLock; // an administrator's call may look at another session's state
    std::map<std::type_index, std::unique_ptr<TVmSrSessionState>> FStates;
};
