#include "standin_server/VmSrDeltaApply.h"
#include "standin_server/VmSrDispatcher.h"
#include <QHash>
#include <sqlite3.h>

namespace {

// The table's columns by lower-case name, as declared.
QHash<QString, QString> TableColumns(TVmSrDatabase &db, const QString &table)
{
    QHash<QString, QString> columns;
    TVmSrQuery query(db.Handle(), QStringLiteral("SELECT name FROM pragma_table_info(?)"));
    query.Bind(1, table);
    while (query.Step()) {
        const QString name = query.Value(0).toString();
        columns.insert(name.toLower(), name);
    }
    if (columns.isEmpty())
        throw EDatabaseError(QStringLiteral("Таблица %1 не найдена").arg(table));
    return columns;
}

class TApplier
{
public:
    TApplier(TVmSrDatabase &db, const TVmSrDeltaTarget &target, const TDeltaPacket &packet)
        : FDb(db), FTarget(target), FPacket(packet)
    {
        const QHash<QString, QString> columns = TableColumns(db, target.Table);
        for (const TPacketField &field : packet.Fields) {
            const QString column = columns.value(field.Name.toLower());
            if (column.isEmpty())
                throw EDatabaseError(
                    QStringLiteral("Поле %1 отсутствует в таблице %2").arg(field.Name, target.Table));
            FColumns.append(column);
        }
        for (const QString &key : target.KeyFields) {
            const int index = IndexOf(key);
            if (index < 0)
                throw EDatabaseError(QStringLiteral("В пакете изменений нет ключевого поля %1").arg(key));
            FKeyIndexes.append(index);
        }
    }

    void Apply(TDeltaKind kind)
    {
        for (const TDeltaChange &change : FPacket.Changes) {
            if (change.Kind != kind)
                continue;
            if (FTarget.Check)
                FTarget.Check(FPacket, change);
            switch (kind) {
            case dkDelete: Delete(change); break;
            case dkModify: Modify(change); break;
            case dkInsert: Insert(change); break;
            }
        }
    }

private:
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

    void Modify(const TDeltaChange &change)
    {
        QStringList sets;
        QVariantList values;
        for (int i = 0; i < FColumns.size(); ++i)
            if (change.Changed.value(i)) {
                sets.append(FColumns.at(i) + QStringLiteral(" = ?"));
                values.append(change.Cur.value(i));
            }
        if (sets.isEmpty())
            return;
        TVmSrQuery query(FDb.Handle(), QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                                           .arg(FTarget.Table, sets.join(QStringLiteral(", ")), KeyCondition()));
        int position = 1;
        for (const QVariant &value : values)
            query.Bind(position++, value);
        BindKey(query, position, change);
        query.Exec();
        if (sqlite3_changes(FDb.Handle()) != 1)
            throw EDatabaseError(QStringLiteral("Запись изменена или удалена другим пользователем"));
    }

    // A row with the key of an insert may be that very insert sent again
    // (a client's change log is not emptied by a custom save): the same
    // values count as applied, other values are refused.
    bool AlreadyStored(const TDeltaChange &change) const
    {
        QStringList terms;
        for (int index : FKeyIndexes)
            terms.append(FColumns.at(index) + QStringLiteral(" IS ?"));
        TVmSrQuery query(FDb.Handle(), QStringLiteral("SELECT %1 FROM %2 WHERE %3")
                                           .arg(FColumns.join(QStringLiteral(", ")), FTarget.Table,
                                                terms.join(QStringLiteral(" AND "))));
        int position = 1;
        for (int index : FKeyIndexes)
            query.Bind(position++, change.Cur.value(index));
        if (!query.Step())
            return false;
        for (int i = 0; i < FColumns.size(); ++i)
            if (!SameValue(query.Value(i), change.Cur.value(i))) {
                QStringList key;
                for (int index : FKeyIndexes)
                    key.append(FColumns.at(index) + QStringLiteral(" = ") + change.Cur.value(index).toString());
                throw EDatabaseError(
                    QStringLiteral("Запись с таким ключом уже есть (%1)").arg(key.join(QStringLiteral(", "))));
            }
        return true;
    }

    static bool SameValue(const QVariant &stored, const QVariant &sent)
    {
        if (stored.isNull() || sent.isNull())
            return stored.isNull() == sent.isNull();
        switch (sent.typeId()) {
        case QMetaType::QByteArray: return stored.toByteArray() == sent.toByteArray();
        case QMetaType::QString: return stored.toString() == sent.toString();
        case QMetaType::Double: return stored.toDouble() == sent.toDouble();
        case QMetaType::Bool: return stored.toLongLong() == (sent.toBool() ? 1 : 0);
        default: return stored.toLongLong() == sent.toLongLong();
        }
    }

    void Insert(const TDeltaChange &change)
    {
        if (AlreadyStored(change))
            return;
        QStringList names;
        QVariantList values;
        for (int i = 0; i < FColumns.size(); ++i)
            if (!change.Cur.value(i).isNull()) {
                names.append(FColumns.at(i));
                values.append(change.Cur.value(i));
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
    QStringList FColumns; // per packet field, the column's declared name
    QList<int> FKeyIndexes;
};

} // namespace

void ZVmSrApplyDelta(TVmSrDatabase &db, const TVmSrDeltaTarget &target, const QByteArray &packet)
{
    const TDeltaPacket delta = TDeltaPacket::Decode(packet);
    TApplier applier(db, target, delta);
    applier.Apply(dkDelete);
    applier.Apply(dkModify);
    applier.Apply(dkInsert);
}

QVariant ZVmSrDeltaValue(const TDeltaPacket &packet, const QVariantList &row, const QString &fieldName)
{
    for (int i = 0; i < packet.Fields.size(); ++i)
        if (packet.Fields.at(i).Name.compare(fieldName, Qt::CaseInsensitive) == 0)
            return row.value(i);
    return QVariant();
}

void ZVmSrApplyCallDelta(TVmSrCall &call, int argIndex, const TVmSrDeltaTarget &target, const QString &errorPrefix)
{
    QByteArray delta = call.Bytes(argIndex);
    if (call.Session.DataEncryption() && call.Session.Cipher())
        call.Session.Cipher()->Decipher(delta);
    try {
        TVmSrTransaction transaction(call.Db);
        ZVmSrApplyDelta(call.Db, target, delta);
        transaction.Commit();
        call.SetCode(VmSr_Ok);
    } catch (const Exception &e) {
        call.SetCode(VmSr_Error, errorPrefix + e.Message());
    }
}
