#pragma once
// The references' delete mode: one session at a time holds it, and only
// while no other session edits patient data (holds a card open for editing
// or saves one); while it stands no other session begins to, so that rows
// of the references go while no card is being changed. It ends with what
// took it: the edit bracket under which it was taken, or the session.
#include <QHash>
#include <QString>
#include <mutex>
#include <optional>

class TVmSrSession;

class TVmSrDeleteMode
{
public:
    enum class TTake {
        Taken,
        HeldByAnother,
        OthersEdit, // another session edits patient data
    };

    // bracket: the reference whose edit bracket the session holds and
    // began last, under which the mode is taken; none without one.
    TTake Take(const TVmSrSession &session, std::optional<qint32> bracket);
    // Ends the mode if the session holds it.
    void Release(const TVmSrSession &session);
    // The session ended the edit bracket of the reference: the mode it took
    // under that bracket ends.
    void EndBracket(const TVmSrSession &session, qint32 refNo);
    bool HeldBy(const TVmSrSession &session) const;

    // The session begins an edit of patient data (a card's edit lock, a
    // save): false, and nothing begun, while another session holds the mode.
    [[nodiscard]] bool BeginEdit(const TVmSrSession &session);
    // An edit that one of the session's own carries on (the lock a save
    // leaves on the card it made): no other session holds the mode then.
    void KeepEdit(const TVmSrSession &session);
    void EndEdit(const TVmSrSession &session);
    // Its edits and its mode end with the session.
    void EndSession(const TVmSrSession &session);

private:
    mutable std::mutex FLock;
    const TVmSrSession *FHolder = nullptr;
    std::optional<qint32> FBracket;          // the holder's edit bracket it was taken under
    QHash<const TVmSrSession *, int> FEdits; // each session's edits under way
};

// What another session is told while the mode stands.
QString ZVmSrDeleteModeText();
