/*
 * Maps each reference number to the session holding its bracket plus a begin counter, all under
 * one mutex; ending a bracket also ends that session's delete mode for the reference through the
 * shared TVmSrDeleteMode.
 */
#include "standin_server/VmSrEditBrackets.h"
#include "standin_server/VmSrDeleteMode.h"
#include "standin_server/VmSrSession.h"

TVmSrEditBrackets::TVmSrEditBrackets(std::shared_ptr<TVmSrDeleteMode> deleteMode) : FDeleteMode(std::move(deleteMode))
{}

bool TVmSrEditBrackets::Begin(const TVmSrSession &session, qint32 refNo)
{
    const std::lock_guard<std::mutex> guard(FLock);
    const auto hold = FHolds.constFind(refNo);
    if (hold != FHolds.cend() && hold->Session != &session)
        return false;
    // The holder beginning again re-inserts with a new order, making this reference its latest.
    FHolds.insert(refNo, THold{&session, ++FBegun});
    return true;
}

bool TVmSrEditBrackets::End(const TVmSrSession &session, qint32 refNo)
{
    const std::lock_guard<std::mutex> guard(FLock);
    const auto hold = FHolds.constFind(refNo);
    if (hold == FHolds.cend())
        return true;
    if (hold->Session != &session)
        return false;
    FHolds.erase(hold);
    // The delete mode is ended while FLock is still held.
    FDeleteMode->EndBracket(session, refNo);
    return true;
}

std::optional<qint32> TVmSrEditBrackets::Latest(const TVmSrSession &session) const
{
    const std::lock_guard<std::mutex> guard(FLock);
    std::optional<qint32> latest;
    quint64 order = 0;
    for (auto it = FHolds.cbegin(); it != FHolds.cend(); ++it)
        if (it->Session == &session && it->Order > order) {
            latest = it.key();
            order = it->Order;
        }
    return latest;
}

void TVmSrEditBrackets::EndSession(const TVmSrSession &session)
{
    // A save under way keeps every bracket of the session.
    if (session.SaveUnderWay())
        return;
    const std::lock_guard<std::mutex> guard(FLock);
    for (auto it = FHolds.begin(); it != FHolds.end();)
        it = it->Session == &session ? FHolds.erase(it) : std::next(it);
}
