/*
 * Builds the rows of an analytic-block report from the server's result arrays. The rows are the
 * chosen territories or the chosen form lines, depending on the row type. LoadTitle turns the
 * criteria of the report info into title texts and parameter flags. RepInitialize takes the row
 * count from the row criterion, and each QuickRepNeedData call then fills one row. Cells come from
 * Value, which reads element 0, 1 or 2 of the result at the row and its server column. Lines meant
 * for a sex the user did not choose show dashes.
 */
#include "queries_reports/TZRep_AB.h"
#include "codec/ZSystem.h"
#include "foundation/TZID.h"
#include "foundation/TZID_CustomTops.h"
#include "queries_reports/TZCustomRep.h"
#include "queries_reports/TZID_QT_List.h"
#include "queries_reports/ZRepInfo.h"
#include <cmath>

TZRep_AB::TZRep_AB(TZRepInfo_AB *AZRepInfo_AB, const TZAB_Inall_ *AZAB_Inall_, qint32 AZVocLocTp,
                   TZCheckedVocTree *ALocVoc)
    : FZRepInfo_AB(AZRepInfo_AB),
      FZAB_Inall_(AZAB_Inall_),
      FZVocLocTp(AZVocLocTp),
      FZID_AB(std::make_unique<TZID_AB>(nullptr, ALocVoc, ALocVoc)),
      FZID_SICK_FOR_AB(std::make_unique<TZID_Sick_For_AB>(nullptr, QString(), QString()))
{}

TZRep_AB::~TZRep_AB() = default;

qint32 TZRep_AB::GetRowTp() const
{
    return FZRepInfo_AB->RowTp();
}

// Row type 1 walks the territory vocabulary and row type 2 the localisation vocabulary. Any other
// type has no rows.
TZID_QT_TZVocabulary_Ext *TZRep_AB::RowCriterion() const
{
    TZID_QT_List *list = FZRepInfo_AB->ZID_QT_List();
    switch (FZRepInfo_AB->RowTp()) {
    case 1:
        return list->ZID_QT_ZVocabulary_Terr();
    case 2:
        return list->ZID_QT_ZVocLoc();
    default:
        return nullptr;
    }
}

void TZRep_AB::LoadTitle()
{
    TZQROBJ_AB &q = *FQROBJ;
    TZID_QT_List *list = FZRepInfo_AB->ZID_QT_List();
    q.RepTp = FZRepInfo_AB->RepTp();
    q.RowTp = FZRepInfo_AB->RowTp();
    q.LastCol = FZRepInfo_AB->LastCol();
    q.QRLabel_Form_Caption = FZRepInfo_AB->Form_Caption();
    q.QRLabel_Title_Caption = FZRepInfo_AB->Title();
    q.QRLabel_Period_Data = list->ZID_QT_Period() ? list->ZID_QT_Period()->GetTextOfData() : QString();
    // The caption pairs cross over: territory rows show the localisation as the parameter, and
    // localisation rows show the territory.
    if (q.RowTp == 1) {
        q.QRLabel_Terr_Or_F7_Caption = QStringLiteral("Локализация:");
        q.QRLabel_Terr_Or_F7_Data = list->ZID_QT_ZVocLoc() ? list->ZID_QT_ZVocLoc()->GetTextOfData() : QString();
        q.QRLabel_PH_01_Caption = QStringLiteral("Территория");
    } else if (q.RowTp == 2) {
        q.QRLabel_Terr_Or_F7_Caption = QStringLiteral("Территория:");
        q.QRLabel_Terr_Or_F7_Data = list->ZID_QT_ZVocabulary_Terr()->GetTextOfData();
        q.QRLabel_PH_01_Caption = QStringLiteral("Локализация,\r\nнозологическая форма");
    } else {
        q.QRLabel_Terr_Or_F7_Data.clear();
    }
    q.QRLabel_Sex_Data = list->ZID_QT_ZSVoc_Sex1()->GetTextOfData();
    q.QRLabel_Age_Data = list->ZID_QT_ZSVoc_Age()->GetTextOfData();
    q.QRLabel_AreaTp_Data = list->ZID_QT_ZSVoc_AreaTp1()->GetTextOfData();
    q.QRLabel_Stage_Data = list->ZID_QT_ZSVoc_Stage1()->GetTextOfData();
    // The calculation date appears in the title only for report types 18 and 19, and only when it
    // is filled in. The IsParam_CalcSDate flag is set whenever it is filled, whatever the type.
    const bool calcDate = (q.RepTp == 18 || q.RepTp == 19) && !list->ZID_QT_CalcSDate()->IsEmpty();
    q.QRLabel_CalcSDate_Data = calcDate ? list->ZID_QT_CalcSDate()->GetTextOfData() : QString();
    q.IsParam_Age = !list->ZID_QT_ZSVoc_Age()->IsEmpty();
    q.IsParam_Sex = !list->ZID_QT_ZSVoc_Sex1()->IsEmpty();
    q.IsParam_AreaTp = !list->ZID_QT_ZSVoc_AreaTp1()->IsEmpty();
    q.IsParam_Stage = !list->ZID_QT_ZSVoc_Stage1()->IsEmpty();
    q.IsParam_CalcSDate = !list->ZID_QT_CalcSDate()->IsEmpty();
}

void TZRep_AB::RepInitialize()
{
    FIndex = 0;
    // Without a row criterion, FCountItems keeps its previous value, which starts at 0.
    if (const TZID_QT_TZVocabulary_Ext *rows = RowCriterion())
        FCountItems = int(rows->Codes().size());
}

void TZRep_AB::QuickRepNeedData(bool &MoreData, bool &QRBand_T_Enabled, bool &)
{
    MoreData = FIndex < FCountItems;
    if (!MoreData)
        return;
    // The title band is enabled only with the first row.
    QRBand_T_Enabled = FIndex == 0;
    FillRow(FIndex);
    ++FIndex;
}

bool TZRep_AB::IsNotApplicable(int ARow) const
{
    if (!FQROBJ->IsParam_Sex || FZRepInfo_AB->RowTp() != 2)
        return false;
    const TZVocNode *node = RowCriterion()->GetNodeOfItem(ARow);
    if (!node)
        return false;
    // A sex code of 0 marks a line that is not tied to one sex, so it always applies. Localisation
    // types other than 1..4 also leave it at 0.
    qint32 sex = 0;
    if (FZVocLocTp == 1 || FZVocLocTp == 2)
        sex = FZID_AB->GetSexCd(node);
    else if (FZVocLocTp == 3 || FZVocLocTp == 4)
        sex = FZID_SICK_FOR_AB->GetSexCd(node);
    return sex != 0 && !FZRepInfo_AB->ZID_QT_List()->ZID_QT_ZSVoc_Sex1()->Codes().contains(sex);
}

QString TZRep_AB::Value(int AElement, int ARow, int AServerColumn, const char *AFormat) const
{
    const QVariantList elements = FZAB_Inall_->Inall_RTmp.toList();
    if (AElement >= elements.size())
        throw EZRuntimeError(QStringLiteral("Нет элемента %1 результата расчета отчета!").arg(AElement));
    // A bad element index raises, but the row and column are passed on unchecked to ZInallValue.
    const double value = ZInallValue(elements[AElement], {ARow, AServerColumn});
    // A rate without population is no number and shows blank.
    if (!std::isfinite(value))
        return QString();
    // "int" truncates toward zero through the qint64 cast, so 7.9 shows as "7". Other formats use
    // a decimal comma: "##0.0" gives one decimal, and anything else gives two, so 3.14159 becomes
    // "3,14".
    if (qstrcmp(AFormat, "int") == 0)
        return QString::number(qint64(value));
    const int decimals = qstrcmp(AFormat, "##0.0") == 0 ? 1 : 2;
    return QString::number(value, 'f', decimals).replace(QLatin1Char('.'), QLatin1Char(','));
}

void TZRep_AB::FillRow(int ARow)
{
    TZQROBJ_AB &q = *FQROBJ;
    const TZID_QT_TZVocabulary_Ext *rows = RowCriterion();
    q.F_Data[1] = rows->GetTextOfItem(ARow);
    // The second text column is filled only for form lines (row type 2).
    q.F_Data[2] = FZRepInfo_AB->RowTp() == 2 ? rows->GetDataTextExtOfItem(ARow) : QString();
    const bool notApplicable = IsNotApplicable(ARow);
    const qint32 lastDetail = FZRepInfo_AB->ZLastDetailRow();
    const qint32 repTp = q.RepTp;
    // The column loop is capped at MaxCol so that LastCol cannot overrun the label arrays. The
    // server column is shifted by ColOffset.
    for (int i = 0; i <= qMin(q.LastCol, TZQROBJ_AB::MaxCol); ++i) {
        const int s = i + FZRepInfo_AB->ColOffset();
        QString(&d)[TZQROBJ_AB::MaxCol + 1] = q.D_Data[1];
        if (notApplicable) {
            // A line that does not apply gets a dash in each detail row up to lastDetail, with at
            // most three rows.
            for (int r = 0; r <= qMin(lastDetail, 2); ++r)
                q.D_Data[r + 1][i] = QStringLiteral("-");
        } else if (repTp == 24 || repTp == 27) {
            // These types repeat a count-plus-two-rates group. Columns 0, 3 and 6 take the count
            // from element 0, and the others take rates from element 1. For example, i = 4 gives 4
            // % 3 = 1, so the value is a rate.
            d[i] = i % 3 == 0 ? Value(0, ARow, s, "int") : Value(1, ARow, s, "##0.00");
        } else if (repTp == 25 || repTp == 28) {
            // Here the groups are of four, so columns 0, 4 and 8 are counts.
            d[i] = i % 4 == 0 ? Value(0, ARow, s, "int") : Value(1, ARow, s, "##0.00");
        } else {
            // Each detail row up to lastDetail takes the element of the same index. A negative
            // lastDetail leaves the row's cells as they were.
            if (lastDetail >= 0)
                q.D_Data[1][i] = Value(0, ARow, s, "int");
            if (lastDetail >= 1)
                q.D_Data[2][i] = Value(1, ARow, s, repTp == 23 || repTp == 26 ? "##0.0" : "##0.00");
            if (lastDetail >= 2)
                q.D_Data[3][i] = Value(2, ARow, s, "##0.00");
        }
    }
}
