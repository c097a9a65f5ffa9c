/*
 * Builds the population-years form, a grid over the data module's CDS_PopInfo with buttons to add
 * a year, delete one, open one's data and exit. ZRun takes the server's edit bracket when editing
 * is asked, loads the form in the mode it got and releases the bracket when it returns. OpenYears
 * rereads the dataset and SetPopYearIsEmpty re-derives which buttons work. A new year comes back
 * through the year form's ZOnAdded callback, and an accepted data form rereads the list on its
 * year. Closing the form closes the dataset and drops its index.
 */
#include "olap/Pop.h"
#include "codec/ZSystem.h"
#include "foundation/ZDBGrid.h"
#include "foundation/ZDialogs.h"
#include "foundation/ZEncryptComp.h"
#include "olap/PopData.h"
#include "olap/Year.h"
#include "olap/_DM_POP_FB.h"
#include "platform/core/ScopeGuard.h"
#include "platform/dataset/DataSetTableModel.h"
#include "session/ZGlobProc.h"
#include "session/ZVocServer.h"
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Both the form's minimum size and the size it is laid out for.
const QSize DesignSize(504, 302);

} // namespace

TfrmPop::TfrmPop(T_dmPop *dm, TfrmPopData *popData, TfrmYear *year, QWidget *parent)
    : TfrmFormInfo(parent, DesignSize), FDm(dm), FPopData(popData), FYear(year)
{
    // By default each dialog runs its own modal loop; the member can be replaced.
    ZShowModal = [](TZFRoot_ *form) { return form->ShowModal(); };
    setMinimumSize(DesignSize);
    TZClientDataSet *info = dm->CDS_PopInfo;
    auto *layout = new QHBoxLayout(this);
    FListGroup = new QGroupBox(QStringLiteral("Численность по годам:"), this);
    auto *listLayout = new QVBoxLayout(FListGroup);
    FGrid = new TDBGrid(FListGroup);
    listLayout->addWidget(FGrid);
    layout->addWidget(FListGroup, 1);
    auto *buttons = new QVBoxLayout;
    FAdd = new QPushButton(QStringLiteral("Добавить год"), this);
    FDelete = new QPushButton(QStringLiteral("Удалить год"), this);
    FData = new QPushButton(QStringLiteral("Данные"), this);
    FExit = new QPushButton(QStringLiteral("Выход"), this);
    for (QPushButton *b : {FAdd, FDelete, FData}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    buttons->addStretch(1);
    FExit->setAutoDefault(false);
    buttons->addWidget(FExit);
    layout->addLayout(buttons);

    // The grid's three columns: the year and the two counts.
    if (info->FieldCount() == 0) {
        info->AddField(QStringLiteral("DBCD"), ftInteger)->SetVisible(false);
        info->AddField(QStringLiteral("Year_"), ftSmallint)->SetDisplayLabel(QStringLiteral("Год"));
        for (const char *name : {"IsFullInfo_Region", "IsFullInfo_Area"})
            info->AddField(QLatin1String(name), ftBoolean)->SetVisible(false);
        for (const char *name : {"LastGroup_Region", "LastGroup_Area"})
            info->AddField(QLatin1String(name), ftSmallint)->SetVisible(false);
        info->AddField(QStringLiteral("MCount"), ftInteger)->SetDisplayLabel(QStringLiteral("Мужчин"));
        info->AddField(QStringLiteral("FCount"), ftInteger)->SetDisplayLabel(QStringLiteral("Женщин"));
        for (const char *name : {"SDate", "AddSDate", "UserCd", "AddUserCd"})
            info->AddField(QLatin1String(name), ftSmallint)->SetVisible(false);
    }
    FGrid->setModel(new TDataSetTableModel(info, FGrid));
    // Every reload of the list forgets the widths, and the grid has its
    // size only once it shows: the columns are laid out then.
    FGrid->SetColumnSetup([this] { LayOutColumns(); });

    // Add, delete and data run guarded so an exception is handled; exit closes with mrCancel.
    connect(FAdd, &QPushButton::clicked, this, ZGuarded([this] { ZAddYear(); }));
    connect(FDelete, &QPushButton::clicked, this, ZGuarded([this] { ZDeleteYear(); }));
    connect(FData, &QPushButton::clicked, this, ZGuarded([this] { ZOpenData(); }));
    connect(FExit, &QPushButton::clicked, this, [this] { done(mrCancel); });
    connect(FGrid, &QAbstractItemView::doubleClicked, this, ZGuarded([this] { ZOpenData(); }));
    // The year form calls back with the added year, and the list is reread standing on it.
    FYear->ZOnAdded = [this](qint32 added) { ZReopen(added); };
}

void TfrmPop::Load(TZMode mode)
{
    TfrmFormInfo::Load(mode);
    SetMode(mode);
    setWindowTitle(mode == mdVIEW ? QStringLiteral("НАСЕЛЕНИЕ (просмотр)") : QStringLiteral("НАСЕЛЕНИЕ (правка)"));
    // The index is set before the open so the list is ordered by DBCD and year; done clears it.
    FDm->CDS_PopInfo->SetIndexFieldNames(QStringLiteral("DBCD;Year_"));
    OpenYears();
    // Set only after OpenYears returned, so ZRun shows the form only when the list opened.
    SetZIsLoad(true);
}

void TfrmPop::ZRun(const TZSession &ASession, TZMode AMode, const std::function<void()> &AShow)
{
    const bool editing = AMode == mdEDIT && ZShowResult(ZPopBeginEdit(ASession));
    // The guard releases the bracket when ZRun returns, and only when it was taken.
    const auto endEdit = ZFinally([&ASession, editing] {
        if (editing)
            ZShowResult(ZPopEndEdit(ASession));
    });
    Load(editing ? mdEDIT : mdVIEW);
    if (ZIsLoad())
        AShow();
}

void TfrmPop::OpenYears()
{
    // Close before Open forces a fresh read from the server rather than a no-op on an open set.
    FDm->CDS_PopInfo->Close();
    FDm->CDS_PopInfo->Open();
    SetPopYearIsEmpty();
}

void TfrmPop::SetPopYearIsEmpty()
{
    // An inactive dataset counts as empty too.
    FZPopYearIsEmpty = !FDm->CDS_PopInfo->Active() || FDm->CDS_PopInfo->IsEmpty();
    const bool edit = Mode() == mdEDIT;
    FAdd->setEnabled(edit);
    // Deleting needs edit mode and a year; data and the grid need only a year, so viewing still
    // opens data.
    FDelete->setEnabled(edit && !FZPopYearIsEmpty);
    FData->setEnabled(!FZPopYearIsEmpty);
    FGrid->setEnabled(!FZPopYearIsEmpty);
}

qint32 TfrmPop::CurrentYear() const
{
    return FDm->CDS_PopInfo->FieldByName(QStringLiteral("Year_"))->AsInteger();
}

void TfrmPop::ZReopen(qint32 year)
{
    OpenYears();
    FDm->CDS_PopInfo->Locate(QStringLiteral("Year_"), year);
}

void TfrmPop::ZAddYear()
{
    if (Mode() != mdEDIT)
        return;
    FYear->Load(mdADD);
    // After OK only the buttons are refreshed; the list itself was already reread through
    // ZOnAdded.
    if (ZShowModal(FYear) == mrOk)
        SetPopYearIsEmpty();
}

void TfrmPop::ZDeleteYear()
{
    if (Mode() != mdEDIT || FZPopYearIsEmpty)
        return;
    const qint32 year = CurrentYear();
    if (ZConfirm(QStringLiteral("Вы уверены, что надо удалить данные") + "\r\n"
                 + QStringLiteral("о численности населения за %1 год?").arg(year))
        != IDYES)
        return;
    // A refusal is shown by ZShowResult and the list stays as it is.
    if (!ZShowResult(FDm->PopYearDelete(year)))
        return;
    // The year is gone on the server: the list reads it again rather than
    // keep a deletion in its change log.
    OpenYears();
}

void TfrmPop::ZOpenData()
{
    if (FZPopYearIsEmpty)
        return;
    const qint32 year = CurrentYear();
    FPopData->Load(Mode(), year);
    // A data form that did not load is not shown.
    if (!FPopData->ZIsLoad())
        return;
    // Only an accepted data form rereads the list; cancelling leaves it untouched.
    if (ZShowModal(FPopData) == mrOk)
        ZReopen(year);
}

void TfrmPop::keyPressEvent(QKeyEvent *event)
{
    // Enter opens the year's data only from the grid; elsewhere it is swallowed and never reaches
    // the base handler. Exceptions are handled here because this path is not guarded.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (FGrid->hasFocus()) {
            try {
                ZOpenData();
            } catch (const std::exception &e) {
                ZHandleException(e);
            }
        }
        return;
    }
    TfrmFormInfo::keyPressEvent(event);
}

void TfrmPop::resizeEvent(QResizeEvent *event)
{
    TfrmFormInfo::resizeEvent(event);
    LayOutColumns();
}

// The year column keeps its width, the counts share the window's growth
// over its design width, and the columns fill the grid.
void TfrmPop::LayOutColumns()
{
    if (!FGrid->model() || FGrid->model()->columnCount() < 3)
        return;
    // The count columns share the growth over the default width; e.g. if ZDefault_Width() is 504
    // and the window 804 wide, each gets (804 - 504) / 3 + 100 = 200.
    const int countWidth = (width() - ZDefault_Width()) / 3 + 100;
    FGrid->setColumnWidth(0, 84);
    FGrid->setColumnWidth(1, countWidth);
    FGrid->setColumnWidth(2, countWidth);
    // The last column then stretches to the grid's edge.
    FGrid->ZSetFullColWidth_Last(true);
}

void TfrmPop::done(int result)
{
    // The dataset is closed and its index dropped whatever the result, so the next Load starts
    // from a closed set.
    FDm->CDS_PopInfo->Close();
    FDm->CDS_PopInfo->SetIndexFieldNames(QString());
    TfrmFormInfo::done(result);
}
