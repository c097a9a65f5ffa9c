#include "standin_server/VmSrCardService.h"
#include "platform/core/ScopeGuard.h"
#include "platform/core/SysUtils.h"
#include "standin_server/VmSrDeltaApply.h"
#include "standin_server/VmSrDispatcher.h"
#include "standin_server/VmSrPatientService.h"
#include "standin_server/VmSrReadOnlySql.h"
#include "standin_server/VmSrRepAges.h"
#include <QHash>
#include <QSet>
#include <memory>
#include <mutex>
#include <optional>

namespace {

enum : qint32 {
    rcLocked = 3,
    rcNotFound = 5,
};

qint64 KeyOf(qint32 dbcd, qint32 cd)
{
    return (qint64(dbcd) << 32) | quint32(cd);
}

// What all sessions share: the edit locks and the counters of new codes.
// Their lock is held only while they are looked at or changed, never while
// the registry is read or written; a card opened to view takes no lock at
// all. The card writes (saves and deletes) wait for one another here rather
// than in SQLite's busy handler, which gives up after its timeout.
class TCardShared
{
public:
    [[nodiscard]] std::unique_lock<std::mutex> Writing() { return std::unique_lock<std::mutex>(FWrites); }
    TVmSrSession *Holder(qint64 key) const
    {
        const std::lock_guard<std::mutex> guard(FLock);
        return FLocks.value(key, nullptr);
    }
    bool LockedByOther(qint64 key, const TVmSrSession &session) const
    {
        TVmSrSession *holder = Holder(key);
        return holder && holder != &session;
    }
    // Takes the edit lock; false when another session holds it.
    bool TryLock(qint64 key, TVmSrSession &session)
    {
        const std::lock_guard<std::mutex> guard(FLock);
        TVmSrSession *&holder = FLocks[key];
        if (holder && holder != &session)
            return false;
        holder = &session;
        return true;
    }
    // Frees the edit lock if the session holds it.
    void Unlock(qint64 key, const TVmSrSession &session)
    {
        const std::lock_guard<std::mutex> guard(FLock);
        if (FLocks.value(key, nullptr) == &session)
            FLocks.remove(key);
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
    // code; keys another session took meanwhile stay its.
    void KeepSaved(const QSet<qint64> &created, const QHash<qint64, qint64> &moved, TVmSrSession &session)
    {
        const std::lock_guard<std::mutex> guard(FLock);
        const auto keep = [this, &session](qint64 key) {
            TVmSrSession *&holder = FLocks[key];
            if (!holder)
                holder = &session;
        };
        for (qint64 key : created)
            keep(key);
        for (auto it = moved.cbegin(); it != moved.cend(); ++it) {
            if (FLocks.value(it.value(), nullptr) == &session)
                FLocks.remove(it.value());
            keep(it.key());
        }
    }
    void EndSession(const TVmSrSession &session)
    {
        const std::lock_guard<std::mutex> guard(FLock);
        for (auto it = FLocks.begin(); it != FLocks.end();)
            it = it.value() == &session ? FLocks.erase(it) : std::next(it);
    }
    // The next new patient number above the highest stored and every one
    // given out before.
    qint32 NextPatientNumber(qint64 highest)
    {
        const std::lock_guard<std::mutex> guard(FLock);
        FLastPatientNumber = qint32(qMax<qint64>(FLastPatientNumber, highest) + 1);
        return FLastPatientNumber;
    }
    // Likewise the next automatic card number of a two-digit year.
    qint32 NextMapNumber(qint32 year, qint32 highest)
    {
        const std::lock_guard<std::mutex> guard(FLock);
        qint32 &last = FLastMapNumbers[year];
        last = qMax(last, highest) + 1;
        return last;
    }

private:
    mutable std::mutex FLock;
    std::mutex FWrites;
    QHash<qint64, TVmSrSession *> FLocks;
    qint32 FLastPatientNumber = 0;
    QHash<qint32, qint32> FLastMapNumbers; // by two-digit year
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

const QString LockedText = QStringLiteral("С картой пациента работает другой пользователь.");
const QString NotFoundText =
    QStringLiteral("Пациент не найден в базе данных! Возможно он был удален другим пользователем.");

// ---- 1, 2, 3: open, close, delete

// A patient the user may not see is answered as one that is not stored, so
// that codes cannot be probed for patients of other districts: viewing
// opens an empty card, editing and deleting find nobody.
QVariant PatientOpen(TCardShared &shared, TVmSrCall &call)
{
    const qint32 dbcd = call.Int(ZArg::Patient_Open::DBCD), cd = call.Int(ZArg::Patient_Open::PatientCD);
    const qint64 key = KeyOf(dbcd, cd);
    const TVmSrRights &rights = call.Session.Rights();
    call.Set(ZArg::Patient_Open::ChangedRefs, 0);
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
        if (!shared.TryLock(key, call.Session)) {
            call.SetCode(rcLocked);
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
        call.SetCode(ZVmSr_Error, ZVmSrNoEditText());
        return QVariant();
    }
    if (HiddenFrom(rights, call.Db, dbcd, cd)) {
        call.SetCode(rcNotFound);
        return QVariant();
    }
    // The card is locked while it is deleted, so that no session opens it
    // for editing meanwhile.
    const qint64 key = KeyOf(dbcd, cd);
    const bool held = shared.Holder(key) == &call.Session;
    if (!shared.TryLock(key, call.Session)) {
        call.SetCode(rcLocked);
        return QVariant();
    }
    const auto unlock = ZFinally([&] {
        if (!held)
            shared.Unlock(key, call.Session);
    });
    if (!PatientExists(call.Db, dbcd, cd)) {
        call.SetCode(rcNotFound);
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
        call.SetCode(ZVmSr_Error, QStringLiteral("Ошибка при удалении пациента: ") + e.Message());
    }
    return QVariant();
}

// ---- 4, 5, 6, 21: new keys and automatic card numbers

// Patient codes hold the district in the top byte (the client adds it);
// the number below is unique over the registry and above every one given
// out before.
QVariant PatientNewKey(TCardShared &shared, TVmSrCall &call)
{
    if (!call.Session.Rights().MayEditPatients()) {
        call.SetCode(ZVmSr_Error, ZVmSrNoEditText());
        return QVariant();
    }
    const qint32 number =
        shared.NextPatientNumber(ScalarOf(call.Db, QStringLiteral("SELECT MAX(CD & 16777215) FROM Id")));
    if (number > 0xFFFFFF) {
        call.SetCode(ZVmSr_Error, QStringLiteral("Исчерпаны коды пациентов"));
        return QVariant();
    }
    call.Set(ZArg::Patient_NewKey::DBCD, qint32(ScalarOf(call.Db, QStringLiteral("SELECT DBCD FROM SYSINFO"))));
    call.Set(ZArg::Patient_NewKey::PatientCD, number);
    call.SetCode(ZVmSr_Ok);
    return QVariant();
}

qint32 HighestMapNumber(TVmSrDatabase &db, qint32 year)
{
    return qint32(ScalarOf(
        db, QStringLiteral("SELECT MAX(MapNumberAuto & 16777215) FROM Id WHERE MapNumberAuto >> 24 = ?"), {year}));
}

QVariant MapNumberAutoNew(TCardShared &shared, TVmSrCall &call)
{
    if (!call.Session.Rights().MayEditPatients()) {
        call.SetCode(ZVmSr_Error);
        return QVariant();
    }
    const qint32 year = call.Int(ZArg::MapNumberAuto_New::ShortYear) % 100;
    const qint32 last = shared.NextMapNumber(year, HighestMapNumber(call.Db, year));
    if (last > 0xFFFFFF) {
        call.SetCode(ZVmSr_Error);
        return QVariant();
    }
    call.Set(ZArg::MapNumberAuto_New::NewNumber, (year << 24) | last);
    call.SetCode(ZVmSr_Ok);
    return QVariant();
}

QVariant MapNumberAutoMax(TVmSrCall &call)
{
    const qint32 year = call.Int(ZArg::MapNumberAuto_Max::ShortYear) % 100;
    call.Set(ZArg::MapNumberAuto_Max::MaxNumber, (year << 24) | HighestMapNumber(call.Db, year));
    call.SetCode(ZVmSr_Ok);
    return QVariant();
}

QVariant MapNumberAutoIsFree(TVmSrCall &call)
{
    return ScalarOf(call.Db, QStringLiteral("SELECT COUNT(*) FROM Id WHERE MapNumberAuto = ?"),
                    {call.Int(ZArg::MapNumberAuto_IsFree::Number)})
           == 0;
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
    // The patient of a row of the packet.
    qint64 PatientOf(const QVariantList &row) const
    {
        return KeyOf(ZVmSrDeltaValue(Delta.Packet, row, QStringLiteral("DBCD")).toInt(),
                     ZVmSrDeltaValue(Delta.Packet, row, Table->PatientColumn).toInt());
    }
    // A modify of an identification or patient row that gives it another
    // patient code: the card moves.
    bool MovesCard(const TDeltaChange &change) const
    {
        return Table->TableNo <= 1 && change.Kind == dkModify && PatientOf(change.Orig) != PatientOf(change.Cur);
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

// The keys of patients whose identification rows the save inserts: a new
// card needs no lock, unless another session already holds its key. A key
// already stored is no new patient: its rows need the lock.
QSet<qint64> NewPatients(TVmSrDatabase &db, const QList<TCardDelta> &deltas)
{
    QSet<qint64> keys;
    for (const TCardDelta &d : deltas)
        for (const TDeltaChange &change : d.Packet().Changes)
            if (d.IsId() && change.Kind == dkInsert) {
                const qint64 key = d.PatientOf(change.Cur);
                if (!PatientExists(db, qint32(key >> 32), qint32(key)))
                    keys.insert(key);
            }
    return keys;
}

// The card a session moves to another district gets a new patient code: the
// identification row it holds changes its key to one not stored yet. The
// new key to the old one it replaces.
QHash<qint64, qint64> MovedPatients(TVmSrDatabase &db, const QList<TCardDelta> &deltas, const TCardShared &shared,
                                    const TVmSrSession &session)
{
    QHash<qint64, qint64> moved;
    for (const TCardDelta &d : deltas)
        for (const TDeltaChange &change : d.Packet().Changes)
            if (d.IsId() && d.MovesCard(change)) {
                const qint64 from = d.PatientOf(change.Orig), to = d.PatientOf(change.Cur);
                if (shared.Holder(from) == &session && !PatientExists(db, qint32(to >> 32), qint32(to)))
                    moved.insert(to, from);
            }
    return moved;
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

// A patient is deleted by the delete call, with all his tables: a save may
// delete an identification row only to insert it again under its key.
// Checked before anything is written: no stored row decides it.
void CheckIdentificationDeletes(const QList<TCardDelta> &deltas, const TVmSrRights &rights)
{
    for (const TCardDelta &d : deltas) {
        if (!d.IsId())
            continue;
        QSet<qint64> inserted;
        for (const TDeltaChange &change : d.Packet().Changes)
            if (change.Kind == dkInsert)
                inserted.insert(d.PatientOf(change.Cur));
        for (const TDeltaChange &change : d.Packet().Changes) {
            if (change.Kind != dkDelete)
                continue;
            if (!rights.SeesIdentification())
                throw EDatabaseError(ZVmSrNoIdentificationEditText());
            if (!inserted.contains(d.PatientOf(change.Orig)))
                throw EDatabaseError(
                    QStringLiteral("Пациент удаляется только целиком, вместе со всеми его данными, а не при "
                                   "сохранении карты"));
        }
    }
}

// Patient codes carry their district in the top byte: a code outside the
// user's districts is none of his, stored or not.
bool OutsideDistricts(const TVmSrRights &rights, qint64 key)
{
    return !rights.Areas().isEmpty() && !rights.Areas().contains(qint16(quint32(key) >> 24));
}

// The codes a save gives identification rows, by insert or by a move,
// decided before anything is written. One the session does not hold is
// refused alike when its district is not the user's, whether it is stored
// or not and whoever has it open, and so is a stored patient the user may
// not see: codes cannot be probed. Without the identification right no row
// is inserted under a code that holds card rows: it would take what he
// reads as nulls, or rows left under it.
void CheckIdentificationTargets(TVmSrDatabase &db, const QList<TCardDelta> &deltas, const TVmSrRights &rights,
                                const TCardShared &shared, const TVmSrSession &session)
{
    for (const TCardDelta &d : deltas) {
        if (!d.IsId())
            continue;
        for (const TDeltaChange &change : d.Packet().Changes) {
            if (change.Kind != dkInsert && !d.MovesCard(change))
                continue;
            const qint64 key = d.PatientOf(change.Cur);
            if (shared.Holder(key) != &session
                && (OutsideDistricts(rights, key) || HiddenFrom(rights, db, qint32(key >> 32), qint32(key))))
                throw EDatabaseError(ZVmSrNoAccessText());
            if (change.Kind == dkInsert && !rights.SeesIdentification() && HoldsCardRows(db, key))
                throw EDatabaseError(ZVmSrNoIdentificationEditText());
        }
    }
}

// A card moves whole: no row of a code it left stays under that code.
void CheckMovedWhole(TVmSrDatabase &db, const QSet<qint64> &movedFrom)
{
    for (qint64 key : movedFrom)
        if (HoldsCardRows(db, key))
            throw EDatabaseError(QStringLiteral("Карта пациента переносится на новый код только целиком, со всеми "
                                                "ее записями"));
}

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
// Every insert and move target is decided before anything is written. Any
// failure rolls everything back and answers ZVmSr_Error with the reason.
void ApplySave(TCardShared &shared, TVmSrCall &call, QList<TSavePacket> packets)
{
    const TVmSrRights &rights = call.Session.Rights();
    if (!rights.MayEditPatients()) {
        call.SetCode(ZVmSr_Error, QStringLiteral("Ошибка при сохранении данных: ") + ZVmSrNoEditText());
        return;
    }
    QSet<qint64> created;
    QHash<qint64, qint64> moved;
    try {
        for (TSavePacket &p : packets)
            if (call.Session.DataEncryption() && call.Session.Cipher())
                call.Session.Cipher()->Decipher(p.Delta);
        const QList<TCardDelta> deltas = ReadSave(call.Db, packets, call.Limits());
        CheckIdentificationDeletes(deltas, rights);
        CheckIdentificationTargets(call.Db, deltas, rights, shared, call.Session);
        created = NewPatients(call.Db, deltas);
        moved = MovedPatients(call.Db, deltas, shared, call.Session);
        QSet<qint64> allowed = created;
        for (auto it = moved.cbegin(); it != moved.cend(); ++it)
            allowed.insert(it.key());
        for (qint64 key : std::as_const(allowed))
            if (shared.LockedByOther(key, call.Session))
                throw EDatabaseError(LockedText);
        allowed.unite(shared.HeldBy(call.Session));

        // Client SQL reads the card tables too, and refuses a row longer
        // than its value limit: a card's text or blob stays well within it.
        TVmSrLimits limits = call.Limits();
        limits.MaxStoredBlob = qMin(limits.MaxStoredBlob, qint64(TVmSrReadOnlySql::TRules().MaxValueBytes / 4));
        const auto writing = shared.Writing();
        TVmSrTransaction transaction(call.Db);
        for (const TCardDelta &d : deltas) {
            const TVmSrCardTable &table = *d.Table;
            TVmSrDeltaTarget target{table.Table, table.Key, {}, TVmSrAuditStamp{call.Session.UserCd(), ZVmSrToday()}};
            // A user without the identification right writes none of it,
            // but for a card he creates in this save.
            target.Unread = ZVmSrHiddenColumns(rights, table.Table);
            if (!target.Unread.isEmpty())
                target.NewRow = [&created, &d](const TDeltaPacket &, const TDeltaChange &change) {
                    return created.contains(d.PatientOf(change.Cur));
                };
            target.Check = [&allowed, &d, &shared, &call](const TDeltaPacket &, const TDeltaChange &change) {
                auto check = [&](const QVariantList &row) {
                    const qint64 key = d.PatientOf(row);
                    if (allowed.contains(key))
                        return;
                    // A card another session holds says so; any other is one
                    // this session never opened for editing.
                    throw EDatabaseError(shared.LockedByOther(key, call.Session)
                                             ? LockedText
                                             : QStringLiteral("Карта пациента не открыта для правки"));
                };
                if (change.Kind != dkInsert)
                    check(change.Orig);
                if (change.Kind != dkDelete)
                    check(change.Cur);
            };
            ZVmSrApplyDelta(call.Db, target, d.Delta, limits);
        }
        CheckMovedWhole(call.Db, MovedFrom(deltas));
        CheckDatesBeforeDeath(call.Db, deltas);
        // What the save leaves must stay within the user's districts and
        // access level (a new card, a card moved to another district).
        for (qint64 key : TouchedPatients(deltas))
            if (HiddenFrom(rights, call.Db, qint32(key >> 32), qint32(key)))
                throw EDatabaseError(ZVmSrNoAccessText());
        transaction.Commit();
    } catch (const Exception &e) {
        call.SetCode(ZVmSr_Error, QStringLiteral("Ошибка при сохранении данных: ") + e.Message());
        return;
    }
    shared.KeepSaved(created, moved, call.Session);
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
            call.SetCode(ZVmSr_Error, QStringLiteral("Неверный формат пакета сохранения карты"));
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

void ZVmSrRegisterCardService(TVmSrDispatcher &dispatcher)
{
    auto shared = std::make_shared<TCardShared>();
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
    dispatcher.RegisterMethod(ZDisp::MapNumberAuto_IsFree, TVmSrAccess::LoggedIn, MapNumberAutoIsFree);
    dispatcher.RegisterMethod(ZDisp::Patient_SaveAll, TVmSrAccess::LoggedIn, with(PatientSaveAll));
    dispatcher.RegisterSessionEnd([shared](TVmSrSession &session) { shared->EndSession(session); });
}
