/*
 * Implements an in-memory client dataset and its fields, which read and write cells through the
 * shared private object d. That object holds the row store, the Order and View slot lists, the
 * edit Buffer and the change Log. Edit, Insert and Append fill Buffer; Post then copies Buffer
 * into a store slot, logs the change and updates View, while Cancel drops it. Navigation moves Cur
 * over View. Data comes either from a provider through the remote server or from CreateDataSet for
 * locally defined fields.
 */
#include "platform/dataset/ClientDataSet.h"
#include "platform/core/AnsiText.h"
#include "platform/core/ScopeGuard.h"
#include "platform/dataset/ClientDataSet_p.h"
#include "platform/dataset/PacketChecks.h"
#include "platform/remote/IAppServer.h"
#include <QDateTime>

namespace {

QString DateTimeText(double days)
{
    // Values count days from the base date, rounded to the millisecond; a whole number of days
    // lands on midnight and prints the date alone, while 1.5 days prints the following date with
    // 12:00:00.
    static const QDateTime base(QDate(1899, 12, 30), QTime(0, 0));
    const qint64 ms = qRound64(days * 86400000.0);
    const QDateTime dt = base.addMSecs(ms);
    if (dt.time() == QTime(0, 0))
        return dt.toString(QStringLiteral("dd.MM.yyyy"));
    return dt.toString(QStringLiteral("dd.MM.yyyy H:mm:ss"));
}

QString DisplayText(TFieldType type, const QVariant &v)
{
    if (v.isNull())
        return {};
    switch (type) {
    case ftBoolean:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case ftFloat:
        // Floats print with up to 15 significant digits, so 0.1 prints as 0.1.
        return QString::number(v.toDouble(), 'g', 15);
    case ftDateTime:
        return DateTimeText(v.toDouble());
    case ftBlob:
        return UnicodeFromAnsi(v.toByteArray());
    default:
        return v.toString();
    }
}

} // namespace

// ===================================================================== TField

TField::TField(TClientDataSet *dataSet, const QString &name, TFieldType type, int size, TFieldKind kind)
    : FDataSet(dataSet), FFieldName(name), FDataType(type), FFieldKind(kind), FSize(type == ftString ? size : 0)
{}

void TField::SetCodesByNumber(bool value)
{
    if (FCodesByNumber == value)
        return;
    FCodesByNumber = value;
    FDataSet->SetIndexFieldNames(FDataSet->IndexFieldNames());
}

int TField::Index() const
{
    const auto &fields = FDataSet->d->Fields;
    for (size_t i = 0; i < fields.size(); ++i)
        if (fields[i].get() == this)
            return int(i);
    return -1;
}

QVariant TField::Value() const
{
    TClientDataSetData *d = FDataSet->d.get();
    if (FFieldKind == fkCalculated)
        return d->CalcValue(this);
    const quint64 *row = d->ReadRow();
    return row ? d->CellValue(row, this) : QVariant();
}

QVariant TField::OldValue() const
{
    TClientDataSetData *d = FDataSet->d.get();
    // Only a data field of an existing stored record has an old value; a record flagged inserted,
    // or one being inserted, has none.
    if (FFieldKind != fkData || d->State == dsInsert || !d->HasCurrent())
        return {};
    const quint32 slot = d->CurrentSlot();
    if (d->SlotFlags[slot] & sfInserted)
        return {};
    // Log is appended in Post order, so the first modify entry for the slot holds the values
    // before its earliest logged change; with no such entry, the row is still unmodified.
    for (const TClientDataSetData::TLogEntry &e : d->Log)
        if (e.Slot == slot && e.Kind == dkModify)
            return d->CellValue(e.Before.data(), this);
    return d->CellValue(d->Row(slot), this);
}

void TField::SetValue(const QVariant &value)
{
    TClientDataSetData *d = FDataSet->d.get();
    // A calculated field can be written only while CalcOut is set, and then into that output row;
    // a data field may not be written at that time.
    if (FFieldKind == fkCalculated) {
        if (!d->CalcOut)
            Raise(QStringLiteral("Вычисляемое поле '%1' можно задать только при расчете полей").arg(FFieldName));
        (*d->CalcOut)[size_t(FColumn)] = PacketValue(FDataType, value);
        return;
    }
    if (d->CalcOut)
        Raise(QStringLiteral("Поле '%1' нельзя изменить при расчете полей").arg(FFieldName));
    // Data values go into Buffer, not the stored row, so nothing is kept until Post copies Buffer;
    // a value PacketValue cannot convert raises again with the field name added.
    d->CheckEditing();
    QVariant typed;
    try {
        typed = PacketValue(FDataType, value);
    } catch (const EDatabaseError &e) {
        Raise(QStringLiteral("Поле '%1': %2").arg(FFieldName, e.Message()));
    }
    d->WriteCell(d->Buffer.data(), this, typed);
}

bool TField::IsNull() const
{
    return Value().isNull();
}
void TField::Clear()
{
    SetValue(QVariant());
}

qint32 TField::AsInteger() const
{
    // In these accessors a null reads as 0, 0.0, false or empty bytes, and any other value is
    // converted by PacketValue to the accessor's type.
    const QVariant v = Value();
    return v.isNull() ? 0 : PacketValue(ftInteger, v).toInt();
}

qint64 TField::AsLargeInt() const
{
    const QVariant v = Value();
    return v.isNull() ? 0 : PacketValue(ftLargeint, v).toLongLong();
}

double TField::AsFloat() const
{
    const QVariant v = Value();
    return v.isNull() ? 0.0 : PacketValue(ftFloat, v).toDouble();
}

bool TField::AsBoolean() const
{
    const QVariant v = Value();
    return !v.isNull() && PacketValue(ftBoolean, v).toBool();
}

QString TField::AsString() const
{
    return ::DisplayText(FDataType, Value());
}
QString TField::DisplayText(const QVariant &value) const
{
    return ::DisplayText(FDataType, value);
}

void TField::SetAsString(const QString &value)
{
    // Empty text clears any field other than string or blob to null instead of converting it;
    // string and blob fields store the empty text.
    if (value.isEmpty() && FDataType != ftString && FDataType != ftBlob)
        SetValue(QVariant());
    else
        SetValue(value);
}

QByteArray TField::AsBytes() const
{
    const QVariant v = Value();
    return v.isNull() ? QByteArray() : PacketValue(ftBlob, v).toByteArray();
}

// ============================================================ TClientDataSet

TClientDataSet::TClientDataSet(QObject *parent) : QObject(parent), d(std::make_unique<TClientDataSetData>(this)) {}

TClientDataSet::~TClientDataSet() = default;

IAppServer *TClientDataSet::RemoteServer() const
{
    return d->Server;
}
void TClientDataSet::SetRemoteServer(IAppServer *server)
{
    d->Server = server;
}
QString TClientDataSet::ProviderName() const
{
    return d->Provider;
}
void TClientDataSet::SetProviderName(const QString &name)
{
    d->Provider = name;
}

TField *TClientDataSet::AddField(const QString &name, TFieldType type, int size, TFieldKind kind, int index)
{
    d->CheckInactive();
    // Fields can be added only while inactive; a blank name, the ftUnknown type or a name already
    // present raises.
    if (name.trimmed().isEmpty() || type == ftUnknown)
        Raise(QStringLiteral("Неверное описание поля '%1'").arg(name));
    if (d->FindField(name))
        Raise(QStringLiteral("Поле '%1' уже есть в наборе данных").arg(name));
    auto field = std::unique_ptr<TField>(new TField(this, name, type, size, kind));
    TField *f = field.get();
    // A negative or too large index appends, so with three fields index 7 puts the new field at
    // position 3.
    const size_t at = index < 0 || size_t(index) > d->Fields.size() ? d->Fields.size() : size_t(index);
    d->Fields.insert(d->Fields.begin() + qsizetype(at), std::move(field));
    d->FilterBound = false;
    return f;
}

void TClientDataSet::RemoveAllFields()
{
    d->CheckInactive();
    d->Fields.clear();
    d->FilterBound = false;
}

int TClientDataSet::FieldCount() const
{
    return int(d->Fields.size());
}

TField *TClientDataSet::Fields(int index) const
{
    if (index < 0 || size_t(index) >= d->Fields.size())
        Raise(QStringLiteral("Номер поля %1 вне допустимого диапазона").arg(index));
    return d->Fields[size_t(index)].get();
}

TField *TClientDataSet::FindField(const QString &name) const
{
    return d->FindField(name);
}
TField *TClientDataSet::FieldByName(const QString &name) const
{
    return d->FieldByName(name);
}
const QList<TPacketField> &TClientDataSet::FieldDefs() const
{
    return d->Defs;
}

void TClientDataSet::UpdateFieldDefs()
{
    // Only an inactive dataset asks the provider; of the packet, which is fetched with a record
    // limit of zero, only the field descriptions are kept.
    if (d->IsActive)
        return;
    QByteArray packet = DoGetRecords(0);
    DecodeReceived(packet);
    TPacketReader r(packet);
    r.ReadHeader(DataPacketMagic);
    d->Defs = r.ReadFields();
}

bool TClientDataSet::AutoCalcFields() const
{
    return d->AutoCalc;
}

void TClientDataSet::SetAutoCalcFields(bool on)
{
    d->AutoCalc = on;
    d->InvalidateCalc();
}

QByteArray TClientDataSet::DoGetRecords(qint32 maxRecords)
{
    if (!d->Server || d->Provider.isEmpty())
        Raise(QStringLiteral("Не задан поставщик данных или пакет данных"));
    return d->Server->GetRecords(d->Provider, maxRecords, PacketsEnciphered());
}

void TClientDataSet::Open()
{
    if (d->IsActive)
        return;
    OpenReceived(DoGetRecords(-1));
}

void TClientDataSet::OpenReceived(const QByteArray &packet)
{
    // DecodeReceived changes the array it is given, so the const packet is copied first.
    QByteArray decoded = packet;
    DecodeReceived(decoded);
    d->OpenFromPacket(decoded);
}

void TClientDataSet::SetData(const QByteArray &packet)
{
    // Clearing the provider leaves the dataset holding only this packet; unlike OpenReceived, this
    // packet is not passed through DecodeReceived.
    d->Provider.clear();
    d->OpenFromPacket(packet);
}

void TClientDataSet::CreateDataSet()
{
    Close();
    if (!d->HasDataFields())
        Raise(QStringLiteral("Нет полей для создания набора данных"));
    d->Layout();
    d->ResetStore();
    d->Defs.clear();
    for (const auto &f : d->Fields)
        if (f->FFieldKind == fkData)
            d->Defs.append(TPacketField{f->FFieldName, f->FDataType, f->FSize, 0});
    // If OpenStore throws, the guard closes the dataset again so it is not left half opened.
    const auto close = ZOnFailure([this] { Close(); });
    d->OpenStore();
}

void TClientDataSet::Close()
{
    // Close returns early only when the dataset is inactive with no rows and no dynamic fields;
    // otherwise CloseStore still runs for leftover rows or dynamic fields.
    if (!d->IsActive && d->Rows.empty()
        && std::none_of(d->Fields.begin(), d->Fields.end(), [](const auto &f) { return f->FDynamic; }))
        return;
    d->CloseStore();
    d->SetState(dsInactive);
    d->NotifyData();
    d->NotifyScroll();
}

bool TClientDataSet::Active() const
{
    return d->IsActive;
}

void TClientDataSet::Refresh()
{
    d->CheckActive();
    d->CheckBrowseMode();
    if (!d->Log.empty())
        Raise(QStringLiteral("Перед обновлением данных нужно сохранить или отменить изменения"));
    // The key fields' values and the record number are taken before closing, so the same record
    // can be found after reopening.
    QStringList keys;
    for (const TPacketField &def : d->Defs)
        if ((def.Attrs & pfaKey) && d->FindField(def.Name))
            keys.append(def.Name);
    QVariantList keyValues;
    for (const QString &k : keys)
        keyValues.append(FieldByName(k)->Value());
    const int recNo = RecNo();

    DisableControls();
    // The guard re-enables controls even when reopening throws, which keeps DisableControls
    // balanced.
    const auto enable = ZFinally([this] { EnableControls(); });
    Close();
    Open();
    // Locate by the keys is tried first; without keys or a match, the old number is clamped, so
    // record 5 of a dataset now holding 3 records goes to record 3.
    if (recNo > 0 && (keys.isEmpty() || !Locate(keys.join(u';'), keyValues)))
        SetRecNo(qMin(recNo, RecordCount()));
}

// ---------------------------------------------------------------- navigation

void TClientDataSet::First()
{
    d->CheckActive();
    d->CheckBrowseMode();
    d->GoFirst();
    d->NotifyScroll();
}

void TClientDataSet::Last()
{
    d->CheckActive();
    d->CheckBrowseMode();
    // An empty view leaves Cur at -1 with both AtBof and AtEof set.
    d->Cur = qsizetype(d->View.size()) - 1;
    d->AtEof = true;
    d->AtBof = d->View.empty();
    d->NotifyScroll();
}

void TClientDataSet::Next()
{
    d->CheckActive();
    d->CheckBrowseMode();
    if (d->Cur + 1 < qsizetype(d->View.size())) {
        ++d->Cur;
        d->AtBof = false;
        d->NotifyScroll();
    } else {
        // At the last record only AtEof is set; the cursor stays put and no scroll is notified.
        d->AtEof = true;
    }
}

void TClientDataSet::Prior()
{
    d->CheckActive();
    d->CheckBrowseMode();
    if (d->Cur > 0) {
        --d->Cur;
        d->AtEof = false;
        d->NotifyScroll();
    } else {
        d->AtBof = true;
    }
}

bool TClientDataSet::Eof() const
{
    return !d->IsActive || d->AtEof || d->View.empty();
}
bool TClientDataSet::Bof() const
{
    return !d->IsActive || d->AtBof || d->View.empty();
}
bool TClientDataSet::IsEmpty() const
{
    return !d->IsActive || d->View.empty();
}
int TClientDataSet::RecordCount() const
{
    return d->IsActive ? int(d->View.size()) : 0;
}

int TClientDataSet::RecNo() const
{
    // While fields are being calculated, this answers CalcRecNo instead of the cursor position.
    if (d->CalcOut)
        return d->CalcRecNo;
    return d->HasCurrent() ? int(d->Cur + 1) : 0;
}

void TClientDataSet::SetRecNo(int recNo)
{
    d->CheckActive();
    d->CheckBrowseMode();
    if (d->View.empty())
        return;
    // Out-of-range numbers are clamped, so 0 goes to record 1 and 99 in a three-record view goes
    // to record 3.
    d->GoTo(qBound(qsizetype(1), qsizetype(recNo), qsizetype(d->View.size())) - 1);
    d->NotifyScroll();
}

TBookmark TClientDataSet::GetBookmark() const
{
    if (!d->HasCurrent())
        return 0;
    // The high 32 bits hold OpenSerial and the low bits the slot plus one, which keeps 0 free for
    // no record: slot 4 in opening 2 gives (2 << 32) | 5.
    return (TBookmark(d->OpenSerial) << 32) | (TBookmark(d->CurrentSlot()) + 1);
}

bool TClientDataSet::BookmarkValid(TBookmark bookmark) const
{
    // A bookmark is rejected if it comes from another opening, has a zero or too large slot, or
    // names a slot that is not in the current view.
    if (!d->IsActive || quint32(bookmark >> 32) != d->OpenSerial)
        return false;
    const quint32 slotPlusOne = quint32(bookmark);
    return slotPlusOne > 0 && slotPlusOne <= d->SlotCount() && d->ViewPosOf(slotPlusOne - 1) >= 0;
}

bool TClientDataSet::GotoBookmark(TBookmark bookmark)
{
    if (!BookmarkValid(bookmark))
        return false;
    d->CheckBrowseMode();
    d->GoTo(d->ViewPosOf(quint32(bookmark) - 1));
    d->NotifyScroll();
    return true;
}

QVariant TClientDataSet::RecordValue(int recNo, const TField *field) const
{
    // Reads by 1-based view position through ViewValue rather than through Cur; an inactive
    // dataset, a field of another dataset or an out-of-range number gives null.
    if (!d->IsActive || !field || field->FDataSet != this || recNo < 1 || size_t(recNo) > d->View.size())
        return {};
    return d->ViewValue(recNo - 1, field);
}

// ---------------------------------------------------------------- editing

void TClientDataSet::Edit()
{
    d->CheckActive();
    if (d->State == dsEdit || d->State == dsInsert)
        return;
    d->CheckNotEmpty();
    // The current row is copied into Buffer, and EditSlot remembers where Post must write it back.
    d->EditSlot = d->CurrentSlot();
    const TCell *row = d->Row(d->EditSlot);
    d->Buffer.assign(row, row + d->Stride);
    d->SetState(dsEdit);
}

void TClientDataSet::Insert()
{
    d->CheckActive();
    d->CheckBrowseMode();
    if (d->HasCurrent()) {
        const quint32 slot = d->CurrentSlot();
        // Post later puts the new record where the current one is, pushing the current one on a
        // place, in Order and, when the view is neither sorted nor filtered, in View; with no
        // current record it goes to the end.
        d->InsertOrderPos = std::find(d->Order.begin(), d->Order.end(), slot) - d->Order.begin();
        d->InsertViewPos = d->Cur;
    } else {
        d->InsertOrderPos = qsizetype(d->Order.size());
        d->InsertViewPos = qsizetype(d->View.size());
    }
    d->Buffer = d->EmptyRow();
    d->SetState(dsInsert);
}

void TClientDataSet::Append()
{
    d->CheckActive();
    d->CheckBrowseMode();
    d->InsertOrderPos = qsizetype(d->Order.size());
    d->InsertViewPos = qsizetype(d->View.size());
    d->Buffer = d->EmptyRow();
    d->SetState(dsInsert);
}

void TClientDataSet::Post()
{
    d->CheckEditing();
    if (d->State == dsEdit) {
        TCell *row = d->Row(d->EditSlot);
        // A before image is logged and ModCount raised only when data columns really differ;
        // internal calculated columns are copied either way.
        if (d->DataDiffers(row, d->Buffer.data())) {
            d->Log.push_back({d->EditSlot, dkModify, std::vector<TCell>(row, row + d->Stride)});
            ++d->ModCount[d->EditSlot];
            d->CopyColumns(row, d->Buffer.data(), fkData);
        }
        d->CopyColumns(row, d->Buffer.data(), fkInternalCalc);
        d->Buffer.clear();
        d->SetState(dsBrowse);
        if (d->Sorted() || d->IsFiltered)
            d->RebuildView();
    } else {
        const quint32 slot = d->NewSlot(sfInserted);
        std::copy(d->Buffer.begin(), d->Buffer.end(), d->Row(slot));
        d->Buffer.clear();
        d->Order.insert(d->Order.begin() + d->InsertOrderPos, slot);
        d->Log.push_back({slot, dkInsert, {}});
        d->SetState(dsBrowse);
        // In a sorted or filtered view the new record's place is found by rebuilding the view,
        // after which the cursor follows its slot; otherwise the record takes the remembered view
        // position.
        if (d->Sorted() || d->IsFiltered) {
            d->RebuildView();
            d->MoveToSlot(slot);
        } else {
            d->View.insert(d->View.begin() + d->InsertViewPos, slot);
            d->Cur = d->InsertViewPos;
        }
    }
    d->AtBof = d->AtEof = false;
    d->NotifyData();
    d->NotifyScroll();
}

void TClientDataSet::Cancel()
{
    if (d->State != dsEdit && d->State != dsInsert)
        return;
    d->Buffer.clear();
    d->SetState(dsBrowse);
    d->InvalidateCalc();
    d->NotifyData();
}

void TClientDataSet::Delete()
{
    d->CheckActive();
    // Deleting while inserting only drops the new record, and an edit in progress is cancelled
    // before the current record is deleted.
    if (d->State == dsInsert) {
        Cancel();
        return;
    }
    Cancel();
    d->CheckNotEmpty();
    const quint32 slot = d->CurrentSlot();
    // The row stays in the store, flagged deleted and logged; only the view loses it.
    d->SlotFlags[slot] |= sfDeleted;
    d->Log.push_back({slot, dkDelete, {}});
    d->View.erase(d->View.begin() + d->Cur);
    // The cursor keeps its position or moves to the new last record, so deleting record 3 of 3
    // leaves the cursor on record 2.
    if (d->Cur >= qsizetype(d->View.size()))
        d->Cur = qsizetype(d->View.size()) - 1;
    d->AtBof = d->AtEof = d->View.empty();
    d->NotifyData();
    d->NotifyScroll();
}

void TClientDataSet::InsertRecord(const QVariantList &values)
{
    Insert();
    const auto cancel = ZOnFailure([this] { Cancel(); });
    qsizetype i = 0;
    // Values go to data fields in field order, skipping other kinds; extra values are ignored,
    // missing ones leave the fields as EmptyRow set them, and a failing value makes the guard
    // cancel the insert.
    for (const auto &f : d->Fields)
        if (f->FFieldKind == fkData && i < values.size())
            f->SetValue(values[i++]);
    Post();
}

TDataSetState TClientDataSet::State() const
{
    return d->State;
}

TUpdateStatus TClientDataSet::UpdateStatus() const
{
    if (d->State == dsInsert)
        return usInserted;
    if (!d->HasCurrent())
        return usUnmodified;
    const quint32 slot = d->CurrentSlot();
    const quint8 flags = d->SlotFlags[slot];
    if (flags & sfDeleted)
        return usDeleted;
    if (flags & sfInserted)
        return usInserted;
    return d->ModCount[slot] > 0 ? usModified : usUnmodified;
}

// ---------------------------------------------------------------- controls

void TClientDataSet::DisableControls()
{
    ++d->DisableCount;
}

void TClientDataSet::EnableControls()
{
    // An unmatched EnableControls is ignored; only the call that brings the count back to zero
    // emits both signals, once for all the nested calls.
    if (d->DisableCount == 0)
        return;
    if (--d->DisableCount == 0) {
        emit DataSetChanged();
        emit Scrolled();
    }
}

bool TClientDataSet::ControlsDisabled() const
{
    return d->DisableCount > 0;
}
