#pragma once
// User references: the small coded lists that registry users maintain
// themselves (insurance companies, districts, settlements, institutions,
// surgeons, supplementary drugs, district registries, treating doctors,
// laboratories and the stored templates of queries and analytic tables).
// Each reference reads the rows of its provider dataset into a small string
// vocabulary, from which combo boxes and texts of the card are filled; the
// reference editors change the same dataset and send its pending changes to
// the server in one call.
#include "foundation/TZCheckedVocTree.h"
#include "foundation/TZSVoc.h"
#include "foundation/ZEditModes.h"
#include "platform/core/TZResult.h"
#include "platform/remote/DispCatalogue.h"
#include <QList>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

class IAppServer;
class TClientDataSet;
class TField;
class TZClientDataSet;
class TZComboBox;

// Kind of stored template.
enum TZRUDataTp { rudtNone, rudtQLT, rudtQLT_Supp, rudtQLT_FS, rudtQLT_Slice };

enum TZAlignment { taLeftJustify, taRightJustify, taCenter };

class TZRefUser : public TZSVoc
{
public:
    TZRefUser(qint32 AID_RU, const QString &AZCaption, const QString &AID_RUCaption, const QString &AID_RUAddCaption,
              const QString &AColumn_Name_Title, const QString &ALabel_Id, TZClientDataSet *AClientDataSet,
              IAppServer *ARemoteServer, const QString &AProviderName, bool AZIsBegID, TZAlignment AZAlignment_ID,
              bool AZSorted, TZSortType AZDefaultSortType, qint32 AZHelpContext, IAppServer *AVmServer,
              bool AIsSuppInfo);
    ~TZRefUser() override;

    // ---- loading
    // Reads every row of the dataset (opened from the provider, or from a
    // system-data packet when AVmSrSysDataIndex >= 0, with the filter while
    // it is open) into the vocabulary; the dataset is closed again.
    virtual void Load(bool AVmServer_dont_use, const QString &AFilter, qint32 AVmSrSysDataIndex);
    virtual void Open(bool AVmServer_dont_use);
    virtual void Close();
    // Undoes every disabling of the dataset's controls (Close leaves them
    // disabled), so that the views over the rows follow them again.
    void ReEnableControls() const;
    // Copies every item into a vocabulary tree, one root each, coded by
    // the items' codes; the second form puts them under one new root.
    void LoadToZVoc(TZCheckedVocTree &AZVoc, TZTypeVisibleId AZTypeVisibleId,
                    const TZVocItemInfoClass &ADataClassType = {}) const;
    void LoadToZVocAndAddRoot(TZCheckedVocTree &AZVoc, TZTypeVisibleId AZTypeVisibleId,
                              const TZVocItemInfoClass &ADataClassType, const QString &ARootText,
                              const QString &ARootID) const;
    // Fills the vocabulary from texts and their codes, without the server.
    void LoadFromStringList(const QStringList &AStrings, const QList<qint32> &ACodes, bool AIsId,
                            bool AIsSupplementZero);

    // ---- changes
    // The next code for a new row, from the server; a refusal carries the
    // server's text as an error.
    TZValueResult<qint32> GetNewCounterKey();
    // Sends the dataset's pending changes in one call (done also when there
    // was nothing to send); a refusal carries the server's text as an error
    // and drops the changes, the open rows read again as the server stores
    // them, so that nothing refused is shown as done or sent a second time.
    TZResult ZApplyUpdatesRU();
    // The same, and ATaken follows when the server took changes (none sent:
    // nothing follows).
    TZResult ZApplyUpdatesThen(const std::function<void()> &ATaken);
    // The same for a window that goes on showing the rows: taken or
    // refused, the open rows are read again as the server stores them.
    TZResult ZApplyUpdatesAndRefresh();
    // The closing step of an editor that accepted its changes: applies them
    // and, when the server took them, drops the dataset's change log (its
    // rows are the server's now) and reloads the reference from the server.
    TZResult ZApplyUpdatesAndReload();
    // The codes of the rows inserted and deleted since the rows were read:
    // each a numeric array of 32-bit integers, left untouched when there is
    // no such row.
    void Load_CorrectionInfo(QVariant &AInsertCodes, QVariant &ADeleteCodes) const;
    // The codes of the rows changed, added or deleted since the rows were
    // read, each once.
    QList<qint32> ChangedCodes() const;

    // ---- properties
    qint32 ID_RU() const { return FID_RU; }
    TZClientDataSet *ZCDS() const { return FCDS; }
    QString ProviderName() const { return FProviderName; }
    bool IsSuppInfo() const { return FIsSuppInfo; }
    bool ZIsSortID() const { return FZIsSortID; }
    void SetZIsSortID(bool value) { FZIsSortID = value; }
    bool ZIsBegID() const { return FZIsBegID; }
    TZAlignment ZAlignment_ID() const { return FZAlignment_ID; }
    QString Column_Name_Title() const { return FColumn_Name_Title; }
    QString Label_Id() const { return FLabel_Id; }
    qint32 ZHelpContext() const { return FZHelpContext; }
    bool ZIsZRef() const { return FIsZRef; }
    QString Filter() const { return FFilter; }
    TZRUDataTp ZRUDataTp() const;
    // The Tp of a new template row of this reference.
    qint16 ZField_Tp() const;

    TField *Field_CD() const { return FField_CD; }
    TField *Field_Name() const { return FField_Name; }
    TField *Field_ID() const { return FField_ID; }
    TField *Field_DBCD() const { return FField_DBCD; }
    TField *Field_SDate() const { return FField_SDate; }
    TField *Field_AddSDate() const { return FField_AddSDate; }
    TField *Field_UserCd() const { return FField_UserCd; }
    TField *Field_AddUserCd() const { return FField_AddUserCd; }

    QString ID_RUCaption;
    QString ID_RUAddCaption;
    // The rows were changed through an editor since a consumer reset it.
    bool Modified = false;

protected:
    // The line info of a new item.
    virtual std::unique_ptr<TZLVocRefCBItemInfo> NewItemInfo() const;
    // Fills an item's line info from the current row.
    virtual void LoadItemInfo(TZLVocRefCBItemInfo &AInfo);
    // The server method that applies this reference's changes.
    virtual qint32 ApplyDispId() const { return ZDisp::RefUser_Apply; }
    virtual qint32 NewCounterKeyDispId() const { return ZDisp::RefUser_NewCounterKey; }
    TField *OptionalField(const QString &name) const;
    TField *RequiredField(const QString &name) const;
    bool VmServer_dont_use() const { return FVmServer_dont_use; }
    IAppServer *VmServer() const { return FVmServer; }
    IAppServer *RemoteServer() const { return FRemoteServer; }

    bool FIsZRef = false;

private:
    void OpenFromSysData();
    void ApplyFilter();
    void ReadStoredRows();

    IAppServer *FVmServer;
    qint32 FID_RU;
    TZClientDataSet *FCDS;
    IAppServer *FRemoteServer;
    QString FProviderName;
    bool FIsSuppInfo;
    TField *FField_DBCD = nullptr;
    TField *FField_SDate = nullptr;
    TField *FField_AddSDate = nullptr;
    TField *FField_UserCd = nullptr;
    TField *FField_AddUserCd = nullptr;
    TField *FField_CD = nullptr;
    TField *FField_Name = nullptr;
    TField *FField_ID = nullptr;
    bool FZIsSortID;
    bool FZIsBegID;
    TZAlignment FZAlignment_ID;
    QString FColumn_Name_Title;
    QString FLabel_Id;
    qint32 FZHelpContext;
    QString FFilter;
    qint32 FVmSrSysDataIndex = -1;
    bool FIsVmSrSysData = false;
    bool FVmServer_dont_use = false;
};

// A reference whose rows have a type and a running number per type; the
// code text of a row is a prefix by type and the number (supplementary drugs).
class TZRefUserExt : public TZRefUser
{
public:
    using TZRefUser::TZRefUser;

    // Binds the types vocabulary and the vocabulary of code prefixes by type
    // (none: plain numbers); the next numbers are not yet known.
    void Load_ZSVoc_TpAndId(TZSVoc *AZSVoc_TP, TZSVoc *AZSVoc_ID);
    void Load_ZComboBox_TP(TZComboBox *AZComboBox_TP);
    // The next free number of every type; the dataset must be open.
    void Load_NewIdNumbers();
    void Load_NewIdNumberOfTp(qint16 ATP);
    qint16 GetNewIdNumberOfTp(qint16 ATP) const;
    QString GetId(qint16 ATP, qint16 AIdNumber) const;
    QString GetNewIdOfTp(qint16 ATP) const { return GetId(ATP, GetNewIdNumberOfTp(ATP)); }

    TZSVoc *ZSVoc_TP() const { return FZSVoc_TP; }
    TField *Field_TP() const;
    // No caller in this program; kept as part of the unit's named interface.
    TField *Field_IdNumber() const;

protected:
    void LoadItemInfo(TZLVocRefCBItemInfo &AInfo) override;

private:
    TZSVoc *FZSVoc_TP = nullptr;
    TZSVoc *FZSVoc_ID = nullptr;
    QList<qint16> FNewIdNumbers;
};

// Stored templates: rows of a kind (Tp) with a running number and the
// template's contents in DataVL.
class TZRefUserExtWithData : public TZRefUserExt
{
public:
    using TZRefUserExt::TZRefUserExt;

    // As the base, only the items of the codes (all for none); with
    // AIsDataVL each node's VL is the data string of its item.
    void LoadToZVoc(TZCheckedVocTree &AZVoc, TZTypeVisibleId AZTypeVisibleId, const QList<qint32> &ACodes,
                    bool AIsDataVL, const TZVocItemInfoClass &ADataClassType = {}) const;
    using TZRefUser::LoadToZVoc;
    // The data string of the item with that code (empty when absent).
    QByteArray Get_DataVL(qint32 AOutCd) const;
    // Replaces the data string of the item; nothing when absent.
    void Load_DataVL(qint32 AOutCd, const QByteArray &ADataVL);
    // The first item whose data string equals ADataVL, with its ID and text.
    bool Find_DataVL(const QByteArray &ADataVL, QString &AID, QString &AText) const;
    // The next free IdNumber among the rows of the open dataset's view.
    void Load_NewIdNumber();
    qint16 ZNewIdNumber() const { return FZNewIdNumber; }
    // SuppInfo of the current row; 0 without the column.
    // No caller in this program; kept as part of the unit's named interface.
    qint32 ZSuppInfo() const;
    TField *Field_DataVL() const;

    // The supplementary blob of a row on the server; a refusal carries the
    // server's text for the user's information.
    TZValueResult<QByteArray> Load_SuppDataVL(qint32 ACD);
    TZResult Save_SuppDataVL(qint32 ACD, const QByteArray &ASuppDataVL);

protected:
    std::unique_ptr<TZLVocRefCBItemInfo> NewItemInfo() const override;
    void LoadItemInfo(TZLVocRefCBItemInfo &AInfo) override;

private:
    const TZLVocItemData *ItemOfOutCd(qint32 AOutCd) const;

    qint16 FZNewIdNumber = 1;
};

// The district registries, with the dataset of the districts that belong to
// the current registry.
class TZRefUserLocDB : public TZRefUser
{
public:
    TZRefUserLocDB(qint32 AID_RU, const QString &AZCaption, const QString &AID_RUCaption,
                   const QString &AID_RUAddCaption, const QString &AColumn_Name_Title, const QString &ALabel_Id,
                   TZClientDataSet *AClientDataSet, IAppServer *ARemoteServer, const QString &AProviderName,
                   bool AZIsBegID, TZAlignment AZAlignment_ID, bool AZSorted, TZSortType AZDefaultSortType,
                   qint32 AZHelpContext, IAppServer *AVmServer, bool AIsSuppInfo, TZClientDataSet *AClientDataSet_Area,
                   const QString &AProviderName_Area);

    void Open(bool AVmServer_dont_use) override;
    void Close() override;
    void Activate_AreaFilter();
    void Deactivate_AreaFilter();
    // The districts dataset shows the districts of the current registry.
    void Load_AreaFilter();

    TZClientDataSet *ZClientDataSet_Area() const { return FZClientDataSet_Area; }

private:
    TZClientDataSet *FZClientDataSet_Area;
    QString FProviderName_Area;
};

// A reference whose rows carry an integer datum (districts: the district
// registry they belong to), with the vocabulary of its values.
class TZRefUserWithInfo : public TZRefUser
{
public:
    TZRefUserWithInfo(qint32 AID_RU, const QString &AZCaption, const QString &AID_RUCaption,
                      const QString &AID_RUAddCaption, const QString &AColumn_Name_Title, const QString &ALabel_Id,
                      TZClientDataSet *AClientDataSet, IAppServer *ARemoteServer, const QString &AProviderName,
                      bool AZIsBegID, TZAlignment AZAlignment_ID, bool AZSorted, TZSortType AZDefaultSortType,
                      qint32 AZHelpContext, IAppServer *AVmServer, bool AIsSuppInfo, const QString &AInfoField,
                      const QString &AZ_InfoField, const QString &AZ_Info_DisplayLabel,
                      const QString &AZID_RU_Label_Data_Caption, TZSVoc *AZSVoc_Info);

    // Reloads with only the rows whose datum equals the value.
    void Load_Only(qint32 ADataVL);
    void Load_ZComboBox_Info(TZComboBox *AZComboBox);
    // Codes of the items whose datum equals the value, joined by ",".
    QString Get_Codes_Comma_Delimiter(qint32 ADataVL) const;

    TField *Field_Info() const { return FField_Info; }
    QString Field_Z_Info_DisplayLabel() const { return FField_Z_Info_DisplayLabel; }
    QString ZID_RU_Label_Data_Caption() const { return FZID_RU_Label_Data_Caption; }

protected:
    std::unique_ptr<TZLVocRefCBItemInfo> NewItemInfo() const override;
    void LoadItemInfo(TZLVocRefCBItemInfo &AInfo) override;

private:
    TField *FField_Info;
    QString FField_Z_Info_DisplayLabel;
    QString FZID_RU_Label_Data_Caption;
    TZSVoc *FZSVoc_Info;
};

// The treating doctors: reference 1 of the local database, whose rows the
// server prepares between the open and close calls.
class TZRefUser_ZREF : public TZRefUser
{
public:
    // AID_RU_And_LocDBCD: the reference number in the low 16 bits, this
    // database's local registry code in the high 16 bits.
    TZRefUser_ZREF(qint32 AID_RU_And_LocDBCD, const QString &AZCaption, const QString &AID_RUCaption,
                   const QString &AID_RUAddCaption, const QString &AColumn_Name_Title, const QString &ALabel_Id,
                   TZClientDataSet *AClientDataSet, IAppServer *ARemoteServer, const QString &AProviderName,
                   bool AZIsBegID, TZAlignment AZAlignment_ID, bool AZSorted, TZSortType AZDefaultSortType,
                   qint32 AZHelpContext, IAppServer *AVmServer, bool AIsSuppInfo);

    void Open(bool AVmServer_dont_use) override;
    void Close() override;
    qint16 LocDBCD() const { return FLocDBCD; }

protected:
    void LoadItemInfo(TZLVocRefCBItemInfo &AInfo) override;
    qint32 ApplyDispId() const override { return ZDisp::RefUserZRef_Apply; }
    qint32 NewCounterKeyDispId() const override { return ZDisp::RefUserZRef_NewCounterKey; }

private:
    qint16 FLocDBCD;
    TField *FField_LocDBCD;
};

// ---- the catalogue of references

// The client datasets the references read, each with its own columns.
enum TZRefUserDataSet { rdsRU, rdsZArea, rdsRUExt, rdsQLT, rdsQLT_Test, rdsZTMPS_EXT, rdsZRef };

enum TZRefUserClass {
    rucRefUser,
    rucWithInfo,
    rucExt,
    rucExtWithData,
    rucLocDB,
    rucZRef,
};

struct TZRefUserEntry
{
    qint32 Number; // the reference number (the treating doctors: 1 of the local database)
    TZRefUserClass Class;
    QString ZCaption; // plural title, the editor's title
    QString ID_RUCaption;
    QString AddCaption; // "новый", "новая", "новое"
    QString NameTitle;  // title of the name column
    TZRefUserDataSet DataSet;
    QString ProviderName;
    bool Sorted;
    TZSortType SortType;
    bool IsBegID;
    TZAlignment AlignmentID;
    bool IsSuppInfo;
    QString Filter;      // the rows of this reference among those of its provider
    qint32 SysDataIndex; // -1, or the system-data packet the rows are read from
    QString MenuItem;    // main-menu item of the editor, empty for none
    QString Label_Id;    // caption of the code field, empty = "Код:"
};

// Every reference of the program in catalogue order; the districts (2)
// appear once, the object of the local districts is made from the same entry.
const QList<TZRefUserEntry> &ZRefUserCatalogue();
const TZRefUserEntry *ZFindRefUserEntry(qint32 number, bool isZRef = false);

// Declares the columns of a reference dataset (the dataset must be closed).
void ZDeclareRefUserFields(TClientDataSet *dataSet, TZRefUserDataSet kind);

// Creates the reference of a catalogue entry over its dataset. The
// district registries need the districts dataset; the districts the
// vocabulary of registries; the treating doctors this database's local
// registry code.
std::unique_ptr<TZRefUser> ZCreateRefUser(const TZRefUserEntry &entry, TZClientDataSet *dataSet, IAppServer *server,
                                          qint32 helpContext, qint16 locDBCD = 0,
                                          TZClientDataSet *areaDataSet = nullptr, TZSVoc *infoVoc = nullptr);

// ---- routines

// The first code not taken in an integer column, counted from AStart (1
// when 0) over the rows of the dataset (all of them unless AKeepFilter).
qint32 ZFirstFreeFieldValue(TClientDataSet *ADataSet, qint32 AStart, const QString &AFieldName, bool AKeepFilter);
// The code of a row added on the client: the first free code of the
// reference's rows, refused when every code its rows may take is used (a
// district's code ends at 127, every other at the 16-bit limit).
TZValueResult<qint32> ZFirstFreeCode(const TZRefUser &ARefUser);
// The data string of a formula template: the formula text and, when there
// is one, the SQL text, each as a Z2-string.
QByteArray ZFormulaToDataVL(const QString &AFormulaText, const QByteArray &ASQLText);
// The formula text at the start of a formula template's data string.
QByteArray ZFormulaOfDataVL(const QByteArray &ADataVL);

// ---- delete mode
// While one user holds the server's delete mode, rows of references may be
// deleted and no one else can edit patient data. Returns the server's
// result code.
qint32 ZDeleteMode_On(IAppServer *server);
void ZDeleteMode_Off(IAppServer *server);
// The message for a refused delete mode; empty for codes shown without one.
QString ZDeleteModeRefusalText(qint32 code);

// Whether the reference's current row may be deleted: the empty template
// never; a row of a reference of the registry's own codes (AIsZRef) is
// deleted on the server by this very call, which refuses with its reason;
// any other row only while no patient's card refers to it.
TZResult ZRefUserCanDeleteRow(IAppServer *AServer, const TZRefUser &ARefUser, bool AIsZRef);

// The mode a reference may be opened in by this user in this database: some
// references are kept by the main registry only, two by its administrator.
TZMode ZRefUserMode(const TZRefUser &ARefUser, TZMode AMode, bool AIsBasicLocDB, bool AIsAdminLogin);
