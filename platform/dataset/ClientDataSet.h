#pragma once
// The client dataset: rows fetched from a provider of the application server
// (or loaded from a packet, or created empty), held in memory with their
// fields, a view narrowed by a filter and ordered by index fields, a cursor,
// and a change log from which the change packet is built.
#include "platform/dataset/DataPacket.h"
#include <QObject>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

class IAppServer;
class TClientDataSet;
class TClientDataSetData;

enum TFieldKind : quint8 {
    fkData,         // a column of the packet
    fkCalculated,   // computed by OnCalcFields for each row, never stored
    fkInternalCalc, // stored with the row, written by code, never logged or sent
};

enum TDataSetState : quint8 { dsInactive, dsBrowse, dsEdit, dsInsert, dsCalcFields };

enum TUpdateStatus : quint8 { usUnmodified, usModified, usInserted, usDeleted };

// An opaque, stable reference to a row; 0 is none.
using TBookmark = quint64;

class TField
{
public:
    TField(const TField &) = delete;
    TField &operator=(const TField &) = delete;

    const QString &FieldName() const { return FFieldName; }
    TFieldType DataType() const { return FDataType; }
    TFieldKind FieldKind() const { return FFieldKind; }
    int Size() const { return FSize; }
    int Index() const;
    TClientDataSet *DataSet() const { return FDataSet; }

    QString DisplayLabel() const { return FDisplayLabel.isEmpty() ? FFieldName : FDisplayLabel; }
    void SetDisplayLabel(const QString &label) { FDisplayLabel = label; }
    bool Visible() const { return FVisible; }
    void SetVisible(bool visible) { FVisible = visible; }
    // Whether the indexes order this text field's values as codes, whole
    // numbers by their numbers (CompareCodes of TextCollation.h); an index
    // in force takes the new order at once.
    void SetCodesByNumber(bool value);

    // Values of the current row (of the row being calculated inside
    // OnCalcFields). Setting needs the Edit or Insert state; a text longer
    // than Size is cut to it; a value that does not fit the type raises.
    bool IsNull() const;
    void Clear();
    QVariant Value() const;
    void SetValue(const QVariant &value);
    // The value of the current row as it was fetched, before the changes of
    // the log; null for a row added on the client.
    QVariant OldValue() const;

    qint32 AsInteger() const;
    void SetAsInteger(qint32 value) { SetValue(value); }
    qint64 AsLargeInt() const;
    void SetAsLargeInt(qint64 value) { SetValue(value); }
    double AsFloat() const;
    void SetAsFloat(double value) { SetValue(value); }
    bool AsBoolean() const;
    void SetAsBoolean(bool value) { SetValue(value); }
    // Display text: numbers in full, "True"/"False", "dd.MM.yyyy[ H:mm:ss]",
    // 8-bit blobs read as Windows-1251; empty for null.
    QString AsString() const;
    // The display text of a value of this field.
    QString DisplayText(const QVariant &value) const;
    void SetAsString(const QString &value);
    QByteArray AsBytes() const;
    void SetAsBytes(const QByteArray &value) { SetValue(value); }
    // Days since 30.12.1899 with the time as the fraction.
    void SetAsDateTime(double value) { SetValue(value); }

private:
    friend class TClientDataSet;
    friend class TClientDataSetData;

    TField(TClientDataSet *dataSet, const QString &name, TFieldType type, int size, TFieldKind kind);

    TClientDataSet *FDataSet;
    QString FFieldName;
    TFieldType FDataType;
    TFieldKind FFieldKind;
    int FSize;
    QString FDisplayLabel;
    bool FVisible = true;
    bool FCodesByNumber = false;
    bool FDynamic = false; // made by Open from the packet, dropped by Close
    int FColumn = -1;      // stored column of the row (data, internal calc) or calc slot
};

class TClientDataSet : public QObject
{
    Q_OBJECT

public:
    explicit TClientDataSet(QObject *parent = nullptr);
    ~TClientDataSet() override;

    // ---- binding: rows come from the provider of the remote server
    IAppServer *RemoteServer() const;
    void SetRemoteServer(IAppServer *server);
    QString ProviderName() const;
    void SetProviderName(const QString &name);

    // ---- fields
    // Declares a field (the dataset must be closed). Data fields are matched
    // to packet columns by name without regard to case; with no data field
    // declared, Open creates one per packet column. index -1 appends.
    TField *AddField(const QString &name, TFieldType type, int size = 0, TFieldKind kind = fkData, int index = -1);
    void RemoveAllFields();
    int FieldCount() const;
    TField *Fields(int index) const;
    TField *FindField(const QString &name) const;
    TField *FieldByName(const QString &name) const; // raises when absent
    // The column descriptions of the last packet.
    const QList<TPacketField> &FieldDefs() const;
    // Fetches the column descriptions alone (a packet without rows).
    void UpdateFieldDefs();

    std::function<void(TClientDataSet *)> OnCalcFields;
    bool AutoCalcFields() const;
    void SetAutoCalcFields(bool on);

    // ---- opening
    void Open();
    // Opens from a packet of the provider that the caller fetched itself
    // (along with a server call): read as Open reads its own fetch, the
    // provider kept. Ask for it enciphered when PacketsEnciphered says so.
    void OpenReceived(const QByteArray &packet);
    // Whether the server is to send packets enciphered for this dataset.
    virtual bool PacketsEnciphered() const { return false; }
    void Close();
    bool Active() const;
    // Fetches the rows again and returns to the row with the same key values
    // (by position when the packet names no key). Pending changes forbid it.
    void Refresh();
    // Loads a data packet held in memory; the provider name is cleared.
    void SetData(const QByteArray &packet);
    // An active, empty dataset of the declared fields.
    void CreateDataSet();

    // ---- navigation in the view (rows passing the filter when Filtered,
    // in the order of IndexFieldNames)
    void First();
    void Last();
    void Next();
    void Prior();
    bool Eof() const;
    bool Bof() const;
    bool IsEmpty() const;
    int RecordCount() const;
    // 1-based position of the current row in the view, 0 when none; inside
    // OnCalcFields, the position of the row being calculated.
    int RecNo() const;
    void SetRecNo(int recNo);
    TBookmark GetBookmark() const;
    bool BookmarkValid(TBookmark bookmark) const;
    // False when the row is gone or out of the view; the cursor then stays.
    bool GotoBookmark(TBookmark bookmark);
    // The first row of the view whose fields ("F1;F2") equal the values
    // (one value, or a QVariantList of one per field); exact and typed, null
    // matching only null. The cursor stays when nothing matches.
    bool Locate(const QString &keyFields, const QVariant &keyValues);
    // The value of a field in the row at a 1-based position of the view,
    // read without moving the cursor (grids, exports); null outside the view.
    QVariant RecordValue(int recNo, const TField *field) const;

    // ---- filter, find, index
    QString Filter() const;
    void SetFilter(const QString &filter);
    bool Filtered() const;
    void SetFiltered(bool filtered);
    // The find operations follow the filter text whether Filtered is on or
    // off; an empty text matches every row.
    bool FindFirst();
    bool FindNext();
    bool Found() const;
    QString IndexFieldNames() const;
    void SetIndexFieldNames(const QString &names);

    // ---- editing
    void Edit();
    void Insert();
    void Append();
    void Post();
    void Cancel();
    void Delete();
    // Insert, the data fields in field order (missing ones stay null), Post.
    void InsertRecord(const QVariantList &values);
    TDataSetState State() const;
    TUpdateStatus UpdateStatus() const;

    // ---- change log
    // Log entries: one per post that changed a data field, per insert and
    // per delete.
    int ChangeCount() const;
    bool UndoLastChange(bool followChange);
    void CancelUpdates();
    // The change packet: the net change of every record since it was
    // fetched, with the original values of modified and deleted rows.
    QByteArray Delta() const;

    // ---- controls
    void DisableControls();
    void EnableControls();
    bool ControlsDisabled() const;

signals:
    // The rows, their order or their values changed: views re-read them.
    void DataSetChanged();
    // The cursor moved to another row.
    void Scrolled();
    void StateChanged();

protected:
    // The get-records step of every open: the provider's packet, with all
    // records (-1) or none (0).
    virtual QByteArray DoGetRecords(qint32 maxRecords);
    // What a packet of the provider goes through before it is read.
    virtual void DecodeReceived(QByteArray &packet) { Q_UNUSED(packet); }

private:
    friend class TField;
    friend class TClientDataSetData;

    std::unique_ptr<TClientDataSetData> d;
};
