#pragma once
// The references' delete mode: one session at a time holds it, and only
// while no other session edits patient data (holds a card open for editing
// or saves one); while it stands no other session begins to, so that rows
// of the references go while no card is being changed.
#include <QHash>
#include <QString>
#include <mutex>

class TVmSrSession;

class TVmSrDeleteMode
{
public:
    enum class TTake {
        Taken,
        HeldByAnother,
        OthersEdit, // another session edits patient data
    };

    TTake Take(const TVmSrSession &session);
    // Ends the mode if the session holds it.
    void Release(const TVmSrSession &session);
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
    QHash<const TVmSrSession *, int> FEdits; // each session's edits under way
};

// What another session is told while the mode stands.
QString ZVmSrDeleteModeText();
