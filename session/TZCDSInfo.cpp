/*
 * Wraps one client dataset for the editors. Load binds it to a provider and looks up the key,
 * filter, condition and record-information fields. Open sets the mode and the highest key, and the
 * editors then position by key or bookmark, filter by parent values, take save points to undo to,
 * and allocate keys with ZNext_CD. The registry kind, read from the system data at construction,
 * decides the key parity. ZGetStampedDelta stamps the changed rows with date, user and database
 * code before taking the delta. Z-values live in rows found by a composite filter that is put back
 * afterwards, and TZHospSuppInfo packs a text behind a length byte.
 */
#include "session/TZCDSInfo.h"
#include "codec/ZSystem.h"
#include "foundation/ZDBGrid.h"
#include "platform/core/AnsiText.h"
#include "platform/core/ScopeGuard.h"
#include "platform/dataset/DataSetTableModel.h"
#include "session/ZCommProc.h"
#include "session/ZSysInfo.h"

namespace {

// FSavePoints holds one change count per level 1 to 4, indexed by level minus 1.
constexpr qint32 MaxSavePointLevel = 4;

// Levels 1 to 4 are set by the editors; level 0 stands for the state right
// after Open, a change count of 0.
void CheckSavePointLevel(qint32 level)
{
    if (level < 0 || level > MaxSavePointLevel)
        throw EZRuntimeError(QStringLiteral("Неверный уровень точки сохранения: %1").arg(level));
}

// "(A=1)AND(B=2)": the filter of one Z-data row.
QString ZDataFilter(const QStringList &columns, const QList<qint32> &values)
{
    // Example: columns DsCD and TreatCD with values 3 and 5 give (DsCD=3)AND(TreatCD=5). values
    // must have at least as many items as columns.
    QStringList terms;
    for (qsizetype i = 0; i < columns.size(); ++i)
        terms.append(QStringLiteral("(%1=%2)").arg(columns[i]).arg(values[i]));
    return terms.join(QStringLiteral("AND"));
}

TField *FieldOrNone(TClientDataSet *dataSet, const QString &name)
{
    // An empty name means the field is not used, and a null field is returned without a lookup.
    return name.isEmpty() ? nullptr : dataSet->FieldByName(name);
}

// The n-th data column (calculated fields are not columns).
TField *DataColumn(TClientDataSet *dataSet, int n)
{
    // Example: with fields Calc, A and B where Calc is calculated, column 0 is A and column 1 is
    // B. A missing column is reported by its 1-based number.
    int seen = 0;
    for (int i = 0; i < dataSet->FieldCount(); ++i) {
        TField *field = dataSet->Fields(i);
        if (field->FieldKind() == fkData && seen++ == n)
            return field;
    }
    throw EZRuntimeError(QStringLiteral("В наборе данных нет столбца %1").arg(n + 1));
}

// Bookmarks of every row of the view, so that rows can be visited by
// reference while edits move them in the sort order.
QList<TBookmark> BookmarksOfView(TClientDataSet *dataSet)
{
    // The walk leaves the cursor at Eof; callers move it themselves.
    QList<TBookmark> marks;
    for (dataSet->First(); !dataSet->Eof(); dataSet->Next())
        marks.append(dataSet->GetBookmark());
    return marks;
}

// Switches the dataset's filtering off for the lifetime of the object and
// puts the filter back afterwards.
class TUnfiltered
{
public:
    // The Filtered flag is saved before filtering is switched off; the filter text is left as it
    // is.
    explicit TUnfiltered(TClientDataSet *dataSet) : FDataSet(dataSet), FFiltered(dataSet->Filtered())
    {
        FDataSet->SetFiltered(false);
    }
    ~TUnfiltered()
    {
        try {
            FDataSet->SetFiltered(FFiltered);
        } catch (...) {
            // A row left in edit state by a failed stamp: the caller's error
            // is the one to report.
        }
    }
    TUnfiltered(const TUnfiltered &) = delete;
    TUnfiltered &operator=(const TUnfiltered &) = delete;

private:
    TClientDataSet *FDataSet;
    bool FFiltered;
};

} // namespace

// ---------------------------------------------------------------- TZCDSInfo

TZCDSInfo::TZCDSInfo(bool AIsDefaultMaxCD, const TZSysInfo *AZSysInfo) : FIsDefaultMaxCD(AIsDefaultMaxCD)
{
    // With default-max keys each key is the previous one plus 1 and no system data is needed; the
    // dataset counts as the basic registry.
    if (AIsDefaultMaxCD) {
        FIsBasicLocDB = true;
        return;
    }
    // Otherwise the registry kind decides the key parity, so the system data is required.
    if (!AZSysInfo)
        throw EZRuntimeError(QStringLiteral("Системные данные не загружены: нельзя определить ключи записей"));
    FIsBasicLocDB = AZSysInfo->IsBasicLocDB();
}

TZCDSInfo::~TZCDSInfo()
{
    // The dataset is closed if it is still open; the wrapper does not delete it.
    if (FCDS && FCDS->Active())
        FCDS->Close();
}

void TZCDSInfo::Load(TZClientDataSet *AClientDataSet, IAppServer *ARemoteServer, const QString &AProviderName,
                     const QString &AKeyField, const QString &AFilterField, const QString &ACondFilter,
                     TZVocTree *AZVoc, bool AKeyCorrected, const QString &ASDateField, bool AIsSuppInfo)
{
    // The fields are looked up once here and kept as pointers for the later calls.
    FCDS = AClientDataSet;
    FCDS->SetRemoteServer(ARemoteServer);
    FCDS->SetProviderName(AProviderName);
    FKeyField = AKeyField;
    FFilterField = AFilterField;
    FCondField = ACondFilter;
    FZVoc = AZVoc;
    FKeyCorrected = AKeyCorrected;
    FSDateField = ASDateField;
    FField_Key = FieldOrNone(FCDS, FKeyField);
    FField_Cond = FieldOrNone(FCDS, FCondField);
    // Record-information datasets always use the fixed names SDate, AddSDate, UserCd, AddUserCd
    // and DBCD; the passed date field name is replaced.
    if (!AIsSuppInfo) {
        FField_SDate = FieldOrNone(FCDS, FSDateField);
    } else {
        FIsSuppInfo = true;
        FSDateField = QStringLiteral("SDate");
        FField_SDate = FCDS->FieldByName(FSDateField);
        FField_AddSDate = FCDS->FieldByName(QStringLiteral("AddSDate"));
        FField_UserCd = FCDS->FieldByName(QStringLiteral("UserCd"));
        FField_AddUserCd = FCDS->FieldByName(QStringLiteral("AddUserCd"));
        FField_DBCD = FCDS->FieldByName(QStringLiteral("DBCD"));
    }
}

void TZCDSInfo::Load_Full(TZClientDataSet *AClientDataSet, IAppServer *ARemoteServer, const QString &AProviderName,
                          const QString &AKeyField, const QString &AFilterField, const QString &ACondFilter,
                          TZVocTree *AZVoc, bool AKeyCorrected, TDataSetTableModel *ADataSource, TDBGrid *ADBGrid,
                          const QString &ASDateField)
{
    Load(AClientDataSet, ARemoteServer, AProviderName, AKeyField, AFilterField, ACondFilter, AZVoc, AKeyCorrected,
         ASDateField, false);
    Load_DataSource(ADataSource, ADBGrid);
}

void TZCDSInfo::Load_DataSource(TDataSetTableModel *ADataSource, TDBGrid *ADBGrid)
{
    // A data source bound to another dataset is refused. A null source is accepted and leaves the
    // wrapper without a source.
    if (ADataSource && ADataSource->DataSet() != FCDS)
        throw EZRuntimeError(QStringLiteral("Источник данных не связан с набором данных %1").arg(FCDS->ProviderName()));
    // Controls stay disabled after binding until Load_Filter or Load_MultiFilter enables them
    // through ReEnableControls.
    DisableControls();
    FDataSource = ADataSource;
    FDBGrid = ADBGrid;
    if (ADBGrid && ADataSource)
        ADBGrid->setModel(ADataSource);
}

// ---------------------------------------------------------------- opening

void TZCDSInfo::Open(TZMode AMode, const QString &AIndexFieldNames)
{
    // View mode opens with highest key 0, and edit and add modes scan all rows for it. Any other
    // mode leaves the dataset as it is but still resets the save points and sets the index.
    switch (AMode) {
    case mdVIEW:
        FCDS->Open();
        FMaxCD = 0;
        break;
    case mdEDIT:
    case mdADD:
        FCDS->Open();
        FMaxCD = MaxKeyOfAllRows();
        break;
    default:
        break;
    }
    // Save points from an earlier opening no longer match the change log.
    FSavePoints.fill(0);
    FSavePointLevel = 0;
    FCDS->SetIndexFieldNames(AIndexFieldNames);
}

// The highest key of all rows, whatever filter is still set from earlier
// work: a key taken over filtered rows alone could be given out again.
qint32 TZCDSInfo::MaxKeyOfAllRows()
{
    if (!FField_Key)
        return 0;
    qint32 maxCD = 0;
    {
        TUnfiltered unfiltered(FCDS);
        // Example: keys 4, null and 9 under a filter showing only 4 give 9.
        for (FCDS->First(); !FCDS->Eof(); FCDS->Next())
            if (!FField_Key->IsNull())
                maxCD = qMax(maxCD, FField_Key->AsInteger());
    }
    // Runs after the filter is back, so the cursor lands on the first visible row.
    FCDS->First();
    return maxCD;
}

void TZCDSInfo::Close()
{
    FCDS->Close();
    FCDS->SetIndexFieldNames(QString());
    DisableControls();
}

// ---------------------------------------------------------------- positioning and filters

void TZCDSInfo::Load_CD()
{
    // CD is 0 for an empty dataset or one without a key field, and Goto_CD treats 0 as no
    // position.
    CD = (FField_Key && !FCDS->IsEmpty()) ? FField_Key->AsInteger() : 0;
}

void TZCDSInfo::Goto_CD()
{
    if (CD != 0 && FField_Key)
        FCDS->Locate(FKeyField, CD);
}

void TZCDSInfo::Load_Bookmark()
{
    FBookMark = FCDS->GetBookmark();
}

void TZCDSInfo::UnLoad_Bookmark()
{
    // 0 stands for no bookmark, and GotoBookmark then does nothing.
    FBookMark = 0;
}

void TZCDSInfo::GotoBookmark()
{
    if (FBookMark != 0)
        FCDS->GotoBookmark(FBookMark);
}

void TZCDSInfo::Load_Filter(qint32 AFieldValue)
{
    // Example: filter field PatientCD with value 12 gives (PatientCD=12).
    FCDS->SetFilter(QStringLiteral("(%1=%2)").arg(FFilterField).arg(AFieldValue));
    FCDS->FindFirst();
    ReEnableControls();
}

void TZCDSInfo::Load_FilterFields(const QStringList &AFields)
{
    FFilterFields = AFields;
}

void TZCDSInfo::Load_MultiFilter(const QList<qint32> &AValues)
{
    ZSetMultiFilter(AValues);
    FCDS->FindFirst();
    ReEnableControls();
}

void TZCDSInfo::ZSetMultiFilter(const QList<qint32> &AValues)
{
    // Without filter fields from Load_FilterFields, the call leaves the filter unchanged.
    if (FFilterFields.isEmpty())
        return;
    // A missing value would widen the filter to the rows of other parents.
    if (AValues.size() != FFilterFields.size())
        throw EZRuntimeError(QStringLiteral("Фильтр %1: задано значений %2, а полей %3")
                                 .arg(FCDS->ProviderName())
                                 .arg(AValues.size())
                                 .arg(FFilterFields.size()));
    // Example: fields DBCD and CD with values 1 and 40 give (DBCD=1) AND (CD=40).
    QStringList terms;
    for (qsizetype i = 0; i < FFilterFields.size(); ++i)
        terms.append(QStringLiteral("(%1=%2)").arg(FFilterFields[i]).arg(AValues[i]));
    FCDS->SetFilter(terms.join(QStringLiteral(" AND ")));
}

void TZCDSInfo::UnLoad_Filter()
{
    FCDS->SetFilter(QString());
}

// A null dataset makes the object do nothing. Only the filter text is saved and restored, not the
// Filtered flag.
TZFilterText::TZFilterText(TClientDataSet *ADataSet, const QString &AText)
    : FDataSet(ADataSet), FSaved(ADataSet ? ADataSet->Filter() : QString())
{
    if (FDataSet)
        FDataSet->SetFilter(AText);
}

TZFilterText::~TZFilterText()
{
    try {
        if (FDataSet)
            FDataSet->SetFilter(FSaved);
    } catch (...) {
        // The text was the dataset's own a moment ago; nothing to report.
    }
}

// Keeps both the text and the Filtered flag. Save_Filter and Rest_Filter share one stored slot, so
// a second save overwrites the first.
TZFilterInfo TZCDSInfo::FilterState() const
{
    return {FCDS->Filter(), FCDS->Filtered()};
}

void TZCDSInfo::SetFilterState(const TZFilterInfo &state)
{
    FCDS->SetFilter(state.Filter);
    FCDS->SetFiltered(state.Filtered);
}

void TZCDSInfo::Save_Filter()
{
    FFilterInfo = FilterState();
}

void TZCDSInfo::Rest_Filter()
{
    SetFilterState(FFilterInfo);
}

// ---------------------------------------------------------------- rows

bool TZCDSInfo::NoEmpty() const
{
    return FCDS->RecordCount() > 0;
}

int TZCDSInfo::GetCount() const
{
    return FCDS->RecordCount();
}

void TZCDSInfo::InsertRecord(const QVariantList &AValues)
{
    FCDS->InsertRecord(AValues);
    // With corrected keys, FMaxCD and CD move on to the value from ZNext_MaxCD.
    if (FKeyCorrected) {
        FMaxCD = ZNext_MaxCD();
        CD = FMaxCD;
    }
    // The highest key stays above every key put in through the wrapper, so
    // that the next allocated key cannot repeat one.
    if (FField_Key && !FField_Key->IsNull())
        FMaxCD = qMax(FMaxCD, FField_Key->AsInteger());
}

void TZCDSInfo::Delete()
{
    FCDS->Delete();
}

void TZCDSInfo::DisableControls()
{
    // Disabling here does not stack, so repeated calls need no matching enables.
    if (!FCDS->ControlsDisabled())
        FCDS->DisableControls();
}

void TZCDSInfo::ReEnableControls()
{
    // Views re-read the rows and the cursor when the last disable is undone,
    // so go through one even when nothing was disabled.
    DisableControls();
    // The loop also undoes disables made directly on the dataset, so the controls end fully
    // enabled.
    while (FCDS->ControlsDisabled())
        FCDS->EnableControls();
}

// ---------------------------------------------------------------- save points

qint32 TZCDSInfo::SavePointCount(qint32 level) const
{
    CheckSavePointLevel(level);
    // Level 0 is always the clean state with count 0. Example: a level-2 point taken at 5 changes
    // returns 5.
    return level == 0 ? 0 : FSavePoints[size_t(level - 1)];
}

void TZCDSInfo::LoadSavePoint(qint32 ASavePointLevel)
{
    CheckSavePointLevel(ASavePointLevel);
    const qint32 count = FCDS->ChangeCount();
    // A level also moves every higher level to the same count, so a deeper point never lies before
    // a shallower one. Example: 7 changes at level 2 set levels 2 to 4 to 7 and keep level 1.
    // Level 0 sets levels 1 to 4.
    for (qint32 level = qMax(ASavePointLevel, 1); level <= MaxSavePointLevel; ++level)
        FSavePoints[size_t(level - 1)] = count;
    FSavePointLevel = ASavePointLevel;
}

void TZCDSInfo::UndoToSavePoint(qint32 ASavePointLevel)
{
    // Example: with a point at 3 and 6 changes, three changes are undone.
    const qint32 target = SavePointCount(ASavePointLevel);
    // An undo that takes nothing back (the log is gone) ends the loop.
    while (target < FCDS->ChangeCount())
        if (!FCDS->UndoLastChange(true))
            break;
    // Retaking the point moves the higher levels to the count reached, so none of them refers to
    // undone changes.
    LoadSavePoint(ASavePointLevel);
}

void TZCDSInfo::UndoToLastSavePoint()
{
    UndoToSavePoint(FSavePointLevel);
}

bool TZCDSInfo::IsChangeAfterSavePoint(qint32 ASavePointLevel) const
{
    return SavePointCount(ASavePointLevel) < FCDS->ChangeCount();
}

bool TZCDSInfo::IsChangeAfterSavePoint() const
{
    return IsChangeAfterSavePoint(FSavePointLevel);
}

bool TZCDSInfo::ZIsChange() const
{
    // False also when no dataset is bound or it is closed, so it can be asked before Load or Open.
    return FCDS && FCDS->Active() && FCDS->ChangeCount() != 0;
}

// ---------------------------------------------------------------- keys

qint32 TZCDSInfo::ZNext_CD(qint32 ACD) const
{
    // In the basic registry the next key is always odd, otherwise always even. Basic: 7 gives 9
    // and 8 gives 9. Non-basic: 7 gives 8 and 8 gives 10.
    if (FIsDefaultMaxCD)
        return ACD + 1;
    const bool odd = ACD % 2 != 0;
    if (FIsBasicLocDB)
        return odd ? ACD + 2 : ACD + 1;
    return odd ? ACD + 1 : ACD + 2;
}

// ---------------------------------------------------------------- audit and save support

void TZCDSInfo::Load_SuppInfo(SDate ASDate, qint16 AUserCd, qint32 ADBCD, TUpdateStatus AUpdateStatus)
{
    if (!FIsSuppInfo)
        throw EZRuntimeError(
            QStringLiteral("Набор данных %1 не связан с полями сведений о записи").arg(FCDS->ProviderName()));
    // The basic local registry stores its users' codes negated.
    const qint16 userCd = FIsBasicLocDB ? qint16(-AUserCd) : AUserCd;
    // Example: user 12 is stored as -12 in the basic registry and as 12 elsewhere.
    FCDS->Edit();
    FField_SDate->SetValue(int(ASDate));
    FField_UserCd->SetValue(int(userCd));
    // Only inserted rows get the adding date, adding user and DBCD; a modified row keeps its own
    // and gets only the new date and user.
    if (AUpdateStatus == usInserted) {
        FField_AddSDate->SetValue(int(ASDate));
        FField_AddUserCd->SetValue(int(userCd));
        FField_DBCD->SetValue(ADBCD);
    }
    FCDS->Post();
}

void TZCDSInfo::ZCorrect_DBCD_Patient(qint32 ADBCD, qint32 APatientCD)
{
    // A closed dataset is left alone. The first two data columns are taken as the database and
    // patient codes, and every row gets the given pair.
    if (!FCDS->Active())
        return;
    const bool filtered = FCDS->Filtered();
    FCDS->SetFilter(QString());
    FCDS->SetFiltered(false);
    TField *dbcd = DataColumn(FCDS, 0);
    TField *patientCD = DataColumn(FCDS, 1);
    for (TBookmark mark : BookmarksOfView(FCDS)) {
        FCDS->GotoBookmark(mark);
        FCDS->Edit();
        dbcd->SetValue(ADBCD);
        patientCD->SetValue(APatientCD);
        FCDS->Post();
    }
    FCDS->SetFiltered(filtered);
}

QVariant ZGetStampedDelta(TZCDSInfo *ACDSInfo, SDate ASDate, qint16 AUserCd, bool AIsStamp, qint32 ADBCD)
{
    TZClientDataSet *cds = ACDSInfo->CDS();
    // Without changes, nothing is stamped and a null variant is returned.
    if (cds->ChangeCount() == 0)
        return QVariant();
    if (AIsStamp) {
        // Rows hidden by a filter (the drugs of other courses, say) go out
        // with the rest, so they are stamped as well.
        TUnfiltered unfiltered(cds);
        for (TBookmark mark : BookmarksOfView(cds)) {
            cds->GotoBookmark(mark);
            const TUpdateStatus status = cds->UpdateStatus();
            // Deleted and unchanged rows are not stamped; each row's status is read after moving
            // to it.
            if (status == usModified || status == usInserted)
                ACDSInfo->Load_SuppInfo(ASDate, AUserCd, ADBCD, status);
        }
    }
    // Taken after the stamping and after the filter is back.
    return cds->GetEncryptedDelta();
}

// ---------------------------------------------------------------- Z-values

qint32 TZCDSInfo::ZGet_Data_ZValue(qint16 ADsCD, qint16 ATreatCD, qint16 APrepCD, qint16 ARefCD)
{
    // Example: values 2, 0, 5 and 1 give (DsCD=2)AND(TreatCD=0)AND(PrepCD=5)AND(RefCD=1). No match
    // returns -1, otherwise the first match's ZValue. The previous filter and flag are put back.
    const TZFilterInfo previous = FilterState();
    FCDS->SetFilter(ZDataFilter(
        {QStringLiteral("DsCD"), QStringLiteral("TreatCD"), QStringLiteral("PrepCD"), QStringLiteral("RefCD")},
        {ADsCD, ATreatCD, APrepCD, ARefCD}));
    FCDS->SetFiltered(true);
    const qint32 value = FCDS->IsEmpty() ? -1 : FCDS->FieldByName(QStringLiteral("ZValue"))->AsInteger();
    SetFilterState(previous);
    return value;
}

void TZCDSInfo::ZSet_Data_ZValue(qint32 ADBCD, qint32 ACD, qint16 ADsCD, qint16 ATreatCD, qint16 APrepCD, qint16 ARefCD,
                                 qint32 AZValue)
{
    // -1 means no value: an existing row is deleted and no row is inserted. Otherwise the matching
    // row is updated, or a new one is inserted through InsertRecord, which updates the highest
    // key.
    const TZFilterInfo previous = FilterState();
    FCDS->SetFilter(ZDataFilter({QStringLiteral("DBCD"), QStringLiteral("CD"), QStringLiteral("DsCD"),
                                 QStringLiteral("TreatCD"), QStringLiteral("PrepCD"), QStringLiteral("RefCD")},
                                {ADBCD, ACD, ADsCD, ATreatCD, APrepCD, ARefCD}));
    FCDS->SetFiltered(true);
    // The guards run in reverse order: on an exception the pending edit is cancelled first, and
    // the filter is restored in every case.
    const auto restore = ZFinally([this, &previous] { SetFilterState(previous); });
    const auto cancel = ZOnFailure([this] { FCDS->Cancel(); });
    if (!FCDS->IsEmpty()) {
        if (AZValue == -1) {
            FCDS->Delete();
        } else {
            FCDS->Edit();
            FCDS->FieldByName(QStringLiteral("ZValue"))->SetValue(AZValue);
            FCDS->Post();
        }
    } else if (AZValue != -1) {
        InsertRecord({ADBCD, ACD, ADsCD, ATreatCD, APrepCD, ARefCD, AZValue});
    }
}

// ---------------------------------------------------------------- TZHospSuppInfo

void TZHospSuppInfo::LoadFromString(const QByteArray &AString, bool AZIsNull)
{
    // Example: bytes 3, a, b, c give the text abc; one byte or none gives an empty text.
    Clear();
    FZIsNull = AZIsNull;
    // The first byte holds the length and is not needed to read the text.
    if (AString.size() > 1)
        Singularity = UnicodeFromAnsi(AString.mid(1));
}

QByteArray TZHospSuppInfo::GetDataAsString() const
{
    // An empty text is stored as no bytes when the field was null on load, otherwise as a single
    // zero length byte, so a null field stays null.
    if (Singularity.isEmpty())
        return FZIsNull ? QByteArray() : QByteArray(1, '\0');
    // The length byte saturates at 255: the text itself is always kept
    // whole, and readers take everything after the first byte.
    const auto length = char(quint8(qMin<qsizetype>(Singularity.size(), 255)));
    // Example: abc gives byte 3 followed by abc; a 300-character text gives byte 255 followed by
    // all 300 characters.
    return QByteArray(1, length) + AnsiFromUnicode(Singularity);
}

void TZHospSuppInfo::Clear()
{
    // Also forgets the null state; LoadFromString sets it again right after clearing.
    Singularity.clear();
    FZIsNull = false;
}
