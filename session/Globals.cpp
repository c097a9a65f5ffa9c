/*
 * Wraps one client dataset per TZCDSInfo, which binds a provider and its key, filter and audit
 * fields, hands out new keys, saves and restores filters and bookmarks, and marks save points as
 * change counts that it can undo back to. A TZCDSInfo needs Load or Load_Full before Open; Open
 * sets the highest known key and resets the save points, and the save-point calls only work after
 * it. ZGetStampedDelta stamps audit fields on changed rows before taking the delta, so the stamps
 * go out with the changes. Around this sit shared routines: a registry of small vocabularies, text
 * and number conversion with a comma decimal mark, key filters, input checks that throw
 * EZInputError, enabling controls by mode, and calls to the application server by dispatch id.
 * Shared state is global: ZUserInfo and ZSysInfo follow the session's pointers, the ZCD_ codes
 * stay -1 until set, and ZLoadedGroups is a bit mask of loaded form groups.
 */
#include "session/Globals.h"

#include "foundation/ZDBGrid.h"
#include "foundation/ZSystem.h"
#include "platform/core/AnsiText.h"
#include "platform/dataset/DataSetTableModel.h"
#include "session/ZSysInfo.h"
#include "foundation/TZComboBox.h"
#include "foundation/TZRc6RApi.h"
#include "foundation/TZSVoc.h"
#include "foundation/ZDialogs.h"
#include "foundation/ZMask.h"
#include "foundation/ZWinUtils.h"
#include "session/IVmServer6JDDisp.h"
#include "session/T_dmCON.h"
#include "session/ZCommProc.h"
#include "session/ZGlobProc.h"
#include "session/ZUserInfo.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QTabWidget>
#include <algorithm>
#include <cmath>
#include <limits>
#include <typeinfo>

#include <QList>

namespace {

// Number of save-point slots in FSavePoints; levels 1 to this value each have a slot, and level 0
// has none.
constexpr qint32 MaxSavePointLevel = 4;

// Levels 1 to 4 are set by the editors; level 0 stands for the state right
// after Open, a change count of 0.
void CheckSavePointLevel(qint32 level)
{
    // Every save-point call checks its level here first, so the slot index level - 1 always stays
    // between 0 and 3.
    if (level < 0 || level > MaxSavePointLevel)
        throw EZRuntimeError(QStringLiteral("Неверный уровень точки сохранения: %1").arg(level));
}

// "(A=1)AND(B=2)": the filter of one Z-data row.
QString ZDataFilter(const QStringList &columns, const QList<qint32> &values)
{
    QStringList terms;
    // Columns and values are paired by position, so values needs at least as many entries as
    // columns.
    for (qsizetype i = 0; i < columns.size(); ++i)
        terms.append(QStringLiteral("(%1=%2)").arg(columns[i]).arg(values[i]));
    return terms.join(QStringLiteral("AND"));
}

TField *FieldOrNone(TClientDataSet *dataSet, const QString &name)
{
    // An empty name means the wrapper does not use that field; callers test for the null pointer
    // instead of looking the field up.
    return name.isEmpty() ? nullptr : dataSet->FieldByName(name);
}

// The n-th data column (calculated fields are not columns).
TField *DataColumn(TClientDataSet *dataSet, int n)
{
    // Counts data fields only: with fields [calculated, A, B], n = 0 gives A and n = 1 gives B.
    int seen = 0;
    for (int i = 0; i < dataSet->FieldCount(); ++i) {
        TField *field = dataSet->Fields(i);
        if (field->FieldKind() == fkData && seen++ == n)
            return field;
    }
    // The message counts columns from one, so n = 1 is reported as column 2.
    throw EZRuntimeError(QStringLiteral("В наборе данных нет столбца %1").arg(n + 1));
}

// Bookmarks of every row of the view, so that rows can be visited by
// reference while edits move them in the sort order.
QList<TBookmark> BookmarksOfView(TClientDataSet *dataSet)
{
    QList<TBookmark> marks;
    // The walk leaves the cursor past the last row; callers must go to a bookmark or to First
    // afterwards.
    for (dataSet->First(); !dataSet->Eof(); dataSet->Next())
        marks.append(dataSet->GetBookmark());
    return marks;
}

// Switches the dataset's filtering off for the lifetime of the object and
// puts the filter back afterwards.
class TUnfiltered
{
public:
    // The flag is read before filtering is switched off, so the destructor puts back the state the
    // caller had.
    explicit TUnfiltered(TClientDataSet *dataSet) : FDataSet(dataSet), FFiltered(dataSet->Filtered())
    {
        FDataSet->SetFiltered(false);
    }
    ~TUnfiltered()
    {
        // Swallowing the error keeps the destructor from throwing while another exception unwinds,
        // which would end the program.
        try {
            FDataSet->SetFiltered(FFiltered);
        } catch (...) {
            // A row left in edit state by a failed stamp: the caller's error
            // is the one to report.
        }
    }
    // Copying is blocked so the saved flag is restored only once.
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
    // In default-max mode keys simply count up, so system data is never consulted and the
    // basic-local flag is fixed to true.
    if (AIsDefaultMaxCD) {
        FIsBasicLocDB = true;
        return;
    }
    // Without system data the odd or even key scheme of ZNext_CD cannot be chosen.
    if (!AZSysInfo)
        throw EZRuntimeError(QStringLiteral("Системные данные не загружены: нельзя определить ключи записей"));
    FIsBasicLocDB = AZSysInfo->IsBasicLocDB();
}

TZCDSInfo::~TZCDSInfo()
{
    // FCDS stays null until Load, so a wrapper that was never loaded closes nothing.
    if (FCDS && FCDS->Active())
        FCDS->Close();
}

void TZCDSInfo::Load(TZClientDataSet *AClientDataSet, IAppServer *ARemoteServer, const QString &AProviderName,
                     const QString &AKeyField, const QString &AFilterField, const QString &ACondFilter,
                     TZVocTree *AZVoc, bool AKeyCorrected, const QString &ASDateField, bool AIsSuppInfo)
{
    // Load may be called again; every binding and field pointer is replaced, not merged.
    FCDS = AClientDataSet;
    FCDS->SetRemoteServer(ARemoteServer);
    FCDS->SetProviderName(AProviderName);
    FKeyField = AKeyField;
    FFilterField = AFilterField;
    FCondField = ACondFilter;
    FZVoc = AZVoc;
    FKeyCorrected = AKeyCorrected;
    FSDateField = ASDateField;
    // Field pointers are looked up once here; an empty name leaves the pointer null, and methods
    // such as Load_CD and MaxKeyOfAllRows then fall back to 0.
    FField_Key = FieldOrNone(FCDS, FKeyField);
    FField_Cond = FieldOrNone(FCDS, FCondField);
    if (!AIsSuppInfo) {
        FField_SDate = FieldOrNone(FCDS, FSDateField);
    } else {
        // In audit mode the date field name is fixed to SDate whatever ASDateField says, and all
        // five audit fields are bound by their fixed names.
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
    // Load_Full always loads without the audit fields.
    Load(AClientDataSet, ARemoteServer, AProviderName, AKeyField, AFilterField, ACondFilter, AZVoc, AKeyCorrected,
         ASDateField, false);
    Load_DataSource(ADataSource, ADBGrid);
}

void TZCDSInfo::Load_DataSource(TDataSetTableModel *ADataSource, TDBGrid *ADBGrid)
{
    // A model built over another dataset would show rows that this wrapper does not move or
    // filter.
    if (ADataSource && ADataSource->DataSet() != FCDS)
        throw EZRuntimeError(QStringLiteral("Источник данных не связан с набором данных %1").arg(FCDS->ProviderName()));
    // The views stay frozen from here until ReEnableControls, which Load_Filter and
    // Load_MultiFilter call after setting their filter.
    DisableControls();
    FDataSource = ADataSource;
    FDBGrid = ADBGrid;
    if (ADBGrid && ADataSource)
        ADBGrid->setModel(ADataSource);
}

// ---------------------------------------------------------------- opening

void TZCDSInfo::Open(TZMode AMode, const QString &AIndexFieldNames)
{
    // View mode needs no new keys, so the highest key is left at 0; edit and add modes scan all
    // rows for it.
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
    // Other modes leave the dataset as it is but still reset the save points and set the index
    // below.
    default:
        break;
    }
    // After opening, the change count is 0, so every slot starts at level 0's value.
    FSavePoints.fill(0);
    FSavePointLevel = 0;
    // The index is set after opening; an empty list drops any sort order.
    FCDS->SetIndexFieldNames(AIndexFieldNames);
}

// The highest key of all rows, whatever filter is still set from earlier
// work: a key taken over filtered rows alone could be given out again.
qint32 TZCDSInfo::MaxKeyOfAllRows()
{
    // Without a key field there are no keys to allocate from.
    if (!FField_Key)
        return 0;
    qint32 maxCD = 0;
    {
        // Rows with a null key are skipped; if all are null or there are none, the result stays 0.
        TUnfiltered unfiltered(FCDS);
        for (FCDS->First(); !FCDS->Eof(); FCDS->Next())
            if (!FField_Key->IsNull())
                maxCD = qMax(maxCD, FField_Key->AsInteger());
    }
    // Placed outside the block so the filter is back in force first; the cursor then lands on the
    // first row the caller can see.
    FCDS->First();
    return maxCD;
}

void TZCDSInfo::Close()
{
    // The index is cleared so the next Open starts with the order it is given, and the views stay
    // disabled until the next filter is loaded.
    FCDS->Close();
    FCDS->SetIndexFieldNames(QString());
    DisableControls();
}

// ---------------------------------------------------------------- positioning and filters

void TZCDSInfo::Load_CD()
{
    // CD is 0 when there is no key field or no row, and Goto_CD treats 0 as nothing to find.
    CD = (FField_Key && !FCDS->IsEmpty()) ? FField_Key->AsInteger() : 0;
}

void TZCDSInfo::Goto_CD()
{
    // Whether Locate found the row is not checked; on a miss the cursor stays where Locate leaves
    // it.
    if (CD != 0 && FField_Key)
        FCDS->Locate(FKeyField, CD);
}

void TZCDSInfo::Load_Bookmark() { FBookMark = FCDS->GetBookmark(); }

// After this GotoBookmark does nothing until Load_Bookmark is called again.
void TZCDSInfo::UnLoad_Bookmark() { FBookMark = 0; }

void TZCDSInfo::GotoBookmark()
{
    if (FBookMark != 0)
        FCDS->GotoBookmark(FBookMark);
}

void TZCDSInfo::Load_Filter(qint32 AFieldValue)
{
    // A single-field filter: filter field ParentCD and value 7 give "(ParentCD=7)"; the cursor
    // then goes to the first matching row and the views are refreshed.
    FCDS->SetFilter(QStringLiteral("(%1=%2)").arg(FFilterField).arg(AFieldValue));
    FCDS->FindFirst();
    ReEnableControls();
}

void TZCDSInfo::Load_FilterFields(const QStringList &AFields) { FFilterFields = AFields; }

void TZCDSInfo::Load_MultiFilter(const QList<qint32> &AValues)
{
    ZSetMultiFilter(AValues);
    FCDS->FindFirst();
    ReEnableControls();
}

void TZCDSInfo::ZSetMultiFilter(const QList<qint32> &AValues)
{
    // With no filter fields set, the current filter is left untouched.
    if (FFilterFields.isEmpty())
        return;
    // A missing value would widen the filter to the rows of other parents.
    if (AValues.size() != FFilterFields.size())
        throw EZRuntimeError(QStringLiteral("Фильтр %1: задано значений %2, а полей %3")
                                 .arg(FCDS->ProviderName())
                                 .arg(AValues.size())
                                 .arg(FFilterFields.size()));
    // Fields [A, B] with values [1, 2] give "(A=1) AND (B=2)".
    QStringList terms;
    for (qsizetype i = 0; i < FFilterFields.size(); ++i)
        terms.append(QStringLiteral("(%1=%2)").arg(FFilterFields[i]).arg(AValues[i]));
    FCDS->SetFilter(terms.join(QStringLiteral(" AND ")));
}

void TZCDSInfo::UnLoad_Filter() { FCDS->SetFilter(QString()); }

// Filter text and the Filtered flag are kept together because restoring only one of them would
// leave the view differently filtered.
TZFilterInfo TZCDSInfo::FilterState() const { return {FCDS->Filter(), FCDS->Filtered()}; }

void TZCDSInfo::SetFilterState(const TZFilterInfo &state)
{
    FCDS->SetFilter(state.Filter);
    FCDS->SetFiltered(state.Filtered);
}

// There is one saved slot: a second Save_Filter overwrites the first before Rest_Filter can bring
// it back.
void TZCDSInfo::Save_Filter() { FFilterInfo = FilterState(); }

void TZCDSInfo::Rest_Filter() { SetFilterState(FFilterInfo); }

// ---------------------------------------------------------------- rows

bool TZCDSInfo::NoEmpty() const { return FCDS->RecordCount() > 0; }

// Counts rows of the current view, so a filter that hides every row reads as empty.
int TZCDSInfo::GetCount() const { return FCDS->RecordCount(); }

void TZCDSInfo::InsertRecord(const QVariantList &AValues)
{
    FCDS->InsertRecord(AValues);
    // With key correction on, the next key comes from ZNext_MaxCD and becomes both the highest key
    // and CD, the key of the new row.
    if (FKeyCorrected) {
        FMaxCD = ZNext_MaxCD();
        CD = FMaxCD;
    }
    // The highest key stays above every key put in through the wrapper, so
    // that the next allocated key cannot repeat one.
    if (FField_Key && !FField_Key->IsNull())
        FMaxCD = qMax(FMaxCD, FField_Key->AsInteger());
}

void TZCDSInfo::Delete() { FCDS->Delete(); }

void TZCDSInfo::DisableControls()
{
    // The wrapper adds at most one level of disabling of its own, however often this is called.
    if (!FCDS->ControlsDisabled())
        FCDS->DisableControls();
}

void TZCDSInfo::ReEnableControls()
{
    // Views re-read the rows and the cursor when the last disable is undone,
    // so go through one even when nothing was disabled.
    DisableControls();
    // Enables repeatedly until no disable level is left, so disables nested elsewhere are undone
    // as well.
    while (FCDS->ControlsDisabled())
        FCDS->EnableControls();
}

// ---------------------------------------------------------------- save points

qint32 TZCDSInfo::SavePointCount(qint32 level) const
{
    CheckSavePointLevel(level);
    // Level 0 stands for the state right after Open, so it always counts as 0 changes.
    return level == 0 ? 0 : FSavePoints[size_t(level - 1)];
}

void TZCDSInfo::LoadSavePoint(qint32 ASavePointLevel)
{
    CheckSavePointLevel(ASavePointLevel);
    const qint32 count = FCDS->ChangeCount();
    // Marks this level and every deeper one: with 5 changes, LoadSavePoint(2) sets slots 2 to 4 to
    // 5 and leaves slot 1; level 0 sets all four slots.
    for (qint32 level = qMax(ASavePointLevel, 1); level <= MaxSavePointLevel; ++level)
        FSavePoints[size_t(level - 1)] = count;
    FSavePointLevel = ASavePointLevel;
}

void TZCDSInfo::UndoToSavePoint(qint32 ASavePointLevel)
{
    // With slot 1 holding 3 and 7 changes logged, UndoToSavePoint(1) takes back four changes, then
    // records levels 1 to 4 again at the count reached, so deeper save points are dropped.
    const qint32 target = SavePointCount(ASavePointLevel);
    // An undo that takes nothing back (the log is gone) ends the loop.
    while (target < FCDS->ChangeCount())
        if (!FCDS->UndoLastChange(true))
            break;
    LoadSavePoint(ASavePointLevel);
}

void TZCDSInfo::UndoToLastSavePoint() { UndoToSavePoint(FSavePointLevel); }

bool TZCDSInfo::IsChangeAfterSavePoint(qint32 ASavePointLevel) const
{
    // True when more changes are logged than were counted at that level, e.g. 4 logged against a
    // save point of 3.
    return SavePointCount(ASavePointLevel) < FCDS->ChangeCount();
}

bool TZCDSInfo::IsChangeAfterSavePoint() const { return IsChangeAfterSavePoint(FSavePointLevel); }

// A dataset that is missing or closed reports no change rather than failing.
bool TZCDSInfo::ZIsChange() const { return FCDS && FCDS->Active() && FCDS->ChangeCount() != 0; }

// ---------------------------------------------------------------- keys

qint32 TZCDSInfo::ZNext_CD(qint32 ACD) const
{
    // Default-max mode counts on by one (5 gives 6). Otherwise the basic local registry always
    // gets odd keys (5 gives 7, 4 gives 5) and other registries even keys (5 gives 6, 4 gives 6),
    // so the two kinds of registry never give out the same key.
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
    // Only a wrapper loaded with AIsSuppInfo has the audit fields bound.
    if (!FIsSuppInfo)
        throw EZRuntimeError(
            QStringLiteral("Набор данных %1 не связан с полями сведений о записи").arg(FCDS->ProviderName()));
    // The basic local registry stores its users' codes negated.
    const qint16 userCd = FIsBasicLocDB ? qint16(-AUserCd) : AUserCd;
    // Works on the current row; the caller positions the cursor first, as ZGetStampedDelta does.
    FCDS->Edit();
    FField_SDate->SetValue(int(ASDate));
    FField_UserCd->SetValue(int(userCd));
    // The fields for when the row was added, who added it and its DBCD are set only for inserted
    // rows; modified rows keep the values they had when added.
    if (AUpdateStatus == usInserted) {
        FField_AddSDate->SetValue(int(ASDate));
        FField_AddUserCd->SetValue(int(userCd));
        FField_DBCD->SetValue(ADBCD);
    }
    FCDS->Post();
}

void TZCDSInfo::ZCorrect_DBCD_Patient(qint32 ADBCD, qint32 APatientCD)
{
    // A closed dataset has no rows to correct, so nothing happens.
    if (!FCDS->Active())
        return;
    // Only the Filtered flag is saved; the filter text is cleared and stays cleared after the
    // loop.
    const bool filtered = FCDS->Filtered();
    FCDS->SetFilter(QString());
    FCDS->SetFiltered(false);
    // The first two data columns are taken by position, whatever their names; the dataset must
    // have at least two or DataColumn throws.
    TField *dbcd = DataColumn(FCDS, 0);
    TField *patientCD = DataColumn(FCDS, 1);
    // Every row gets the same DBCD and patient code, visited by bookmark because each edit may
    // move the row in the sort order.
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
    // No changes means no delta: a null variant is returned and nothing is stamped.
    if (cds->ChangeCount() == 0)
        return QVariant();
    if (AIsStamp) {
        // Rows hidden by a filter (the drugs of other courses, say) go out
        // with the rest, so they are stamped as well.
        TUnfiltered unfiltered(cds);
        for (TBookmark mark : BookmarksOfView(cds)) {
            cds->GotoBookmark(mark);
            const TUpdateStatus status = cds->UpdateStatus();
            // Only inserted and modified rows are stamped; unchanged rows keep their audit values.
            if (status == usModified || status == usInserted)
                ACDSInfo->Load_SuppInfo(ASDate, AUserCd, ADBCD, status);
        }
    }
    // Taken after stamping, so the audit values are part of the delta.
    return cds->GetEncryptedDelta();
}

// ---------------------------------------------------------------- Z-values

qint32 TZCDSInfo::ZGet_Data_ZValue(qint16 ADsCD, qint16 ATreatCD, qint16 APrepCD, qint16 ARefCD)
{
    // The caller's filter is saved so that the lookup leaves the view as it found it.
    const TZFilterInfo previous = FilterState();
    FCDS->SetFilter(ZDataFilter({QStringLiteral("DsCD"), QStringLiteral("TreatCD"), QStringLiteral("PrepCD"),
                                 QStringLiteral("RefCD")},
                                {ADsCD, ATreatCD, APrepCD, ARefCD}));
    FCDS->SetFiltered(true);
    // -1 means no row for this combination of codes; otherwise the ZValue of the first row
    // matched.
    const qint32 value = FCDS->IsEmpty() ? -1 : FCDS->FieldByName(QStringLiteral("ZValue"))->AsInteger();
    SetFilterState(previous);
    return value;
}

void TZCDSInfo::ZSet_Data_ZValue(qint32 ADBCD, qint32 ACD, qint16 ADsCD, qint16 ATreatCD, qint16 APrepCD,
                                 qint16 ARefCD, qint32 AZValue)
{
    // The row is found by all six codes, so at most that one row of Z-data is touched.
    const TZFilterInfo previous = FilterState();
    FCDS->SetFilter(ZDataFilter({QStringLiteral("DBCD"), QStringLiteral("CD"), QStringLiteral("DsCD"),
                                 QStringLiteral("TreatCD"), QStringLiteral("PrepCD"), QStringLiteral("RefCD")},
                                {ADBCD, ACD, ADsCD, ATreatCD, APrepCD, ARefCD}));
    FCDS->SetFiltered(true);
    try {
        if (!FCDS->IsEmpty()) {
            // -1 means no value: an existing row is deleted, and a missing row is not created (the
            // last case below).
            if (AZValue == -1) {
                FCDS->Delete();
            } else {
                FCDS->Edit();
                FCDS->FieldByName(QStringLiteral("ZValue"))->SetValue(AZValue);
                FCDS->Post();
            }
        } else if (AZValue != -1) {
            // Values must be in the dataset's column order: DBCD, CD, the four codes, then ZValue;
            // InsertRecord also raises the highest known key if CD is the key field.
            InsertRecord({ADBCD, ACD, ADsCD, ATreatCD, APrepCD, ARefCD, AZValue});
        }
    } catch (...) {
        // A half-done edit or insert is cancelled and the caller's filter restored before the
        // error goes on.
        FCDS->Cancel();
        SetFilterState(previous);
        throw;
    }
    SetFilterState(previous);
}

// ---------------------------------------------------------------- TZHospSuppInfo

void TZHospSuppInfo::LoadFromString(const QByteArray &AString, bool AZIsNull)
{
    // Text is read from the second byte on, so input of zero or one byte leaves the text empty.
    Clear();
    FZIsNull = AZIsNull;
    // The first byte holds the length and is not needed to read the text.
    if (AString.size() > 1)
        Singularity = UnicodeFromAnsi(AString.mid(1));
}

QByteArray TZHospSuppInfo::GetDataAsString() const
{
    // Empty text is written back as it came in: a null result when loaded as null, otherwise a
    // single zero byte.
    if (Singularity.isEmpty())
        return FZIsNull ? QByteArray() : QByteArray(1, '\0');
    // The length byte saturates at 255: the text itself is always kept
    // whole, and readers take everything after the first byte.
    const auto length = char(quint8(qMin<qsizetype>(Singularity.size(), 255)));
    // A text of 300 characters is written as length byte 255 followed by all 300 converted
    // characters.
    return QByteArray(1, length) + AnsiFromUnicode(Singularity);
}

void TZHospSuppInfo::Clear()
{
    Singularity.clear();
    FZIsNull = false;
}

// ================================================================ routines

TZUserInfo *&ZUserInfo = T_dmCON::Session().UserInfo;
// Like ZUserInfo, a reference to the session's pointer, so later changes of the session's user or
// system data are seen here.
TZSysInfo *&ZSysInfo = T_dmCON::Session().SysInfo;
// Bit n is set when form group n is loaded; ZIsFormGroupLoaded reads it.
quint16 ZLoadedGroups = 0;
// These codes stay -1 until they are set, and the routines that use them only match values of 0 or
// above, so an unset code matches nothing.
qint32 ZCD_Sex_Male = -1;
qint32 ZCD_Sex_Female = -1;
qint32 ZCD_Sex_Unknown = -1;
qint32 ZCD_RegTp_AliveFirst = -1;
qint32 ZCD_RegTp_DeadNotKnown = -1;
// Kept apart from the registry, so ZClearSVocs leaves it in place and ZReloadSVocItems reloads it
// separately.
TZSVoc *ZSVocRegion = nullptr;

namespace {

// Exact type only: a subclass does not match, and a null object gives false.
template <class T>
bool IsExactly(const QObject *object)
{
    return object && typeid(*object) == typeid(T);
}

// The value of an edit: a masked edit without its literals.
QString EditValue(const QLineEdit *edit)
{
    // Masked edits report Text, their value without the mask's literals; plain edits report what
    // is shown.
    if (const auto *masked = qobject_cast<const TZCustomMaskEdit *>(edit))
        return masked->Text();
    return edit->text();
}

bool IsEditEmpty(const QLineEdit *edit)
{
    return EditValue(edit).trimmed().isEmpty();
}

// Digits with an optional sign, one decimal comma and an exponent.
const QRegularExpression &FloatPattern()
{
    // Accepts "12", "-1,5", ",5", "1," and "1,5e3"; a point as the decimal mark does not match.
    static const QRegularExpression pattern(QStringLiteral("^[+-]?(\\d+(,\\d*)?|,\\d+)([eE][+-]?\\d+)?$"));
    return pattern;
}

bool ParseFloat(const QString &text, double &value)
{
    const QString trimmed = text.trimmed();
    if (!FloatPattern().match(trimmed).hasMatch())
        return false;
    bool ok = false;
    // The comma is accepted by the pattern, then the separator is turned into a point for the
    // conversion; infinite results such as "1e999" are refused.
    value = QString(trimmed).replace(ZDecimalSeparator, QLatin1Char('.')).toDouble(&ok);
    return ok && std::isfinite(value);
}

bool ParseInt(const QString &text, qint32 &value)
{
    const QString trimmed = text.trimmed();
    // Ten digits at most, then a check in 64 bits: "9999999999" matches the pattern but lies above
    // the qint32 range and is refused.
    static const QRegularExpression pattern(QStringLiteral("^[+-]?\\d{1,10}$"));
    if (!pattern.match(trimmed).hasMatch())
        return false;
    const qint64 wide = trimmed.toLongLong();
    if (wide < std::numeric_limits<qint32>::min() || wide > std::numeric_limits<qint32>::max())
        return false;
    value = qint32(wide);
    return true;
}

bool IsDigit(QChar key)
{
    return key >= QLatin1Char('0') && key <= QLatin1Char('9');
}

constexpr char16_t KeyEsc = 27;
constexpr char16_t KeyBackspace = 8;

// A refused key of the float and integer filters.
bool RefuseKey(QChar key)
{
    // Returns false so the key filters can refuse a key and return in one statement.
    ZBeepOnChar(key);
    return false;
}

qint32 CallCode(qint32 dispId, QVariantList &args)
{
    // The server writes its results back into args, so callers read extra values from the same
    // list afterwards.
    IVmServer6JDDisp(ZAppServer).Invoke(dispId, args);
    const qint32 code = IVmServer6JDDisp::ResultCode(dispId, args);
    // Every result code passes through ZCheckTerminate with the server's text before the caller
    // sees it.
    ZCheckTerminate(code, IVmServer6JDDisp::ResultText(dispId, args));
    return code;
}

const QString ResourcesBusyText = QStringLiteral("Ресурсы для редактирования справочника заняты другими пользователями");
const QString EditedByOtherText = QStringLiteral("Справочник редактирует другой пользователь");
const QString OpenForEditErrorText = QStringLiteral("Ошибка при открытии справочника пользователя для редактирования");

// The population is edited under the bracket of the districts.
constexpr qint32 PopulationRefNumber = 2;

bool BeginEdit(qint32 refNumber, const QString &busyText)
{
    QVariantList args{refNumber};
    // Dispatch id 37 opens the edit bracket of a reference; codes 3 and 7 and the error code each
    // show a message, and any other code fails without one.
    switch (CallCode(37, args)) {
    case ZVmSr_Ok:
        return true;
    case 3:
        ZShowInfo(ResourcesBusyText);
        break;
    case 7:
        ZShowInfo(busyText);
        break;
    case ZVmSr_Error:
        ZShowError(OpenForEditErrorText);
        break;
    default:
        break;
    }
    return false;
}

} // namespace

// ---- small vocabularies

namespace {

QHash<QByteArray, TZSVoc *> &SVocs()
{
    // A function-local static, created on first use, shared by the registry calls below.
    static QHash<QByteArray, TZSVoc *> svocs;
    return svocs;
}

} // namespace

void ZSetSVoc(const QByteArray &AID, TZSVoc *ASVoc)
{
    // A second vocabulary under the same ID replaces the first.
    SVocs().insert(AID, ASVoc);
}

TZSVoc *ZSVoc(const QByteArray &AID)
{
    // An unknown ID gives a null pointer.
    return SVocs().value(AID);
}

void ZClearSVocs()
{
    // Only the pointers are dropped; the vocabularies themselves are not deleted here.
    SVocs().clear();
}

void ZReloadSVocItems()
{
    // The listed IDs always load with tvNone, whatever the user may see.
    static const QSet<QByteArray> codesHidden{"02/09_T", "02/09_N", "02/09_M", "06/3", "15/3", "15/5",
                                              "16/1",    "16/2",    "17/1",    "18/2", "18/3", "18/4"};
    // Without a current user every vocabulary loads with tvNone.
    const TZTypeVisibleId visibility = ZUserInfo ? ZUserInfo->GetTypeVisibleId() : tvNone;
    for (auto it = SVocs().cbegin(); it != SVocs().cend(); ++it)
        it.value()->LoadItems(codesHidden.contains(it.key()) ? tvNone : visibility);
    if (ZSVocRegion)
        ZSVocRegion->LoadItems(visibility);
}

QString ZGetRegionName()
{
    // Empty when the region vocabulary or the system data is not there yet.
    return ZSVocRegion && ZSysInfo ? ZSVocTextOfCode(ZSVocRegion, ZSysInfo->RegionCD()) : QString();
}

// ---- combo boxes, fields and small texts

int ZCB_IndexOfCode(const TZComboBox *AComboBox, qint32 ACode)
{
    return AComboBox->ZIndexOfObject(ACode);
}

int ZCB_IndexOfFieldValue(const TZComboBox *AComboBox, const TField *AField)
{
    // A null field gives -1, the same as a code not in the list.
    return AField->IsNull() ? -1 : ZCB_IndexOfCode(AComboBox, AField->AsInteger());
}

qint32 ZCB_GetCode(const TZComboBox *AComboBox)
{
    // -1 when no item is selected or the item carries no code.
    return AComboBox->ZItemObject().value_or(-1);
}

QString ZSVocTextOfCode(const TZSVoc *ASVoc, qint32 ACode)
{
    return ASVoc->GetItemCaption_(ACode);
}

QString ZFieldSDateToStr(const QString &AFormat, const TField *AField)
{
    return AField->IsNull() ? QString() : ZSDateToText(AFormat, ZFieldAsSDate(AField));
}

QString ZGetRegInfoMark(qint32 ARegInfo)
{
    // 1 gives "#", 2 gives "-", and any other value no mark.
    switch (ARegInfo) {
    case 1:
        return QStringLiteral("#");
    case 2:
        return QStringLiteral("-");
    default:
        return QString();
    }
}

QString ZGetSexLetter(qint32 ASex)
{
    // Negative values are refused first so that an unset -1 code never matches.
    if (ASex < 0)
        return QString();
    if (ASex == ZCD_Sex_Male)
        return QStringLiteral("М");
    if (ASex == ZCD_Sex_Female)
        return QStringLiteral("Ж");
    if (ASex == ZCD_Sex_Unknown)
        return QStringLiteral("Н");
    return QString();
}

QString ZInsNumFromText(const QString &AText)
{
    // Reads the digits from fixed positions of the masked text: "123-456-789 01" gives
    // "12345678901", skipping the characters at positions 3, 7 and 11.
    const QString digits = AText.mid(0, 3) + AText.mid(4, 3) + AText.mid(8, 3) + AText.mid(12, 2);
    // The blank mask of an unfilled field is no number.
    return digits.trimmed().isEmpty() ? QString() : digits;
}

QString ZInsNumToText(const QString &ADigits, bool AIsEmptyForNone)
{
    if (ADigits.isEmpty() && AIsEmptyForNone)
        return QString();
    // The digits are padded with spaces or cut to eleven, so "12345678901" becomes
    // "123-456-789-01" and a short number leaves blanks.
    const QString d = ADigits.leftJustified(11, QLatin1Char(' '), true);
    const QChar dash = QLatin1Char('-');
    return d.mid(0, 3) + dash + d.mid(3, 3) + dash + d.mid(6, 3) + dash + d.mid(9, 2);
}

void ZAddAnsiText(QByteArray &AText, const QString &AAdd, const QString &AAdd2)
{
    // The second text is added only when it is not empty.
    AText += AnsiFromUnicode(AAdd);
    if (!AAdd2.isEmpty())
        AText += AnsiFromUnicode(AAdd2);
}

void ZBindProvider(TClientDataSet *AClientDataSet, IAppServer *AConnection, const QString &AProviderName)
{
    // A null dataset is skipped, so optional datasets can be bound by the same call.
    if (!AClientDataSet)
        return;
    AClientDataSet->SetRemoteServer(AConnection);
    AClientDataSet->SetProviderName(AProviderName);
}

void ZSetFilter(TClientDataSet *AClientDataSet, const QString &AFilter)
{
    AClientDataSet->SetFilter(AFilter);
}

void ZSetFilterInfo(TZFilterInfo &AFilterInfo, const QString &AFilter, bool AFiltered)
{
    AFilterInfo.Filter = AFilter;
    AFilterInfo.Filtered = AFiltered;
}

qint32 ZMaxFieldValue(TClientDataSet *AClientDataSet, const QString &AFieldName)
{
    // No field name means there is no value to scan, so 0 is returned.
    if (AFieldName.isEmpty())
        return 0;
    const TField *field = AClientDataSet->FieldByName(AFieldName);
    // Starting from 0, negative values never win and a dataset without matches gives 0.
    qint32 maxValue = 0;
    for (bool found = AClientDataSet->FindFirst(); found; found = AClientDataSet->FindNext())
        if (!field->IsNull())
            maxValue = qMax(maxValue, field->AsInteger());
    return maxValue;
}

bool ZRecordExists(TClientDataSet *AClientDataSet, const QString &AKeyFields, const QVariant &AKeyValues)
{
    // An empty dataset answers false without moving the cursor.
    if (AClientDataSet->IsEmpty())
        return false;
    const TBookmark former = AClientDataSet->GetBookmark();
    const bool found = AClientDataSet->Locate(AKeyFields, AKeyValues);
    // Only a successful Locate moves the cursor, so only then is it put back on the row the caller
    // was on.
    if (found)
        AClientDataSet->GotoBookmark(former);
    return found;
}

void ZGetEncryptedDelta(TZClientDataSet *AClientDataSet, QVariant &ADelta)
{
    ADelta = ZGetEncryptedDelta_CDS(AClientDataSet);
}

// ---- numbers and texts

bool ZIsFloatText(const QString &AText)
{
    double value = 0;
    return ParseFloat(AText, value);
}

bool ZIsIntegerText(const QString &AText)
{
    qint32 value = 0;
    return ParseInt(AText, value);
}

double ZStrToFloat(const QString &AText)
{
    // An empty text is 0 without a message; a text of blanks is not empty here and ends in the
    // error below.
    if (AText.isEmpty())
        return 0;
    double value = 0;
    if (!ParseFloat(AText, value)) {
        ZShowError(QStringLiteral("Ошибка преобразования данных!"));
        return 0;
    }
    return value;
}

void ZFloatToStr(QString &AText, double AValue)
{
    // Zero is shown as an empty text.
    if (AValue == 0) {
        AText.clear();
        return;
    }
    // Up to 15 significant digits; an exponent as "E20" or "E-7".
    QString text = QString::number(AValue, 'g', 15).toUpper();
    const qsizetype e = text.indexOf(QLatin1Char('E'));
    if (e >= 0) {
        // 1e20 becomes "1E+20" and then "1E20"; 1.5e-7 becomes "1.5E-07", then "1.5E-7", and
        // finally "1,5E-7" when the separator is a comma.
        const bool negative = text.at(e + 1) == QLatin1Char('-');
        QString digits = text.mid(e + 2);
        while (digits.size() > 1 && digits.startsWith(QLatin1Char('0')))
            digits.remove(0, 1);
        text = text.left(e + 1) + (negative ? QStringLiteral("-") : QString()) + digits;
    }
    AText = text.replace(QLatin1Char('.'), ZDecimalSeparator);
}

void ZFloatToSQL(QString &AText, double AValue)
{
    // SQL needs a literal 0, where ZFloatToStr would give an empty text for zero.
    if (AValue == 0) {
        AText = QStringLiteral("0");
        return;
    }
    ZFloatToStr(AText, AValue);
    AText.replace(ZDecimalSeparator, QLatin1Char('.'));
}

qint32 ZStrToInt(const QString &AText)
{
    // A blank text reads as 0; any other text must be a valid integer or EZInputError is thrown.
    if (AText.trimmed().isEmpty())
        return 0;
    qint32 value = 0;
    if (!ParseInt(AText, value))
        throw EZInputError(QStringLiteral("\"%1\" не является целым числом").arg(AText));
    return value;
}

void ZIntToStr(qint32 AValue, QString &AText)
{
    // Zero is shown as an empty text, the reverse of ZStrToInt reading blanks as 0.
    AText = AValue == 0 ? QString() : QString::number(AValue);
}

qint32 ZStrToIntDef(const QString &AText, const QVariant &ADefault)
{
    if (AText.trimmed().isEmpty())
        return ADefault.toInt();
    return ZStrToInt(AText);
}

void ZIntToStr_NotNeg(qint32 AValue, QString &AText)
{
    // Negative values are hidden; 0 is shown as "0".
    AText = AValue < 0 ? QString() : QString::number(AValue);
}

void ZIntToStr_NotNull(qint32 AValue, const QVariant &ANullValue, QString &AText)
{
    // A null ANullValue never matches, so only negative values are hidden then.
    const bool isNullValue = !ANullValue.isNull() && ANullValue.toInt() == AValue;
    AText = AValue < 0 || isNullValue ? QString() : QString::number(AValue);
}

void ZIntToStr_Min2(qint32 AValue, QString &AText)
{
    // Values below -2 are hidden; -2 and -1 are still shown.
    AText = AValue < -2 ? QString() : QString::number(AValue);
}

// ---- key filters

bool ZKeyPress_Float(const QString &AText, QChar &AKey)
{
    // Esc is always let through so it can reach the form.
    if (AKey == QChar(KeyEsc))
        return true;
    // Anything but a digit, the decimal separator or Backspace is refused with a beep.
    if (!IsDigit(AKey) && AKey != ZDecimalSeparator && AKey != QChar(KeyBackspace))
        return RefuseKey(AKey);
    // A second separator is refused.
    if (AKey == ZDecimalSeparator && AText.contains(ZDecimalSeparator))
        return RefuseKey(AKey);
    // The key is accepted when the current text is empty or already a valid number.
    return AText.isEmpty() || ZIsFloatText(AText);
}

bool ZKeyPress_Integer(const QString &AText, QChar &AKey)
{
    if (AKey == QChar(KeyEsc))
        return true;
    // Unlike the float filter, neither a sign nor a separator is let through.
    if (!IsDigit(AKey) && AKey != QChar(KeyBackspace))
        return RefuseKey(AKey);
    return AText.isEmpty() || ZIsIntegerText(AText);
}

bool ZKeyPress_Digits(QChar &AKey)
{
    if (AKey == QChar(KeyEsc) || AKey == QChar(KeyBackspace) || IsDigit(AKey))
        return true;
    // The key is cleared so that the control does not take it.
    AKey = QChar(0);
    QApplication::beep();
    return false;
}

void ZKeyPress_Roman(QChar &AKey)
{
    // The letter keys in the Latin and the Russian layout, either case.
    static const QHash<QChar, QChar> letters = [] {
        QHash<QChar, QChar> map;
        const struct { char16_t Latin; char16_t Russian; } keys[] = {
            {u'I', u'Ш'}, {u'V', u'М'}, {u'X', u'Ч'}, {u'L', u'Д'}, {u'M', u'Ь'}, {u'D', u'В'},
        };
        for (const auto &key : keys) {
            const QChar latin(key.Latin);
            const QChar russian(key.Russian);
            for (const QChar c : {latin, latin.toLower(), russian, russian.toLower()})
                map.insert(c, latin);
        }
        return map;
    }();
    // Backspace stays as it is so that letters can be deleted.
    if (AKey == QChar(KeyBackspace))
        return;
    // Every letter maps to the upper-case Latin numeral, so "x" and the Russian letter on the same
    // key both give "X"; any other key is cleared to 0.
    AKey = letters.value(AKey, QChar(0));
}

bool ZIsFormKey(QWidget *AActiveControl, int AKey, Qt::KeyboardModifiers AShift)
{
    const bool listKey = AKey == Qt::Key_Escape || AKey == Qt::Key_Return || AKey == Qt::Key_Enter;
    const bool noShift = (AShift & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) == 0;
    const auto *combo = qobject_cast<QComboBox *>(AActiveControl);
    // False only for Esc, Return or Enter without Shift, Ctrl or Alt while the focused combo box
    // has its list open, so that key closes the list instead of acting on the form.
    return !(listKey && noShift && combo && combo->view()->isVisible());
}

// ---- input checks

bool ZCheckDecimalDigits(const QString &AText, QChar ASeparator, int AIntDigits, int AFracDigits)
{
    // With separator ',', 3 integer and 2 fraction digits, "123,45" passes, while "1234,5" and
    // "1,2,3" fail.
    const QStringList parts = AText.split(ASeparator);
    if (parts.size() > 2)
        return false;
    return parts[0].size() <= AIntDigits && (parts.size() < 2 || parts[1].size() <= AFracDigits);
}

bool ZCheckYear(qint32 AYear, bool AIsShow)
{
    // The accepted years are 1950 to 2049; others show a message only when AIsShow is set.
    if (AYear >= 1950 && AYear <= 2049)
        return true;
    if (AIsShow)
        ZShowError(QStringLiteral("Введен неверный год!"));
    return false;
}

void ZRaiseInputError(QWidget *AControl, const QString &AText, qint32 ACode)
{
    QApplication::beep();
    // Focus goes back only to an enabled control; the exception is thrown in any case.
    if (AControl && AControl->isEnabled())
        AControl->setFocus();
    throw EZInputError(AText, ACode);
}

void ZCheckRomanEdits(QWidget *AControl, const QList<QLineEdit *> &AEdits)
{
    // Only the edit that AControl names is checked, so the others are not checked on this call;
    // null entries are skipped.
    for (QLineEdit *edit : AEdits)
        if (edit && edit == AControl && !ZIsRomanNumber(EditValue(edit)))
            ZRaiseInputError(edit, QStringLiteral("Введено неверное римское число"));
}

bool ZIsOldPassportComplete(QLineEdit *ASerEdit, QLineEdit *ALettersEdit, QLineEdit *ANumEdit)
{
    const bool serEmpty = IsEditEmpty(ASerEdit);
    // Complete means all three parts filled or all three empty.
    return serEmpty == IsEditEmpty(ALettersEdit) && serEmpty == IsEditEmpty(ANumEdit);
}

void ZCheckOldPassport(QLineEdit *ASerEdit, QLineEdit *ALettersEdit, QLineEdit *ANumEdit)
{
    if (!ZIsOldPassportComplete(ASerEdit, ALettersEdit, ANumEdit))
        ZRaiseInputError(ASerEdit, QStringLiteral("Не полностью введены данные паспорта старого образца"));
    if (IsEditEmpty(ANumEdit))
        return;
    qint32 number = 0;
    // The number must be an integer other than 0, so "0000" is refused.
    if (!ParseInt(EditValue(ANumEdit), number) || number == 0)
        ZRaiseInputError(ANumEdit, QStringLiteral("Введен неверный номер паспорта старого образца"));
}

void ZCheckNewPassport(TZCustomMaskEdit *AMaskEdit)
{
    if (AMaskEdit->IsEmpty())
        return;
    // The number: six characters from the seventh of the text as shown.
    qint32 number = 0;
    // EditText includes the mask's literals; fewer than six characters there count as a wrong
    // number.
    const QString digits = AMaskEdit->EditText().mid(6, 6);
    if (digits.size() != 6 || !ParseInt(digits, number) || number == 0)
        ZRaiseInputError(AMaskEdit, QStringLiteral("Введен неверный номер паспорта нового образца"));
}

bool ZCheckRegDate(qint32 ARegTp, SDate ADateA, SDate ADateB)
{
    // These two registration types skip the date order check; an unset code of -1 is never
    // matched.
    if (ARegTp >= 0 && (ARegTp == ZCD_RegTp_AliveFirst || ARegTp == ZCD_RegTp_DeadNotKnown))
        return true;
    return ADateB >= ADateA;
}

qint32 ZGetAgeYears(SDate ABirth, SDate ADate)
{
    if (ABirth >= ADate)
        return 0;
    quint16 by = 0, bm = 0, bd = 0, y = 0, m = 0, d = 0;
    ZDecodeSDate(ABirth, by, bm, bd);
    ZDecodeSDate(ADate, y, m, d);
    // One year less when the day has not come yet: birth in month 5 on day 10 and a date 20 years
    // on in month 5 on day 9 give 19.
    qint32 years = qint32(y) - qint32(by);
    if (m < bm || (m == bm && d < bd))
        --years;
    return years;
}

// ---- required fields

QString ZNotFilledText(const QString &ACaption)
{
    return QStringLiteral("Не заполнена графа \"%1\"!").arg(ACaption);
}

QString ZWrongFilledText(const QString &ACaption)
{
    return QStringLiteral("Неверно заполнена графа \"%1\"!").arg(ACaption);
}

bool ZIsControlEmpty(const QWidget *AControl)
{
    // Types are matched exactly, so a subclass of one of these controls falls through to the end
    // and counts as empty.
    if (IsExactly<QLineEdit>(AControl))
        return IsEditEmpty(static_cast<const QLineEdit *>(AControl));
    if (IsExactly<TZMaskEdit>(AControl) || IsExactly<TZMaskEditSDate>(AControl))
        return static_cast<const TZCustomMaskEdit *>(AControl)->IsEmpty();
    if (IsExactly<QComboBox>(AControl) || IsExactly<TZComboBox>(AControl))
        return static_cast<const QComboBox *>(AControl)->currentIndex() < 0;
    if (IsExactly<QPlainTextEdit>(AControl))
        return static_cast<const QPlainTextEdit *>(AControl)->toPlainText().isEmpty();
    if (IsExactly<QCheckBox>(AControl) || IsExactly<QRadioButton>(AControl))
        return !static_cast<const QAbstractButton *>(AControl)->isChecked();
    // Any other control counts as empty.
    return true;
}

bool ZIsPanelEmpty(const QWidget *APanel)
{
    const QList<QWidget *> controls = APanel->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    // Only direct children are checked; a panel with none counts as empty.
    return std::all_of(controls.begin(), controls.end(), [](const QWidget *c) { return ZIsControlEmpty(c); });
}

bool ZCheckFilled_Page(QWidget *AControl, const QString &AMessage, QTabWidget *APageControl, QWidget *ATabSheet)
{
    if (!ZIsControlEmpty(AControl))
        return true;
    if (!AMessage.isEmpty())
        ZShowError(AMessage);
    // The tab sheet is passed on only with a page control, so a lone sheet is never activated.
    ZSetActivePageAndFocus(AControl, APageControl, APageControl ? ATabSheet : nullptr);
    return false;
}

bool ZCheckFilled(QWidget *AControl, const QString &AMessage)
{
    return ZCheckFilled_Page(AControl, AMessage, nullptr, nullptr);
}

bool ZCheckCondition(QWidget *AButton, bool ACondition, const QString &AMessage)
{
    // When the condition fails, the message is shown and focus goes to the button.
    if (ACondition)
        return true;
    ZShowError(AMessage);
    ZFocusControl(AButton);
    return false;
}

// ---- controls and forms

void ZSetEnabled(QWidget *AControl, bool AEnabled)
{
    if (AControl)
        AControl->setEnabled(AEnabled);
}

void ZSetEnabledArray(const QList<QWidget *> &AControls, bool AEnabled)
{
    for (QWidget *control : AControls)
        ZSetEnabled(control, AEnabled);
}

void ZEnableByMode(TZMode AMode, QWidget *AAdd, QWidget *AEdit, QWidget *AView, QWidget *ADelete, QWidget *AGrid,
                   bool AHasRows, QWidget *AFurther)
{
    // Edit and add modes enable Add and let the other controls follow AHasRows; view mode disables
    // Add, Edit, Delete and AFurther; AEDIT_UNDELETE also keeps Delete and AFurther off; NONE
    // disables all. Null controls are skipped.
    switch (AMode) {
    case mdEDIT:
    case mdADD:
        ZSetEnabled(AAdd, true);
        ZSetEnabledArray({AEdit, AView, ADelete, AFurther, AGrid}, AHasRows);
        break;
    case mdVIEW:
        ZSetEnabledArray({AAdd, AEdit, ADelete, AFurther}, false);
        ZSetEnabledArray({AView, AGrid}, AHasRows);
        break;
    case mdEDIT_UNDELETE:
        ZSetEnabled(AAdd, true);
        ZSetEnabledArray({AEdit, AView, AGrid}, AHasRows);
        ZSetEnabledArray({ADelete, AFurther}, false);
        break;
    case mdNONE:
        ZSetEnabledArray({AAdd, AEdit, AView, ADelete, AGrid, AFurther}, false);
        break;
    // Any other mode leaves every control as it is.
    default:
        break;
    }
}

void ZEnableByMode_Arrays(TZMode AMode, QWidget *AAdd, const QList<QWidget *> &AEditControls,
                          const QList<QWidget *> &AViewControls, QWidget *AEditControl, QWidget *AViewControl,
                          bool AHasRows)
{
    // The array version has no mdEDIT_UNDELETE case, so that mode leaves the controls unchanged
    // here.
    switch (AMode) {
    case mdEDIT:
    case mdADD:
        ZSetEnabled(AAdd, true);
        ZSetEnabledArray(AEditControls + AViewControls + QList<QWidget *>{AEditControl, AViewControl}, AHasRows);
        break;
    case mdVIEW:
        ZSetEnabledArray(AEditControls + QList<QWidget *>{AAdd, AEditControl}, false);
        ZSetEnabledArray(AViewControls + QList<QWidget *>{AViewControl}, AHasRows);
        break;
    case mdNONE:
        ZSetEnabledArray(AEditControls + AViewControls + QList<QWidget *>{AAdd, AEditControl, AViewControl}, false);
        break;
    default:
        break;
    }
}

void ZUncheckRadioButtons(const QList<QRadioButton *> &ARadioButtons)
{
    // Each button is cleared separately, so none stays checked afterwards.
    for (QRadioButton *radio : ARadioButtons)
        ZClearControl(radio);
}

void ZScrollToActiveControl(QScrollArea *AScrollBox, QWidget *AForm)
{
    QWidget *control = AForm->focusWidget();
    // Only these exact control types are scrolled into view; other focused widgets are left alone.
    const bool scrollable = IsExactly<QLineEdit>(control) || IsExactly<TZComboBox>(control)
        || IsExactly<TZMaskEdit>(control) || IsExactly<TZMaskEditSDate>(control)
        || IsExactly<QPlainTextEdit>(control) || IsExactly<QCheckBox>(control);
    // The focused control must lie inside the scroll area's viewport.
    if (!scrollable || !AScrollBox->viewport()->isAncestorOf(control))
        return;
    const int top = control->mapTo(AScrollBox->viewport(), QPoint(0, 0)).y();
    const int bottom = top + control->height();
    const int height = AScrollBox->viewport()->height();
    QScrollBar *bar = AScrollBox->verticalScrollBar();
    // A control cut at the top is scrolled down by its overhang; one cut at the bottom moves up by
    // height - top: with a viewport height of 300 and a control from 280 to 320, it scrolls 20, so
    // the control spans 260 to 300. A control wholly outside the viewport is left as it is.
    if (top < 0 && 0 < bottom)
        bar->setValue(bar->value() + top);
    else if (top < height && height < bottom)
        bar->setValue(bar->value() + height - top);
}

bool ZIsComboDroppedDown(QWidget *AForm)
{
    const auto *combo = qobject_cast<QComboBox *>(AForm->focusWidget());
    return combo && combo->view()->isVisible();
}

void ZClickDefaultBtn(QAbstractButton *AEditBtn, QAbstractButton *AViewBtn)
{
    // The edit button is clicked only when the current user prefers editing and the button is
    // enabled; otherwise the view button is clicked.
    if (ZUserInfo && ZUserInfo->DefaultEdit() && AEditBtn && AEditBtn->isEnabled())
        AEditBtn->click();
    else if (AViewBtn)
        AViewBtn->click();
}

void ZClickDefaultToolBtn(QAbstractButton *AEditBtn, QAbstractButton *AViewBtn)
{
    ZClickDefaultBtn(AEditBtn, AViewBtn);
}

void ZResetActiveControl(QWidget *AForm)
{
    QWidget *control = AForm->focusWidget();
    if (!control)
        return;
    // The colour goes back to the palette's base colour before the control loses focus.
    ZSetEditColor(control, QApplication::palette().color(QPalette::Base));
    // A date edit is also cleared and its re-entry state reset.
    if (IsExactly<TZMaskEditSDate>(control)) {
        ZClearControl(control);
        static_cast<TZMaskEditSDate *>(control)->Reset_msReEnter();
    }
    control->clearFocus();
}

void ZClearInputQueue_Wnd(QWidget *AWindow)
{
    Q_UNUSED(AWindow);
    // Input is delivered through one queue: what waits for the window is
    // dropped with the rest.
    ZClearInputQueue();
}

bool ZIsFormGroupLoaded(qint32 AGroup)
{
    // Groups outside 0 to 15 are never loaded, matching the 16 bits of ZLoadedGroups; with a mask
    // of 8, only group 3 counts as loaded.
    return AGroup >= 0 && AGroup <= 15 && (ZLoadedGroups >> AGroup) & 1;
}

// ---- lists and dataset rows

void ZCopyList(QList<qint32> &ATarget, const QList<qint32> &ASource)
{
    ATarget.clear();
    // The target gets room for the source's capacity before the copy.
    ATarget.reserve(ASource.capacity());
    ATarget.append(ASource);
}

int ZCompareIntegers(qint32 A, qint32 B)
{
    // Comparison rather than subtraction, so extreme values cannot overflow.
    return A < B ? -1 : (A > B ? 1 : 0);
}

bool ZIsEqualLists(const QList<qint32> &AList1, const QList<qint32> &AList2)
{
    if (AList1.size() != AList2.size())
        return false;
    // Sorting copies makes order irrelevant but keeps counts: [1, 2, 2] equals [2, 1, 2], while
    // [1, 1, 2] does not equal [1, 2, 2].
    QList<qint32> first = AList1;
    QList<qint32> second = AList2;
    std::sort(first.begin(), first.end());
    std::sort(second.begin(), second.end());
    return first == second;
}

qint32 ZDeleteFound(TClientDataSet *AClientDataSet)
{
    qint32 count = 0;
    // FindFirst is called again after each delete because the delete moves the cursor; the loop
    // ends when nothing matches.
    while (AClientDataSet->FindFirst()) {
        AClientDataSet->Delete();
        ++count;
    }
    return count;
}

void ZDeleteDetails(TClientDataSet *AMaster, TClientDataSet *ADetail, const QString &AMasterField,
                    const QString &APrefix, const QString &ADetailField)
{
    const TField *masterField = AMaster->FieldByName(AMasterField);
    // A prefix of "(Tp=1)", detail field ParentCD and master key 42 give "(Tp=1) AND
    // (ParentCD=42)".
    const QString prefix = APrefix.isEmpty() ? QString() : APrefix + QStringLiteral(" AND ");
    try {
        for (bool found = AMaster->FindFirst(); found; found = AMaster->FindNext()) {
            // A row without a key has no details.
            if (masterField->IsNull())
                continue;
            ADetail->SetFilter(QStringLiteral("%1(%2=%3)").arg(prefix, ADetailField).arg(masterField->AsInteger()));
            ZDeleteFound(ADetail);
        }
    } catch (...) {
        // The detail filter is cleared on every exit, with or without an error.
        ADetail->SetFilter(QString());
        throw;
    }
    ADetail->SetFilter(QString());
}

// ---- server callbacks of the vocabularies

QByteArray ZGetVocData(qint32 ADTCD, qint32 ACD)
{
    QVariantList args{ADTCD, ACD};
    // Dispatch id 24 loads vocabulary data; anything but ZVmSr_Ok throws.
    if (CallCode(24, args) != ZVmSr_Ok)
        throw EZRuntimeError(QStringLiteral("Ошибка при загрузке справочника с сервера (%1, %2)").arg(ADTCD).arg(ACD));
    // The data comes back as the third entry of args; a null value gives an empty result without
    // decrypting.
    QVariant data = args.value(2);
    if (data.isNull())
        return QByteArray();
    ZRc6RApi.DecryptVariant(data, 1, ZIsDataEncryption, true);
    return data.toByteArray();
}

void ZSaveVocData(qint32 ADTCD, qint32 ACD, const QByteArray &AData)
{
    QVariantList args{ADTCD, ACD, AData};
    // Dispatch id 25 saves vocabulary data; anything but ZVmSr_Ok throws.
    if (CallCode(25, args) != ZVmSr_Ok)
        throw EZRuntimeError(QStringLiteral("Справочник не сохранен на сервере (%1, %2)").arg(ADTCD).arg(ACD));
}

void ZLoadRTmpData(qint32 ACD, qint32 &ATp, qint32 &AGAccess, QByteArray &AName, QByteArray &AData)
{
    QVariantList args{ACD};
    // No result code is checked; the outputs are read from args entries 1 to 4.
    IVmServer6JDDisp(ZAppServer).Invoke(26, args);
    ATp = args.value(1).toInt();
    AGAccess = args.value(2).toInt();
    AName = args.value(3).toByteArray();
    AData = args.value(4).toByteArray();
}

qint32 ZGetRTmpTp(qint32 ACD)
{
    QVariantList args{ACD};
    // The return value of the call itself is the result.
    return IVmServer6JDDisp(ZAppServer).Invoke(27, args).toInt();
}

// ---- edit bracket of the user references

bool ZRefUserBeginEdit(qint32 ARefNumber)
{
    // Reference number 2 gets its own busy message; every other reference shows the general one.
    return BeginEdit(ARefNumber, ARefNumber == 2
                                     ? QStringLiteral("Справочник \"Районы\" в данный момент не доступен для редактирования!")
                                     : EditedByOtherText);
}

bool ZRefUserEndEdit(qint32 ARefNumber)
{
    QVariantList args{ARefNumber};
    // Dispatch id 38 closes the edit bracket; the same codes are told apart as when it is opened.
    switch (CallCode(38, args)) {
    case ZVmSr_Ok:
        return true;
    case ZVmSr_Error:
        ZShowError(OpenForEditErrorText);
        break;
    case 3:
        ZShowInfo(ResourcesBusyText);
        break;
    case 7:
        ZShowInfo(EditedByOtherText);
        break;
    default:
        break;
    }
    return false;
}

bool ZPopBeginEdit()
{
    // Uses reference number 2 like the districts, but with its own busy message.
    return BeginEdit(PopulationRefNumber,
                     QStringLiteral("Справочник \"Население\" в данный момент не доступен для редактирования!"));
}

void ZPopEndEdit()
{
    // The result is ignored; a failure has already shown its message.
    ZRefUserEndEdit(PopulationRefNumber);
}
