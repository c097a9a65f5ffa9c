#pragma once
// The dataset wrapper of every provider dataset of the card, the working list
// and the administration forms: opening in an editor mode, narrowing to the
// rows of a parent, the remembered record, save points over the change log,
// the client-side keys of new rows, the audit columns stamped at save time
// and the supplementary values of the Z-data table. The rows, the change log
// and the undo live in the wrapped dataset; the wrapper only steers it.
// Also the packed supplement text of a hospitalisation.
#include "foundation/CommDX.h"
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
                   const QString &AKeyField, const QString &AFilterField, const QString &ACondFilter,
                   TZVocTree *AZVoc, bool AKeyCorrected, TDataSetTableModel *ADataSource, TDBGrid *ADBGrid,
                   const QString &ASDateField);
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

// ==================================================================== the
// class-less routines every editor shares: combo boxes and fields, numbers,
// key filters, input checks, required fields, enabling by mode, lists and
// dataset rows, the vocabulary callbacks of the server and the edit
// bracket of the user references.

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;
class QScrollArea;
class QTabWidget;
class QWidget;
class TZComboBox;
class TZCustomMaskEdit;
class TZSVoc;
class TZSysInfo;
class TZUserInfo;

// ---- the session's global objects that these routines read; the start-up
// loader sets them, none until then.
extern TZUserInfo *&ZUserInfo;
extern TZSysInfo *&ZSysInfo;
// The main form's loaded form groups, one bit each (bit 0 the patient card).
extern quint16 ZLoadedGroups;
// Fixed codes of the sex ("01/08") and registration-type ("01/19")
// vocabularies, found by their texts at start-up; -1 for none.
extern qint32 ZCD_Sex_Male;
extern qint32 ZCD_Sex_Female;
extern qint32 ZCD_Sex_Unknown;
extern qint32 ZCD_RegTp_AliveFirst;   // "при жизни, впервые"
extern qint32 ZCD_RegTp_DeadNotKnown; // "посмертно, ранее нигде не состоял"

// The forced process-wide separators: dates "." and decimals ",".
inline constexpr QChar ZDecimalSeparator = QLatin1Char(',');

// ---- small vocabularies of the session by the ID of their node in the
// system vocabulary ("01/08"), registered by the start-up loader, and the
// one of the regions, which is filled from the regions vocabulary.
void ZSetSVoc(const QByteArray &AID, TZSVoc *ASVoc);
TZSVoc *ZSVoc(const QByteArray &AID);
void ZClearSVocs();
extern TZSVoc *ZSVocRegion;
// Every small vocabulary makes its item texts again with the user's code
// visibility; a few always hide their codes.
void ZReloadSVocItems();
// The name of the system data's region.
QString ZGetRegionName();

// ---- combo boxes, fields and small texts
int ZCB_IndexOfCode(const TZComboBox *AComboBox, qint32 ACode);
int ZCB_IndexOfFieldValue(const TZComboBox *AComboBox, const TField *AField);
qint32 ZCB_GetCode(const TZComboBox *AComboBox);
QString ZSVocTextOfCode(const TZSVoc *ASVoc, qint32 ACode);
QString ZFieldSDateToStr(const QString &AFormat, const TField *AField);
QString ZGetRegInfoMark(qint32 ARegInfo);
QString ZGetSexLetter(qint32 ASex);
// Insurance-certificate number: the 11 digits of "ddd-ddd-ddd-dd"; a text
// with no digit positions filled gives the empty text.
QString ZInsNumFromText(const QString &AText);
QString ZInsNumToText(const QString &ADigits, bool AIsEmptyForNone);
void ZAddAnsiText(QByteArray &AText, const QString &AAdd, const QString &AAdd2 = QString());
void ZBindProvider(TClientDataSet *AClientDataSet, IAppServer *AConnection, const QString &AProviderName);
void ZSetFilter(TClientDataSet *AClientDataSet, const QString &AFilter);
void ZSetFilterInfo(TZFilterInfo &AFilterInfo, const QString &AFilter, bool AFiltered);
// The largest value of the column over the rows the find operations reach
// (the filter text), at least 0; nulls are skipped.
qint32 ZMaxFieldValue(TClientDataSet *AClientDataSet, const QString &AFieldName);
// Whether a row with the key values exists; the cursor stays where it was.
bool ZRecordExists(TClientDataSet *AClientDataSet, const QString &AKeyFields, const QVariant &AKeyValues);
void ZGetEncryptedDelta(TZClientDataSet *AClientDataSet, QVariant &ADelta);

// ---- numbers and texts, with "," as the decimal separator whatever the
// locale. Digits, an optional sign, one "," and an exponent are accepted;
// nothing else ("$hex", blanks inside) is a number.
double ZStrToFloat(const QString &AText);
void ZFloatToStr(QString &AText, double AValue);
void ZFloatToSQL(QString &AText, double AValue);
// A bad text raises EZInputError.
qint32 ZStrToInt(const QString &AText);
void ZIntToStr(qint32 AValue, QString &AText);
qint32 ZStrToIntDef(const QString &AText, const QVariant &ADefault);
void ZIntToStr_NotNeg(qint32 AValue, QString &AText);
void ZIntToStr_NotNull(qint32 AValue, const QVariant &ANullValue, QString &AText);
void ZIntToStr_Min2(qint32 AValue, QString &AText);
// The text converts without an error (the empty text does not).
bool ZIsFloatText(const QString &AText);
bool ZIsIntegerText(const QString &AText);

// ---- key filters of edit controls; a False result drops the key
bool ZKeyPress_Float(const QString &AText, QChar &AKey);
bool ZKeyPress_Integer(const QString &AText, QChar &AKey);
bool ZKeyPress_Digits(QChar &AKey);
void ZKeyPress_Roman(QChar &AKey);
// False for Esc or Enter without modifiers while the list of the active
// combo box is dropped down: the key belongs to the list.
bool ZIsFormKey(QWidget *AActiveControl, int AKey, Qt::KeyboardModifiers AShift);

// ---- input checks
bool ZCheckDecimalDigits(const QString &AText, QChar ASeparator, int AIntDigits, int AFracDigits);
bool ZCheckYear(qint32 AYear, bool AIsShow);
void ZCheckRomanEdits(QWidget *AControl, const QList<QLineEdit *> &AEdits);
bool ZIsOldPassportComplete(QLineEdit *ASerEdit, QLineEdit *ALettersEdit, QLineEdit *ANumEdit);
void ZCheckOldPassport(QLineEdit *ASerEdit, QLineEdit *ALettersEdit, QLineEdit *ANumEdit);
void ZCheckNewPassport(TZCustomMaskEdit *AMaskEdit);
// Beeps, focuses the control when it is enabled, raises EZInputError.
[[noreturn]] void ZRaiseInputError(QWidget *AControl, const QString &AText, qint32 ACode = 0);
bool ZCheckRegDate(qint32 ARegTp, SDate ADateA, SDate ADateB);
qint32 ZGetAgeYears(SDate ABirth, SDate ADate);

// ---- required fields
// The messages of the editors' checks for a field's caption.
QString ZNotFilledText(const QString &ACaption);
QString ZWrongFilledText(const QString &ACaption);
bool ZIsControlEmpty(const QWidget *AControl);
bool ZIsPanelEmpty(const QWidget *APanel);
// True when the control is filled; otherwise the message (when given) as an
// error, the tab sheet made active (when both are given) and the control
// enabled and focused.
bool ZCheckFilled_Page(QWidget *AControl, const QString &AMessage, QTabWidget *APageControl, QWidget *ATabSheet);
bool ZCheckFilled(QWidget *AControl, const QString &AMessage);
bool ZCheckCondition(QWidget *AButton, bool ACondition, const QString &AMessage);

// ---- controls and forms
void ZEnableByMode(TZMode AMode, QWidget *AAdd, QWidget *AEdit, QWidget *AView, QWidget *ADelete, QWidget *AGrid,
                   bool AHasRows, QWidget *AFurther = nullptr);
void ZEnableByMode_Arrays(TZMode AMode, QWidget *AAdd, const QList<QWidget *> &AEditControls,
                          const QList<QWidget *> &AViewControls, QWidget *AEditControl, QWidget *AViewControl,
                          bool AHasRows);
void ZSetEnabled(QWidget *AControl, bool AEnabled);
void ZSetEnabledArray(const QList<QWidget *> &AControls, bool AEnabled);
void ZUncheckRadioButtons(const QList<QRadioButton *> &ARadioButtons);
void ZScrollToActiveControl(QScrollArea *AScrollBox, QWidget *AForm);
bool ZIsComboDroppedDown(QWidget *AForm);
// Enter or double click in a list: Edit when the user edits by default and
// Edit is enabled, else View. Tool buttons are buttons too.
void ZClickDefaultBtn(QAbstractButton *AEditBtn, QAbstractButton *AViewBtn);
void ZClickDefaultToolBtn(QAbstractButton *AEditBtn, QAbstractButton *AViewBtn);
void ZResetActiveControl(QWidget *AForm);
// Drops the keyboard and mouse input still waiting for the window.
void ZClearInputQueue_Wnd(QWidget *AWindow);
bool ZIsFormGroupLoaded(qint32 AGroup);

// ---- lists and dataset rows
void ZCopyList(QList<qint32> &ATarget, const QList<qint32> &ASource);
int ZCompareIntegers(qint32 A, qint32 B);
bool ZIsEqualLists(const QList<qint32> &AList1, const QList<qint32> &AList2);
qint32 ZDeleteFound(TClientDataSet *AClientDataSet);
void ZDeleteDetails(TClientDataSet *AMaster, TClientDataSet *ADetail, const QString &AMasterField,
                    const QString &APrefix, const QString &ADetailField);

// ---- server callbacks of the vocabulary components (through ZAppServer).
// A refusal raises EZRuntimeError, so that a failed load never shows an
// empty vocabulary and a failed save keeps the vocabulary's changes.
QByteArray ZGetVocData(qint32 ADTCD, qint32 ACD);
void ZSaveVocData(qint32 ADTCD, qint32 ACD, const QByteArray &AData);
void ZLoadRTmpData(qint32 ACD, qint32 &ATp, qint32 &AGAccess, QByteArray &AName, QByteArray &AData);
qint32 ZGetRTmpTp(qint32 ACD);

// ---- the server's edit bracket of a user reference (numbers of the
// references); messages are shown here.
bool ZRefUserBeginEdit(qint32 ARefNumber);
bool ZRefUserEndEdit(qint32 ARefNumber);
// The same around the population editor.
bool ZPopBeginEdit();
void ZPopEndEdit();
