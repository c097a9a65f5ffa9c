/*
 * Builds the editor of one year's population counts: a region page and a district page, each with
 * a sex choice, a grid over a temporary view with one row per five-year age group, and a total.
 * ZLoadData selects the year on the server, reads both layouts from the year's CDS_PopInfo row,
 * opens CDS_PopData and rebuilds both views. FillView copies one territory's and one sex's slots
 * into a view. Edits go through the group, in-all and layout dialogs on the CDS_PopData row
 * ZLocateData stands on. WriteTotals and ZSaveData put the region's male and female sums into the
 * year's row, and ZSaveData stamps changed rows before saving.
 */
#include "olap/PopData.h"
#include "codec/ZSystem.h"
#include "foundation/TZComboBox.h"
#include "foundation/ZDBGrid.h"
#include "foundation/ZDialogs.h"
#include "foundation/ZEncryptComp.h"
#include "foundation/ZEnterMovesFocus.h"
#include "foundation/ZListDialog.h"
#include "olap/PopGroup.h"
#include "olap/PopInall.h"
#include "olap/PopLay.h"
#include "platform/dataset/DataSetTableModel.h"
#include "platform/dataset/ScopedCalcFields.h"
#include "session/TZSession.h"
#include "session/ZCommProc.h"
#include "session/ZGlobProc.h"
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Marks sex and district as unset before a load, so the first real value never equals it and is
// always applied; e.g. ZSetArea(-1) after a reset is not skipped.
constexpr qint32 NoValue = -32768;
const QString CRLF = QStringLiteral("\r\n");

// The district choice of the districts vocabulary: one item ticked.
bool ChooseAreaFromList(QWidget *parent, const TZCodeNames &areas, qint32 &code)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("Район"));
    auto *list = new QListWidget(&dialog);
    for (const auto &area : areas) {
        auto *item = new QListWidgetItem(area.second, list);
        item->setData(Qt::UserRole, area.first);
        if (area.first == code)
            list->setCurrentItem(item);
    }
    if (!ZExecListDialog(dialog, list))
        return false;
    code = list->currentItem() ? list->currentItem()->data(Qt::UserRole).toInt() : -1;
    return true;
}

QToolButton *Button(const QString &text, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setText(text);
    return button;
}

} // namespace

TfrmPopData::TfrmPopData(const TZSession &ASession, T_dmPop *dm, QWidget *parent)
    : TZFRoot_(parent, QSize(560, 520)), FSession(ASession), FDm(dm)
{
    ZShowModal = [](TZFRoot_ *form) { return form->ShowModal(); };
    // The district choice is a replaceable member; by default it lists FAreas.
    ZChooseArea = [this](qint32 &code) { return ChooseAreaFromList(this, FAreas, code); };
    FRegion.View = dm->CDS_PopTmp_Region;
    FArea.View = dm->CDS_PopTmp_Area;

    auto *layout = new QVBoxLayout(ZClientArea());
    auto *tools = new QHBoxLayout;
    FBtnEdit = Button(QStringLiteral("Правка"), this);
    FBtnView = Button(QStringLiteral("Просмотр"), this);
    FBtnClear = Button(QStringLiteral("Очистить"), this);
    FBtnLayout = Button(QStringLiteral("Разбивка"), this);
    for (QToolButton *b : {FBtnEdit, FBtnView, FBtnClear, FBtnLayout})
        tools->addWidget(b);
    tools->addStretch(1);
    layout->addLayout(tools);

    FPages = new QTabWidget(this);
    auto *regionTab = new QWidget;
    auto *areaTab = new QWidget;
    FPages->addTab(regionTab, QStringLiteral("Регион"));
    FPages->addTab(areaTab, QStringLiteral("Район"));
    layout->addWidget(FPages, 1);
    BuildPage(FRegion, regionTab);
    BuildPage(FArea, areaTab);
    auto *areaRow = new QHBoxLayout;
    FBtnArea = Button(QStringLiteral("Район:"), areaTab);
    FAreaName = new QLabel(areaTab);
    FAreaName->setFrameShape(QFrame::Panel);
    FAreaName->setFrameShadow(QFrame::Sunken);
    areaRow->addWidget(FBtnArea);
    areaRow->addWidget(FAreaName, 1);
    // The district row goes above the sex row; this relies on BuildPage having given the tab a
    // QVBoxLayout.
    static_cast<QVBoxLayout *>(areaTab->layout())->insertLayout(0, areaRow);
    setMinimumSize(560, 520);
    const auto edit = [this] { ZClickEdit(); };
    // Enter on either grid edits the current group, as a double click does.
    FEnter = new TZEnterMovesFocus(this, {.Actions = {{FRegion.Grid, edit}, {FArea.Grid, edit}}});

    // The group names while the editor exists; the views are the data
    // module's, which outlives it.
    for (TPage *page : {&FRegion, &FArea})
        page->GroupNames = std::make_unique<TScopedCalcFields>(page->View, [page](TClientDataSet *view) {
            // Each row's group name comes from its CD through that page's layout, so it follows
            // layout changes without rebuilding the view.
            TField *cd = view->FieldByName(QStringLiteral("CD"));
            view->FieldByName(QStringLiteral("Z_GName"))->SetAsString(page->Layout.GetGroupName(cd->AsInteger()));
        });

    connect(FBtnEdit, &QToolButton::clicked, this, ZGuarded([this] { ZEditGroup(false); }));
    connect(FBtnView, &QToolButton::clicked, this, ZGuarded([this] { ZEditGroup(true); }));
    connect(FBtnClear, &QToolButton::clicked, this, ZGuarded([this] { ZClearClick(); }));
    connect(FBtnLayout, &QToolButton::clicked, this, ZGuarded([this] { ZLayoutClick(); }));
    connect(FBtnArea, &QToolButton::clicked, this, ZGuarded([this] { ZChooseAreaClick(); }));
    // Tab 1 is the district page, any other index the region page.
    connect(FPages, &QTabWidget::currentChanged, this,
            [this](int index) { ZGuarded([this, index] { ZShowPage(index == 1 ? pdtArea : pdtRegion); })(); });
    for (TZPopDataTp tp : {pdtRegion, pdtArea}) {
        TZComboBox *box = Page(tp).SexBox;
        connect(box, &QComboBox::currentIndexChanged, this, [this, tp, box] {
            ZGuarded([this, tp, box] {
                // An item without a code changes nothing.
                if (const auto code = box->ZItemObject())
                    ZSetSex(tp, *code);
            })();
        });
        connect(Page(tp).Grid, &QAbstractItemView::doubleClicked, this, [this] { ZClickEdit(); });
    }
}

TfrmPopData::~TfrmPopData() = default;

void TfrmPopData::BuildPage(TPage &page, QWidget *tab)
{
    auto *layout = new QVBoxLayout(tab);
    auto *sexRow = new QHBoxLayout;
    sexRow->addWidget(new QLabel(QStringLiteral("Пол:"), tab));
    page.SexBox = new TZComboBox(tab);
    sexRow->addWidget(page.SexBox, 1);
    layout->addLayout(sexRow);
    page.Grid = new TDBGrid(tab);
    page.Grid->setModel(new TDataSetTableModel(page.View, page.Grid));
    // The columns share the grid's width in either layout.
    page.Grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    layout->addWidget(page.Grid, 1);
    auto *totalRow = new QHBoxLayout;
    totalRow->addStretch(1);
    totalRow->addWidget(new QLabel(QStringLiteral("Всего:"), tab));
    page.Total = new QLabel(tab);
    page.Total->setMinimumWidth(90);
    page.Total->setFrameShape(QFrame::Panel);
    page.Total->setFrameShadow(QFrame::Sunken);
    totalRow->addWidget(page.Total);
    layout->addLayout(totalRow);
}

// Signals are blocked so filling the boxes does not fire ZSetSex; the two codes are kept for
// clearing, totals and the error text of ZRegionCount.
void TfrmPopData::ZLoad_Sexes(const TZCodeNames &items, qint32 maleCd, qint32 femaleCd)
{
    FMaleCd = maleCd;
    FFemaleCd = femaleCd;
    for (TPage *page : {&FRegion, &FArea}) {
        const QSignalBlocker block(page->SexBox);
        page->SexBox->Clear();
        for (const auto &item : items)
            page->SexBox->AddItem(item.second, item.first);
    }
}

void TfrmPopData::ZLoad_Areas(const TZCodeNames &areas)
{
    FAreas = areas;
}

void TfrmPopData::ZLoad_Dialogs(TfrmPopGroup *group, TfrmPopInall *inall, TfrmPopLayout *layout)
{
    FPopGroup = group;
    FPopInall = inall;
    FPopLayout = layout;
}

TDBGrid *TfrmPopData::Grid(TZPopDataTp page) const
{
    return Page(page).Grid;
}

TZComboBox *TfrmPopData::SexBox(TZPopDataTp page) const
{
    return Page(page).SexBox;
}

QString TfrmPopData::TotalText(TZPopDataTp page) const
{
    return Page(page).Total->text();
}

void TfrmPopData::Load(TZMode mode, qint32 year)
{
    TZFRoot_::Load(mode);
    FYear = year;
    setWindowTitle(QStringLiteral("НАСЕЛЕНИЕ ЗА %1 ГОД ").arg(year)
                   + (mode == mdVIEW ? QStringLiteral("(просмотр)") : QStringLiteral("(правка)")));
    ZLoadData();
}

// Rebuilds a view as a local dataset: filter, index and provider are cleared first, then one row
// per five-year group is inserted. E.g. CD 0 is named "0-4", CD 3 "15-19", and the last row "100-"
// whatever the count.
void TfrmPopData::CreateView(TZClientDataSet *view)
{
    view->Close();
    view->SetFiltered(false);
    view->SetFilter(QString());
    view->SetIndexFieldNames(QString());
    view->SetProviderName(QString());
    view->CreateDataSet();
    view->DisableControls();
    for (int cd = 0; cd < ZPopGroupRowCount; ++cd) {
        const QString name =
            cd < ZPopGroupRowCount - 1 ? QStringLiteral("%1-%2").arg(5 * cd).arg(5 * cd + 4) : QStringLiteral("100-");
        view->InsertRecord({0, 0, 0, 0, 0, 0, name, cd});
    }
    view->EnableControls();
}

void TfrmPopData::ZLoadData()
{
    // Stays false until every step passed; a missing year throws and leaves it false.
    SetZIsLoad(false);
    FSaveFailed = false;
    FDm->PopYearSelect(FYear);
    FRegion.Sex = FArea.Sex = NoValue;
    FAreaCd = NoValue;
    FPageTp = pdtRegion;
    TZClientDataSet *info = FDm->CDS_PopInfo;
    // The year must already be in the list; its row gives both layouts.
    if (!info->Locate(QStringLiteral("Year_"), FYear))
        throw EZRuntimeError(QStringLiteral("Не найдены данные о численности населения за %1 год!").arg(FYear));
    FRegion.Layout.Load(info->FieldByName(QStringLiteral("IsFullInfo_Region"))->AsBoolean(),
                        qint16(info->FieldByName(QStringLiteral("LastGroup_Region"))->AsInteger()));
    FArea.Layout.Load(info->FieldByName(QStringLiteral("IsFullInfo_Area"))->AsBoolean(),
                      qint16(info->FieldByName(QStringLiteral("LastGroup_Area"))->AsInteger()));
    // The boxes are set to male silently; the pages' Sex is set only after the views exist, so no
    // refill runs on half-built views.
    for (TPage *page : {&FRegion, &FArea}) {
        const QSignalBlocker block(page->SexBox);
        page->SexBox->ZSetIndexFromCD(FMaleCd);
    }

    FDm->CDS_PopData->Close();
    FDm->CDS_PopData->Open();
    CreateView(FRegion.View);
    CreateView(FArea.View);

    for (TPage *page : {&FRegion, &FArea})
        page->View->SetIndexFieldNames(QStringLiteral("CD"));
    FRegion.Sex = FArea.Sex = FMaleCd;
    // The region page is territory 0; ZSetArea(-1) then empties the district page, since the
    // district code was reset to NoValue.
    FillView(FRegion, 0);
    ZSetArea(-1);
    {
        // The tab is switched silently and the page shown directly, so ZShowPage runs once.
        const QSignalBlocker block(FPages);
        FPages->setCurrentIndex(0);
    }
    ZShowPage(pdtRegion);
    // The district tab is shown only when districts were loaded.
    FPages->setTabVisible(1, !FAreas.isEmpty());
    // Loading itself marks nothing as changed.
    ZModified = false;
    SetZIsLoad(true);
}

// Copies the CDS_PopData row of territory and page sex into the view. With full info, a group
// below the last shows its five single years and their sum; the last group, and every group of a
// grouped layout, shows slot 5*cd alone. E.g. full info with last group 18: cd 3 reads slots
// 15..19, cd 18 reads slot 90. Territory -1, or no row, clears every value, and only territory -1
// leaves the total text empty.
void TfrmPopData::FillView(TPage &page, qint32 territory)
{
    TZClientDataSet *data = FDm->CDS_PopData;
    const bool found = territory >= 0 && data->Locate(QStringLiteral("AreaCd;Sex"), QVariantList{territory, page.Sex});
    const TZPopSlots ages = found ? ZPopReadSlots(data) : TZPopSlots{};
    const TZLayout &layout = page.Layout;
    TZClientDataSet *view = page.View;
    view->DisableControls();
    view->SetFiltered(false);
    qint64 total = 0;
    for (view->First(); !view->Eof(); view->Next()) {
        const int cd = view->FieldByName(QStringLiteral("CD"))->AsInteger();
        // Rows past the last group keep their values and are hidden by the filter below.
        if (cd > layout.ZLastGroup())
            break;
        view->Edit();
        TField *inall = view->FieldByName(QStringLiteral("GInall"));
        for (int i = 0; i < 5; ++i) {
            TField *single = view->FieldByName(QStringLiteral("G%1").arg(i));
            if (found && layout.ZIsFullInfo() && cd < layout.ZLastGroup())
                single->SetAsInteger(ages[5 * cd + i]);
            else
                single->Clear();
        }
        if (!found) {
            inall->Clear();
        } else if (layout.ZIsFullInfo() && cd < layout.ZLastGroup()) {
            qint64 sum = 0;
            for (int i = 0; i < 5; ++i)
                sum += ages[5 * cd + i];
            // Summed in 64 bits, stored as a 32-bit value.
            inall->SetAsInteger(qint32(sum));
        } else {
            inall->SetAsInteger(ages[5 * cd]);
        }
        total += inall->AsInteger();
        view->Post();
    }
    // An empty text, not 0, when no district is chosen.
    page.Total->setText(territory == -1 ? QString() : QString::number(total));
    // The grid shows the single years only in their layout.
    for (int i = 0; i < 5; ++i)
        view->FieldByName(QStringLiteral("G%1").arg(i))->SetVisible(layout.ZIsFullInfo());
    // Groups beyond the last one are filtered out of the grid.
    view->SetFilter(QStringLiteral("CD <= %1").arg(layout.ZLastGroup()));
    view->SetFiltered(true);
    view->EnableControls();
    view->First();
}

void TfrmPopData::ReLoad_PopTmp()
{
    FillView(Page(FPageTp), Territory(FPageTp));
}

// FView and FLayout follow the page, and ZEditGroup and the layout conversions work through them.
void TfrmPopData::ZShowPage(TZPopDataTp page)
{
    FPageTp = page;
    FView = Page(page).View;
    FLayout = &Page(page).Layout;
    ZLocateData();
    EnableButtons();
}

void TfrmPopData::EnableButtons()
{
    const bool edit = Mode() == mdEDIT;
    // The region page always has a territory; the district page needs a chosen district.
    const bool territory = FPageTp == pdtRegion || FAreaCd > 0;
    for (QToolButton *b : {FBtnEdit, FBtnView, FBtnClear})
        b->setEnabled(edit && territory);
    FBtnLayout->setEnabled(edit);
    FArea.Grid->setEnabled(FAreaCd > 0);
}

bool TfrmPopData::ZLocateData()
{
    // Positions CDS_PopData on the row of the page's territory and sex, the row the dialogs edit;
    // false when the data is closed or has no such row.
    return FDm->CDS_PopData->Active()
           && FDm->CDS_PopData->Locate(QStringLiteral("AreaCd;Sex"),
                                       QVariantList{Territory(FPageTp), Page(FPageTp).Sex});
}

void TfrmPopData::ZSetSex(TZPopDataTp page, qint32 sex)
{
    TPage &p = Page(page);
    // The same sex or closed data changes nothing; a page that is not shown is refilled but the
    // cursor stays on the current page's row.
    if (p.Sex == sex || !FDm->CDS_PopData->Active())
        return;
    p.Sex = sex;
    FillView(p, Territory(page));
    if (page == FPageTp)
        ZLocateData();
}

void TfrmPopData::ZChooseAreaClick()
{
    qint32 code = FAreaCd;
    if (ZChooseArea && ZChooseArea(code))
        ZSetArea(code);
}

void TfrmPopData::ZSetArea(qint32 code)
{
    // Code 0 is the region's AreaCd, so it is taken as no district.
    if (code == 0)
        code = -1;
    if (code == FAreaCd)
        return;
    FAreaCd = code;
    QString name;
    // The last matching entry names the district; no match leaves the label empty.
    for (const auto &area : FAreas)
        if (area.first == code)
            name = area.second;
    FAreaName->setText(name);
    FillView(FArea, code);
    // A real district switches to the district page. Choosing none while on that page re-shows it;
    // on the region page only the buttons are refreshed.
    if (FPageTp == pdtArea || code > 0) {
        const QSignalBlocker block(FPages);
        FPages->setCurrentIndex(code > 0 ? 1 : FPages->currentIndex());
        ZShowPage(code > 0 ? pdtArea : FPageTp);
    } else {
        EnableButtons();
    }
}

void TfrmPopData::ZEditGroup(bool viewOnly)
{
    if (!FView || FView->IsEmpty())
        return;
    if (!ZLocateData()) {
        ZShowError(QStringLiteral("Нет данных о численности населения выбранной территории!"));
        return;
    }
    const int cd = FView->FieldByName(QStringLiteral("CD"))->AsInteger();
    const TZMode mode = viewOnly ? mdVIEW : Mode();
    // Viewing always uses the group dialog. Editing uses it only for single-year groups, otherwise
    // the in-all dialog; e.g. full info with last group 18: cd 5 opens the group dialog, cd 18 the
    // in-all one.
    if (viewOnly || (FLayout->ZIsFullInfo() && cd < FLayout->ZLastGroup())) {
        FPopGroup->Load(mode);
        ZShowModal(FPopGroup);
    } else {
        FPopInall->Load(mode);
        ZShowModal(FPopInall);
    }
    // The total is recomputed from the edited row, not from the view.
    if (ZLocateData())
        Page(FPageTp).Total->setText(QString::number(ZPopSum(ZPopReadSlots(FDm->CDS_PopData))));
}

// Enter and a double click on a grid edit the group where "Правка" may.
void TfrmPopData::ZClickEdit()
{
    // Goes through the button so its enabled state decides, and its guarded handler runs.
    if (FBtnEdit->isEnabled())
        FBtnEdit->click();
}

// Enter in a grid edits the group, elsewhere it moves to the next control;
// Ctrl+Del does nothing while editing.
bool TfrmPopData::eventFilter(QObject *watched, QEvent *event)
{
    // Only key presses of widgets in this window are looked at; the rest goes to the base filter.
    if (event->type() == QEvent::KeyPress && watched->isWidgetType()
        && static_cast<QWidget *>(watched)->window() == this) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (FEnter->Take(static_cast<QWidget *>(watched), key))
            return true;
        if (key->key() == Qt::Key_Delete && (key->modifiers() & Qt::ControlModifier)
            && (Mode() == mdEDIT || Mode() == mdADD))
            return true;
    }
    return TZFRoot_::eventFilter(watched, event);
}

void TfrmPopData::ZClearClick()
{
    // Only the male or the female code can be cleared; any other sex throws.
    const qint32 sex = Page(FPageTp).Sex;
    const QString territory = FPageTp == pdtRegion ? QStringLiteral("региона") : QStringLiteral("района");
    QString name;
    if (sex == FMaleCd)
        name = QStringLiteral("мужского населения ") + territory;
    else if (sex == FFemaleCd)
        name = QStringLiteral("женского населения ") + territory;
    else
        throw EZRuntimeError(QStringLiteral("Ошибка в процедуре TfrmPopData.SpeedButton_ClearClick!"));
    if (!ZLocateData()) {
        ZShowError(QStringLiteral("Нет данных о численности населения выбранной территории!"));
        return;
    }
    if (ZConfirm(QStringLiteral("Вы уверены, что надо удалить данные ") + CRLF + QStringLiteral("о численности ") + name
                 + QStringLiteral("?"))
        != IDYES)
        return;
    // The row's slots become zero; the view is refilled and the region totals are written into the
    // year's row.
    ZPopWriteSlots(FDm->CDS_PopData, TZPopSlots{});
    ZModified = true;
    ReLoad_PopTmp();
    WriteTotals();
}

void TfrmPopData::ZLayoutClick()
{
    FPopLayout->Load(Mode());
    ZShowModal(FPopLayout);
}

// The region's row has AreaCd 0 and must exist; this moves the CDS_PopData cursor, so callers
// locate again afterwards.
qint64 TfrmPopData::ZRegionCount(qint32 sex)
{
    TZClientDataSet *data = FDm->CDS_PopData;
    if (!data->Locate(QStringLiteral("AreaCd;Sex"), QVariantList{0, sex})) {
        const QString who = sex == FMaleCd ? QStringLiteral("мужского") : QStringLiteral("женского");
        throw EZRuntimeError(QStringLiteral("Некорректные данные в таблице POPDATA!") + CRLF
                             + QStringLiteral("Не найдены данные численности %1 населения региона!").arg(who));
    }
    return ZPopSum(ZPopReadSlots(data));
}

// The region's totals into the year's row.
void TfrmPopData::WriteTotals()
{
    const qint64 male = ZRegionCount(FMaleCd);
    const qint64 female = ZRegionCount(FFemaleCd);
    // Back onto the page's row after ZRegionCount moved the cursor.
    ZLocateData();
    TZClientDataSet *info = FDm->CDS_PopInfo;
    if (!info->Locate(QStringLiteral("Year_"), FYear))
        throw EZRuntimeError(QStringLiteral("Не найдены данные о численности населения за %1 год!").arg(FYear));
    info->Edit();
    info->FieldByName(QStringLiteral("MCount"))->SetAsInteger(qint32(male));
    info->FieldByName(QStringLiteral("FCount"))->SetAsInteger(qint32(female));
    info->Post();
    ZModified = true;
}

// Applies convert to every CDS_PopData row of the current page's kind: AreaCd 0 on the region
// page, every district's row on the district page, not just the chosen one. The cursor returns to
// the page's row afterwards.
void TfrmPopData::ConvertRows(const std::function<void(TZPopSlots &)> &convert)
{
    TZClientDataSet *data = FDm->CDS_PopData;
    const bool region = FPageTp == pdtRegion;
    data->DisableControls();
    for (data->First(); !data->Eof(); data->Next()) {
        if ((data->FieldByName(QStringLiteral("AreaCd"))->AsInteger() == 0) != region)
            continue;
        TZPopSlots ages = ZPopReadSlots(data);
        convert(ages);
        ZPopWriteSlots(data, ages);
    }
    data->EnableControls();
    ZLocateData();
}

bool TfrmPopData::ZLayoutChangeLoses(bool newIsFullInfo, qint16 newLastGroup)
{
    bool loses = false;
    // A copy, so every row is judged against the layout as it was before the change.
    const TZLayout layout = *FLayout;
    ConvertRows(
        [&](TZPopSlots &ages) { loses = loses || ZPopLayoutChangeLoses(ages, layout, newIsFullInfo, newLastGroup); });
    return loses;
}

void TfrmPopData::ConvertPopData_IsFullInfo(bool newIsFullInfo)
{
    if (newIsFullInfo == FLayout->ZIsFullInfo())
        return;
    const int lastGroup = FLayout->ZLastGroup();
    // Switching to full info zeroes every slot; switching to groups folds single years into groups
    // up to the last group.
    if (newIsFullInfo)
        ConvertRows([](TZPopSlots &ages) { ages.fill(0); });
    else
        ConvertRows([lastGroup](TZPopSlots &ages) { ZPopFoldToGroups(ages, lastGroup); });
    // The layout changes only after the rows were converted under the old one.
    FLayout->Load(newIsFullInfo, FLayout->ZLastGroup());
}

void TfrmPopData::ConvertPopData_LastGroup(qint16 newLastGroup)
{
    const int lastGroup = FLayout->ZLastGroup();
    if (newLastGroup == lastGroup)
        return;
    ConvertRows([=](TZPopSlots &ages) { ZPopMoveLastGroup(ages, lastGroup, newLastGroup); });
    FLayout->Load(FLayout->ZIsFullInfo(), newLastGroup);
}

// Only modified and inserted rows get the date and user; unchanged rows keep their stamps.
void TfrmPopData::StampChanged(TZClientDataSet *dataSet, qint16 sdate)
{
    dataSet->DisableControls();
    for (dataSet->First(); !dataSet->Eof(); dataSet->Next()) {
        const TUpdateStatus status = dataSet->UpdateStatus();
        if (status != usModified && status != usInserted)
            continue;
        dataSet->Edit();
        dataSet->FieldByName(QStringLiteral("SDate"))->SetAsInteger(sdate);
        dataSet->FieldByName(QStringLiteral("UserCd"))->SetAsInteger(FSession.WorkUserCD);
        dataSet->Post();
    }
    dataSet->EnableControls();
}

void TfrmPopData::ZSaveData()
{
    FSaveFailed = false;
    if (!ZModified)
        return;
    IAppServer *server = FDm->CDS_PopData->RemoteServer();
    SDate today = ZNullSDate;
    // A failed date check leaves today null, and the save counts as failed without sending
    // anything.
    ZShowResult(ZCheckServerDate(server, today));
    if (today == ZNullSDate) {
        FSaveFailed = true;
        return;
    }
    TZClientDataSet *info = FDm->CDS_PopInfo;
    const qint64 male = ZRegionCount(FMaleCd);
    const qint64 female = ZRegionCount(FFemaleCd);
    if (!info->Locate(QStringLiteral("Year_"), FYear))
        throw EZRuntimeError(QStringLiteral("Не найдены данные о численности населения за %1 год!").arg(FYear));
    info->Edit();
    info->FieldByName(QStringLiteral("IsFullInfo_Region"))->SetAsBoolean(FRegion.Layout.ZIsFullInfo());
    info->FieldByName(QStringLiteral("LastGroup_Region"))->SetAsInteger(FRegion.Layout.ZLastGroup());
    info->FieldByName(QStringLiteral("IsFullInfo_Area"))->SetAsBoolean(FArea.Layout.ZIsFullInfo());
    info->FieldByName(QStringLiteral("LastGroup_Area"))->SetAsInteger(FArea.Layout.ZLastGroup());
    info->FieldByName(QStringLiteral("MCount"))->SetAsInteger(qint32(male));
    info->FieldByName(QStringLiteral("FCount"))->SetAsInteger(qint32(female));
    info->Post();
    // Stamped after Post, so the year's edited row counts as modified and gets the stamp.
    StampChanged(info, qint16(today));
    StampChanged(FDm->CDS_PopData, qint16(today));
    // Back on the year's row after StampChanged walked the dataset.
    info->Locate(QStringLiteral("Year_"), FYear);

    // A refusal keeps the editor open with every change, so that nothing
    // typed is lost.
    FSaveFailed = !ZShowResult(FDm->PopDataSave());
}

bool TfrmPopData::ZCanClose()
{
    // A failed save blocks this one close; the flag is reset so it does not block the next
    // attempt.
    if (!TZFRoot_::ZCanClose() || FSaveFailed) {
        FSaveFailed = false;
        return false;
    }
    // Closed without saving: the totals a clearing wrote into the year's
    // row must not ride along with a later save.
    if (ModalResult() != mrOk)
        FDm->CDS_PopInfo->CancelUpdates();
    CloseData();
    return true;
}

void TfrmPopData::CloseData()
{
    // Filters and indexes are cleared before closing, so CreateView starts from plain views on the
    // next load.
    for (TZClientDataSet *view : {FRegion.View, FArea.View}) {
        view->SetFiltered(false);
        view->SetFilter(QString());
        view->SetIndexFieldNames(QString());
        view->Close();
    }
    FDm->CDS_PopData->Close();
    // Without a view ZEditGroup does nothing until the next load.
    FView = nullptr;
}
