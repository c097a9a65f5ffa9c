#pragma once
// The edit brackets of the user references (37, 38): one session at a time
// holds a reference's bracket, until it ends it or the session ends. The
// references' delete mode taken under a bracket ends with it.
#include <QHash>
#include <memory>
#include <mutex>
#include <optional>

class TVmSrDeleteMode;
class TVmSrSession;

class TVmSrEditBrackets
{
public:
    explicit TVmSrEditBrackets(std::shared_ptr<TVmSrDeleteMode> deleteMode);

    // False while another session holds the reference's bracket.
    [[nodiscard]] bool Begin(const TVmSrSession &session, qint32 refNo);
    // False for a bracket another session holds; one nobody holds ends
    // without fault.
    [[nodiscard]] bool End(const TVmSrSession &session, qint32 refNo);
    // The reference whose bracket the session began last of those it holds.
    std::optional<qint32> Latest(const TVmSrSession &session) const;
    // The session's brackets end with it, but for a save of it still under
    // way (the server ended it meanwhile): until that save has ended, and
    // with it what it wrote, no other session edits its references.
    void EndSession(const TVmSrSession &session);

private:
    struct THold
    {
        const TVmSrSession *Session;
        quint64 Order; // brackets begun later have a greater one
    };

    std::shared_ptr<TVmSrDeleteMode> FDeleteMode;
    mutable std::mutex FLock;
    QHash<qint32, THold> FHolds; // by reference number
    quint64 FBegun = 0;
};
