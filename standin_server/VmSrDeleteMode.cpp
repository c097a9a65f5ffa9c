/*
 * Keeps the delete mode's state under one mutex: the holding session with the bracket it was taken
 * under, and a count of edits under way for each session. Take is refused while another session
 * holds the mode or has any edit counted. BeginEdit is refused while another session holds it.
 * EndEdit, EndBracket, Release and EndSession undo these.
 */
#include "standin_server/VmSrDeleteMode.h"

TVmSrDeleteMode::TTake TVmSrDeleteMode::Take(const TVmSrSession &session, std::optional<qint32> bracket)
{
    const std::lock_guard<std::mutex> guard(FLock);
    // A session that already holds the mode may take it again, which replaces its bracket.
    if (FHolder && FHolder != &session)
        return TTake::HeldByAnother;
    // Any entry of another session blocks, because EndEdit erases entries that reach zero; the
    // taker's own edits do not.
    for (auto it = FEdits.cbegin(); it != FEdits.cend(); ++it)
        if (it.key() != &session)
            return TTake::OthersEdit;
    FHolder = &session;
    FBracket = bracket;
    return TTake::Taken;
}

void TVmSrDeleteMode::Release(const TVmSrSession &session)
{
    const std::lock_guard<std::mutex> guard(FLock);
    if (FHolder == &session)
        FHolder = nullptr;
}

void TVmSrDeleteMode::EndBracket(const TVmSrSession &session, qint32 refNo)
{
    const std::lock_guard<std::mutex> guard(FLock);
    // A mode taken without a bracket never equals refNo, so only Release or EndSession end it.
    if (FHolder == &session && FBracket == refNo)
        FHolder = nullptr;
}

bool TVmSrDeleteMode::HeldBy(const TVmSrSession &session) const
{
    const std::lock_guard<std::mutex> guard(FLock);
    return FHolder == &session;
}

bool TVmSrDeleteMode::BeginEdit(const TVmSrSession &session)
{
    const std::lock_guard<std::mutex> guard(FLock);
    if (FHolder && FHolder != &session)
        return false;
    // A missing entry starts at zero: two begins then one EndEdit leave a count of 1.
    ++FEdits[&session];
    return true;
}

void TVmSrDeleteMode::KeepEdit(const TVmSrSession &session)
{
    const std::lock_guard<std::mutex> guard(FLock);
    ++FEdits[&session];
}

void TVmSrDeleteMode::EndEdit(const TVmSrSession &session)
{
    const std::lock_guard<std::mutex> guard(FLock);
    const auto it = FEdits.find(&session);
    if (it != FEdits.end() && --*it <= 0)
        FEdits.erase(it);
}

void TVmSrDeleteMode::EndSession(const TVmSrSession &session)
{
    const std::lock_guard<std::mutex> guard(FLock);
    // Drops all of the session's edits at once, whatever their count.
    FEdits.remove(&session);
    if (FHolder == &session)
        FHolder = nullptr;
}

QString ZVmSrDeleteModeText()
{
    return QStringLiteral("Возможен только просмотр данных, поскольку один из пользователей включил режим удаления "
                          "при редактировании одного из справочников");
}
