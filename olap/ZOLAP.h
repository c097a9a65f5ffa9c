#pragma once
// The fields of an analytic table: the description of one field with its
// SQL expression, dataset field, caption rules and column presentation, and
// the field list that binds the descriptions to one client dataset and, when
// given, one cube, creating the caption and parent fields the cube shows.
#include "olap/ZOLAP_Const.h"
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class TClientDataSet;
class TField;
class TZVocTree;
class TfcCube;

enum TAlignment : quint8 { taLeftJustify, taRightJustify, taCenter };

// Column presentation of a field.
struct TZFSInfo
{
    TAlignment Alignment = taCenter;
    bool ScaleEnabled = true;
    qint32 DefaultWidth = -1;
    qint32 MinWidth = -1;
    qint32 MaxWidth = -1;

    void Clear() { *this = TZFSInfo(); }
    void Load(TAlignment alignment, bool scaleEnabled, qint32 defaultWidth, qint32 minWidth, qint32 maxWidth);
};

// The caption of a code, and the parent code of a code.
using TZFunc_CalcField = std::function<void(qint32 code, QString &caption)>;
using TZFunc_GetParent = std::function<qint32(qint32 code)>;

// Table numbers of the set a field's SQL reads (bit n for table n).
constexpr quint16 ZOLAP_Table_Ds = 3;

class TZOLAP_Info
{
public:
    TZOLAP_Info() = default;
    TZOLAP_Info(const TZOLAP_Info &) = delete;
    TZOLAP_Info &operator=(const TZOLAP_Info &) = delete;

    // Empties the three names and drops the parent kinds.
    void Clear();
    // Copies the names, the sort number, the flags, the callbacks and the
    // parent-caption label; not the size, tables, presentation, bound
    // field, source, position or code.
    void Assign(const TZOLAP_Info &source);

    // Every property reads and writes. The setters other than SetIsParent
    // and SetCalcSrcInfo: no caller in this program; kept as part of the
    // unit's named interface.
    const QString &FieldName() const { return FFieldName; }
    void SetFieldName(const QString &value) { FFieldName = value; }
    const QString &FullFieldName() const { return FFullFieldName; }
    void SetFullFieldName(const QString &value) { FFullFieldName = value; }
    const QString &FieldLabel() const { return FFieldLabel; }
    void SetFieldLabel(const QString &value) { FFieldLabel = value; }
    bool IsRate() const { return FIsRate; }
    void SetIsRate(bool value) { FIsRate = value; }
    bool IsHide() const { return FIsHide; }
    void SetIsHide(bool value) { FIsHide = value; }
    bool HasCalc() const { return FHasCalc; }
    void SetHasCalc(bool value) { FHasCalc = value; }
    bool HasParent() const { return FHasParent; }
    void SetHasParent(bool value) { FHasParent = value; }
    bool IsCalc() const { return FIsCalc; }
    bool IsParent() const { return FIsParent; }
    void SetIsParent(bool value) { FIsParent = value; }
    bool IsCalcParent() const { return FIsCalcParent; }
    void SetIsCalcParent(bool value) { FIsCalcParent = value; }
    // Not a column of its own: hidden, a parent code, or the raw code of a
    // field shown through its caption field (a patient's key beside its
    // registration number, an age beside its caption).
    bool IsHiddenColumn() const { return FIsHide || FIsParent || (FHasCalc && !FIsCalc); }
    const TZFSInfo &FSInfo() const { return FFSInfo; }
    void SetFSInfo(const TZFSInfo &value) { FFSInfo = value; }
    quint16 TableEnumSet() const { return FTableEnumSet; }
    void SetTableEnumSet(quint16 value) { FTableEnumSet = value; }
    const TZFunc_CalcField &Func_CalcField() const { return FFunc_CalcField; }
    void SetFunc_CalcField(const TZFunc_CalcField &value) { FFunc_CalcField = value; }
    const TZFunc_GetParent &Func_GetParent() const { return FFunc_GetParent; }
    void SetFunc_GetParent(const TZFunc_GetParent &value) { FFunc_GetParent = value; }
    const TZFunc_CalcField &Func_GetCalcParent() const { return FFunc_GetCalcParent; }
    void SetFunc_GetCalcParent(const TZFunc_CalcField &value) { FFunc_GetCalcParent = value; }
    const QString &CalcParentLabel() const { return FCalcParentLabel; }
    const TZOLAP_Info *CalcSrcInfo() const { return FCalcSrcInfo; }
    void SetCalcSrcInfo(const TZOLAP_Info *value) { FCalcSrcInfo = value; }
    qint32 ZAbsoluteIndex() const { return FAbsoluteIndex; }
    void SetZAbsoluteIndex(qint32 value) { FAbsoluteIndex = value; }
    qint32 ZSize() const { return FSize; }
    void SetZSize(qint32 value) { FSize = value; }
    // FSize when set, else the bound field's size, else 0.
    qint32 ZDataSize() const;
    TField *Field() const { return FField; }
    qint32 SortNum() const { return FSortNum; }
    quint8 OLAP_FS() const { return FOLAP_FS; }

private:
    friend class TZOLAP;

    QString FFieldName;
    QString FFullFieldName;
    QString FFieldLabel;
    bool FIsRate = false;
    bool FIsHide = false;
    bool FHasParent = false;
    bool FHasCalc = false;
    bool FIsCalc = false;
    bool FIsParent = false;
    bool FIsCalcParent = false;
    qint32 FSize = 0;
    TZFunc_CalcField FFunc_CalcField;
    TZFunc_GetParent FFunc_GetParent;
    TZFunc_CalcField FFunc_GetCalcParent;
    QString FCalcParentLabel;
    TField *FField = nullptr;
    const TZOLAP_Info *FCalcSrcInfo = nullptr;
    qint32 FSortNum = 0;
    quint16 FTableEnumSet = 0;
    TZFSInfo FFSInfo;
    qint32 FAbsoluteIndex = 0;
    quint8 FOLAP_FS = 0;
};

// A column of the export: the dataset field name and its SQL expression,
// as 8-bit SQL text.
struct TZFieldsA
{
    QByteArray Name;
    QByteArray FullName;
};
using TZFieldsAA = QList<TZFieldsA>;

// Everything a catalogue row gives to TZOLAP::Add.
struct TZOLAP_FieldDef
{
    int Code = 0;
    QString FieldName;
    QString FullFieldName;
    QString FieldLabel;
    qint32 SortNum = 0;
    bool IsRate = false;
    bool IsHide = false;
    bool HasParent = false;
    bool HasCalc = false;
    quint16 TableEnumSet = 0;
    TZFSInfo FSInfo;
    qint32 Size = 0;
    TZFunc_CalcField Func_CalcField;
    TZFunc_GetParent Func_GetParent;
    TZFunc_CalcField Func_GetCalcParent;
    QString CalcParentLabel;
};

class TZOLAP
{
public:
    // The dataset and the cube are not owned; the cube may be null.
    TZOLAP(TClientDataSet *cds, TfcCube *cube);
    ~TZOLAP();
    TZOLAP(const TZOLAP &) = delete;
    TZOLAP &operator=(const TZOLAP &) = delete;

    int Count() const { return int(FFields.size()); }
    TZOLAP_Info *Fields(int index) const { return FFields[size_t(index)].get(); }
    const QByteArray &SQLText() const { return FSQLText; }
    bool DsFieldsIsSelected() const { return FDsFieldsIsSelected; }
    TClientDataSet *CDS() const { return FCDS; }
    TfcCube *Cube() const { return FCube; }

    // Removes every field from the dataset, frees the descriptions, unbinds
    // the field tree and forgets that diagnosis fields were chosen.
    void Clear();
    // With loadInfo set, Add takes each field's tree position from the tree.
    void Load_ZVoc_Src(const TZVocTree *zvoc, bool loadInfo);
    void Clear_ZVoc_Src();

    // Adds the description of a field whose code is in the set; nullptr
    // (and nothing added) otherwise.
    TZOLAP_Info *Add(const TZOLAP_FS_SET &fs, const TZOLAP_FieldDef &def);
    // Index of the first field of that name in any letter case; -1 when none.
    int Find_Name(const QString &fieldName) const;

    // After the server has prepared the query: creates the dataset's
    // fields, binds the descriptions (a column missing from the result
    // raises), sorts them and adds the caption and parent fields.
    void Load(bool fieldTypeChecked);
    void Open();
    // Closes the dataset and clears the list.
    void Close();
    void Cube_Open();
    void Cube_Close();
    // Fills the calculated fields of the record being calculated.
    void DoOnCalcFields();

    // Every field that is neither a value field nor calculated, in order.
    void Load_ExportFields(TZFieldsAA &exportFields) const;
    // The condition over the patient (Z_2) and the diagnosis (Z_3) that a
    // rate's grouped count keeps its rows by; empty for every row.
    void SetRateCaseCondition(const QByteArray &condition) { FRateCaseCondition = condition; }
    // The SELECT text of the table (kept in SQLText); rewrites the filter.
    void Load_SQL(QByteArray &sqlText_Filter, bool needValue1, bool needValue2, bool needValue3, bool needValue_VPK,
                  bool isDsInfo_OLAP, const QByteArray &yearField, const QByteArray &ageField);

    void Sort_Fields();

private:
    void Bind_Fields();
    void Create_CalcFields();
    TZOLAP_Info *Create_CalcField(const TZOLAP_Info *source, const QString &prefix, bool isInteger);
    void Load_Labels();

    TClientDataSet *FCDS;
    TfcCube *FCube;
    std::vector<std::unique_ptr<TZOLAP_Info>> FFields;
    QByteArray FSQLText;
    QByteArray FRateCaseCondition;
    const TZVocTree *FZVoc_Src = nullptr;
    bool FLoad_ZVoc_Src_Info = false;
    bool FDsFieldsIsSelected = false;
    bool FFieldTypeChecked = false;
};
