/*
 * Turns a table's field choice into dataset fields, cube fields and SQL text. Add keeps one
 * description per code in the chosen set. Load, run once the query is prepared, creates and binds
 * the dataset fields, sorts the descriptions by sort number and appends the caption and parent
 * fields. DoOnCalcFields then fills those fields for each record from their source description's
 * callbacks. Calculated descriptions point at their sources through raw pointers. Sorting moves
 * only the owning pointers, so those links survive until Clear frees everything.
 */
#include "olap/ZOLAP.h"
#include "foundation/TZVocTree.h"
#include "foundation/ZDataSetFields.h"
#include "olap/OLAP_SQL.h"
#include "platform/core/AnsiText.h"
#include "platform/cube/TfcCube.h"
#include "platform/dataset/ClientDataSet.h"
#include <algorithm>

void TZFSInfo::Load(TAlignment alignment, bool scaleEnabled, qint32 defaultWidth, qint32 minWidth, qint32 maxWidth)
{
    Alignment = alignment;
    ScaleEnabled = scaleEnabled;
    DefaultWidth = defaultWidth;
    MinWidth = minWidth;
    MaxWidth = maxWidth;
}

// ---- TZOLAP_Info ------------------------------------------------------------

void TZOLAP_Info::Clear()
{
    FFieldName.clear();
    FFullFieldName.clear();
    FFieldLabel.clear();
    FIsParent = false;
    FIsCalcParent = false;
}

void TZOLAP_Info::Assign(const TZOLAP_Info &source)
{
    FFieldName = source.FFieldName;
    FFullFieldName = source.FFullFieldName;
    FFieldLabel = source.FFieldLabel;
    FSortNum = source.FSortNum;
    FIsRate = source.FIsRate;
    FIsHide = source.FIsHide;
    FHasParent = source.FHasParent;
    FHasCalc = source.FHasCalc;
    FIsCalc = source.FIsCalc;
    FIsParent = source.FIsParent;
    FIsCalcParent = source.FIsCalcParent;
    FFunc_CalcField = source.FFunc_CalcField;
    FFunc_GetParent = source.FFunc_GetParent;
    FFunc_GetCalcParent = source.FFunc_GetCalcParent;
    FCalcParentLabel = source.FCalcParentLabel;
}

qint32 TZOLAP_Info::ZDataSize() const
{
    if (FSize != 0)
        return FSize;
    return FField ? FField->Size() : 0;
}

// ---- TZOLAP -----------------------------------------------------------------

TZOLAP::TZOLAP(TClientDataSet *cds, TfcCube *cube) : FCDS(cds), FCube(cube) {}

TZOLAP::~TZOLAP()
{
    // The dataset outlives the list: no caption field may call back into it.
    if (FCDS)
        Clear();
}

void TZOLAP::Clear()
{
    // Fields can only leave a closed dataset.
    if (FCDS->Active())
        FCDS->Close();
    // The descriptions hold raw pointers to these fields, so the dataset's fields and the list are
    // emptied together.
    FCDS->RemoveAllFields();
    FFields.clear();
    Clear_ZVoc_Src();
    FDsFieldsIsSelected = false;
}

void TZOLAP::Load_ZVoc_Src(const TZVocTree *zvoc, bool loadInfo)
{
    FZVoc_Src = zvoc;
    FLoad_ZVoc_Src_Info = loadInfo;
}

void TZOLAP::Clear_ZVoc_Src()
{
    FZVoc_Src = nullptr;
    FLoad_ZVoc_Src_Info = false;
}

TZOLAP_Info *TZOLAP::Add(const TZOLAP_FS_SET &fs, const TZOLAP_FieldDef &def)
{
    if (!fs.Contains(def.Code))
        return nullptr;
    auto info = std::make_unique<TZOLAP_Info>();
    // Without a tree, or with loadInfo off, the position keeps its default of 0; a code with no
    // node in the tree gets -1.
    if (FZVoc_Src && FLoad_ZVoc_Src_Info) {
        const TZVocNode *node = FZVoc_Src->GetNodeOfCd(def.Code);
        info->FAbsoluteIndex = node ? FZVoc_Src->AbsoluteIndex(node) : -1;
    }
    info->FOLAP_FS = quint8(def.Code);
    info->FFieldName = def.FieldName;
    info->FFullFieldName = def.FullFieldName;
    info->FFieldLabel = def.FieldLabel;
    info->FSortNum = def.SortNum;
    info->FIsRate = def.IsRate;
    info->FIsHide = def.IsHide;
    info->FHasParent = def.HasParent;
    info->FHasCalc = def.HasCalc;
    info->FIsCalc = false;
    info->FTableEnumSet = def.TableEnumSet;
    info->FFSInfo = def.FSInfo;
    info->FSize = def.Size;
    info->FFunc_CalcField = def.Func_CalcField;
    info->FFunc_GetParent = def.Func_GetParent;
    info->FFunc_GetCalcParent = def.Func_GetCalcParent;
    info->FCalcParentLabel = def.CalcParentLabel;
    FFields.push_back(std::move(info));
    // Sticky until Clear: once any field reads table 3 the flag stays true. For example, a
    // TableEnumSet of 0x0008 sets it and 0x0006 does not.
    if (!FDsFieldsIsSelected)
        FDsFieldsIsSelected = (def.TableEnumSet >> ZOLAP_Table_Ds) & 1;
    return FFields.back().get();
}

int TZOLAP::Find_Name(const QString &fieldName) const
{
    for (int i = 0; i < Count(); ++i)
        if (Fields(i)->FFieldName.compare(fieldName, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void TZOLAP::Load(bool fieldTypeChecked)
{
    FFieldTypeChecked = fieldTypeChecked;
    // Automatic calculation stays off while fields are created and bound; Cube_Open turns it on.
    FCDS->SetAutoCalcFields(false);
    ZCreateMissingFields(FCDS);
    Bind_Fields();
    Sort_Fields();
    Create_CalcFields();
    Load_Labels();
}

void TZOLAP::Bind_Fields()
{
    for (const auto &info : FFields)
        info->FField = FCDS->FieldByName(info->FFieldName);
}

void TZOLAP::Sort_Fields()
{
    std::stable_sort(FFields.begin(), FFields.end(),
                     [](const auto &a, const auto &b) { return a->FSortNum < b->FSortNum; });
}

void TZOLAP::Create_CalcFields()
{
    // The count is taken before the loop because Create_CalcField appends, so the new fields are
    // never expanded themselves.
    const int dataCount = Count();
    for (int i = 0; i < dataCount; ++i) {
        const TZOLAP_Info *source = Fields(i);
        if (source->FHasCalc)
            Create_CalcField(source, QStringLiteral("Z_"), false);
        // For a source "Age", this adds the hidden integer "P_Age" for the parent code and the
        // string "Z_P_Age" for its caption. The cube then groups "Z_P_Age" by "P_Age".
        if (source->FHasParent) {
            TZOLAP_Info *parent = Create_CalcField(source, QStringLiteral("P_"), true);
            parent->FIsHide = true;
            parent->FIsParent = true;
            TZOLAP_Info *calcParent = Create_CalcField(source, QStringLiteral("Z_P_"), false);
            calcParent->FIsCalcParent = true;
            calcParent->FFieldLabel = source->FCalcParentLabel;
            if (FCube)
                FCube->SetBaseField(calcParent->FFieldName, parent->FFieldName);
        }
    }
}

TZOLAP_Info *TZOLAP::Create_CalcField(const TZOLAP_Info *source, const QString &prefix, bool isInteger)
{
    TField *field =
        ZCreateCalcField(FCDS, prefix + source->FFieldName, isInteger ? ftInteger : ftString, source->FSize);
    auto info = std::make_unique<TZOLAP_Info>();
    // Assign copies the source's flags, which are then reset to mark a plain calculated field. The
    // position and size are copied by hand because Assign skips them. The tables, presentation and
    // code keep their defaults.
    info->Assign(*source);
    info->FIsHide = false;
    info->FHasParent = false;
    info->FHasCalc = false;
    info->FIsCalc = true;
    info->FField = field;
    info->FFieldName = field->FieldName();
    info->SetCalcSrcInfo(source);
    info->FAbsoluteIndex = source->FAbsoluteIndex;
    info->FSize = source->FSize;
    FFields.push_back(std::move(info));
    return FFields.back().get();
}

void TZOLAP::Load_Labels()
{
    for (const auto &info : FFields) {
        if (info->FField)
            info->FField->SetDisplayLabel(info->FFieldLabel);
        // Runs after Create_CalcFields, so the calculated fields get labels too. Each caption
        // field other than the parent kinds takes its source field as its cube base field, e.g.
        // "Z_Age" on "Age".
        if (FCube && info->FIsCalc && !info->FIsParent && !info->FIsCalcParent)
            FCube->SetBaseField(info->FFieldName, info->FCalcSrcInfo->FFieldName);
    }
}

void TZOLAP::Open()
{
    FCDS->Open();
}

void TZOLAP::Close()
{
    FCDS->Close();
    Clear();
}

void TZOLAP::Cube_Open()
{
    FCDS->SetAutoCalcFields(true);
    if (FCube)
        FCube->Open();
}

void TZOLAP::Cube_Close()
{
    // The cube closes before the dataset it reads.
    if (FCube)
        FCube->Close();
    FCDS->Close();
    FCDS->SetAutoCalcFields(false);
}

void TZOLAP::DoOnCalcFields()
{
    for (const auto &info : FFields) {
        // Skips raw fields and calculated fields whose dataset field was not created, as well as
        // sources left unbound.
        if (!info->FIsCalc || !info->FField)
            continue;
        const TZOLAP_Info *source = info->FCalcSrcInfo;
        const TField *sourceField = source->FField;
        if (!sourceField)
            continue;
        QString text;
        if (info->FIsParent) {
            if (source->FFunc_GetParent)
                info->FField->SetAsInteger(source->FFunc_GetParent(sourceField->AsInteger()));
        } else if (info->FIsCalcParent) {
            if (source->FFunc_GetCalcParent)
                source->FFunc_GetCalcParent(sourceField->AsInteger(), text);
            // With no callback the caption is written as an empty string.
            info->FField->SetAsString(text);
        } else {
            qint32 value;
            // With type checking on, a boolean source gives -1 for true and 0 for false or null.
            if (FFieldTypeChecked && sourceField->DataType() == ftBoolean)
                value = sourceField->IsNull() ? 0 : (sourceField->Value().toBool() ? -1 : 0);
            else
                value = sourceField->AsInteger();
            if (source->FFunc_CalcField)
                source->FFunc_CalcField(value, text);
            info->FField->SetAsString(text);
        }
    }
}

void TZOLAP::Load_ExportFields(TZFieldsAA &exportFields) const
{
    exportFields.clear();
    for (const auto &info : FFields)
        if (!info->FIsRate && !info->FIsCalc)
            exportFields.append({AnsiFromUnicode(info->FFieldName), AnsiFromUnicode(info->FFullFieldName)});
}

void TZOLAP::Load_SQL(QByteArray &sqlText_Filter, bool needValue1, bool needValue2, bool needValue3, bool needValue_VPK,
                      bool isDsInfo_OLAP, const QByteArray &yearField, const QByteArray &ageField)
{
    // Sorting first makes the export columns follow the sort numbers.
    Sort_Fields();
    TZFieldsAA exportFields;
    Load_ExportFields(exportFields);
    // The test runs before Prepare_FilterSQL rewrites the filter text.
    const bool foundC = sqlText_Filter.contains("C.");
    Prepare_FilterSQL(sqlText_Filter, isDsInfo_OLAP, foundC);
    // The diagnosis join matches Z_1.DsCD, which the rewritten filter
    // delivers only for one row per diagnosis; a diagnosis criterion alone
    // (found "C.") must not ask for it.
    const bool dsJoin = isDsInfo_OLAP;
    FSQLText = ZGet_OLAP_SQL(sqlText_Filter, exportFields, needValue1, needValue2, needValue3,
                             QByteArrayLiteral("RegionCD * ") + QByteArray::number(16777216), yearField, ageField,
                             dsJoin, FRateCaseCondition);
    // Appended after the SELECT is built, so the ordering follows the whole statement.
    if (needValue_VPK)
        FSQLText += "\r\nORDER BY TreatDays";
}
