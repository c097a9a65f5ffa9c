/*
 * Builds a dialog that loads the rows a query list selects through the OLAP field model and shows
 * them in a grid. Load resets the model and fills its field set from the checked vocabulary tree
 * and the rate type. It then builds the SQL, has the server prepare it and opens the data module's
 * OLAP client dataset. Load_Grid rebuilds the grid's model over that dataset, hides columns,
 * applies formats and orders the rest, and Unload closes and clears the model afterwards. The card
 * button reads the current row's Value_2 and hands it to the bound PrintRK callback.
 */
#include "olap/Patients_Supp.h"
#include "codec/ZSessionEnd.h"
#include "codec/ZSystem.h"
#include "foundation/TZCheckedVocTree.h"
#include "foundation/ZDBGrid_Ext.h"
#include "olap/OLAP_SQL.h"
#include "olap/ZOLAP.h"
#include "olap/ZOLAP_Fields.h"
#include "olap/ZOLAP_Func.h"
#include "olap/_DM_OLAP.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/DataSetTableModel.h"
#include "platform/remote/ResultCodes.h"
#include "session/TZSession.h"
#include "session/ZUserInfo.h"
#include <QHeaderView>
#include <QLabel>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The start of every refused Load; the exception's own text, when it has any, follows on a new
// line.
const QString LoadError = QStringLiteral("Произошла ошибка при расчете запроса-списка (с выборои полей)!");

// The model's SQL switches of a rate type: values 1, 2 and VPK, and
// whether the diagnoses' fields are read; false when the type builds none.
struct TSqlSwitches
{
    bool Value1, Value2, ValueVPK;
};

// Only the four listed rate types build SQL; e.g. rtPatientCount_DsCount turns values 1 and 2 on
// and VPK off. Any other type, rtNone included, leaves the switches as they were and returns
// false, so BuildSQL leaves ASQLText untouched.
bool SwitchesOf(TZOLAP_RateTp rateTp, TSqlSwitches &switches)
{
    switch (rateTp) {
    case rtDsCount:
        switches = {true, false, false};
        return true;
    case rtPatientCount:
        switches = {false, true, false};
        return true;
    case rtPatientCount_DsCount:
        switches = {true, true, false};
        return true;
    case rtVPK:
        switches = {true, true, true};
        return true;
    default:
        return false;
    }
}

// Left and right justify keep their side; any other alignment is centred, and every case is
// vertically centred.
Qt::Alignment AlignmentOf(TAlignment alignment)
{
    switch (alignment) {
    case taLeftJustify:
        return Qt::AlignLeft | Qt::AlignVCenter;
    case taRightJustify:
        return Qt::AlignRight | Qt::AlignVCenter;
    default:
        return Qt::AlignHCenter | Qt::AlignVCenter;
    }
}

} // namespace

// The field model works on the data module's OLAP dataset, the same dataset the grid's model
// shows.
TfrmPatients_Supp::TfrmPatients_Supp(const TZSession &ASession, T_dmOLAP *dm, QWidget *parent)
    : QDialog(parent), FSession(ASession), FDM(dm), FOLAP(std::make_unique<TZOLAP>(dm->Get_CDS_OLAP(), nullptr))
{
    setWindowTitle(QStringLiteral("Список пациентов"));
    BuildControls();
    // Room for the columns of a usual choice of fields.
    resize(1000, 600);
}

TfrmPatients_Supp::~TfrmPatients_Supp() = default;

void TfrmPatients_Supp::BuildControls()
{
    auto *layout = new QVBoxLayout(this);
    auto *bar = new QToolBar(this);
    ToolButton_Excel = new QToolButton(bar);
    ToolButton_Excel->setText(QStringLiteral("Экспорт в Excel"));
    ToolButton_RK = new QToolButton(bar);
    ToolButton_RK->setText(QStringLiteral("Регистрационная карта пациента"));
    // Enabled once, from the user's right at construction; PrintCurrentCard checks the right again
    // on each click.
    ToolButton_RK->setEnabled(MaySeePatients());
    bar->addWidget(ToolButton_Excel);
    bar->addWidget(ToolButton_RK);
    bar->addSeparator();
    Label_Count = new QLabel(bar);
    bar->addWidget(Label_Count);
    layout->addWidget(bar);
    DBGrid_Ext = new TZDBGrid_Ext(this);
    DBGrid_Ext->SetTitleLines(2);
    DBGrid_Ext->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A first model so the grid has one before any load; Load_Grid deletes and replaces it.
    DBGrid_Ext->setModel(new TDataSetTableModel(FDM->Get_CDS_OLAP(), DBGrid_Ext));
    layout->addWidget(DBGrid_Ext, 1);
    connect(ToolButton_Excel, &QToolButton::clicked, this, ZGuarded([this] { DBGrid_Ext->ExportToExcel(); }));
    connect(ToolButton_RK, &QToolButton::clicked, this, [this] { PrintCurrentCard(); });
}

void TfrmPatients_Supp::BuildSQL(QByteArray &ASQLText)
{
    TSqlSwitches switches{};
    if (!SwitchesOf(FRateTp, switches))
        return;
    // Only the patient-count type asks the model whether diagnosis fields were chosen; the other
    // types that build SQL always read them.
    const bool dsInfo = FRateTp == rtPatientCount ? FOLAP->DsFieldsIsSelected() : true;
    FOLAP->Load_SQL(ASQLText, switches.Value1, switches.Value2, false, switches.ValueVPK, dsInfo, QByteArray(),
                    QByteArray());
}

TZValueResult<TZOLAP_Rows> TfrmPatients_Supp::Load(QByteArray &ASQLText, const TZCheckedVocTree &AZVoc_Src,
                                                   TZOLAP_RateTp ARateTp)
{
    try {
        FDM->Load(FOLAP.get());
        FRateTp = ARateTp;
        FOLAP->Clear();
        FOLAP->Load_ZVoc_Src(&AZVoc_Src, true);
        // The field set is emptied before it is filled, so fields of an earlier run do not carry
        // over; the tree's fields go in first, then the rate type's, and both field loaders run
        // before the SQL is built.
        FOLAP_FS_Set = TZOLAP_FS_SET();
        Load_OLAP_FS_FromZVoc(AZVoc_Src, FOLAP_FS_Set);
        Add_OLAP_FS_OfRateTp(ARateTp, FOLAP_FS_Set);
        Load_ZOLAP_Fields(*FOLAP, FOLAP_FS_Set, FDM->Vocs());
        Load_ZOLAP_Fields_Supp(*FOLAP, FOLAP_FS_Set, FDM->Vocs());
        BuildSQL(ASQLText);
        // A refused text is a failure with the server's reason, not an empty list.
        ZOLAP_Prepare(FSession.AppServer, FOLAP->SQLText());
        // Calculated fields are switched on only once the rows are open; Unload switches them off
        // again before closing.
        FOLAP->Load(true);
        FOLAP->Open();
        FDM->Get_CDS_OLAP()->SetAutoCalcFields(true);
        return FDM->Get_CDS_OLAP()->IsEmpty() ? TZOLAP_Rows::NobodySelected : TZOLAP_Rows::Loaded;
    } catch (const std::exception &e) {
        // Every exception ends here: after ZPassSessionEnd it becomes an info-kind refusal, so the
        // caller gets a message rather than an exception.
        ZPassSessionEnd();
        const QString text = ZExceptionMessage(e);
        return TZResult::Refused(text.isEmpty() ? LoadError : LoadError + QStringLiteral("\r\n") + text,
                                 TZNote::nkInfo);
    }
}

void TfrmPatients_Supp::Load_Grid()
{
    // The old model is detached from the grid and deleted before the new one is set, so the
    // columns follow the fields of the freshly opened dataset.
    auto *model = static_cast<TDataSetTableModel *>(DBGrid_Ext->model());
    model->setParent(nullptr);
    delete model;
    DBGrid_Ext->setModel(new TDataSetTableModel(FDM->Get_CDS_OLAP(), DBGrid_Ext));
    // Stays -1 when no column is visible; otherwise ends as the logical index of the last visible
    // column.
    FLastVisibleColIndex = -1;
    for (int column = 0; column < DBGrid_Ext->model()->columnCount(); ++column) {
        const TField *field = static_cast<TDataSetTableModel *>(DBGrid_Ext->model())->ColumnField(column);
        // A column with no field gets no info and is hidden, as are hidden, rate and calc-parent
        // fields.
        const TZOLAP_Info *info = field ? FOLAP->Fields(FOLAP->Find_Name(field->FieldName())) : nullptr;
        const bool visible = info && !info->IsHiddenColumn() && !info->IsRate() && !info->IsCalcParent();
        DBGrid_Ext->setColumnHidden(column, !visible);
        if (!visible)
            continue;
        // A calculated field takes alignment, widths and figures from its source field when it has
        // one; otherwise from itself.
        const TZOLAP_Info *source = info->IsCalc() && info->CalcSrcInfo() ? info->CalcSrcInfo() : info;
        const TZFSInfo &fs = source->FSInfo();
        DBGrid_Ext->SetColumnAlignment(column, AlignmentOf(fs.Alignment));
        DBGrid_Ext->Column(column).Load_SuppInfo(fs.ScaleEnabled, source->ZDataSize(), fs.DefaultWidth, fs.MinWidth,
                                                 fs.MaxWidth, -1, info->ZAbsoluteIndex());
        DBGrid_Ext->Column(column).ZFigures = ZCalcWritesFigures(source->Func_CalcField());
        FLastVisibleColIndex = column;
    }
    // Widths and scales are loaded only after every column has its supp info, and the sort comes
    // last because it reads ZAbsoluteIndex.
    DBGrid_Ext->Load_ColWidths();
    DBGrid_Ext->Load_SaleRetes();
    Sort_Columns();
    DBGrid_Ext->setEnabled(!FDM->Get_CDS_OLAP()->IsEmpty());
    Label_Count->setText(QStringLiteral("Записей: %1").arg(FDM->Get_CDS_OLAP()->RecordCount()));
}

// Selection sort over visual positions: for each target it finds the section with the smallest
// ZAbsoluteIndex from target onward and moves it there. E.g. indices 3,1,2 at positions 0..2:
// target 0 moves the 1 to the front (1,3,2), target 1 moves the 2 (1,2,3). Hidden columns take
// part too.
void TfrmPatients_Supp::Sort_Columns()
{
    QHeaderView *header = DBGrid_Ext->horizontalHeader();
    const int count = DBGrid_Ext->model()->columnCount();
    for (int target = 0; target < count; ++target) {
        int best = target;
        for (int visual = target + 1; visual < count; ++visual)
            if (DBGrid_Ext->Column(header->logicalIndex(visual)).ZAbsoluteIndex
                < DBGrid_Ext->Column(header->logicalIndex(best)).ZAbsoluteIndex)
                best = visual;
        if (best != target)
            header->moveSection(best, target);
    }
}

void TfrmPatients_Supp::Unload()
{
    FDM->Get_CDS_OLAP()->SetAutoCalcFields(false);
    FOLAP->Close();
    FOLAP->Clear();
}

bool TfrmPatients_Supp::MaySeePatients() const
{
    // With no user info the right is granted.
    return !FSession.UserInfo || FSession.UserInfo->UPatients();
}

void TfrmPatients_Supp::PrintCurrentCard()
{
    // Nothing is printed without a bound PrintRK or the right, nor without a Value_2 field or any
    // row.
    if (!PrintRK || !MaySeePatients())
        return;
    TClientDataSet *cds = FDM->Get_CDS_OLAP();
    const TField *value2 = cds->FindField(QStringLiteral("Value_2"));
    if (!value2 || cds->IsEmpty())
        return;
    qint32 region = 0;
    qint32 code = 0;
    // The region goes into the top byte of the database code, shifted as unsigned so a large
    // region cannot overflow a signed shift; e.g. region 5 gives 5 << 24 = 83886080.
    ZParse_ComplexCD(value2->AsString(), region, code);
    PrintRK(FZRK_Format, qint32(quint32(region) << 24), code);
}
