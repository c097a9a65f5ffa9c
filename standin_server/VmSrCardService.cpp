#include "standin_server/VmSrCardService.h"
#include "platform/core/ScopeGuard.h"
#include "platform/core/SysUtils.h"
#include "standin_server/VmSrDeleteMode.h"
#include "standin_server/VmSrDeltaApply.h"
#include "standin_server/VmSrDispatcher.h"
#include "standin_server/VmSrPatientService.h"
#include "standin_server/VmSrReadOnlySql.h"
#include "standin_server/VmSrRefService.h"
#include "standin_server/VmSrRepAges.h"
#include "standin_server/VmSrRights.h"
#include <QHash>
#include <QSet>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>

namespace {

enum : qint32 {
    rcLocked = 3,
    rcViewOnly = 4, // another session holds the references' delete mode
    rcNotFound = 5,
};

// The low 24 bits of a patient code, below its district, and of an
// automatic card number, below its year.
constexpr qint32 TopNumber = 0xFFFFFF;
// The patient numbers a session may hold given and not yet used.
constexpr int GivenPerSession = 16;

qint64 KeyOf(qint32 dbcd, qint32 cd)
{
    return (qint64(dbcd) << 32) | quint32(cd);
}

// The key without the district of its patient code: the number call 4 gave.
qint64 NumberOf(qint64 key)
{
    return KeyOf(qint32(key >> 32), qint32(key) & TopNumber);
}

// The numbers given to sessions and not stored yet: each session's latest
// few, each until a save of the session stores it or the session ends.
class TGivenNumbers
{
public:
    void Give(const TVmSrSession &session, qint64 number)
    {
        QList<qint64> &given = FGiven[&session];
        given.append(number);
        if (given.size() > GivenPerSession)
            given.removeFirst();
    }
    bool GivenTo(const TVmSrSession &session, qint64 number) const { return FGiven.value(&session).contains(number); }
    bool GivenToAnother(const TVmSrSession &session, qint64 number) const
    {
        for (auto it = FGiven.cbegin(); it != FGiven.cend(); ++it)
            if (it.key() != &session && it.value().contains(number))
                return true;
        return false;
    }
    QSet<qint64> All() const
    {
        QSet<qint64> numbers;
        for (const QList<qint64> &given : FGiven)
            for (qint64 number : given)
                numbers.insert(number);
        return numbers;
    }
    void Stored(const TVmSrSession &session, qint64 number) { FGiven[&session].removeOne(number); }
    void EndSession(const TVmSrSession &session) { FGiven.remove(&session); }

private:
    QHash<const TVmSrSession *, QList<qint64>> FGiven;
};

// The two kinds of numbers calls 4 and 5 give: patient numbers (with the
// registry's DBCD, as NumberOf gives them) and automatic card numbers.
enum class TNumberKind { Patient, Card };

// Why a session does not take a card's edit lock.
enum class TLockTake { Taken, HeldByAnother, DeleteMode };

// What all sessions share: the edit locks and the counters of new codes.
// Their lock is held only while they are looked at or changed, never while
// the registry is read or written; a card opened to view takes no lock at
// all. The card writes (saves and deletes) wait for one another here rather
// than in SQLite's busy handler, which gives up after its timeout. Each
// edit lock is an edit of patient data to the references' delete mode.
class TCardShared
{
public:
    explicit TCardShared(std::shared_ptr<TVmSrDeleteMode> deleteMode) : FDeleteMode(std::move(deleteMode)) {}

    TVmSrDeleteMode &DeleteMode() { return *FDeleteMode; }
    [[nodiscard]] std::unique_lock<std::mutex> Writing() { return std::unique_lock<std::mutex>(FWrites); }
    TVmSrSession *Holder(qint64 key) const
    {
        const std::lock_guard<std::mutex> guard(FLock);
        return FLocks.value(key, nullptr);
    }
    // Takes the edit lock, unless another session holds it or the delete mode.
    TLockTake TryLock(qint64 key, TVmSrSession &session)
    {
        const std::lock_guard<std::mutex> guard(FLock);
        const TVmSrSession *holder = FLocks.value(key, nullptr);
        if (holder == &session)
            return TLockTake::Taken;
        if (holder)
            return TLockTake::HeldByAnother;
        if (!FDeleteMode->BeginEdit(session))
            return TLockTake::DeleteMode;
        FLocks.insert(key, &session);
        return TLockTake::Taken;
    }
    // Frees the edit lock if the session holds it.
    void Unlock(qint64 key, const TVmSrSession &session)
    {
        const std::lock_guard<std::mutex> guard(FLock);
        if (FLocks.value(key, nullptr) == &session && FLocks.remove(key))
            FDeleteMode->EndEdit(session);
    }
    QSet<qint64> HeldBy(const TVmSrSession &session) const
    {
        const std::lock_guard<std::mutex> guard(FLock);
        QSet<qint64> keys;
        for (auto it = FLocks.cbegin(); it != FLocks.cend(); ++it)
            if (it.value() == &session)
                keys.insert(it.key());
        return keys;
    }
    // After a save: the session keeps the new patients it saved, as if it
    // had opened them for editing, and a moved card's lock goes to its new
    // code; keys another session took meanwhile stay its. The numbers of
    // those codes and the card numbers the save stored are used.
    void KeepSaved(const QSet<qint64> &created, const QHash<qint64, qint64> &moved, const QSet<qint32> &cardNumbers,
                   TVmSrSession &session)
    {
        const std::lock_guard<std::mutex> guard(FLock);
        const auto keep = [this, &session](qint64 key) {
            FPatientNumbers.Stored(session, NumberOf(key));
            if (FLocks.contains(key))
                return;
            FLocks.insert(key, &session);
            FDeleteMode->KeepEdit(session);
        };
        for (qint64 key : created)
            keep(key);
        for (auto it = moved.cbegin(); it != moved.cend(); ++it) {
            if (FLocks.value(it.value(), nullptr) == &session && FLocks.remove(it.value()))
                FDeleteMode->EndEdit(session);
            keep(it.key());
        }
        for (qint32 number : cardNumbers)
            FCardNumbers.Stored(session, number);
    }
    void EndSession(const TVmSrSession &session)
    {
        const std::lock_guard<std::mutex> guard(FLock);
        FPatientNumbers.EndSession(session);
        FCardNumbers.EndSession(session);
        for (auto it = FLocks.begin(); it != FLocks.end();)
            it = it.value() == &session ? FLocks.erase(it) : std::next(it);
    }
    void Give(TNumberKind kind, const TVmSrSession &session, qint64 number)
    {
        const std::lock_guard<std::mutex> guard(FLock);
        Given(kind).Give(session, number);
    }
    // Whether call 4 gave the patient number to the session.
    bool GivenTo(const TVmSrSession &session, qint64 number) const
    {
        const std::lock_guard<std::mutex> guard(FLock);
        return FPatientNumbers.GivenTo(session, number);
    }
    // Whether call 5 gave the card number to another session.
    bool CardNumberGivenToAnother(const TVmSrSession &session, qint32 number) const
    {
        const std::lock_guard<std::mutex> guard(FLock);
        return FCardNumbers.GivenToAnother(session, number);
    }
    // The numbers given to every session and not stored yet.
    QSet<qint64> Outstanding(TNumberKind kind) const
    {
        const std::lock_guard<std::mutex> guard(FLock);
        return Given(kind).All();
    }
    // The counters of new patient numbers and of automatic card numbers by
    // two-digit year: the last number each gave, none before its first.
    // Read and changed only under the writing lock, so that no save stores
    // a number while the next is chosen.
    std::optional<qint32> &LastPatientNumber() { return FLastPatientNumber; }
    std::optional<qint32> &LastCardNumber(qint32 year) { return FLastCardNumbers[year]; }

private:
    TGivenNumbers &Given(TNumberKind kind) { return kind == TNumberKind::Patient ? FPatientNumbers : FCardNumbers; }
    const TGivenNumbers &Given(TNumberKind kind) const
    {
        return kind == TNumberKind::Patient ? FPatientNumbers : FCardNumbers;
    }

    std::shared_ptr<TVmSrDeleteMode> FDeleteMode;
    mutable std::mutex FLock;
    std::mutex FWrites;
    QHash<qint64, TVmSrSession *> FLocks;
    TGivenNumbers FPatientNumbers, FCardNumbers;
    std::optional<qint32> FLastPatientNumber;
    QHash<qint32, std::optional<qint32>> FLastCardNumbers; // by two-digit year
};

qint64 ScalarOf(TVmSrDatabase &db, const QString &sql, const QVariantList &binds = {})
{
    TVmSrQuery query(db.Handle(), sql);
    for (int i = 0; i < binds.size(); ++i)
        query.Bind(i + 1, binds.at(i));
    return query.Step() ? query.Value(0).toLongLong() : 0;
}

bool PatientExists(TVmSrDatabase &db, qint32 dbcd, qint32 cd)
{
    return ScalarOf(db, QStringLiteral("SELECT COUNT(*) FROM Id WHERE DBCD = ? AND CD = ?"), {dbcd, cd}) > 0;
}

// A stored patient the user may not see; false for one that is not stored.
bool HiddenFrom(const TVmSrRights &rights, TVmSrDatabase &db, qint32 dbcd, qint32 cd)
{
    TVmSrQuery query(db.Handle(),
                     QStringLiteral("SELECT P.AreaCD, Id.GAccess FROM Id LEFT JOIN Patient AS P "
                                    "ON P.DBCD = Id.DBCD AND P.CD = Id.CD WHERE Id.DBCD = ? AND Id.CD = ?"));
    query.Bind(1, dbcd).Bind(2, cd);
    return query.Step() && !rights.MaySeePatient(query.Value(0), query.Value(1));
}

const QString NotFoundText =
    QStringLiteral("Пациент не найден в базе данных! Возможно он был удален другим пользователем.");

// A card save or delete refused after the server ended its session answers
// the end instead: the refusal may come from the end itself (the new codes
// it gave back, a statement it stopped), and the program must hear of the
// end rather than blame the card.
void Refuse(TVmSrCall &call, qint32 code, const QString &text = QString())
{
    if (!call.AnswerEnd())
        call.SetCode(code, text);
}

// ---- 1, 2, 3: open, close, delete

// A patient the user may not see is answered as one that is not stored, so
// that codes cannot be probed for patients of other districts: viewing
// opens an empty card, editing and deleting find nobody. Every answer tells
// the references changed since the session read them, which the program
// reads again before it shows the card.
QVariant PatientOpen(TCardShared &shared, TVmSrCall &call)
{
    const qint32 dbcd = call.Int(ZArg::Patient_Open::DBCD), cd = call.Int(ZArg::Patient_Open::PatientCD);
    const qint64 key = KeyOf(dbcd, cd);
    const TVmSrRights &rights = call.Session.Rights();
    call.Set(ZArg::Patient_Open::ChangedRefs, ZVmSrTakeChangedRefs(call.Session, call.Db));
    if (!rights.SeesPatients()) {
        call.SetCode(ZVmSr_Message, ZVmSrNoAccessText());
        return QVariant();
    }
    const bool hidden = HiddenFrom(rights, call.Db, dbcd, cd);
    if (call.Bool(ZArg::Patient_Open::Edit)) {
        // Locks only on patients that exist, for users who may edit them.
        if (!rights.MayEditPatients()) {
            call.SetCode(ZVmSr_Message, ZVmSrNoEditText());
            return QVariant();
        }
        if (hidden || !PatientExists(call.Db, dbcd, cd)) {
            call.SetCode(ZVmSr_Message, NotFoundText);
            return QVariant();
        }
        switch (shared.TryLock(key, call.Session)) {
        case TLockTake::Taken:
            break;
        case TLockTake::HeldByAnother:
            call.SetCode(rcLocked);
            return QVariant();
        case TLockTake::DeleteMode:
            call.SetCode(rcViewOnly, ZVmSrDeleteModeText());
            return QVariant();
        }
    }
    std::optional<TVmSrPatientKey> &open = call.Session.State<TVmSrPatientState>().OpenPatient;
    if (hidden)
        open.reset();
    else
        open = TVmSrPatientKey{dbcd, cd};
    call.SetCode(ZVmSr_Ok);
    return QVariant();
}

QVariant PatientClose(TCardShared &shared, TVmSrCall &call)
{
    const TVmSrPatientKey patient{call.Int(ZArg::Patient_Close::DBCD), call.Int(ZArg::Patient_Close::PatientCD)};
    shared.Unlock(KeyOf(patient.DBCD, patient.CD), call.Session);
    std::optional<TVmSrPatientKey> &open = call.Session.State<TVmSrPatientState>().OpenPatient;
    if (open == patient)
        open.reset();
    call.SetCode(ZVmSr_Ok);
    return QVariant();
}

QVariant PatientDelete(TCardShared &shared, TVmSrCall &call)
{
    const qint32 dbcd = call.Int(ZArg::Patient_Delete::DBCD), cd = call.Int(ZArg::Patient_Delete::PatientCD);
    const TVmSrRights &rights = call.Session.Rights();
    if (!rights.MayEditPatients()) {
        Refuse(call, ZVmSr_Error, ZVmSrNoEditText());
        return QVariant();
    }
    if (HiddenFrom(rights, call.Db, dbcd, cd)) {
        Refuse(call, rcNotFound);
        return QVariant();
    }
    // The card is locked while it is deleted, so that no session opens it
    // for editing meanwhile.
    const qint64 key = KeyOf(dbcd, cd);
    const bool held = shared.Holder(key) == &call.Session;
    switch (shared.TryLock(key, call.Session)) {
    case TLockTake::Taken:
        break;
    case TLockTake::HeldByAnother:
        Refuse(call, rcLocked);
        return QVariant();
    case TLockTake::DeleteMode:
        Refuse(call, ZVmSr_Error, ZVmSrDeleteModeText());
        return QVariant();
    }
    const auto unlock = ZFinally([&] {
        if (!held)
            shared.Unlock(key, call.Session);
    });
    if (!PatientExists(call.Db, dbcd, cd)) {
        Refuse(call, rcNotFound);
        return QVariant();
    }
    try {
        const auto writing = shared.Writing();
        TVmSrTransaction transaction(call.Db);
        for (const TVmSrCardTable &table : ZVmSrCardTables()) {
            TVmSrQuery query(
                call.Db.Handle(),
                QStringLiteral("DELETE FROM %1 WHERE DBCD = ? AND %2 = ?").arg(table.Table, table.PatientColumn));
            query.Bind(1, dbcd);
            query.Bind(2, cd);
            query.Step();
        }
        transaction.Commit();
        call.SetCode(ZVmSr_Ok);
    } catch (const Exception &e) {
        Refuse(call, ZVmSr_Error, QStringLiteral("Ошибка при удалении пациента: ") + e.Message());
    }
    return QVariant();
}

// ---- 4, 5, 6, 21: new keys and automatic card numbers

// The lowest number from `from` to the top that neither the stored numbers
// (the query's, in order, from `from` on) nor `taken` hold; 0 when none.
qint32 LowestFree(TVmSrQuery &stored, qint32 from, const QSet<qint32> &taken)
{
    qint64 candidate = from;
    const auto passTaken = [&] {
        while (candidate <= TopNumber && taken.contains(qint32(candidate)))
            ++candidate;
    };
    passTaken();
    while (candidate <= TopNumber && stored.Step()) {
        const qint64 number = stored.Value(0).toLongLong();
        if (number > candidate)
            break;
        if (number == candidate) {
            ++candidate;
            passTaken();
        }
    }
    return candidate <= TopNumber ? qint32(candidate) : 0;
}

// The next number of a counter: the lowest free one above the last it gave
// (above the highest stored at its first call), else, past the top, the
// lowest free one of all. A number is free when no card stores it and no
// session holds it given, so a counter never gives a number twice, and a
// number typed or stored anywhere, up to the top, never stops it while a
// free one is left. 0 when none is free.
qint32 NextNumber(std::optional<qint32> &last, const std::function<qint32()> &highest,
                  const std::function<qint32(qint32 from)> &lowestFree)
{
    if (!last)
        last = highest();
    qint32 next = lowestFree(*last + 1);
    if (!next)
        next = lowestFree(1);
    if (next)
        last = next;
    return next;
}

// The low 24 bits of those of the numbers that lie in [base, base + top].
QSet<qint32> NumbersBelow(const QSet<qint64> &numbers, qint64 base)
{
    QSet<qint32> below;
    for (qint64 number : numbers)
        if (number >= base && number - base <= TopNumber)
            below.insert(qint32(number - base));
    return below;
}

// Patient codes hold the district in the top byte (the client adds it);
// the number below is unique over the registry and is the session's to
// give a new card or a moved one. The stored numbers are read through the
// index of the codes' numbers.
QVariant PatientNewKey(TCardShared &shared, TVmSrCall &call)
{
    if (!call.Session.Rights().MayEditPatients()) {
        call.SetCode(ZVmSr_Error, ZVmSrNoEditText());
        return QVariant();
    }
    const qint32 dbcd = qint32(ScalarOf(call.Db, QStringLiteral("SELECT DBCD FROM SYSINFO")));
    const auto writing = shared.Writing();
    const QSet<qint32> given = NumbersBelow(shared.Outstanding(TNumberKind::Patient), KeyOf(dbcd, 0));
    const qint32 number = NextNumber(
        shared.LastPatientNumber(),
        [&] { return qint32(ScalarOf(call.Db, QStringLiteral("SELECT MAX(CD & 16777215) FROM Id"))); },
        [&](qint32 from) {
            TVmSrQuery stored(call.Db.Handle(), QStringLiteral("SELECT CD & 16777215 FROM Id "
                                                               "WHERE CD & 16777215 >= ? ORDER BY CD & 16777215"));
            stored.Bind(1, from);
            return LowestFree(stored, from, given);
        });
    if (!number) {
        call.SetCode(ZVmSr_Error, QStringLiteral("Исчерпаны коды пациентов"));
        return QVariant();
    }
    shared.Give(TNumberKind::Patient, call.Session, KeyOf(dbcd, number));
    call.Set(ZArg::Patient_NewKey::DBCD, dbcd);
    call.Set(ZArg::Patient_NewKey::PatientCD, number);
    call.SetCode(ZVmSr_Ok);
    return QVariant();
}

// The automatic card numbers of a two-digit year lie in [year << 24,
// (year << 24) + top]; they are read through the index of MapNumberAuto.
qint32 YearBase(qint32 year)
{
    return year << 24;
}

qint32 HighestCardNumber(TVmSrDatabase &db, qint32 year)
{
    return qint32(ScalarOf(db,
                           QStringLiteral("SELECT MapNumberAuto & 16777215 FROM Id WHERE MapNumberAuto BETWEEN ? AND ? "
                                          "ORDER BY MapNumberAuto DESC LIMIT 1"),
                           {YearBase(year), YearBase(year) | TopNumber}));
}

// Card numbers may also be typed (any number of a year may be stored):
// the counter passes them as it passes the numbers given to sessions and
// not stored yet.
QVariant MapNumberAutoNew(TCardShared &shared, TVmSrCall &call)
{
    if (!call.Session.Rights().MayEditPatients()) {
        call.SetCode(ZVmSr_Error);
        return QVariant();
    }
    const qint32 year = call.Int(ZArg::MapNumberAuto_New::ShortYear) % 100;
    const auto writing = shared.Writing();
    const QSet<qint32> given = NumbersBelow(shared.Outstanding(TNumberKind::Card), YearBase(year));
    const qint32 number = NextNumber(
        shared.LastCardNumber(year), [&] { return HighestCardNumber(call.Db, year); },
        [&](qint32 from) {
            TVmSrQuery stored(call.Db.Handle(),
                              QStringLiteral("SELECT MapNumberAuto & 16777215 FROM Id WHERE MapNumberAuto BETWEEN ? "
                                             "AND ? ORDER BY MapNumberAuto"));
            stored.Bind(1, YearBase(year) | qMin(from, TopNumber)).Bind(2, YearBase(year) | TopNumber);
            return LowestFree(stored, from, given);
        });
    if (!number) {
        call.SetCode(ZVmSr_Error);
        return QVariant();
    }
    shared.Give(TNumberKind::Card, call.Session, YearBase(year) | number);
    call.Set(ZArg::MapNumberAuto_New::NewNumber, YearBase(year) | number);
    call.SetCode(ZVmSr_Ok);
    return QVariant();
}

QVariant MapNumberAutoMax(TVmSrCall &call)
{
    const qint32 year = call.Int(ZArg::MapNumberAuto_Max::ShortYear) % 100;
    call.Set(ZArg::MapNumberAuto_Max::MaxNumber, YearBase(year) | HighestCardNumber(call.Db, year));
    call.SetCode(ZVmSr_Ok);
    return QVariant();
}

bool CardNumberStored(TVmSrDatabase &db, qint32 number)
{
    return ScalarOf(db, QStringLiteral("SELECT EXISTS (SELECT 1 FROM Id WHERE MapNumberAuto = ?)"), {number});
}

// A typed card number is free when no card stores it and call 5 gave it to
// no other session.
QVariant MapNumberAutoIsFree(TCardShared &shared, TVmSrCall &call)
{
    const qint32 number = call.Int(ZArg::MapNumberAuto_IsFree::Number);
    return !CardNumberStored(call.Db, number) && !shared.CardNumberGivenToAnother(call.Session, number);
}

// ---- 7, 373: saving

struct TSavePacket
{
    const TVmSrCardTable *Table;
    QByteArray Delta;
};

// A packet of the save read against its card table: its values of their
// columns' types, so that every check below reads what is written.
struct TCardDelta
{
    const TVmSrCardTable *Table;
    TVmSrTableDelta Delta;

    const TDeltaPacket &Packet() const { return Delta.Packet; }
    bool IsId() const { return Table->TableNo == 0; }
    bool IsPatient() const { return Table->TableNo == 1; }
    // The identification and patient rows: a card has one of each.
    bool IsCardHead() const { return Table->TableNo <= 1; }
    // The patient of a row of the packet.
    qint64 PatientOf(const QVariantList &row) const
    {
        return KeyOf(ZVmSrDeltaValue(Delta.Packet, row, QStringLiteral("DBCD")).toInt(),
                     ZVmSrDeltaValue(Delta.Packet, row, Table->PatientColumn).toInt());
    }
    // The patients of the rows the packet deletes or inserts.
    QSet<qint64> PatientsOf(TDeltaKind kind) const
    {
        QSet<qint64> keys;
        for (const TDeltaChange &change : Packet().Changes)
            if (change.Kind == kind)
                keys.insert(PatientOf(kind == dkDelete ? change.Orig : change.Cur));
        return keys;
    }
    // The value a change writes anew in a column: an insert's, a modify's
    // where it changes the row's value; null for none.
    QVariant Written(const TDeltaChange &change, const QString &column) const
    {
        if (change.Kind == dkInsert)
            return ZVmSrDeltaValue(Delta.Packet, change.Cur, column);
        if (change.Kind == dkModify)
            for (int f = 0; f < Delta.Packet.Fields.size(); ++f)
                if (Delta.Packet.Fields.at(f).Name.compare(column, Qt::CaseInsensitive) == 0 && change.Changed.value(f)
                    && change.Cur.value(f) != change.Orig.value(f))
                    return change.Cur.value(f);
        return QVariant();
    }
    // A modify of an identification or patient row that gives it another
    // patient code: the card moves.
    bool MovesCard(const TDeltaChange &change) const
    {
        return IsCardHead() && change.Kind == dkModify && PatientOf(change.Orig) != PatientOf(change.Cur);
    }
};

QList<TCardDelta> ReadSave(TVmSrDatabase &db, const QList<TSavePacket> &packets, const TVmSrLimits &limits)
{
    QList<TCardDelta> deltas;
    for (const TSavePacket &p : packets)
        deltas.append({p.Table, ZVmSrReadDelta(db, p.Table->Table, p.Table->Key, p.Delta, limits)});
    return deltas;
}

// Whether any card table holds a row of the patient.
bool HoldsCardRows(TVmSrDatabase &db, qint64 key)
{
    for (const TVmSrCardTable &table : ZVmSrCardTables())
        if (ScalarOf(db,
                     QStringLiteral("SELECT EXISTS (SELECT 1 FROM %1 WHERE DBCD = ? AND %2 = ?)")
                         .arg(table.Table, table.PatientColumn),
                     {qint32(key >> 32), qint32(key)}))
            return true;
    return false;
}

// The codes a save gives identification rows of their own: new cards (an
// insert, but for a row deleted and inserted again under its key in the
// packet) and moved ones, the new code to the one it leaves.
struct TNewCodes
{
    QSet<qint64> Created;
    QHash<qint64, qint64> Moved;

    QSet<qint64> All() const
    {
        QSet<qint64> keys = Created;
        for (auto it = Moved.cbegin(); it != Moved.cend(); ++it)
            keys.insert(it.key());
        return keys;
    }
};

TNewCodes NewCodes(const QList<TCardDelta> &deltas)
{
    TNewCodes codes;
    for (const TCardDelta &d : deltas) {
        if (!d.IsId())
            continue;
        const QSet<qint64> deleted = d.PatientsOf(dkDelete);
        for (const TDeltaChange &change : d.Packet().Changes) {
            const qint64 key = d.PatientOf(change.Cur);
            if (change.Kind == dkInsert && !deleted.contains(key))
                codes.Created.insert(key);
            else if (d.MovesCard(change))
                codes.Moved.insert(key, d.PatientOf(change.Orig));
        }
    }
    return codes;
}

// A patient is deleted by the delete call, with all his tables: a save may
// delete an identification or patient row only to insert it again under
// its key, so that no card is left without either.
// Checked before anything is written: no stored row decides it.
void CheckCardHeadsKept(const QList<TCardDelta> &deltas, const TVmSrRights &rights)
{
    for (const TCardDelta &d : deltas) {
        if (!d.IsCardHead())
            continue;
        const QSet<qint64> deleted = d.PatientsOf(dkDelete);
        if (deleted.isEmpty())
            continue;
        if (d.IsId() && !rights.SeesIdentification())
            throw EDatabaseError(ZVmSrNoIdentificationEditText());
        if (!d.PatientsOf(dkInsert).contains(deleted))
            throw EDatabaseError(
                QStringLiteral("Пациент удаляется только целиком, вместе со всеми его данными, а не при "
                               "сохранении карты"));
    }
}

// Patient codes carry their district in the top byte.
bool OutsideDistricts(const TVmSrRights &rights, qint64 key)
{
    return rights.IsOtherArea(qint32(quint32(key) >> 24));
}

// Whether a card holds the number of a code, under any district, or any
// card table a row of the code itself.
bool NumberHeld(TVmSrDatabase &db, qint64 key)
{
    return ScalarOf(db, QStringLiteral("SELECT EXISTS (SELECT 1 FROM Id WHERE CD & 16777215 = ?)"),
                    {qint32(key) & TopNumber})
           || HoldsCardRows(db, key);
}

// Codes are the server's to give: a new card or a moved one takes a code
// whose number call 4 gave this session, that no card holds yet and that
// no other row of the save takes, in one of the user's districts. Anything
// else is refused in one answer before anything is written, whatever is
// stored under the code and whoever holds it, so that codes cannot be
// probed and no card takes rows left under a code. A number given to this
// session tells nothing of other cards: put under a district not the
// user's, it is refused naming that district, which the user can change.
void CheckNewCodes(TVmSrDatabase &db, const TNewCodes &codes, const TVmSrRights &rights, const TCardShared &shared,
                   const TVmSrSession &session)
{
    QSet<qint64> numbers;
    for (qint64 key : codes.All()) {
        const qint64 number = NumberOf(key);
        if (!shared.GivenTo(session, number) || numbers.contains(number) || NumberHeld(db, key))
            throw EDatabaseError(QStringLiteral("Карте пациента дается только новый код, полученный от сервера"));
        if (OutsideDistricts(rights, key)) {
            throw EDatabaseError(ZVmSrOtherAreaText(db, qint32(quint32(key) >> 24)));
        }
        numbers.insert(number);
    }
}

// The codes whose identification or patient rows the save moves to another
// code: none of their rows may stay behind.
QSet<qint64> MovedFrom(const QList<TCardDelta> &deltas)
{
    QSet<qint64> keys;
    for (const TCardDelta &d : deltas)
        for (const TDeltaChange &change : d.Packet().Changes)
            if (d.MovesCard(change))
                keys.insert(d.PatientOf(change.Orig));
    return keys;
}

// A card moves whole: no row of a code it left stays under that code.
void CheckMovedWhole(TVmSrDatabase &db, const QSet<qint64> &movedFrom)
{
    for (qint64 key : movedFrom)
        if (HoldsCardRows(db, key))
            throw EDatabaseError(QStringLiteral("Карта пациента переносится на новый код только целиком, со всеми "
                                                "ее записями"));
}

bool SameDistrict(const QVariant &a, const QVariant &b)
{
    return a.isNull() == b.isNull() && (a.isNull() || a.toLongLong() == b.toLongLong());
}

// The district of a patient's row as stored; none for a patient without one.
std::optional<QVariant> StoredDistrict(TVmSrDatabase &db, qint64 key)
{
    TVmSrQuery area(db.Handle(), QStringLiteral("SELECT AreaCD FROM Patient WHERE DBCD = ? AND CD = ?"));
    area.Bind(1, qint32(key >> 32)).Bind(2, qint32(key));
    return area.Step() ? std::optional<QVariant>(area.Value(0)) : std::nullopt;
}

// A card's district is the top byte of its code: a new or moved card is
// saved with its patient row, whose district is its code's and one of the
// user's (for a user of every district, one of the registry's districts;
// a restricted user's are checked with the code, before anything is
// written). Checked on what the save leaves.
void CheckNewCodesDistricts(TVmSrDatabase &db, const TNewCodes &codes, const TVmSrRights &rights)
{
    for (qint64 key : codes.All()) {
        const qint32 district = qint32(quint32(key) >> 24);
        const std::optional<QVariant> stored = StoredDistrict(db, key);
        if (!stored)
            throw EDatabaseError(QStringLiteral("Карта пациента с новым кодом сохраняется только вместе с разделом "
                                                "«Пациент», в котором указан ее район"));
        if (!SameDistrict(*stored, district))
            throw EDatabaseError(QStringLiteral("Район карты (%1) не совпадает с районом, для которого получен код "
                                                "пациента (%2)")
                                     .arg(ZVmSrDistrictText(db, *stored), ZVmSrDistrictText(db, district)));
        if (!rights.IsUserArea()
            && !ScalarOf(db, QStringLiteral("SELECT EXISTS (SELECT 1 FROM AREA WHERE CD = ?)"), {district}))
            throw EDatabaseError(QStringLiteral("Района с кодом %1 нет в справочнике районов").arg(district));
    }
}

// The patients whose patient row the save writes under a code it keeps,
// with their districts as stored before it (null for none).
QHash<qint64, QVariant> DistrictsBefore(TVmSrDatabase &db, const QList<TCardDelta> &deltas, const TNewCodes &codes)
{
    const QSet<qint64> newCodes = codes.All();
    QHash<qint64, QVariant> districts;
    for (const TCardDelta &d : deltas)
        if (d.IsPatient())
            for (const TDeltaChange &change : d.Packet().Changes) {
                const qint64 key = d.PatientOf(change.Cur);
                if (change.Kind != dkDelete && !newCodes.contains(key))
                    districts.insert(key, StoredDistrict(db, key).value_or(QVariant()));
            }
    return districts;
}

// A patient's district changes only with his code: the card moves to a
// code of the new district.
void CheckDistrictsKept(TVmSrDatabase &db, const QHash<qint64, QVariant> &before)
{
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        const QVariant after = StoredDistrict(db, it.key()).value_or(QVariant());
        if (!SameDistrict(after, it.value()))
            throw EDatabaseError(QStringLiteral("Район пациента меняется только с переносом карты на новый код "
                                                "пациента (был %1, выбран %2)")
                                     .arg(ZVmSrDistrictText(db, it.value()), ZVmSrDistrictText(db, after)));
    }
}

// The automatic card numbers the identification rows of a save write anew.
QSet<qint32> CardNumbersWritten(const QList<TCardDelta> &deltas)
{
    QSet<qint32> numbers;
    for (const TCardDelta &d : deltas)
        if (d.IsId())
            for (const TDeltaChange &change : d.Packet().Changes) {
                const QVariant number = d.Written(change, QStringLiteral("MapNumberAuto"));
                if (!number.isNull() && number.toInt() != 0)
                    numbers.insert(number.toInt());
            }
    return numbers;
}

// A card number is given once: one the save writes, typed or given by
// call 5, is held by no other card and was given to no other session.
// Checked on what the save leaves.
void CheckCardNumbersOnce(TVmSrDatabase &db, const QSet<qint32> &numbers, const TCardShared &shared,
                          const TVmSrSession &session)
{
    for (qint32 number : numbers)
        if (ScalarOf(db, QStringLiteral("SELECT COUNT(*) FROM Id WHERE MapNumberAuto = ?"), {number}) > 1
            || shared.CardNumberGivenToAnother(session, number))
            throw EDatabaseError(QStringLiteral("Номер регистрационной карты %1/%2 уже занят")
                                     .arg(number & TopNumber)
                                     .arg(quint32(number) >> 24, 2, 10, QLatin1Char('0')));
}

// A save names only rows its references store: each code a row it leaves
// names anew is judged as a reference's save judges the rows it writes.
// Anew is against the row as stored before the save, however often the
// save changed it or whatever key it gave it: a code the row did not name
// there (a changed value, or a value whose kind changed to name another
// reference). Codes a row kept are left to the references' deletions,
// which keep rows a card names.
class TRowsLeft
{
public:
    explicit TRowsLeft(const TVmSrCardTable &table)
        : FTable(table), FKey(table.Key.join(QStringLiteral(" = ? AND ")) + QStringLiteral(" = ?"))
    {}

    // Before each change of the table's packet is applied: a changed row is
    // known by its rowid, which no change of its key moves.
    void Note(TVmSrDatabase &db, const TDeltaPacket &packet, const TDeltaChange &change)
    {
        if (change.Kind == dkInsert) {
            FInserted << KeyOf(packet, change.Cur);
            return;
        }
        if (change.Kind != dkModify)
            return;
        const QVariantList key = KeyOf(packet, change.Orig);
        const QVariantList codes = ZVmSrNamedCodes(db, FTable.Table, FKey, key);
        if (codes.isEmpty())
            return;
        TVmSrQuery row(db.Handle(), QStringLiteral("SELECT rowid FROM %1 WHERE %2").arg(FTable.Table, FKey));
        for (qsizetype i = 0; i < key.size(); ++i)
            row.Bind(int(i + 1), key.at(i));
        if (row.Step() && !FChanged.contains(row.Value(0).toLongLong()))
            FChanged.insert(row.Value(0).toLongLong(), codes);
    }

    // Once the whole save is written.
    void Judge(TVmSrDatabase &db) const
    {
        for (auto it = FChanged.cbegin(); it != FChanged.cend(); ++it)
            ZVmSrCheckNamedCodesStand(db, FTable.Table, it.value(),
                                      ZVmSrNamedCodes(db, FTable.Table, QStringLiteral("rowid = ?"), {it.key()}));
        for (const QVariantList &key : FInserted)
            ZVmSrCheckNamedCodesStand(db, FTable.Table, {}, ZVmSrNamedCodes(db, FTable.Table, FKey, key));
    }

private:
    QVariantList KeyOf(const TDeltaPacket &packet, const QVariantList &row) const
    {
        QVariantList key;
        for (const QString &column : FTable.Key)
            key << ZVmSrDeltaValue(packet, row, column);
        return key;
    }

    const TVmSrCardTable &FTable;
    const QString FKey;                   // the condition on the table's key
    QHash<qint64, QVariantList> FChanged; // by rowid, the codes it named before the save
    QList<QVariantList> FInserted;        // the keys of the rows inserted
};

// The patients of the rows a save writes.
QSet<qint64> TouchedPatients(const QList<TCardDelta> &deltas)
{
    QSet<qint64> keys;
    for (const TCardDelta &d : deltas)
        for (const TDeltaChange &change : d.Packet().Changes)
            if (change.Kind != dkDelete)
                keys.insert(d.PatientOf(change.Cur));
    return keys;
}

// The dates of the card that may not lie after a recorded death, as the
// card's date rules hold them; the diagnosis and registration dates only
// for a patient registered in life (registration types 1 and 2).
struct TDeathBound
{
    const char *Table;
    QStringList Columns;
    bool OnlyInLife;
};

const TDeathBound DeathBounds[] = {
    {"Oper", {QStringLiteral("OperSDate")}, false},
    {"Ray", {QStringLiteral("RaySDate"), QStringLiteral("RayEndSDate")}, false},
    {"Chem", {QStringLiteral("ChemSDate"), QStringLiteral("ChemEndSDate")}, false},
    {"Horm", {QStringLiteral("HormSDate"), QStringLiteral("HormEndSDate")}, false},
    {"Hosp", {QStringLiteral("BegSDate"), QStringLiteral("EndSDate")}, false},
    {"Obs", {QStringLiteral("ObsSDate")}, false},
    {"ZIGX", {QStringLiteral("TestSDate")}, false},
    {"Ds", {QStringLiteral("BegSpecTreatSDate"), QStringLiteral("EndSpecTreatSDate")}, false},
    {"Ds", {QStringLiteral("DsSDate")}, true},
    {"Patient", {QStringLiteral("RegSDate")}, true},
};

// The death day and whether the patient was registered in life, of a
// patient with a recorded death.
struct TDeath
{
    qint32 Day;
    bool InLife;
};

std::optional<TDeath> DeathOf(TVmSrDatabase &db, qint32 ADBCD, qint32 APatientCD)
{
    TVmSrQuery death(db.Handle(), QStringLiteral("SELECT DeathSDate, RegTP FROM Patient WHERE DBCD = ? AND "
                                                 "CD = ? AND DeathSDate > -32767"));
    death.Bind(1, ADBCD).Bind(2, APatientCD);
    if (!death.Step())
        return std::nullopt;
    return TDeath{death.Value(0).toInt(), VmSrRep::RegisteredInLife(qint16(death.Value(1).toInt()))};
}

// Refuses a save that writes one of those dates after the patient's death
// as the save leaves it; dates the save does not change are left alone.
// Only the packets of tables with such dates are looked at, and each
// patient's death read once.
void CheckDatesBeforeDeath(TVmSrDatabase &db, const QList<TCardDelta> &deltas)
{
    QHash<qint64, std::optional<TDeath>> deaths;
    for (const TCardDelta &d : deltas) {
        QList<const TDeathBound *> bounds;
        for (const TDeathBound &bound : DeathBounds)
            if (d.Table->Table.compare(QLatin1String(bound.Table), Qt::CaseInsensitive) == 0)
                bounds << &bound;
        if (bounds.isEmpty())
            continue;
        const TDeltaPacket &delta = d.Packet();
        for (const TDeltaChange &change : delta.Changes) {
            if (change.Kind == dkDelete)
                continue;
            const qint64 key = d.PatientOf(change.Cur);
            if (!deaths.contains(key))
                deaths.insert(key, DeathOf(db, qint32(key >> 32), qint32(key)));
            const std::optional<TDeath> &death = deaths[key];
            if (!death)
                continue;
            for (const TDeathBound *bound : bounds) {
                if (bound->OnlyInLife && !death->InLife)
                    continue;
                for (int f = 0; f < delta.Fields.size(); ++f) {
                    const QVariant value = change.Cur.value(f);
                    if (bound->Columns.contains(delta.Fields[f].Name, Qt::CaseInsensitive) && change.Changed.value(f)
                        && !value.isNull() && value.toInt() > death->Day)
                        throw EDatabaseError(QStringLiteral("Введенная дата больше даты смерти"));
                }
            }
        }
    }
}

// Applies the packets in their order in one transaction: a row may only be
// changed for a patient this session locked or creates in the same save.
// Every new code is decided before anything is written. Any failure rolls
// everything back and answers ZVmSr_Error with the reason.
void ApplySave(TCardShared &shared, TVmSrCall &call, QList<TSavePacket> packets)
{
    const TVmSrRights &rights = call.Session.Rights();
    if (!rights.MayEditPatients()) {
        Refuse(call, ZVmSr_Error, QStringLiteral("Ошибка при сохранении данных: ") + ZVmSrNoEditText());
        return;
    }
    // The save is an edit of patient data, which the delete mode of
    // another session keeps out until the save ends.
    if (!shared.DeleteMode().BeginEdit(call.Session)) {
        Refuse(call, ZVmSr_Error, QStringLiteral("Ошибка при сохранении данных: ") + ZVmSrDeleteModeText());
        return;
    }
    const auto saved = ZFinally([&] { shared.DeleteMode().EndEdit(call.Session); });
    try {
        for (TSavePacket &p : packets)
            if (call.Session.DataEncryption() && call.Session.Cipher())
                call.Session.Cipher()->Decipher(p.Delta);
        const QList<TCardDelta> deltas = ReadSave(call.Db, packets, call.Limits());
        CheckCardHeadsKept(deltas, rights);
        const auto writing = shared.Writing();
        const TNewCodes codes = NewCodes(deltas);
        CheckNewCodes(call.Db, codes, rights, shared, call.Session);
        const QSet<qint64> allowed = codes.All() + shared.HeldBy(call.Session);
        const QHash<qint64, QVariant> districts = DistrictsBefore(call.Db, deltas, codes);
        const QSet<qint32> cardNumbers = CardNumbersWritten(deltas);

        // Client SQL reads the card tables too, and refuses a row longer
        // than its value limit: a card's text or blob stays well within it.
        TVmSrLimits limits = call.Limits();
        limits.MaxStoredBlob = qMin(limits.MaxStoredBlob, qint64(TVmSrReadOnlySql::TRules().MaxValueBytes / 4));
        TVmSrTransaction transaction(call.Db);
        std::list<TRowsLeft> left;
        for (const TCardDelta &d : deltas) {
            const TVmSrCardTable &table = *d.Table;
            TRowsLeft &rows = left.emplace_back(table);
            TVmSrDeltaTarget target{table.Table, table.Key, {}, TVmSrAuditStamp{call.Session.UserCd(), ZVmSrToday()}};
            // A user without the identification right writes none of it,
            // but for a card he creates in this save.
            target.Unread = ZVmSrHiddenColumns(rights, table.Table);
            if (!target.Unread.isEmpty())
                target.NewRow = [&codes, &d](const TDeltaPacket &, const TDeltaChange &change) {
                    return codes.Created.contains(d.PatientOf(change.Cur));
                };
            // A row of any other card is one this session did not open for
            // editing, whoever else holds it.
            target.Check = [&allowed, &d, &rows, &db = call.Db](const TDeltaPacket &packet,
                                                                const TDeltaChange &change) {
                auto check = [&](const QVariantList &row) {
                    if (!allowed.contains(d.PatientOf(row)))
                        throw EDatabaseError(QStringLiteral("Карта пациента не открыта для правки"));
                };
                if (change.Kind != dkInsert)
                    check(change.Orig);
                if (change.Kind != dkDelete)
                    check(change.Cur);
                rows.Note(db, packet, change);
            };
            ZVmSrApplyDelta(call.Db, target, d.Delta, limits);
        }
        CheckMovedWhole(call.Db, MovedFrom(deltas));
        CheckNewCodesDistricts(call.Db, codes, rights);
        CheckDistrictsKept(call.Db, districts);
        CheckCardNumbersOnce(call.Db, cardNumbers, shared, call.Session);
        CheckDatesBeforeDeath(call.Db, deltas);
        for (const TRowsLeft &rows : left)
            rows.Judge(call.Db);
        // What the save leaves must stay within the user's districts and
        // access level (a new card, a card moved to another district).
        for (qint64 key : TouchedPatients(deltas))
            if (HiddenFrom(rights, call.Db, qint32(key >> 32), qint32(key)))
                throw EDatabaseError(ZVmSrNoAccessText());
        transaction.Commit([&] { shared.KeepSaved(codes.Created, codes.Moved, cardNumbers, call.Session); });
    } catch (const Exception &e) {
        Refuse(call, ZVmSr_Error, QStringLiteral("Ошибка при сохранении данных: ") + e.Message());
        return;
    }
    call.SetCode(ZVmSr_Ok);
}

QVariant PatientSaveAll(TCardShared &shared, TVmSrCall &call)
{
    const QVariantList rows = call.Arg(ZArg::Patient_SaveAll::Packets).toList();
    QList<TSavePacket> packets;
    QSet<qint32> seen;
    for (const QVariant &row : rows) {
        const QVariantList cells = row.toList();
        const TVmSrCardTable *table = cells.size() == 2 ? ZVmSrCardTable(cells.at(0).toInt()) : nullptr;
        if (!table || seen.contains(table->TableNo)) {
            Refuse(call, ZVmSr_Error, QStringLiteral("Неверный формат пакета сохранения карты"));
            return QVariant();
        }
        seen.insert(table->TableNo);
        if (!cells.at(1).isNull())
            packets.append({table, cells.at(1).toByteArray()});
    }
    ApplySave(shared, call, packets);
    return QVariant();
}

QVariant PatientSaveId(TCardShared &shared, TVmSrCall &call)
{
    // Id and Patient: the card tables numbered 0 and 1.
    const TZDispInArg deltas[] = {ZArg::Patient_SaveId::DeltaId, ZArg::Patient_SaveId::DeltaPatient};
    QList<TSavePacket> packets;
    for (int i = 0; i < 2; ++i)
        if (!call.Arg(deltas[i]).isNull())
            packets.append({ZVmSrCardTable(i), call.Bytes(deltas[i])});
    ApplySave(shared, call, packets);
    return QVariant();
}

} // namespace

void ZVmSrRegisterCardService(TVmSrDispatcher &dispatcher, const std::shared_ptr<TVmSrDeleteMode> &deleteMode)
{
    // Calls 5 and 6 read a year's card numbers as a range of this index
    // (made at start in a registry without it), never the whole table.
    dispatcher.Db().ExecScript(QStringLiteral("CREATE INDEX IF NOT EXISTS Id_MapNumberAuto ON Id (MapNumberAuto)"));
    auto shared = std::make_shared<TCardShared>(deleteMode);
    auto with = [shared](QVariant (*handler)(TCardShared &, TVmSrCall &)) {
        return [shared, handler](TVmSrCall &call) { return handler(*shared, call); };
    };
    dispatcher.RegisterMethod(ZDisp::Patient_Open, TVmSrAccess::LoggedIn, with(PatientOpen));
    dispatcher.RegisterMethod(ZDisp::Patient_Close, TVmSrAccess::LoggedIn, with(PatientClose));
    dispatcher.RegisterMethod(ZDisp::Patient_Delete, TVmSrAccess::LoggedIn, with(PatientDelete));
    dispatcher.RegisterMethod(ZDisp::Patient_NewKey, TVmSrAccess::LoggedIn, with(PatientNewKey));
    dispatcher.RegisterMethod(ZDisp::MapNumberAuto_New, TVmSrAccess::LoggedIn, with(MapNumberAutoNew));
    dispatcher.RegisterMethod(ZDisp::MapNumberAuto_Max, TVmSrAccess::LoggedIn, MapNumberAutoMax);
    dispatcher.RegisterMethod(ZDisp::Patient_SaveId, TVmSrAccess::LoggedIn, with(PatientSaveId));
    dispatcher.RegisterMethod(ZDisp::MapNumberAuto_IsFree, TVmSrAccess::LoggedIn, with(MapNumberAutoIsFree));
    dispatcher.RegisterMethod(ZDisp::Patient_SaveAll, TVmSrAccess::LoggedIn, with(PatientSaveAll));
    dispatcher.RegisterSessionRelease([shared](TVmSrSession &session) { shared->EndSession(session); });
}
