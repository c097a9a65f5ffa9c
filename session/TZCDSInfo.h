#pragma once
// The dataset wrapper of every provider dataset of the card, the working list
// and the administration forms: opening in an editor mode, narrowing to the
// rows of a parent, the remembered record, save points over the change log,
// the client-side keys of new rows, the audit columns stamped at save time
// and the supplementary values of the Z-data table. The rows, the change log
// and the undo live in the wrapped dataset; the wrapper only steers it.
// Also the packed supplement text of a hospitalisation.
#include "foundation/CommDX.h"
#include "foundation/ZDataSetFields.h"
#include "foundation/ZEditModes.h"
#include "foundation/ZEncryptComp.h"
#include <QByteArray>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <array>

class IAppServer;
class TDBGrid;
class TDataSetTableModel;
class TField;
class TZSysInfo;
class TZVocTree;

// A saved filter state of a dataset.
struct TZFilterInfo
{
    QString Filter;
    bool Filtered = false;
};

// The filter text of a dataset replaced for the lifetime of the object and
// put back afterwards (an empty text shows every row of a filtered dataset).
class TZFilterText
{
public:
    TZFilterText(TClientDataSet *ADataSet, const QString &AText);
    ~TZFilterText();
    TZFilterText(const TZFilterText &) = delete;
    TZFilterText &operator=(const TZFilterText &) = delete;

private:
    TClientDataSet *FDataSet;
    QString FSaved;
};

class TZCDSInfo
{
public:
    // Wrappers with plain consecutive keys (the working list, its receiver,
    // the Z-data) count as the basic local registry and need no system data;
    // every other wrapper takes the key parity of the local registry from the
    // system data, which must therefore be loaded first.
    explicit TZCDSInfo(bool AIsDefaultMaxCD, const TZSysInfo *AZSysInfo = nullptr);
    ~TZCDSInfo();
    TZCDSInfo(const TZCDSInfo &) = delete;
    TZCDSInfo &operator=(const TZCDSInfo &) = delete;

    // ---- binding
    // Binds the dataset to the provider and looks up the named columns (an
    // empty name leaves the reference empty; an unknown one raises). With
    // AIsSuppInfo the audit columns are looked up as well, "SDate" in place
    // of ASDateField.
    void Load(TZClientDataSet *AClientDataSet, IAppServer *ARemoteServer, const QString &AProviderName,
              const QString &AKeyField, const QString &AFilterField, const QString &ACondFilter, TZVocTree *AZVoc,
              bool AKeyCorrected, const QString &ASDateField, bool AIsSuppInfo);
    void Load_Full(TZClientDataSet *AClientDataSet, IAppServer *ARemoteServer, const QString &AProviderName,
                   const QString &AKeyField, const QString &AFilterField, const QString &ACondFilter, TZVocTree *AZVoc,
                   bool AKeyCorrected, TDataSetTableModel *ADataSource, TDBGrid *ADBGrid, const QString &ASDateField);
    // The data source must be a model of the wrapped dataset.
    void Load_DataSource(TDataSetTableModel *ADataSource, TDBGrid *ADBGrid);

    // ---- opening and closing
    // mdVIEW opens with no key allocated; mdEDIT and mdADD open and take the
    // highest key of all rows; any other mode leaves the dataset closed. The
    // save points are reset in every mode.
    void Open(TZMode AMode, const QString &AIndexFieldNames);
    void Close();

    // ---- positioning and filters
    void Load_CD();
    void Goto_CD();
    void Load_Bookmark();
    void UnLoad_Bookmark();
    void GotoBookmark();
    void Load_Filter(qint32 AFieldValue);
    void Load_FilterFields(const QStringList &AFields);
    void Load_MultiFilter(const QList<qint32> &AValues);
    // One "(column=value)" term per multi-filter column joined by " AND ";
    // with no columns the filter stays as it is.
    void ZSetMultiFilter(const QList<qint32> &AValues);
    void UnLoad_Filter();
    void Save_Filter();
    void Rest_Filter();

    // ---- rows
    bool NoEmpty() const;
    int GetCount() const;
    // Inserts a row of values in column order. The caller puts ZNext_MaxCD
    // into the key column; a key-corrected wrapper then takes that key as
    // its highest and as CD. The highest key never stays below a key
    // inserted here, so the next one allocated is always new.
    void InsertRecord(const QVariantList &AValues);
    void Delete();
    // Disables the controls unless they are disabled already, so that one
    // ReEnableControls undoes it.
    void DisableControls();
    void ReEnableControls();

    // ---- save points: levels 1 to 4; level 0 is the state after Open
    void LoadSavePoint(qint32 ASavePointLevel);
    void UndoToSavePoint(qint32 ASavePointLevel);
    void UndoToLastSavePoint();
    bool IsChangeAfterSavePoint(qint32 ASavePointLevel) const;
    bool IsChangeAfterSavePoint() const;
    qint32 SavePointLevel() const { return FSavePointLevel; }

    // ---- keys: odd in the basic local registry, even in every other one,
    // consecutive for default wrappers
    void ZLoad_MaxCD(qint32 AValue) { FMaxCD = AValue; }
    qint32 ZNext_MaxCD() const { return ZNext_CD(FMaxCD); }
    qint32 ZNext_CD(qint32 ACD) const;

    // ---- audit columns and save support
    // Stamps the current row with the change date and user, and an inserted
    // row also with its creation date, creating user and database.
    void Load_SuppInfo(SDate ASDate, qint16 AUserCd, qint32 ADBCD, TUpdateStatus AUpdateStatus);
    // Writes the key of a new patient into the first two columns of all rows.
    void ZCorrect_DBCD_Patient(qint32 ADBCD, qint32 APatientCD);

    // ---- supplementary values of the Z-data table; -1 means none
    qint32 ZGet_Data_ZValue(qint16 ADsCD, qint16 ATreatCD, qint16 APrepCD, qint16 ARefCD);
    void ZSet_Data_ZValue(qint32 ADBCD, qint32 ACD, qint16 ADsCD, qint16 ATreatCD, qint16 APrepCD, qint16 ARefCD,
                          qint32 AZValue);

    // ---- properties
    TZClientDataSet *CDS() const { return FCDS; }
    TZVocTree *ZVoc() const { return FZVoc; }
    int Count() const { return GetCount(); }
    TField *Field_Key() const { return FField_Key; }
    TField *Field_Cond() const { return FField_Cond; }
    qint32 ZMaxCD() const { return FMaxCD; }
    bool ZIsDefaultMaxCD() const { return FIsDefaultMaxCD; }
    bool ZIsBasicLocDB() const { return FIsBasicLocDB; }
    bool ZIsChange() const;

    // The remembered key of the current record.
    qint32 CD = 0;

private:
    qint32 SavePointCount(qint32 level) const;
    qint32 MaxKeyOfAllRows();
    void SetFilterState(const TZFilterInfo &state);
    TZFilterInfo FilterState() const;

    QPointer<TZClientDataSet> FCDS;
    TZVocTree *FZVoc = nullptr;
    QPointer<TDBGrid> FDBGrid;
    QPointer<TDataSetTableModel> FDataSource;
    QString FKeyField;
    QString FFilterField;
    QString FCondField;
    QStringList FFilterFields;
    TField *FField_Key = nullptr;
    TField *FField_Cond = nullptr;
    bool FKeyCorrected = false;
    std::array<qint32, 4> FSavePoints{};
    qint32 FSavePointLevel = 0;
    TBookmark FBookMark = 0;
    QString FSDateField;
    TField *FField_SDate = nullptr;
    bool FIsSuppInfo = false;
    TField *FField_AddSDate = nullptr;
    TField *FField_UserCd = nullptr;
    TField *FField_AddUserCd = nullptr;
    TField *FField_DBCD = nullptr;
    bool FIsBasicLocDB = false;
    bool FIsDefaultMaxCD = false;
    qint32 FMaxCD = 0;
    TZFilterInfo FFilterInfo;
};

// The change packet of a wrapper's dataset for a save call, null when it has
// no changes. With AIsStamp every changed or inserted row is stamped first
// (hidden rows included).
QVariant ZGetStampedDelta(TZCDSInfo *ACDSInfo, SDate ASDate, qint16 AUserCd, bool AIsStamp, qint32 ADBCD);

// The free-text supplement of a hospitalisation, packed into one 8-bit
// string column: a length byte followed by the Windows-1251 text.
class TZHospSuppInfo
{
public:
    void LoadFromString(const QByteArray &AString, bool AZIsNull);
    QByteArray GetDataAsString() const;
    void Clear();
    bool IsEmpty() const { return Singularity.isEmpty(); }
    bool ZIsNull() const { return FZIsNull; }

    QString Singularity;

private:
    bool FZIsNull = false;
};
