/*
 * Loads user-maintained references from a client dataset into the in-memory vocabulary and writes
 * their edits back to the server. TZRefUser opens the dataset in one of three ways: through a
 * provider, from a server system-data packet, or without the server. It then copies each row into
 * an item in sort order and closes the dataset. Edits stay in the dataset's change log until a
 * ZApplyUpdates* call sends the encrypted delta. Subclasses add per-row data: a type tag with
 * per-type numbers, a blob, an integer link, a linked area dataset, or a server-side open and
 * close around ZREF references. Free routines pick free codes, pack formula blobs, switch the
 * server's delete mode and build references from the static catalogue.
 */
#include "patient_card/RefUser.h"
#include "codec/ZStringProc.h"
#include "codec/ZSystem.h"
#include "foundation/TZComboBox.h"
#include "foundation/ZEncryptComp.h"
#include "patient_card/TZRefUserID.h"
#include "platform/core/AnsiText.h"
#include "platform/core/ScopeGuard.h"
#include "platform/core/TZVarArray.h"
#include "platform/dataset/DataPacket.h"
#include "platform/remote/DispSignatures.h"
#include "session/IVmServer6JDDisp.h"
#include "session/ZCommProc.h"
#include "session/ZGlobProc.h"
#include <QtEndian>

namespace {

// The message of a failed call: the caller's text and, on the next line,
// the server's when it sent one.
QString FailureText(const QString &text, const QString &serverText)
{
    // The two texts are joined by CRLF. With no server text, the caller's text stands alone.
    return serverText.isEmpty() ? text : text + QStringLiteral("\r\n") + serverText;
}

QVariant IntArray(const QList<qint32> &values)
{
    // Packs the codes as a zero-based variant array of 32-bit integers, each stored little-endian.
    // For example, {5, 7} gives bounds 0..1 and 8 data bytes. The callers here pass only non-empty
    // lists.
    TZVarArray array;
    array.ElemType = TZVarArray::varInteger;
    array.Bounds = {{0, qint32(values.size()) - 1}};
    array.Data.resize(values.size() * 4);
    for (int i = 0; i < values.size(); ++i)
        qToLittleEndian(values.at(i), array.Data.data() + i * 4);
    return QVariant::fromValue(array);
}

// Saves where a dataset stands and puts it back when the scope ends.
class TDataSetPlace
{
public:
    explicit TDataSetPlace(TClientDataSet *dataSet)
        : FDataSet(dataSet),
          FBookmark(dataSet->GetBookmark()),
          FIndex(dataSet->IndexFieldNames()),
          FFilter(dataSet->Filter()),
          FFiltered(dataSet->Filtered())
    {
        // Controls stay off while the cursor is moved, and the destructor turns them on again, so
        // each place balances exactly one disable.
        FDataSet->DisableControls();
    }
    ~TDataSetPlace()
    {
        // Filter and index are put back before the bookmark, because changing them can move the
        // cursor. The bookmark is used only if its row still exists.
        FDataSet->SetFilter(FFilter);
        FDataSet->SetFiltered(FFiltered);
        FDataSet->SetIndexFieldNames(FIndex);
        if (FBookmark && FDataSet->BookmarkValid(FBookmark))
            FDataSet->GotoBookmark(FBookmark);
        FDataSet->EnableControls();
    }
    TDataSetPlace(const TDataSetPlace &) = delete;
    TDataSetPlace &operator=(const TDataSetPlace &) = delete;

private:
    TClientDataSet *FDataSet;
    TBookmark FBookmark;
    QString FIndex;
    QString FFilter;
    bool FFiltered;
};

// The first number from `from` up that no row of the view takes, walking
// the rows in ascending order of the field. Values below the counter (a
// code 0, a number met twice) are passed over: stopping at them would hand
// out a number that is already taken.
qint32 FirstFreeInView(TClientDataSet *dataSet, const QString &fieldName, qint32 from)
{
    TField *field = dataSet->FieldByName(fieldName);
    // Ordering the view by the field lets one pass find the gap. The old index comes back through
    // the caller's TDataSetPlace, not here.
    dataSet->SetIndexFieldNames(fieldName);
    qint32 counter = from;
    // Example, starting from 1 with values 0, 1, 1, 2, 4: 0 and the second 1 are below the counter
    // and skipped. The first 1 and the 2 raise the counter to 3, and 4 ends the walk, so 3 is
    // returned. With no rows, the start value itself is returned.
    for (dataSet->First(); !dataSet->Eof(); dataSet->Next()) {
        if (field->IsNull() || field->AsInteger() < counter)
            continue;
        if (field->AsInteger() != counter)
            break;
        ++counter;
    }
    return counter;
}

QString IndexOfSortType(TZSortType sortType)
{
    // These are the dataset's index expressions for each sort type. Any other type, such as
    // zstNone, gives an empty string, which means no index.
    switch (sortType) {
    case zstCD:
        return QStringLiteral("CD");
    case zstID:
        return QStringLiteral("ID");
    case zstText:
        return QStringLiteral("Name");
    case zstID_Text:
        return QStringLiteral("ID;Name");
    case zstText_ID:
        return QStringLiteral("Name;ID");
    case zstIdNumber_Text:
        return QStringLiteral("IdNumber;Name");
    default:
        return QString();
    }
}

// A refused call on a row's supplementary blob: the server's text, for the
// user's information.
TZResult SuppDataRefusal(qint32 ADispId, const QVariantList &AArgs)
{
    return TZResult::Refused(IVmServer6JDDisp::ResultText(ADispId, AArgs), TZNote::nkInfo);
}

} // namespace

// ---- TZRefUser -------------------------------------------------------------

TZRefUser::TZRefUser(qint32 AID_RU, const QString &AZCaption, const QString &AID_RUCaption,
                     const QString &AID_RUAddCaption, const QString &AColumn_Name_Title, const QString &ALabel_Id,
                     TZClientDataSet *AClientDataSet, IAppServer *ARemoteServer, const QString &AProviderName,
                     bool AZIsBegID, TZAlignment AZAlignment_ID, bool AZSorted, TZSortType AZDefaultSortType,
                     qint32 AZHelpContext, IAppServer *AVmServer, bool AIsSuppInfo)
    : TZSVoc(true, siPointAndSpace, AZSorted, AZDefaultSortType, true),
      ID_RUCaption(AID_RUCaption),
      ID_RUAddCaption(AID_RUAddCaption),
      FVmServer(AVmServer),
      FID_RU(AID_RU),
      FCDS(AClientDataSet),
      FRemoteServer(ARemoteServer),
      FProviderName(AProviderName),
      FIsSuppInfo(AIsSuppInfo),
      FZIsSortID(AZDefaultSortType == zstID),
      FZIsBegID(AZIsBegID),
      FZAlignment_ID(AZAlignment_ID),
      FColumn_Name_Title(AColumn_Name_Title),
      FLabel_Id(ALabel_Id),
      FZHelpContext(AZHelpContext)
{
    // The caption is kept in the ANSI encoding that the vocabulary items use.
    ZCaption = AnsiFromUnicode(AZCaption);
    SetZTypeVisibleId(tvBegin);
    // Field lookups need a dataset; without one, no field pointer is set here. The five optional
    // fields are looked up only for references flagged with supplementary info, and each may be
    // missing.
    if (FCDS) {
        FField_CD = RequiredField(QStringLiteral("CD"));
        FField_Name = RequiredField(QStringLiteral("Name"));
        FField_ID = RequiredField(QStringLiteral("ID"));
        if (FIsSuppInfo) {
            FField_DBCD = OptionalField(QStringLiteral("DBCD"));
            FField_SDate = OptionalField(QStringLiteral("SDate"));
            FField_AddSDate = OptionalField(QStringLiteral("AddSDate"));
            FField_UserCd = OptionalField(QStringLiteral("UserCd"));
            FField_AddUserCd = OptionalField(QStringLiteral("AddUserCd"));
        }
    }
}

TZRefUser::~TZRefUser() = default;

TField *TZRefUser::OptionalField(const QString &name) const
{
    // Returns null when there is no dataset, whereas RequiredField assumes one exists.
    return FCDS ? FCDS->FindField(name) : nullptr;
}

TField *TZRefUser::RequiredField(const QString &name) const
{
    return FCDS->FieldByName(name);
}

TZRUDataTp TZRefUser::ZRUDataTp() const
{
    // Only references 15–19 carry a data type; every other number gives rudtNone.
    switch (FID_RU) {
    case 15:
    case 16:
    case 17:
        return rudtQLT_Supp;
    case 18:
        return rudtQLT_FS;
    case 19:
        return rudtQLT_Slice;
    default:
        return rudtNone;
    }
}

qint16 TZRefUser::ZField_Tp() const
{
    // These values match the "TP=" filters that the catalogue gives templates 15, 18 and 19 (2, 3
    // and 4). All other references get 1, the filter of templates 11 and 13.
    switch (ZRUDataTp()) {
    case rudtQLT_Supp:
        return 2;
    case rudtQLT_FS:
        return 3;
    case rudtQLT_Slice:
        return 4;
    default:
        return 1;
    }
}

std::unique_ptr<TZLVocRefCBItemInfo> TZRefUser::NewItemInfo() const
{
    // Subclasses return a richer info object here. Their LoadItemInfo then fills it after a
    // dynamic_cast check.
    return std::make_unique<TZLVocRefCBItemInfo>();
}

void TZRefUser::LoadItemInfo(TZLVocRefCBItemInfo &AInfo)
{
    // The info records only the row's code, cut to 16 bits.
    AInfo.Load(quint16(FField_CD->AsInteger()), 0, 0, 0);
}

void TZRefUser::Load(bool AVmServer_dont_use, const QString &AFilter, qint32 AVmSrSysDataIndex)
{
    // The filter and system-data index are kept so that Open and ZApplyUpdatesAndReload can reuse
    // them. A negative index means the rows come from the provider.
    FFilter = AFilter;
    FVmSrSysDataIndex = AVmSrSysDataIndex;
    FIsVmSrSysData = AVmSrSysDataIndex >= 0;
    const QString savedIndex = FCDS->IndexFieldNames();
    // When the reference is sorted, rows are walked in the order of its default sort type;
    // otherwise in the dataset's own order. The guard below puts the saved index back on exit.
    FCDS->SetIndexFieldNames(ZSorted ? IndexOfSortType(ZDefaultSortType) : QString());
    Clear();
    const auto restoreIndex = ZFinally([&] { FCDS->SetIndexFieldNames(savedIndex); });
    // Rows that cannot be read leave neither a half-read list nor an open
    // dataset behind.
    auto closeOnFailure = ZOnFailure([this] { TZRefUser::Close(); });
    Open(AVmServer_dont_use);
    TItems items;
    // Each row becomes an item with its code cut to 16 bits and its name and code text converted
    // to ANSI. All items are committed together after the walk.
    for (FCDS->First(); !FCDS->Eof(); FCDS->Next()) {
        auto item = std::make_unique<TZLVocItemData>();
        item->CD = quint16(FField_CD->AsInteger());
        item->Text = AnsiFromUnicode(FField_Name->AsString());
        item->ID = AnsiFromUnicode(FField_ID->AsString());
        std::unique_ptr<TZLVocRefCBItemInfo> info = NewItemInfo();
        LoadItemInfo(*info);
        item->Info = std::move(info);
        items.push_back(std::move(item));
    }
    // Close adds one more disable level on the dataset's controls; ReEnableControls removes all of
    // them.
    Close();
    CommitItems(std::move(items));
}

void TZRefUser::Open(bool AVmServer_dont_use)
{
    // The flag is kept for Close overrides that need to know how the dataset was opened.
    FVmServer_dont_use = AVmServer_dont_use;
    // Without the server, the dataset opens through its provider name alone: no remote server is
    // set and the filter is not applied.
    if (AVmServer_dont_use) {
        FCDS->SetProviderName(FProviderName);
        FCDS->Open();
        return;
    }
    if (FIsVmSrSysData) {
        OpenFromSysData();
    } else {
        FCDS->SetRemoteServer(FRemoteServer);
        FCDS->SetProviderName(FProviderName);
        FCDS->Open();
    }
    ApplyFilter();
}

// The rows come in a system-data packet of the server. A call that brings
// no packet is an error with the server's text: an empty dataset would
// pass for a reference without rows.
void TZRefUser::OpenFromSysData()
{
    // The provider name is cleared so the dataset is filled only by the packet passed to SetData
    // below.
    FCDS->SetProviderName(QString());
    QVariantList args{FVmSrSysDataIndex};
    IVmServer6JDDisp(FVmServer).Invoke(ZDisp::SysData_Get, args);
    // The result text is read before the packet check so that it can go into the error message.
    const QString text = IVmServer6JDDisp::ResultText(ZDisp::SysData_Get, args);
    const QByteArray packet = ZDispOut(args, ZArg::SysData_Get::DataPacket).toByteArray();
    if (packet.isEmpty())
        throw EZRuntimeError(
            FailureText(QStringLiteral("Не получены системные данные %1 с сервера").arg(FVmSrSysDataIndex), text));
    FCDS->SetData(packet);
}

void TZRefUser::ApplyFilter()
{
    // An empty filter leaves the Filtered flag as it was.
    if (FFilter.isEmpty())
        return;
    FCDS->SetFilter(FFilter);
    FCDS->SetFiltered(true);
}

void TZRefUser::Close()
{
    FCDS->Close();
    // The filter is reset only when this reference set one. Controls are disabled on every call,
    // and these disables nest.
    if (!FFilter.isEmpty()) {
        FCDS->SetFilter(QString());
        FCDS->SetFiltered(false);
    }
    FCDS->DisableControls();
}

void TZRefUser::ReEnableControls() const
{
    // Each Close adds one disable level, and the loop removes them all. For example, three closes
    // without re-enabling need three EnableControls calls.
    while (FCDS->ControlsDisabled())
        FCDS->EnableControls();
}

void TZRefUser::LoadToZVoc(TZCheckedVocTree &AZVoc, TZTypeVisibleId AZTypeVisibleId,
                           const TZVocItemInfoClass &ADataClassType) const
{
    AZVoc.LoadZSVocToZVoc(*this, AZTypeVisibleId, true, {}, ADataClassType);
}

void TZRefUser::LoadToZVocAndAddRoot(TZCheckedVocTree &AZVoc, TZTypeVisibleId AZTypeVisibleId,
                                     const TZVocItemInfoClass &ADataClassType, const QString &ARootText,
                                     const QString &ARootID) const
{
    // Root text and root code are converted to ANSI, like the items.
    AZVoc.LoadZSVocToZVocAndAddRoot(*this, AZTypeVisibleId, true, {}, ADataClassType, AnsiFromUnicode(ARootText),
                                    AnsiFromUnicode(ARootID), true);
}

void TZRefUser::LoadFromStringList(const QStringList &AStrings, const QList<qint32> &ACodes, bool AIsId,
                                   bool AIsSupplementZero)
{
    Clear();
    int width = 0;
    // Zero padding applies only to code texts. Its width is the digit count of the largest code:
    // codes 3, 12 and 105 give width 3, so 3 becomes "003".
    if (AIsId && AIsSupplementZero) {
        qint32 maxCode = 0;
        for (qint32 code : ACodes)
            maxCode = qMax(maxCode, code);
        width = int(QString::number(maxCode).size());
    }
    TItems items;
    for (int i = 0; i < AStrings.size(); ++i) {
        // A string without a matching code gets code 0.
        const qint32 code = ACodes.value(i);
        auto item = std::make_unique<TZLVocItemData>();
        item->CD = quint16(code);
        item->Text = AnsiFromUnicode(AStrings.at(i));
        if (AIsId)
            item->ID = QByteArray::number(code).rightJustified(width >= 2 ? width : 0, '0');
        std::unique_ptr<TZLVocRefCBItemInfo> info = NewItemInfo();
        info->Load(quint16(code), 0, 0, 0);
        item->Info = std::move(info);
        items.push_back(std::move(item));
    }
    CommitItems(std::move(items));
}

TZValueResult<qint32> TZRefUser::GetNewCounterKey()
{
    const qint32 dispId = NewCounterKeyDispId();
    QVariantList args{FID_RU};
    // The reference number goes in, and the new key comes back as an output argument.
    if (IVmServer6JDDisp(FVmServer).InvokeForCode(dispId, args) != ZVmSr_Ok)
        return TZResult::Refused(IVmServer6JDDisp::ResultText(dispId, args));
    return ZDispOut(dispId, args, ZArgAny::NewCode).toInt();
}

TZResult TZRefUser::ZApplyUpdatesRU()
{
    // With nothing pending, this reports success without calling the server.
    if (FCDS->ChangeCount() == 0)
        return {};
    const qint32 dispId = ApplyDispId();
    // The change log is sent encrypted, together with the reference number.
    QVariantList args{FID_RU, ZGetEncryptedDelta_CDS(FCDS)};
    if (IVmServer6JDDisp(FVmServer).InvokeForCode(dispId, args) == ZVmSr_Ok)
        return {};
    // On refusal, the pending changes are dropped and the stored rows are read again, so the
    // dataset shows the server's state instead of unsaved edits.
    ReadStoredRows();
    return TZResult::Refused(ZVmSrErrorText(IVmServer6JDDisp::ResultText(dispId, args),
                                            QStringLiteral("Ошибка при сохранении справочника")));
}

TZResult TZRefUser::ZApplyUpdatesThen(const std::function<void()> &ATaken)
{
    // The change count is taken before applying, so ATaken runs only when changes were sent and
    // accepted. With no changes, ZApplyUpdatesRU succeeds without a call and ATaken is skipped.
    const bool changed = FCDS->ChangeCount() > 0;
    TZResult result = ZApplyUpdatesRU();
    if (result && changed)
        ATaken();
    return result;
}

TZResult TZRefUser::ZApplyUpdatesAndRefresh()
{
    return ZApplyUpdatesThen([this] { ReadStoredRows(); });
}

// The change log dropped and the rows read again from the provider (rows of
// a system-data packet are the packet's).
void TZRefUser::ReadStoredRows()
{
    FCDS->CancelUpdates();
    // A dataset without a provider name has nothing to refresh from, so only its change log is
    // dropped.
    if (!FIsVmSrSysData && !FCDS->ProviderName().isEmpty())
        FCDS->Refresh();
}

TZResult TZRefUser::ZApplyUpdatesAndReload()
{
    return ZApplyUpdatesThen([this] {
        // Load gets index -1, so the reload goes to the provider even if the rows first came from
        // a system-data packet. The filter is kept from the last Load.
        Modified = true;
        Close();
        Load(false, FFilter, -1);
    });
}

namespace {

// The code of every row with a pending change, with the kind of change (a
// modified row by the code it was read with).
QList<std::pair<TDeltaKind, qint32>> PendingCodes(TClientDataSet &ACDS)
{
    QList<std::pair<TDeltaKind, qint32>> codes;
    // With no pending changes, an empty list is returned without decoding the delta.
    if (ACDS.ChangeCount() == 0)
        return codes;
    const TDeltaPacket delta = TDeltaPacket::Decode(ACDS.Delta());
    int cdColumn = -1;
    // CD is matched case-insensitively. If no column matches, cdColumn stays -1, value(-1) returns
    // an empty variant, and every code reads as 0.
    for (int i = 0; i < delta.Fields.size(); ++i)
        if (delta.Fields.at(i).Name.compare(QLatin1String("CD"), Qt::CaseInsensitive) == 0)
            cdColumn = i;
    for (const TDeltaChange &change : delta.Changes)
        codes.append({change.Kind, (change.Kind == dkInsert ? change.Cur : change.Orig).value(cdColumn).toInt()});
    return codes;
}

} // namespace

QList<qint32> TZRefUser::ChangedCodes() const
{
    QList<qint32> codes;
    // A code met more than once is listed once, in order of first appearance.
    for (const auto &[kind, code] : PendingCodes(*FCDS))
        if (!codes.contains(code))
            codes.append(code);
    return codes;
}

void TZRefUser::Load_CorrectionInfo(QVariant &AInsertCodes, QVariant &ADeleteCodes) const
{
    QList<qint32> inserted;
    QList<qint32> deleted;
    // Modified rows go into neither list, and an output with no codes is left untouched.
    for (const auto &[kind, code] : PendingCodes(*FCDS)) {
        if (kind == dkInsert)
            inserted.append(code);
        else if (kind == dkDelete)
            deleted.append(code);
    }
    if (!inserted.isEmpty())
        AInsertCodes = IntArray(inserted);
    if (!deleted.isEmpty())
        ADeleteCodes = IntArray(deleted);
}

// ---- TZRefUserExt ----------------------------------------------------------

TField *TZRefUserExt::Field_TP() const
{
    return OptionalField(QStringLiteral("TP"));
}

TField *TZRefUserExt::Field_IdNumber() const
{
    return OptionalField(QStringLiteral("IdNumber"));
}

void TZRefUserExt::LoadItemInfo(TZLVocRefCBItemInfo &AInfo)
{
    TZRefUser::LoadItemInfo(AInfo);
    // The type tag is set only when the dataset has a TP column, and is cut to 8 bits.
    if (TField *tp = Field_TP())
        AInfo.SetTag(quint8(tp->AsInteger()));
}

void TZRefUserExt::Load_ZSVoc_TpAndId(TZSVoc *AZSVoc_TP, TZSVoc *AZSVoc_ID)
{
    FZSVoc_TP = AZSVoc_TP;
    FZSVoc_ID = AZSVoc_ID;
    // One slot per type, in the type vocabulary's order, all 0 until Load_NewIdNumbers fills them.
    // Without a type vocabulary the list is empty.
    FNewIdNumbers = QList<qint16>(FZSVoc_TP ? FZSVoc_TP->ItemCount() : 0, 0);
}

void TZRefUserExt::Load_ZComboBox_TP(TZComboBox *AZComboBox_TP)
{
    if (FZSVoc_TP)
        FZSVoc_TP->LoadComboBoxsAndTheirItems({AZComboBox_TP});
}

void TZRefUserExt::Load_NewIdNumbers()
{
    if (!FZSVoc_TP)
        return;
    // Each type's next number is worked out in turn. Afterwards the cursor is left on the first
    // row when there are rows.
    for (int i = 0; i < FZSVoc_TP->ItemCount(); ++i)
        Load_NewIdNumberOfTp(qint16(FZSVoc_TP->IndexToCd(i)));
    if (!ZCDS()->IsEmpty())
        ZCDS()->First();
}

void TZRefUserExt::Load_NewIdNumberOfTp(qint16 ATP)
{
    qint32 counter = 1;
    {
        // The inner scope restores the dataset's filter, index and position as soon as counting
        // ends.
        const TDataSetPlace place(ZCDS());
        // This filter replaces any active one for the count. For example, if the TP=2 rows are
        // numbered 1, 2 and 5, the next number for type 2 is 3.
        ZCDS()->SetFilter(QStringLiteral("TP=%1").arg(ATP));
        ZCDS()->SetFiltered(true);
        counter = FirstFreeInView(ZCDS(), QStringLiteral("IdNumber"), 1);
    }
    const int position = FZSVoc_TP ? FZSVoc_TP->CdToIndex(ATP) : -1;
    // A type missing from the vocabulary, or beyond the slots, is not stored.
    if (position >= 0 && position < FNewIdNumbers.size())
        FNewIdNumbers[position] = qint16(counter);
}

qint16 TZRefUserExt::GetNewIdNumberOfTp(qint16 ATP) const
{
    const int position = FZSVoc_TP ? FZSVoc_TP->CdToIndex(ATP) : -1;
    // An unknown type gives position -1, and value() turns that into 0.
    return FNewIdNumbers.value(position);
}

QString TZRefUserExt::GetId(qint16 ATP, qint16 AIdNumber) const
{
    const QString number = QString::number(AIdNumber);
    // Without a code vocabulary, the bare number is the code.
    if (!FZSVoc_ID)
        return number;
    // Otherwise the type's caption is followed by the number padded to three digits: 7 gives
    // "007", while 1234 keeps all four digits.
    return FZSVoc_ID->GetItemCaption(ATP, false) + number.rightJustified(3, QLatin1Char('0'));
}

// ---- TZRefUserExtWithData --------------------------------------------------

TField *TZRefUserExtWithData::Field_DataVL() const
{
    return OptionalField(QStringLiteral("DataVL"));
}

std::unique_ptr<TZLVocRefCBItemInfo> TZRefUserExtWithData::NewItemInfo() const
{
    return std::make_unique<TZLVocRefCBItemInfoWithData>();
}

void TZRefUserExtWithData::LoadItemInfo(TZLVocRefCBItemInfo &AInfo)
{
    TZRefUserExt::LoadItemInfo(AInfo);
    // Only infos created by this class's NewItemInfo, which hold a blob, receive the DataVL bytes,
    // and only when that column exists.
    if (auto *withData = dynamic_cast<TZLVocRefCBItemInfoWithData *>(&AInfo))
        if (TField *data = Field_DataVL())
            withData->Load_DataVL(data->AsBytes());
}

void TZRefUserExtWithData::LoadToZVoc(TZCheckedVocTree &AZVoc, TZTypeVisibleId AZTypeVisibleId,
                                      const QList<qint32> &ACodes, bool AIsDataVL,
                                      const TZVocItemInfoClass &ADataClassType) const
{
    AZVoc.LoadZSVocToZVoc(*this, AZTypeVisibleId, true, ACodes, ADataClassType);
    // Without AIsDataVL the nodes keep what LoadZSVocToZVoc gave them. Otherwise each node's VL is
    // overwritten with its item's blob, which is empty for a code with no item.
    if (!AIsDataVL)
        return;
    for (TZVocNode *node : AZVoc.Nodes())
        node->Data()->VL = Get_DataVL(node->Data()->CD);
}

const TZLVocItemData *TZRefUserExtWithData::ItemOfOutCd(qint32 AOutCd) const
{
    const int index = CdToIndex(AOutCd);
    return index >= 0 ? Item(index) : nullptr;
}

QByteArray TZRefUserExtWithData::Get_DataVL(qint32 AOutCd) const
{
    const TZLVocItemData *item = ItemOfOutCd(AOutCd);
    const auto *info = item ? dynamic_cast<const TZLVocRefCBItemInfoWithData *>(item->Info.get()) : nullptr;
    // Gives empty bytes for a missing item or for an info without a blob.
    return info ? info->Get_DataVL() : QByteArray();
}

void TZRefUserExtWithData::Load_DataVL(qint32 AOutCd, const QByteArray &ADataVL)
{
    const TZLVocItemData *item = ItemOfOutCd(AOutCd);
    // A code with no item is ignored.
    if (auto *info = item ? dynamic_cast<TZLVocRefCBItemInfoWithData *>(item->Info.get()) : nullptr)
        info->Load_DataVL(ADataVL);
}

bool TZRefUserExtWithData::Find_DataVL(const QByteArray &ADataVL, QString &AID, QString &AText) const
{
    // A linear scan where the first item whose blob equals ADataVL wins. AID and AText change only
    // on a match.
    for (int i = 0; i < ItemCount(); ++i) {
        const TZLVocItemData *item = Item(i);
        const auto *info = dynamic_cast<const TZLVocRefCBItemInfoWithData *>(item->Info.get());
        if (info && info->Get_DataVL() == ADataVL) {
            AID = UnicodeFromAnsi(item->ID);
            AText = UnicodeFromAnsi(item->Text);
            return true;
        }
    }
    return false;
}

void TZRefUserExtWithData::Load_NewIdNumber()
{
    // Unlike Load_NewIdNumberOfTp, no filter is set here, so the count runs over the rows the
    // current filter shows.
    const TDataSetPlace place(ZCDS());
    FZNewIdNumber = qint16(FirstFreeInView(ZCDS(), QStringLiteral("IdNumber"), 1));
}

qint32 TZRefUserExtWithData::ZSuppInfo() const
{
    // Of the declared layouts, only rdsZTMPS_EXT has SuppInfo. Elsewhere the current row reads as
    // 0.
    TField *field = OptionalField(QStringLiteral("SuppInfo"));
    return field ? field->AsInteger() : 0;
}

TZValueResult<QByteArray> TZRefUserExtWithData::Load_SuppDataVL(qint32 ACD)
{
    // The row code goes in, and the blob comes back as an output argument.
    QVariantList args{ACD};
    if (IVmServer6JDDisp(VmServer()).InvokeForCode(ZDisp::RefUserData_Load, args) != ZVmSr_Ok)
        return SuppDataRefusal(ZDisp::RefUserData_Load, args);
    return ZDispOut(args, ZArg::RefUserData_Load::Data).toByteArray();
}

TZResult TZRefUserExtWithData::Save_SuppDataVL(qint32 ACD, const QByteArray &ASuppDataVL)
{
    QVariantList args{ACD, ASuppDataVL};
    // Refusals from both blob calls come back as informational notes carrying the server's text.
    if (IVmServer6JDDisp(VmServer()).InvokeForCode(ZDisp::RefUserData_Save, args) != ZVmSr_Ok)
        return SuppDataRefusal(ZDisp::RefUserData_Save, args);
    return {};
}

// ---- TZRefUserLocDB --------------------------------------------------------

TZRefUserLocDB::TZRefUserLocDB(qint32 AID_RU, const QString &AZCaption, const QString &AID_RUCaption,
                               const QString &AID_RUAddCaption, const QString &AColumn_Name_Title,
                               const QString &ALabel_Id, TZClientDataSet *AClientDataSet, IAppServer *ARemoteServer,
                               const QString &AProviderName, bool AZIsBegID, TZAlignment AZAlignment_ID, bool AZSorted,
                               TZSortType AZDefaultSortType, qint32 AZHelpContext, IAppServer *AVmServer,
                               bool AIsSuppInfo, TZClientDataSet *AClientDataSet_Area,
                               const QString &AProviderName_Area)
    : TZRefUser(AID_RU, AZCaption, AID_RUCaption, AID_RUAddCaption, AColumn_Name_Title, ALabel_Id, AClientDataSet,
                ARemoteServer, AProviderName, AZIsBegID, AZAlignment_ID, AZSorted, AZDefaultSortType, AZHelpContext,
                AVmServer, AIsSuppInfo),
      FZClientDataSet_Area(AClientDataSet_Area),
      FProviderName_Area(AProviderName_Area)
{
    // Default orders: the main set by code text then name, the areas by name then code. Load sets
    // its own sort index for its walk and restores this one afterwards.
    ZCDS()->SetIndexFieldNames(QStringLiteral("ID;Name"));
    FZClientDataSet_Area->SetIndexFieldNames(QStringLiteral("Name;ID"));
}

void TZRefUserLocDB::Open(bool AVmServer_dont_use)
{
    TZRefUser::Open(AVmServer_dont_use);
    // When the server is used, the area set reuses the main reference's remote server. It is
    // opened in both cases, through its own provider.
    if (!AVmServer_dont_use)
        FZClientDataSet_Area->SetRemoteServer(RemoteServer());
    FZClientDataSet_Area->SetProviderName(FProviderName_Area);
    FZClientDataSet_Area->Open();
}

void TZRefUserLocDB::Close()
{
    TZRefUser::Close();
    FZClientDataSet_Area->Close();
    // Closing mirrors the main dataset: one more disable level, and the area filter is dropped.
    FZClientDataSet_Area->DisableControls();
    Deactivate_AreaFilter();
}

void TZRefUserLocDB::Activate_AreaFilter()
{
    // Turns on the filter last set by Load_AreaFilter.
    FZClientDataSet_Area->SetFiltered(true);
}

void TZRefUserLocDB::Deactivate_AreaFilter()
{
    FZClientDataSet_Area->SetFiltered(false);
    FZClientDataSet_Area->SetFilter(QString());
}

void TZRefUserLocDB::Load_AreaFilter()
{
    // Bof and Eof together mean the main set has no rows. The area controls are then switched off
    // and the area filter is emptied.
    if (ZCDS()->Bof() && ZCDS()->Eof()) {
        FZClientDataSet_Area->DisableControls();
        FZClientDataSet_Area->SetFilter(QString());
        return;
    }
    if (FZClientDataSet_Area->ControlsDisabled())
        FZClientDataSet_Area->EnableControls();
    // Areas are limited to those whose LocDBCD equals the current main row's code; for example,
    // code 4 gives "LocDBCD=4".
    FZClientDataSet_Area->SetFilter(QStringLiteral("LocDBCD=%1").arg(Field_CD()->AsInteger()));
}

// ---- TZRefUserWithInfo -----------------------------------------------------

TZRefUserWithInfo::TZRefUserWithInfo(qint32 AID_RU, const QString &AZCaption, const QString &AID_RUCaption,
                                     const QString &AID_RUAddCaption, const QString &AColumn_Name_Title,
                                     const QString &ALabel_Id, TZClientDataSet *AClientDataSet,
                                     IAppServer *ARemoteServer, const QString &AProviderName, bool AZIsBegID,
                                     TZAlignment AZAlignment_ID, bool AZSorted, TZSortType AZDefaultSortType,
                                     qint32 AZHelpContext, IAppServer *AVmServer, bool AIsSuppInfo,
                                     const QString &AInfoField, const QString &AZ_InfoField,
                                     const QString &AZ_Info_DisplayLabel, const QString &AZID_RU_Label_Data_Caption,
                                     TZSVoc *AZSVoc_Info)
    : TZRefUser(AID_RU, AZCaption, AID_RUCaption, AID_RUAddCaption, AColumn_Name_Title, ALabel_Id, AClientDataSet,
                ARemoteServer, AProviderName, AZIsBegID, AZAlignment_ID, AZSorted, AZDefaultSortType, AZHelpContext,
                AVmServer, AIsSuppInfo),
      FField_Info(RequiredField(AInfoField)),
      FField_Z_Info_DisplayLabel(AZ_Info_DisplayLabel),
      FZID_RU_Label_Data_Caption(AZID_RU_Label_Data_Caption),
      FZSVoc_Info(AZSVoc_Info)
{
    // A district's code text is its number, stored with or without a
    // leading "0": the lists and the window's order by code go by the number.
    ZIdsByNumber = true;
    if (TField *id = Field_ID())
        id->SetCodesByNumber(true);
    if (TField *zInfo = OptionalField(AZ_InfoField))
        zInfo->SetDisplayLabel(AZ_Info_DisplayLabel);
}

std::unique_ptr<TZLVocRefCBItemInfo> TZRefUserWithInfo::NewItemInfo() const
{
    return std::make_unique<TZLVocRefCBItemInfoWithData_Integer>();
}

void TZRefUserWithInfo::LoadItemInfo(TZLVocRefCBItemInfo &AInfo)
{
    TZRefUser::LoadItemInfo(AInfo);
    // Each item carries the integer of the info field, which ZCreateRefUser sets to LocDBCD.
    if (auto *withData = dynamic_cast<TZLVocRefCBItemInfoWithData_Integer *>(&AInfo))
        withData->Load_DataVL(FField_Info->AsInteger());
}

void TZRefUserWithInfo::Load_Only(qint32 ADataVL)
{
    // Loads only rows whose info field equals ADataVL: with LocDBCD and 5, the filter is
    // "(LocDBCD=5)". Load gets an empty filter, so its Open and Close leave this one alone, and
    // the guard clears it afterwards.
    ZCDS()->SetFilter(QStringLiteral("(%1=%2)").arg(FField_Info->FieldName()).arg(ADataVL));
    ZCDS()->SetFiltered(true);
    const auto unfilter = ZFinally([this] {
        ZCDS()->SetFilter(QString());
        ZCDS()->SetFiltered(false);
    });
    Load(false, QString(), -1);
}

void TZRefUserWithInfo::Load_ZComboBox_Info(TZComboBox *AZComboBox)
{
    // Without an info vocabulary, the combo is left as it is.
    if (FZSVoc_Info)
        FZSVoc_Info->LoadComboBoxsAndTheirItems({AZComboBox});
}

QString TZRefUserWithInfo::Get_Codes_Comma_Delimiter(qint32 ADataVL) const
{
    QStringList codes;
    for (int i = 0; i < ItemCount(); ++i) {
        const TZLVocItemData *item = Item(i);
        const auto *info = dynamic_cast<const TZLVocRefCBItemInfoWithData_Integer *>(item->Info.get());
        // Items without integer info compare as -1. For example, items with outward codes 3, 7 and
        // 12 linked to 5 give "3,7,12"; with no match the result is empty.
        if ((info ? info->Get_DataVL() : -1) == ADataVL)
            codes.append(QString::number(OutCdOf(item)));
    }
    return codes.join(QLatin1Char(','));
}

// ---- TZRefUser_ZREF --------------------------------------------------------

TZRefUser_ZREF::TZRefUser_ZREF(qint32 AID_RU_And_LocDBCD, const QString &AZCaption, const QString &AID_RUCaption,
                               const QString &AID_RUAddCaption, const QString &AColumn_Name_Title,
                               const QString &ALabel_Id, TZClientDataSet *AClientDataSet, IAppServer *ARemoteServer,
                               const QString &AProviderName, bool AZIsBegID, TZAlignment AZAlignment_ID, bool AZSorted,
                               TZSortType AZDefaultSortType, qint32 AZHelpContext, IAppServer *AVmServer,
                               bool AIsSuppInfo)
    : TZRefUser(AID_RU_And_LocDBCD & 0xFFFF, AZCaption, AID_RUCaption, AID_RUAddCaption, AColumn_Name_Title, ALabel_Id,
                AClientDataSet, ARemoteServer, AProviderName, AZIsBegID, AZAlignment_ID, AZSorted, AZDefaultSortType,
                AZHelpContext, AVmServer, AIsSuppInfo),
      FLocDBCD(qint16(quint32(AID_RU_And_LocDBCD) >> 16)),
      FField_LocDBCD(RequiredField(QStringLiteral("LocDBCD")))
{
    // The packed argument holds the reference number in its low 16 bits and the LocDBCD in its
    // high 16: 0x00030001 gives reference 1 with LocDBCD 3.
    FIsZRef = true;
}

void TZRefUser_ZREF::LoadItemInfo(TZLVocRefCBItemInfo &AInfo)
{
    TZRefUser::LoadItemInfo(AInfo);
    // Each item's parent code is the row's LocDBCD, cut to 16 bits.
    AInfo.SetParentOutCD(quint16(FField_LocDBCD->AsInteger()));
}

void TZRefUser_ZREF::Open(bool AVmServer_dont_use)
{
    // The server is asked to open the ZREF reference before the dataset opens. A refusal throws,
    // and nothing is opened.
    if (!AVmServer_dont_use) {
        QVariantList args{ID_RU()};
        if (IVmServer6JDDisp(VmServer()).InvokeForCode(ZDisp::RefUserZRef_Open, args) != ZVmSr_Ok)
            throw EZRuntimeError(FailureText(QStringLiteral("Ошибка при загрузке ZREF-справочника"),
                                             IVmServer6JDDisp::ResultText(ZDisp::RefUserZRef_Open, args)));
    }
    TZRefUser::Open(AVmServer_dont_use);
}

void TZRefUser_ZREF::Close()
{
    TZRefUser::Close();
    // The server close call is made only when Open used the server, and only after the dataset has
    // closed. A refusal then throws with the dataset already closed.
    if (VmServer_dont_use())
        return;
    QVariantList args;
    if (IVmServer6JDDisp(VmServer()).InvokeForCode(ZDisp::RefUserZRef_Close, args) != ZVmSr_Ok)
        throw EZRuntimeError(FailureText(QStringLiteral("Ошибка при выгрузке ZREF-справочника"),
                                         IVmServer6JDDisp::ResultText(ZDisp::RefUserZRef_Close, args)));
}

// ---- routines --------------------------------------------------------------

qint32 ZFirstFreeFieldValue(TClientDataSet *ADataSet, qint32 AStart, const QString &AFieldName, bool AKeepFilter)
{
    const TDataSetPlace place(ADataSet);
    // With AKeepFilter false, the filter is off during the walk, so codes it hides still count as
    // taken. TDataSetPlace turns it back on afterwards.
    if (ADataSet->Filtered() && !AKeepFilter)
        ADataSet->SetFiltered(false);
    // A start of 0 counts from 1.
    return FirstFreeInView(ADataSet, AFieldName, AStart == 0 ? 1 : AStart);
}

TZValueResult<qint32> ZFirstFreeCode(const TZRefUser &ARefUser)
{
    // A patient's code carries his district in its top byte, and the code
    // is a signed 32-bit number: 128 and above would turn it negative.
    constexpr qint32 MaxDistrictCode = 127;
    // Other references allow codes up to 32767, the top of the small-integer CD field.
    constexpr qint32 MaxCode = 32767;
    // All rows count, not just the filtered view. For example, districts with codes 1–127 in use
    // give 128, which is refused.
    const qint32 code = ZFirstFreeFieldValue(ARefUser.ZCDS(), 0, QStringLiteral("CD"), false);
    if (code > (ARefUser.ID_RU() == ZRefUserNumber(TZRefUserID::Districts) ? MaxDistrictCode : MaxCode))
        return TZResult::Refused(QStringLiteral("Свободные коды справочника закончились"));
    return code;
}

QByteArray ZFormulaToDataVL(const QString &AFormulaText, const QByteArray &ASQLText)
{
    // An empty formula gives an empty blob even when SQL text is given. Otherwise the blob holds
    // the formula, then the SQL if any, each as a Z2 string.
    if (AFormulaText.isEmpty())
        return QByteArray();
    QByteArray result = StringToZ2String(AnsiFromUnicode(AFormulaText));
    if (!ASQLText.isEmpty())
        result += StringToZ2String(ASQLText);
    return result;
}

QByteArray ZFormulaOfDataVL(const QByteArray &ADataVL)
{
    // An empty blob gives an empty result without being parsed.
    return ADataVL.isEmpty() ? QByteArray() : ZGetZ2String(ADataVL, 1);
}

// ---- delete mode -----------------------------------------------------------

qint32 ZDeleteMode_On(IAppServer *server)
{
    QVariantList args;
    // Returns the server's code, which ZDeleteModeRefusalText turns into a message.
    // ZDeleteMode_Off ignores the result of its call.
    return IVmServer6JDDisp(server).InvokeForCode(ZDisp::DeleteMode_On, args);
}

void ZDeleteMode_Off(IAppServer *server)
{
    QVariantList args;
    IVmServer6JDDisp(server).Invoke(ZDisp::DeleteMode_Off, args);
}

QString ZDeleteModeRefusalText(qint32 code)
{
    // Only codes 3, 6 and 7 have texts; any other code gives an empty string.
    switch (code) {
    case 3:
        return QStringLiteral("Ресурсы заняты другими пользователями");
    case 7:
        return QStringLiteral("Только один пользователь может включить режим удаления при редактировании "
                              "справочника!\r\nТакой пользователь уже есть");
    case 6:
        return QStringLiteral("Режим удаления не может быть включен,\r\nпоскольку есть активные пользователи,\r\n"
                              "которые редактируют данные пациентов");
    default:
        return QString();
    }
}

// ---- the catalogue ---------------------------------------------------------

const QList<TZRefUserEntry> &ZRefUserCatalogue()
{
    // Built once, on the first call. Number 1 appears twice; the second entry is the ZREF
    // reference, which ZFindRefUserEntry tells apart by its class.
    static const QList<TZRefUserEntry> catalogue = {
        {1, rucRefUser, "СТРАХОВЫЕ КОМПАНИИ", "СТРАХОВАЯ КОМПАНИЯ", "новая", "Название страховой компании", rdsRU,
         "Provider_PolicyCompany", true, zstText, true, taRightJustify, true, "", -1, "NPolicyCompany", ""},
        {2, rucWithInfo, "РАЙОНЫ", "РАЙОН", "новый", "Название района", rdsZArea, "Provider_Area", true, zstText, true,
         taRightJustify, true, "", -1, "NArea", ""},
        {3, rucRefUser, "НАСЕЛЕННЫЕ ПУНКТЫ", "НАСЕЛЕННЫЙ ПУНКТ", "новый", "Название населенного пункта", rdsRU,
         "Provider_SubArea", false, zstNone, false, taLeftJustify, true, "", -1, "NSubArea", "Тип:"},
        {4, rucRefUser, "НАБЛЮДАЮЩИЕ МЕДИЦИНСКИЕ УЧРЕЖДЕНИЯ", "НАБЛЮДАЮЩЕЕ МЕДИЦИНСКОЕ УЧРЕЖДЕНИЕ", "новое",
         "Название медицинского учреждения", rdsRU, "Provider_ObsOrg", true, zstText, true, taRightJustify, true, "",
         -1, "NObserver", ""},
        {5, rucRefUser, "ЛЕЧЕБНЫЕ УЧРЕЖДЕНИЯ", "ЛЕЧЕБНОЕ УЧРЕЖДЕНИЕ", "новое", "Название медицинского учреждения",
         rdsRU, "Provider_MedOrg", true, zstText, true, taRightJustify, true, "", -1, "NMedOrg", ""},
        {6, rucRefUser, "ХИРУРГИ", "ХИРУРГ", "новый", "Фамилия, Имя, Отчество", rdsRU, "Provider_SurgDoc", true,
         zstText, true, taRightJustify, true, "", -1, "NSurgDoc", ""},
        {7, rucRefUser, "НАПРАВЛЯЮЩИЕ НА ГОСПИТАЛИЗАЦИЮ ОРГАНИЗАЦИИ", "НАПРАВЛЯЮЩАЯ НА ГОСПИТАЛИЗАЦИЮ ОРГАНИЗАЦИЯ",
         "новая", "Название организации", rdsRU, "Provider_SendOrg", true, zstText, true, taRightJustify, true, "", -1,
         "NSendOrg", ""},
        {8, rucRefUser, "ОТДЕЛЕНИЯ СТАЦИОНАРА", "ОТДЕЛЕНИЕ СТАЦИОНАРА", "новое", "Название отделения", rdsRU,
         "Provider_Section", true, zstText, true, taRightJustify, true, "", -1, "NSection", ""},
        {9, rucExt, "ПРЕПАРАТЫ (дополнение)", "ПРЕПАРАТ", "новый", "Название препарата", rdsRUExt, "Provider_UserPrep",
         false, zstNone, true, taCenter, true, "", -1, "NPrep_Supp", ""},
        {11, rucExtWithData, "ШАБЛОНЫ ДЛЯ ЗАПРОСОВ-СПИСКОВ", "ШАБЛОН ЗАПРОСА-СПИСКА", "новый", "Название шаблона",
         rdsQLT, "Provider_QLT", true, zstIdNumber_Text, true, taCenter, false, "TP=1", -1, "NZVocQL", ""},
        {12, rucLocDB, "РАЙОННЫЕ ВЕЛМОРЫ", "РАЙОННАЯ ВЕЛМОРА", "новый", "Название", rdsRU, "Provider_RU", true, zstID,
         true, taCenter, true, "", -1, "NLocDB", ""},
        {13, rucExtWithData, "ШАБЛОНЫ ДЛЯ ЗАПРОСОВ-ТЕСТОВ", "ШАБЛОН ЗАПРОСА-ТЕСТА", "новый", "Название шаблона",
         rdsQLT_Test, "Provider_QLT_Test", true, zstIdNumber_Text, true, taCenter, false, "TP=1", 2, "NZVocQueryTest",
         ""},
        {15, rucExtWithData, "ШАБЛОНЫ ДЛЯ ЗАПРОСОВ-СПИСКОВ (формулы)", "ШАБЛОН ЗАПРОСА-СПИСКА (формулы)", "новый",
         "Название шаблона", rdsQLT, "Provider_QLT", true, zstIdNumber_Text, true, taCenter, false, "TP=2", -1, "", ""},
        {18, rucExtWithData, "ШАБЛОНЫ СПИСКА ПОЛЕЙ", "ШАБЛОН СПИСКА ПОЛЕЙ", "новый", "Название шаблона списка полей",
         rdsZTMPS_EXT, "Provider_ZTMPS_EXT", true, zstIdNumber_Text, true, taCenter, false, "TP=3", -1, "", ""},
        {19, rucExtWithData, "ШАБЛОНЫ АНАЛИТИЧЕСКИХ КРОСС-ТАБЛИЦ", "ШАБЛОН АНАЛИТИЧЕСКОЙ КРОСС-ТАБЛИЦЫ", "новый",
         "Название шаблона аналитической кросс-таблицы", rdsZTMPS_EXT, "Provider_ZTMPS_EXT", true, zstIdNumber_Text,
         true, taCenter, false, "TP=4", -1, "", ""},
        {20, rucRefUser, "ЛАБОРАТОРИИ", "ЛАБОРАТОРИЯ", "новая", "Название лаборатории", rdsRU, "DSP_ZLab", false,
         zstNone, false, taLeftJustify, true, "", -1, "NZLab", ""},
        {1, rucZRef, "ЛЕЧАЩИЕ ВРАЧИ", "ЛЕЧАЩИЙ ВРАЧ", "новый", "ФИО лечащего врача", rdsZRef, "ZDSP_Work", true,
         zstText, true, taRightJustify, true, "", -1, "NObsDoc", ""},
    };
    return catalogue;
}

const TZRefUserEntry *ZFindRefUserEntry(qint32 number, bool isZRef)
{
    // The ZREF flag must agree with the class, so numbers 1 and 1-as-ZREF find different entries.
    // Returns null when there is no match.
    for (const TZRefUserEntry &entry : ZRefUserCatalogue())
        if (entry.Number == number && (entry.Class == rucZRef) == isZRef)
            return &entry;
    return nullptr;
}

void ZDeclareRefUserFields(TClientDataSet *dataSet, TZRefUserDataSet kind)
{
    const auto audit = [dataSet] {
        // The four date and user columns, all small integers.
        for (const char *name : {"SDate", "AddSDate", "UserCd", "AddUserCd"})
            dataSet->AddField(QLatin1String(name), ftSmallint);
    };
    const auto codeNameId = [dataSet](int nameSize, int idSize) {
        dataSet->AddField(QStringLiteral("CD"), ftSmallint);
        dataSet->AddField(QStringLiteral("Name"), ftString, nameSize);
        dataSet->AddField(QStringLiteral("ID"), ftString, idSize);
    };
    // DBCD comes first in the RU, RUExt and ZRef layouts. The template layouts have no DBCD and no
    // date or user columns, and name their type column "Tp". Names are 50 characters, except 100
    // for rdsQLT_Test and rdsZRef.
    switch (kind) {
    case rdsRU:
    case rdsZArea:
        dataSet->AddField(QStringLiteral("DBCD"), ftInteger);
        codeNameId(50, 8);
        audit();
        if (kind == rdsZArea)
            dataSet->AddField(QStringLiteral("LocDBCD"), ftSmallint);
        break;
    case rdsRUExt:
        dataSet->AddField(QStringLiteral("DBCD"), ftInteger);
        codeNameId(50, 8);
        dataSet->AddField(QStringLiteral("TP"), ftSmallint);
        dataSet->AddField(QStringLiteral("IdNumber"), ftSmallint);
        audit();
        break;
    case rdsQLT:
    case rdsQLT_Test:
    case rdsZTMPS_EXT:
        codeNameId(kind == rdsQLT_Test ? 100 : 50, 8);
        dataSet->AddField(QStringLiteral("Tp"), ftSmallint);
        dataSet->AddField(QStringLiteral("IdNumber"), ftSmallint);
        if (kind == rdsZTMPS_EXT)
            dataSet->AddField(QStringLiteral("SuppInfo"), ftInteger);
        dataSet->AddField(QStringLiteral("DataVL"), ftBlob);
        break;
    case rdsZRef:
        dataSet->AddField(QStringLiteral("DBCD"), ftInteger);
        dataSet->AddField(QStringLiteral("RefCD"), ftSmallint);
        dataSet->AddField(QStringLiteral("LocDBCD"), ftSmallint);
        codeNameId(100, 32);
        dataSet->AddField(QStringLiteral("ParentCD"), ftSmallint);
        dataSet->AddField(QStringLiteral("SuppData"), ftInteger);
        audit();
        break;
    }
}

std::unique_ptr<TZRefUser> ZCreateRefUser(const TZRefUserEntry &entry, TZClientDataSet *dataSet, IAppServer *server,
                                          qint32 helpContext, qint16 locDBCD, TZClientDataSet *areaDataSet,
                                          TZSVoc *infoVoc)
{
    const QString label = entry.Label_Id;
    switch (entry.Class) {
    case rucRefUser:
        // Every class gets the same leading arguments, and the one server is passed as both the
        // remote and the VM server.
        return std::make_unique<TZRefUser>(entry.Number, entry.ZCaption, entry.ID_RUCaption, entry.AddCaption,
                                           entry.NameTitle, label, dataSet, server, entry.ProviderName, entry.IsBegID,
                                           entry.AlignmentID, entry.Sorted, entry.SortType, helpContext, server,
                                           entry.IsSuppInfo);
    case rucExt:
        return std::make_unique<TZRefUserExt>(entry.Number, entry.ZCaption, entry.ID_RUCaption, entry.AddCaption,
                                              entry.NameTitle, label, dataSet, server, entry.ProviderName,
                                              entry.IsBegID, entry.AlignmentID, entry.Sorted, entry.SortType,
                                              helpContext, server, entry.IsSuppInfo);
    case rucExtWithData:
        return std::make_unique<TZRefUserExtWithData>(
            entry.Number, entry.ZCaption, entry.ID_RUCaption, entry.AddCaption, entry.NameTitle, label, dataSet, server,
            entry.ProviderName, entry.IsBegID, entry.AlignmentID, entry.Sorted, entry.SortType, helpContext, server,
            entry.IsSuppInfo);
    case rucWithInfo:
        return std::make_unique<TZRefUserWithInfo>(
            entry.Number, entry.ZCaption, entry.ID_RUCaption, entry.AddCaption, entry.NameTitle, label, dataSet, server,
            entry.ProviderName, entry.IsBegID, entry.AlignmentID, entry.Sorted, entry.SortType, helpContext, server,
            entry.IsSuppInfo, QStringLiteral("LocDBCD"), QStringLiteral("Z_LocDBCD"), QStringLiteral("РР"),
            QStringLiteral("Районная велмора:"), infoVoc);
    case rucLocDB:
        // A LocDB reference needs the area dataset and throws without it.
        if (!areaDataSet)
            throw EZRuntimeError(QStringLiteral("Не задан набор данных районов для справочника районных велмор"));
        return std::make_unique<TZRefUserLocDB>(
            entry.Number, entry.ZCaption, entry.ID_RUCaption, entry.AddCaption, entry.NameTitle, label, dataSet, server,
            entry.ProviderName, entry.IsBegID, entry.AlignmentID, entry.Sorted, entry.SortType, helpContext, server,
            entry.IsSuppInfo, areaDataSet, QStringLiteral("Provider_Area"));
    case rucZRef:
        // locDBCD goes into the high 16 bits. The quint16 cast keeps it to 16 bits, so it cannot
        // reach the low half.
        return std::make_unique<TZRefUser_ZREF>((qint32(quint16(locDBCD)) << 16) | entry.Number, entry.ZCaption,
                                                entry.ID_RUCaption, entry.AddCaption, entry.NameTitle, label, dataSet,
                                                server, entry.ProviderName, entry.IsBegID, entry.AlignmentID,
                                                entry.Sorted, entry.SortType, helpContext, server, entry.IsSuppInfo);
    }
    // A class not handled above gives null.
    return nullptr;
}

TZMode ZRefUserMode(const TZRefUser &ARefUser, TZMode AMode, bool AIsBasicLocDB, bool AIsAdminLogin)
{
    const qint32 n = ARefUser.ID_RU();
    // ZREF references 1 and 17 are view-only outside the basic LocDB. References 2 and 12 need
    // both the basic LocDB and an admin login. References 1 and 3–10 need the basic LocDB, and any
    // other keeps AMode. For example, reference 2 in the basic LocDB without admin gives mdVIEW.
    bool viewOnly = false;
    if (ARefUser.ZIsZRef())
        viewOnly = (n == 1 || n == 17) && !AIsBasicLocDB;
    else if (n == 2 || n == 12)
        viewOnly = !(AIsBasicLocDB && AIsAdminLogin);
    else if (n == 1 || (n >= 3 && n <= 10))
        viewOnly = !AIsBasicLocDB;
    return viewOnly ? mdVIEW : AMode;
}

TZResult ZRefUserCanDeleteRow(IAppServer *AServer, const TZRefUser &ARefUser, bool AIsZRef)
{
    const qint32 n = ARefUser.ID_RU();
    // The code comes from the current row.
    const qint32 cd = ARefUser.Field_CD()->AsInteger();
    // Row code 1 of templates 11 and 13 is refused locally, with no server call.
    if ((n == 11 || n == 13) && cd == 1)
        return TZResult::Refused(QStringLiteral("Пустой шаблон удалить невозможно!"), TZNote::nkInfo);
    QVariantList args{n, cd};
    // For ZREF, the result code of the server's delete call decides, and its text is passed on.
    // Otherwise the server only answers whether any patient card still refers to the row.
    if (AIsZRef) {
        IVmServer6JDDisp(AServer).Invoke(ZDisp::RefUserZRef_Delete, args);
        const qint32 code = IVmServer6JDDisp::ResultCode(ZDisp::RefUserZRef_Delete, args);
        const QString text = IVmServer6JDDisp::ResultText(ZDisp::RefUserZRef_Delete, args);
        return code == ZVmSr_Ok ? TZResult() : TZResult::Refused(text, TZNote::nkInfo);
    }
    if (!IVmServer6JDDisp(AServer).Invoke(ZDisp::RefUser_CanDelete, args).toBool())
        return TZResult::Refused(QStringLiteral("Есть пациенты, в карте которых содержится ссылка \r\n"
                                                "на текущую строку справочника. Удаление невозможно!"),
                                 TZNote::nkInfo);
    return {};
}
