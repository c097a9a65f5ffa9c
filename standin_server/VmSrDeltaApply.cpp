#include "standin_server/VmSrDeltaApply.h"
#include "standin_server/VmSrDispatcher.h"
#include "standin_server/VmSrProvider.h"
#include "standin_server/VmSrRights.h"
#include "standin_server/VmSrStoredShare.h"
#include <QDate>
#include <QHash>
#include <algorithm>
#include <sqlite3.h>

namespace {

// The table's columns by lower-case name.
QHash<QString, TVmSrTableColumn> TableColumns(TVmSrDatabase &db, const QString &table)
{
    QHash<QString, TVmSrTableColumn> columns;
    TVmSrQuery query(db.Handle(), QStringLiteral("SELECT name, type, \"notnull\", dflt_value IS NOT NULL "
                                                 "FROM pragma_table_info(?)"));
    query.Bind(1, table);
    while (query.Step()) {
        const QString name = query.Value(0).toString(), type = query.Value(1).toString();
        columns.insert(name.toLower(), {name, ZVmSrDeclaredTextLength(type), ZVmSrFieldOfDeclType(name, type).DataType,
                                        query.Value(2).toInt() != 0, query.Value(3).toInt() != 0});
    }
    if (columns.isEmpty())
        throw EDatabaseError(QStringLiteral("Таблица %1 не найдена").arg(table));
    return columns;
}

bool IsIntegerType(TFieldType type)
{
    return type == ftSmallint || type == ftInteger || type == ftLargeint;
}

// A value of the packet as its column's type. A key column of an integer
// type takes only an integer of its range, so that no check reads one
// patient or row where SQLite stores another; a written row names its key.
QVariant ColumnValue(const QVariant &value, const TVmSrTableColumn &column, bool key, bool written)
{
    const QString keyError =
        QStringLiteral("Ключевое поле %1 должно быть целым числом в пределах типа столбца").arg(column.Name);
    if (value.isNull()) {
        if (key && written)
            throw EDatabaseError(keyError);
        return value;
    }
    const bool integer = value.typeId() == QMetaType::Int || value.typeId() == QMetaType::LongLong;
    if (key && IsIntegerType(column.Type) && !integer)
        throw EDatabaseError(keyError);
    if (column.Type == ftUnknown)
        return value;
    try {
        return PacketValue(column.Type, value);
    } catch (const EDatabaseError &) {
        throw EDatabaseError(key ? keyError
                                 : QStringLiteral("Значение поля %1 не соответствует типу столбца").arg(column.Name));
    }
}

// Null, or a text or bytes of no length: what a column read as null comes
// back as from a client's editor.
bool IsEmpty(const QVariant &value)
{
    return value.isNull() || (value.typeId() == QMetaType::QString && value.toString().isEmpty())
           || (value.typeId() == QMetaType::QByteArray && value.toByteArray().isEmpty());
}

// The characters of a text (a byte string counts its bytes); a pair of
// surrogates is one.
qint64 TextLength(const QVariant &value)
{
    if (value.typeId() == QMetaType::QByteArray)
        return value.toByteArray().size();
    const QString text = value.toString();
    qint64 length = text.size();
    for (const QChar c : text)
        length -= c.isLowSurrogate() ? 1 : 0;
    return length;
}

// Decodes a change packet after checking its row count, and rows times
// fields, against the limits and against its size.
TDeltaPacket DecodeDelta(const QByteArray &packet, const TVmSrLimits &limits)
{
    TPacketReader reader(packet);
    reader.ReadHeader(DeltaPacketMagic);
    const qsizetype fields = reader.ReadFields().size();
    // Every change takes at least its kind byte and a null bitmap.
    const qint32 rows = reader.ReadCount(1 + PacketBitBytes(fields));
    if (rows > limits.MaxDeltaRows || qint64(rows) * qMax<qsizetype>(fields, 1) > limits.MaxDeltaCells)
        throw EDatabaseError(
            QStringLiteral("Пакет изменений слишком велик: %1 записей по %2 полей").arg(rows).arg(fields));
    return TDeltaPacket::Decode(packet);
}

class TApplier
{
public:
    // The packet's fields are named as their columns are declared.
    TApplier(TVmSrDatabase &db, const TVmSrDeltaTarget &target, const TVmSrTableDelta &delta, const TVmSrLimits &limits)
        : FDb(db), FTarget(target), FPacket(delta.Packet), FTableColumns(delta.Columns), FLimits(limits)
    {
        for (const TPacketField &field : FPacket.Fields) {
            const TVmSrTableColumn column = FTableColumns.value(field.Name.toLower());
            FColumns.append(column.Name);
            FLengths.append(column.Length);
            FNotNull.append(column.NotNull);
            FDefaulted.append(column.Defaulted);
            FUnread.append(target.Unread.contains(column.Name, Qt::CaseInsensitive));
        }
        for (const QString &key : target.KeyFields) {
            const int index = IndexOf(key);
            if (index < 0)
                throw EDatabaseError(QStringLiteral("В пакете изменений нет ключевого поля %1").arg(key));
            FKeyIndexes.append(index);
        }
    }

    // Before anything is compared with the stored rows, so that the answer
    // never depends on a value the writer may not read.
    void RefuseUnread() const
    {
        for (const TDeltaChange &change : FPacket.Changes)
            for (int i = 0; i < FColumns.size(); ++i)
                if (FUnread.at(i) && NamesUnread(change, i))
                    throw EDatabaseError(ZVmSrNoIdentificationEditText());
    }

    void Apply(TDeltaKind kind)
    {
        for (const TDeltaChange &change : FPacket.Changes) {
            if (change.Kind != kind)
                continue;
            RefuseOversized(change);
            RefuseNullRequired(change);
            if (FTarget.Check)
                FTarget.Check(FPacket, change);
            switch (kind) {
            case dkDelete:
                Delete(change);
                break;
            case dkModify:
                Modify(change);
                break;
            case dkInsert:
                Insert(change);
                break;
            }
        }
    }

private:
    // No stored text or blob beyond the limit, and no text longer than
    // its column's declared length among the values written.
    void RefuseOversized(const TDeltaChange &change) const
    {
        for (int i = 0; i < change.Cur.size(); ++i) {
            const QVariant &value = change.Cur.at(i);
            const qint64 bytes = value.typeId() == QMetaType::QByteArray ? value.toByteArray().size()
                                 : value.typeId() == QMetaType::QString  ? value.toString().size() * 2
                                                                         : 0;
            if (bytes > FLimits.MaxStoredBlob)
                throw EDatabaseError(
                    QStringLiteral("Значение поля %1 превышает допустимый размер").arg(FColumns.value(i)));
            const bool written = change.Kind == dkInsert || change.Changed.value(i);
            if (written && bytes > 0 && FLengths.value(i) > 0 && TextLength(value) > FLengths.value(i))
                throw EDatabaseError(QStringLiteral("Значение поля %1 длиннее допустимых %2 символов")
                                         .arg(FColumns.value(i))
                                         .arg(FLengths.value(i)));
        }
    }

    // A NOT NULL column is refused a null in the server's own words, not
    // SQLite's: a modify that writes one, an insert that sends one where
    // the column has no default (else the default is stored) and the stamp
    // does not fill it.
    void RefuseNullRequired(const TDeltaChange &change) const
    {
        if (change.Kind == dkDelete)
            return;
        for (int i = 0; i < FColumns.size(); ++i) {
            const bool written = change.Kind == dkInsert
                                     ? !FDefaulted.at(i) && !(FTarget.Stamp && IsStampedColumn(FColumns.at(i)))
                                     : Writes(change, i);
            if (FNotNull.at(i) && written && change.Cur.value(i).isNull())
                throw EDatabaseError(QStringLiteral("Значение поля %1 не может быть пустым").arg(FColumns.at(i)));
        }
    }

    bool NamesUnread(const TDeltaChange &change, int i) const
    {
        switch (change.Kind) {
        case dkDelete:
            return !change.Orig.value(i).isNull();
        case dkModify:
            return !change.Orig.value(i).isNull() || (change.Changed.value(i) && !IsEmpty(change.Cur.value(i)));
        case dkInsert:
            return !IsEmpty(change.Cur.value(i)) && !(FTarget.NewRow && FTarget.NewRow(FPacket, change));
        }
        return true;
    }

    int IndexOf(const QString &name) const
    {
        for (int i = 0; i < FColumns.size(); ++i)
            if (FColumns.at(i).compare(name, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    }

    QString KeyCondition() const
    {
        QStringList terms;
        for (int index : FKeyIndexes)
            terms.append(FColumns.at(index) + QStringLiteral(" IS ?"));
        return terms.join(QStringLiteral(" AND "));
    }

    int BindKey(TVmSrQuery &query, int position, const TDeltaChange &change) const
    {
        for (int index : FKeyIndexes)
            query.Bind(position++, change.Orig.value(index));
        return position;
    }

    void Delete(const TDeltaChange &change)
    {
        TVmSrQuery query(FDb.Handle(), QStringLiteral("DELETE FROM %1 WHERE %2").arg(FTarget.Table, KeyCondition()));
        BindKey(query, 1, change);
        query.Exec();
    }

    // Finds the row by its original key and every original value the
    // packet carries that the writer may read, so that a row another user
    // changed since it was read is refused instead of overwritten.
    void Modify(const TDeltaChange &change)
    {
        QStringList sets;
        QVariantList values;
        for (int i = 0; i < FColumns.size(); ++i)
            if (Writes(change, i)) {
                sets.append(FColumns.at(i) + QStringLiteral(" = ?"));
                values.append(change.Cur.value(i));
            }
        if (sets.isEmpty())
            return;
        if (ChangesKey(change))
            RefuseTakenKey(change);
        for (const auto &[column, value] : StampedColumns(change)) {
            sets.append(column + QStringLiteral(" = ?"));
            values.append(value);
        }
        QStringList terms;
        for (int i = 0; i < FColumns.size(); ++i)
            if (!FUnread.at(i)) {
                terms.append(FColumns.at(i) + QStringLiteral(" IS ?"));
                values.append(change.Orig.value(i));
            }
        TVmSrQuery query(FDb.Handle(),
                         QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                             .arg(FTarget.Table, sets.join(QStringLiteral(", ")), terms.join(QStringLiteral(" AND "))));
        int position = 1;
        for (const QVariant &value : values)
            query.Bind(position++, value);
        query.Exec();
        if (sqlite3_changes(FDb.Handle()) != 1)
            throw EDatabaseError(QStringLiteral("Запись изменена или удалена другим пользователем"));
    }

    // Whether a modify writes the field: one it changes, that the writer
    // may read and the stamp does not decide.
    bool Writes(const TDeltaChange &change, int i) const
    {
        return change.Changed.value(i) && !FUnread.at(i) && !IsAuditColumn(FColumns.at(i));
    }

    // The value the change leaves in a field of the key.
    QVariant KeyValueLeft(const TDeltaChange &change, int i) const
    {
        return change.Kind == dkInsert || Writes(change, i) ? change.Cur.value(i) : change.Orig.value(i);
    }

    bool ChangesKey(const TDeltaChange &change) const
    {
        return std::any_of(FKeyIndexes.cbegin(), FKeyIndexes.cend(),
                           [&](int i) { return KeyValueLeft(change, i) != change.Orig.value(i); });
    }

    static bool IsAuditColumn(const QString &column)
    {
        static const QStringList audit = {QStringLiteral("SDate"), QStringLiteral("UserCd"), QStringLiteral("AddSDate"),
                                          QStringLiteral("AddUserCd")};
        return audit.contains(column, Qt::CaseInsensitive);
    }

    bool IsKeyColumn(const QString &column) const { return FTarget.KeyFields.contains(column, Qt::CaseInsensitive); }

    // An audit column the stamp writes: never one of the key, which the
    // row is found and kept by.
    bool IsStampedColumn(const QString &column) const { return IsAuditColumn(column) && !IsKeyColumn(column); }

    // The audit columns of the table with the server's values: the change
    // day and user, and for a new row also the day and user that added it.
    // The user is the session's, negated where the row came with a negative
    // code (the basic local registry keeps its users' codes so).
    QList<QPair<QString, QVariant>> StampedColumns(const TDeltaChange &change) const
    {
        QList<QPair<QString, QVariant>> stamped;
        if (!FTarget.Stamp)
            return stamped;
        const bool inserted = change.Kind == dkInsert;
        const int userIndex = IndexOf(QStringLiteral("UserCd"));
        const bool negated = userIndex >= 0 && change.Cur.value(userIndex).toInt() < 0;
        const qint16 user = negated ? qint16(-FTarget.Stamp->UserCd) : FTarget.Stamp->UserCd;
        const QList<QPair<QString, QVariant>> all = {{QStringLiteral("sdate"), FTarget.Stamp->Day},
                                                     {QStringLiteral("usercd"), user},
                                                     {QStringLiteral("addsdate"), FTarget.Stamp->Day},
                                                     {QStringLiteral("addusercd"), user}};
        for (int i = 0; i < (inserted ? 4 : 2); ++i) {
            const QString column = FTableColumns.value(all.at(i).first).Name;
            if (!column.isEmpty() && !IsKeyColumn(column))
                stamped.append({column, all.at(i).second});
        }
        return stamped;
    }

    // An insert, or a modify that gives a row another key, whose key is
    // taken is refused, even with the same values: a new row never replaces
    // or confirms a stored one.
    void RefuseTakenKey(const TDeltaChange &change) const
    {
        QStringList terms;
        for (int index : FKeyIndexes)
            terms.append(FColumns.at(index) + QStringLiteral(" IS ?"));
        TVmSrQuery query(
            FDb.Handle(),
            QStringLiteral("SELECT 1 FROM %1 WHERE %2").arg(FTarget.Table, terms.join(QStringLiteral(" AND "))));
        int position = 1;
        for (int index : FKeyIndexes)
            query.Bind(position++, KeyValueLeft(change, index));
        if (!query.Step())
            return;
        QStringList key;
        for (int index : FKeyIndexes)
            key.append(FColumns.at(index) + QStringLiteral(" = ") + KeyValueLeft(change, index).toString());
        throw EDatabaseError(QStringLiteral("Запись с таким ключом уже есть (%1)").arg(key.join(QStringLiteral(", "))));
    }

    void Insert(const TDeltaChange &change)
    {
        RefuseTakenKey(change);
        QStringList names;
        QVariantList values;
        for (int i = 0; i < FColumns.size(); ++i)
            if (!change.Cur.value(i).isNull() && !(FTarget.Stamp && IsStampedColumn(FColumns.at(i)))) {
                names.append(FColumns.at(i));
                values.append(change.Cur.value(i));
            }
        for (const auto &[column, value] : StampedColumns(change)) {
            names.append(column);
            values.append(value);
        }
        const QString marks = QStringList(QList<QString>(names.size(), QStringLiteral("?"))).join(QStringLiteral(", "));
        TVmSrQuery query(FDb.Handle(), QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                           .arg(FTarget.Table, names.join(QStringLiteral(", ")), marks));
        int position = 1;
        for (const QVariant &value : values)
            query.Bind(position++, value);
        query.Exec();
    }

    TVmSrDatabase &FDb;
    const TVmSrDeltaTarget &FTarget;
    const TDeltaPacket &FPacket;
    const QHash<QString, TVmSrTableColumn> &FTableColumns; // every column of the table by lower-case name
    const TVmSrLimits &FLimits;
    QStringList FColumns;   // per packet field, the column's declared name
    QList<qint32> FLengths; // and its declared length (0: any)
    QList<bool> FNotNull;   // whether it is declared NOT NULL
    QList<bool> FDefaulted; // and has a default
    QList<bool> FUnread;    // and whether the writer may not read it
    QList<int> FKeyIndexes;
};

} // namespace

qint16 ZVmSrToday()
{
    return qint16(QDate::currentDate().toJulianDay() - QDate(1960, 4, 15).toJulianDay());
}

TVmSrTableDelta ZVmSrReadDelta(TVmSrDatabase &db, const QString &table, const QStringList &keyFields,
                               const QByteArray &packet, const TVmSrLimits &limits)
{
    TVmSrTableDelta delta{table, DecodeDelta(packet, limits), TableColumns(db, table)};
    const QHash<QString, TVmSrTableColumn> &columns = delta.Columns;
    const QStringList keys = keyFields + ZVmSrStoredKeyColumns(table);
    QList<TVmSrTableColumn> fieldColumns;
    QList<bool> keyed;
    for (TPacketField &field : delta.Packet.Fields) {
        const auto column = columns.constFind(field.Name.toLower());
        if (column == columns.constEnd())
            throw EDatabaseError(QStringLiteral("Поле %1 отсутствует в таблице %2").arg(field.Name, table));
        field.Name = column->Name;
        if (column->Type != ftUnknown)
            field.DataType = column->Type;
        fieldColumns.append(*column);
        keyed.append(keys.contains(column->Name, Qt::CaseInsensitive));
    }
    const auto convert = [&](QVariantList &row, bool written) {
        for (qsizetype i = 0; i < row.size() && i < fieldColumns.size(); ++i)
            row[i] = ColumnValue(row.at(i), fieldColumns.at(i), keyed.at(i), written);
    };
    for (TDeltaChange &change : delta.Packet.Changes) {
        if (change.Kind != dkInsert)
            convert(change.Orig, false);
        if (change.Kind != dkDelete)
            convert(change.Cur, true);
    }
    return delta;
}

void ZVmSrApplyDelta(TVmSrDatabase &db, const TVmSrDeltaTarget &target, const TVmSrTableDelta &delta,
                     const TVmSrLimits &limits)
{
    if (delta.Table.compare(target.Table, Qt::CaseInsensitive) != 0)
        throw EDatabaseError(
            QStringLiteral("Пакет изменений таблицы %1 не относится к таблице %2").arg(delta.Table, target.Table));
    TApplier applier(db, target, delta, limits);
    applier.RefuseUnread();
    applier.Apply(dkDelete);
    applier.Apply(dkModify);
    applier.Apply(dkInsert);
    if (target.Applied)
        target.Applied();
}

void ZVmSrApplyDelta(TVmSrDatabase &db, const TVmSrDeltaTarget &target, const QByteArray &packet,
                     const TVmSrLimits &limits)
{
    ZVmSrApplyDelta(db, target, ZVmSrReadDelta(db, target.Table, target.KeyFields, packet, limits), limits);
}

QVariant ZVmSrDeltaValue(const TDeltaPacket &packet, const QVariantList &row, const QString &fieldName)
{
    const int i = PacketFieldIndex(packet.Fields, fieldName);
    return i < 0 ? QVariant() : row.value(i);
}

QVariant ZVmSrWrittenValue(const TDeltaPacket &packet, const TDeltaChange &change, const QString &fieldName)
{
    const int i = PacketFieldIndex(packet.Fields, fieldName);
    if (i < 0)
        return QVariant();
    return change.Kind == dkModify && !change.Changed.value(i) ? change.Orig.value(i) : change.Cur.value(i);
}

void ZVmSrApplyCallDelta(TVmSrCall &call, const TVmSrDeltaTarget &target, const QString &errorPrefix)
{
    QByteArray delta = call.Bytes(ZArgAny::Delta);
    if (call.Session.DataEncryption() && call.Session.Cipher())
        call.Session.Cipher()->Decipher(delta);
    TVmSrDeltaTarget stamped = target;
    stamped.Stamp = TVmSrAuditStamp{call.Session.UserCd(), ZVmSrToday()};
    // Template and reference rows count against the share of the user who
    // wrote them last, noted by their key.
    const QStringList keys = ZVmSrStoredKeyColumns(target.Table);
    QList<QPair<qint32, qint32>> written;
    if (!keys.isEmpty())
        stamped.Check = [check = target.Check, &keys, &written](const TDeltaPacket &packet,
                                                                const TDeltaChange &change) {
            if (check)
                check(packet, change);
            if (change.Kind == dkDelete)
                return;
            qint32 key[2] = {0, 0};
            for (qsizetype k = 0; k < keys.size(); ++k)
                key[k] = ZVmSrWrittenValue(packet, change, keys.at(k)).toInt();
            written.append({key[0], key[1]});
        };
    try {
        TVmSrTransaction transaction(call.Db);
        ZVmSrApplyDelta(call.Db, stamped, delta, call.Limits());
        if (!keys.isEmpty()) {
            for (const auto &[key1, key2] : std::as_const(written))
                ZVmSrNoteStored(call.Db, target.Table, key1, key2, call.Session.UserCd());
            ZVmSrCheckStoredShare(call.Db, call.Session.UserCd(), call.Limits());
        }
        transaction.Commit();
        call.SetCode(ZVmSr_Ok);
    } catch (const Exception &e) {
        call.SetCode(ZVmSr_Error, errorPrefix + e.Message());
    }
}
