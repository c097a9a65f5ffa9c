/*
 * Holds the user reference editor window and two grid helpers. ZShowGridFields relabels fields and
 * gives the grid a column setup. That setup shows only the named fields, in the given order and
 * widened to their captions, then runs an optional fit and layout. TfrmRefUser::Load chooses one
 * of two grids by the reference kind, wires its columns through ZShowGridFields and sets the title
 * and buttons by mode. Rows open in the item editor, or, for templates, in the shared template
 * editor that ZSetTemplateEditor sets.
 */
#include "patient_card/RU.h"
#include "codec/ZSystem.h"
#include "foundation/ZDBGrid.h"
#include "foundation/ZDialogs.h"
#include "foundation/ZEncryptComp.h"
#include "foundation/ZWinUtils.h"
#include "patient_card/ID_RU.h"
#include "patient_card/RefUser.h"
#include "platform/core/AnsiText.h"
#include "platform/dataset/DataSetTableModel.h"
#include "session/IVmServer6JDDisp.h"
#include "session/TZSession.h"
#include "session/ZControls.h"
#include "session/ZGlobProc.h"
#include "session/ZHelpGuide.h"
#include "session/ZSysInfo.h"
#include "session/ZUserInfo.h"
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int DesignWidth = 684;
constexpr int DesignHeight = 492;

// A function-local static, so one editor is shared by every reference window. OpenRow tests it and
// skips templates while it is unset.
TZTemplateEditor &TemplateEditor()
{
    static TZTemplateEditor editor;
    return editor;
}

} // namespace

void ZSetTemplateEditor(TZTemplateEditor AEditor)
{
    // Windows read the editor only when they open a template row, so this call also reaches
    // windows that are already open.
    TemplateEditor() = std::move(AEditor);
}

namespace {

// Hides every column but AFields, widens each shown column to its caption
// and puts them in AFields' order.
void ShowFields(TDBGrid *AGrid, const QStringList &AFields)
{
    auto *model = qobject_cast<TDataSetTableModel *>(AGrid->model());
    // A grid whose model is not a TDataSetTableModel is left as it is.
    if (!model)
        return;
    QHeaderView *header = AGrid->horizontalHeader();
    // The view is told once at the end, not after every column hidden,
    // widened or moved.
    const QSignalBlocker quiet(header);
    for (int column = 0; column < model->columnCount(); ++column) {
        const TField *field = model->ColumnField(column);
        // A column with no field is always hidden, and names match without regard to case.
        header->setSectionHidden(column, !field || !AFields.contains(field->FieldName(), Qt::CaseInsensitive));
    }
    // No caption is cut: a column is at least as wide as its caption.
    for (int column = 0; column < model->columnCount(); ++column)
        if (!AGrid->isColumnHidden(column))
            header->resizeSection(
                column, qMax(header->sectionSize(column), header->fontMetrics().horizontalAdvance(
                                                              model->headerData(column, Qt::Horizontal).toString())
                                                              + 16));
    // visual counts the slots already filled, and each listed name moves its column into the next
    // one. With AFields Name, ID the Name column ends at visual slot 0 and ID at slot 1. A name
    // with no column takes no slot.
    int visual = 0;
    for (const QString &name : AFields)
        for (int column = 0; column < model->columnCount(); ++column)
            if (model->ColumnField(column)->FieldName().compare(name, Qt::CaseInsensitive) == 0)
                header->moveSection(header->visualIndex(column), visual++);
    AGrid->ZColumnsChanged();
}

} // namespace

void ZShowGridFields(TDBGrid *AGrid, const QStringList &AFields, const QStringList &ATitles, bool AFitContents,
                     const std::function<void()> &ALayout)
{
    auto *model = qobject_cast<TDataSetTableModel *>(AGrid->model());
    if (!model)
        return;
    // Titles pair with fields by position. Entries past the shorter list are ignored, and names
    // the data set lacks are skipped.
    for (int i = 0; i < qMin(AFields.size(), ATitles.size()); ++i)
        if (TField *field = model->DataSet()->FindField(AFields.at(i)))
            field->SetDisplayLabel(ATitles.at(i));
    // The lists and the layout are captured by value, so the setup stays valid after this call
    // returns. Its steps run in this order: show and order, optional fit to contents, then the
    // caller's layout, which therefore sets the final widths.
    AGrid->SetColumnSetup([AGrid, AFields, AFitContents, ALayout] {
        ShowFields(AGrid, AFields);
        if (AFitContents)
            AGrid->ZFitColumnsToContents();
        if (ALayout)
            ALayout();
    });
}

TfrmRefUser::TfrmRefUser(TZSession &ASession, const TZRefUsers &ARefUsers, QWidget *parent)
    : TfrmRefUserBase(ASession, ARefUsers, parent, QSize(DesignWidth, DesignHeight))
{
    setWindowTitle(QStringLiteral("СПРАВОЧНИК ПОЛЬЗОВАТЕЛЯ"));
    auto *layout = new QVBoxLayout(this);
    BuildToolBar({QStringLiteral("Добавление Ctrl+Д"), QStringLiteral("Редактирование Ctrl+Р"),
                  QStringLiteral("Просмотр Ctrl+П"), QStringLiteral("Удаление Ctrl+У"),
                  QStringLiteral("Включить режим удаления")},
                 0);
    layout->addWidget(ToolBar_RU);

    // Both grids are built, but Load shows only one per reference: the data grid for extended and
    // with-info kinds, the other grid for the rest.
    DBGrid_RU_NoData = NewRowGrid(this);
    DBGrid_RU_IsData = NewRowGrid(this);
    layout->addWidget(DBGrid_RU_NoData, 1);
    layout->addWidget(DBGrid_RU_IsData, 1);
    layout->addLayout(BuildBottomRow());
    // Equal to the designed size: 700 − 16 = 684 and 530 − 38 = 492.
    setMinimumSize(700 - 16, 530 - 38);

    for (TDBGrid *grid : {DBGrid_RU_NoData, DBGrid_RU_IsData}) {
        connect(grid, &QAbstractItemView::doubleClicked, this,
                [this] { ZClickDefaultToolBtn(FSession, ToolButton_Edit, ToolButton_View); });
        // The viewport filter lets eventFilter lay the columns out again on each resize.
        grid->viewport()->installEventFilter(this);
    }
    ConnectButtons();
    // The list is re-sorted only after loading; Load sets the box itself and then calls
    // SetSortOrder directly.
    connect(CheckBox_SortID, &QCheckBox::toggled, this, [this] {
        if (ZIsLoad())
            SetSortOrder();
    });
}

TfrmRefUser::~TfrmRefUser() = default;

bool TfrmRefUser::IsTemplate() const
{
    // Returns false when no reference is loaded.
    return FZRU && ZRefUserKind(*FZRU) == rukTemplate;
}

void TfrmRefUser::Load(TZMode AMode, TZRefUser *AZRU)
{
    LoadRef(AMode, AZRU);
    // mdEDIT_UNDELETE also counts as editing.
    FZAllowEdit = AMode == mdEDIT || AMode == mdEDIT_UNDELETE;
    FZRU->Open(false);

    const TZRefUserKind kind = ZRefUserKind(*FZRU);
    // Extended and with-info kinds get a third column on the data grid; other kinds show only Name
    // and ID.
    const bool isData = kind == rukExt || kind == rukWithInfo;
    FDBGrid_RU = isData ? DBGrid_RU_IsData : DBGrid_RU_NoData;
    DBGrid_RU_IsData->setVisible(isData);
    DBGrid_RU_NoData->setVisible(!isData);
    FDBGrid_RU->setModel(DataSource_RU);
    // Reference 3 titles its code column as a type.
    const QString idTitle = FZRU->ID_RU() == 3 ? QStringLiteral("Тип") : QStringLiteral("Код");
    QStringList fields{QStringLiteral("Name"), QStringLiteral("ID")};
    QStringList titles{FZRU->Column_Name_Title(), idTitle};
    if (kind == rukExt) {
        fields << QStringLiteral("Z_TP");
        titles << QStringLiteral("Тип");
    } else if (kind == rukWithInfo) {
        auto *withInfo = static_cast<TZRefUserWithInfo *>(FZRU);
        // The column is the info field's name with a Z_ prefix; an info field Region shows as
        // Z_Region.
        fields << QStringLiteral("Z_") + withInfo->Field_Info()->FieldName();
        titles << withInfo->Field_Z_Info_DisplayLabel();
    }
    ZShowGridFields(FDBGrid_RU, fields, titles, false, [this] { LayoutColumns(); });
    // Any alignment other than right or centre falls back to left.
    const Qt::Alignment idAlign = FZRU->ZAlignment_ID() == taRightJustify ? Qt::AlignRight
                                  : FZRU->ZAlignment_ID() == taCenter     ? Qt::AlignHCenter
                                                                          : Qt::AlignLeft;
    const int idColumn = FZRU->Field_ID()->Index();
    FDBGrid_RU->SetColumnAlignment(idColumn, idAlign | Qt::AlignVCenter);

    FItemEditor->Label_Name->setText(FZRU->Column_Name_Title());
    if (kind == rukExt)
        static_cast<TZRefUserExt *>(FZRU)->Load_ZComboBox_TP(FItemEditor->ZComboBox_Data);
    else if (kind == rukWithInfo)
        static_cast<TZRefUserWithInfo *>(FZRU)->Load_ZComboBox_Info(FItemEditor->ZComboBox_Data);
    // Both last-modified codes start at zero, so OpenRow only carries codes set since this load.
    ZLastModifiedCD = 0;
    FItemEditor->ZLastModifiedCD = 0;

    const QString caption = UnicodeFromAnsi(FZRU->ZCaption);
    // View mode disables every tool button and Cancel, but Ok stays enabled below.
    if (AMode == mdVIEW) {
        setWindowTitle(caption + QStringLiteral(" (просмотр)"));
        for (QToolButton *b :
             {ToolButton_Add, ToolButton_Edit, ToolButton_View, ToolButton_Delete, ToolButton_DeleteOn})
            b->setEnabled(false);
        BitBtn_Cancel->setEnabled(false);
    } else {
        setWindowTitle(caption + QStringLiteral(" (правка)"));
        for (QToolButton *b :
             {ToolButton_Add, ToolButton_Edit, ToolButton_View, ToolButton_Delete, ToolButton_DeleteOn})
            b->setEnabled(true);
        BitBtn_Cancel->setEnabled(true);
        // Only an extended reference opened for editing loads its new id numbers.
        if (kind == rukExt)
            static_cast<TZRefUserExt *>(FZRU)->Load_NewIdNumbers();
    }
    CheckBox_SortID->setEnabled(true);
    BitBtn_Ok->setEnabled(true);

    // Templates swap the delete toggle for a view button and start with delete on when editable.
    // Other kinds keep the toggle, enabled only when editable, with delete off.
    ZSetToolButtonShown(ToolButton_DeleteOn, !IsTemplate());
    ToolButton_DeleteOn->setEnabled(!IsTemplate() && FZAllowEdit);
    ZSetToolButtonShown(ToolButton_View, IsTemplate());
    FZDeleteOn = IsTemplate() && FZAllowEdit;
    SetButtonStates();
    CheckBox_SortID->setVisible(FZRU->ZIsBegID());
    CheckBox_SortID->setChecked(FZRU->ZIsSortID());
    SetSortOrder();
    FZRU->ZCDS()->First();
    FZRU->ReEnableControls();
    SetZIsLoad(true);
}

void TfrmRefUser::SetSortOrder()
{
    FZIsSortID = CheckBox_SortID->isChecked();
    // References 11 and 13 sort by IdNumber instead of ID. With the box checked the id leads, as
    // in IdNumber;Name, otherwise Name;IdNumber.
    const bool isQuery = FZRU->ID_RU() == 11 || FZRU->ID_RU() == 13;
    const QString byId = isQuery ? QStringLiteral("IdNumber") : QStringLiteral("ID");
    FZRU->ZCDS()->SetIndexFieldNames(FZIsSortID ? byId + QStringLiteral(";Name") : QStringLiteral("Name;") + byId);
}

void TfrmRefUser::SetButtonStates()
{
    FZRUNoEmpty = !FZRU->ZCDS()->IsEmpty();
    if (FZAllowEdit) {
        ZEnableByMode(Mode(), ToolButton_Add, ToolButton_Edit, ToolButton_View, ToolButton_Delete, nullptr,
                      FZRUNoEmpty);
        // A user who may only add keeps Add but loses edit, delete and the delete toggle.
        if (FSession.UserInfo && FSession.UserInfo->UCanOnlyAddToRU())
            ZSetEnabledArray({ToolButton_Edit, ToolButton_DeleteOn, ToolButton_Delete}, false);
    } else {
        ZSetEnabledArray({ToolButton_Add, ToolButton_Edit, ToolButton_Delete}, false);
        // A read-only window can only view template rows, and only when there are rows.
        ToolButton_View->setEnabled(FZRUNoEmpty && IsTemplate());
    }
    // Delete needs both edit rights and delete mode on, whatever ZEnableByMode chose above.
    if (!FZAllowEdit || !FZDeleteOn)
        ToolButton_Delete->setEnabled(false);
    // The edit icon follows the button's enabled state.
    const QStyle::StandardPixmap editIcon =
        ToolButton_Edit->isEnabled() ? QStyle::SP_FileDialogDetailedView : QStyle::SP_FileDialogListView;
    ToolButton_Edit->setIcon(style()->standardIcon(editIcon));
}

void TfrmRefUser::OpenRow(TZMode AMode)
{
    // Template rows go to the shared editor; other rows open modally in the item editor. The item
    // editor's last-modified code is kept only when it is non-zero, so an edit that changed
    // nothing keeps the earlier code.
    if (IsTemplate()) {
        if (TemplateEditor())
            TemplateEditor()(AMode, *FZRU);
    } else {
        FItemEditor->Load(AMode, FZRU);
        FItemEditor->ShowModal();
        if (FItemEditor->ZLastModifiedCD)
            ZLastModifiedCD = FItemEditor->ZLastModifiedCD;
    }
    // Viewing changes no rows, so the buttons stay as they are.
    if (AMode != mdVIEW)
        SetButtonStates();
}

void TfrmRefUser::ToolButton_AddClick()
{
    if (!IsActive(ToolButton_Add))
        return;
    // A district's code is counted here: with none left nothing is offered,
    // and the rows added so far stay pending for Ok.
    if (ZRefUserKind(*FZRU) == rukWithInfo && !ZShowResult(ZFirstFreeCode(*FZRU)))
        return;
    OpenRow(mdADD);
}

void TfrmRefUser::ToolButton_EditClick()
{
    if (!IsActive(ToolButton_Edit))
        return;
    const qint32 n = FZRU->ID_RU();
    // In references 11 and 13 the row with CD 1 is the empty template, which cannot be edited.
    if ((n == 11 || n == 13) && FZRU->Field_CD()->AsInteger() == 1) {
        ZShowInfo(QStringLiteral("Пустой шаблон закрыт для редактирования!"));
        return;
    }
    OpenRow(mdEDIT);
}

void TfrmRefUser::ToolButton_ViewClick()
{
    if (IsActive(ToolButton_View))
        OpenRow(mdVIEW);
}

bool TfrmRefUser::CanDeleteRow()
{
    return ZShowResult(ZRefUserCanDeleteRow(FSession.AppServer, *FZRU, ZRefUserKind(*FZRU) == rukZRef));
}

void TfrmRefUser::ToolButton_DeleteClick()
{
    // Confirmation is asked first; the button state and the row check come only after a yes.
    if (ZConfirm(QStringLiteral("Вы уверены, что надо удалить строку справочника?")) != IDYES)
        return;
    if (!IsActive(ToolButton_Delete) || !CanDeleteRow())
        return;
    // The row leaves only the local data set and the reference is marked as modified; Apply in
    // ApplyAndReload handles it afterwards.
    FZRU->ZCDS()->Delete();
    FZRU->Modified = true;
    SetButtonStates();
}

bool TfrmRefUser::ApplyAndReload()
{
    // When apply fails, its result is shown and the buttons are refreshed. The sort choice is
    // stored in the reference only after a successful apply.
    if (!ZShowResult(FRefUsers.Apply(*FZRU, FSession))) {
        SetButtonStates();
        return false;
    }
    FZRU->SetZIsSortID(FZIsSortID);
    return true;
}

void TfrmRefUser::DetachRef(TZRefUser &)
{
    // Only clears the grid's model; the reference argument is not used.
    FDBGrid_RU->setModel(nullptr);
}

// The delete mode this window holds ends with it.
void TfrmRefUser::ReleaseServer()
{
    // Delete mode is switched off only if this window could have turned it on: editable, and
    // either in edit mode or with delete on.
    if (FZAllowEdit && (Mode() == mdEDIT || FZDeleteOn))
        ZDeleteMode_Off(FSession.AppServer);
}

// Enter on the grid edits the row, or views a template.
QToolButton *TfrmRefUser::EnterButton() const
{
    // A read-only window answers Enter only for templates, and otherwise returns no button.
    if (FZAllowEdit)
        return ToolButton_Edit;
    return IsTemplate() ? ToolButton_View : nullptr;
}

void TfrmRefUser::keyPressEvent(QKeyEvent *event)
{
    // L, H, G and E sit where Д, Р, П and У are on the Russian layout, matching the toolbar hints.
    const struct
    {
        int Key;
        QToolButton *Button;
    } keys[] = {{Qt::Key_L, ToolButton_Add},
                {Qt::Key_H, ToolButton_Edit},
                {Qt::Key_G, ToolButton_View},
                {Qt::Key_E, ToolButton_Delete}};
    for (const auto &k : keys)
        if (ZIsCtrlLetterKey(event, k.Key)) {
            // A matched combination is used up even when its button is disabled.
            if (k.Button->isEnabled())
                k.Button->click();
            return;
        }
    // Enter is swallowed here and never reaches the base class.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        return;
    TfrmFormInfo::keyPressEvent(event);
}

// The name column is as wide as designed and takes three quarters of the
// width the window gained; the type column of the three-column grid keeps
// its designed width and the code column fills the rest. They follow the
// grid's width, which the grid has for certain only once it shows.
void TfrmRefUser::LayoutColumns()
{
    // Resizes can arrive before Load sets the grid and reference, so the layout waits for both.
    if (!FDBGrid_RU || !FZRU || !FDBGrid_RU->model())
        return;
    const bool isData = FDBGrid_RU == DBGrid_RU_IsData;
    // If the window is 400 px wider than ZDefault_Width, a is 100 and the name column on the data
    // grid becomes 486 + 300 = 786.
    const int a = (width() - ZDefault_Width()) / 4;
    const int nameColumn = FZRU->Field_Name()->Index();
    const int idColumn = FZRU->Field_ID()->Index();
    FDBGrid_RU->ZSetColWidth(nameColumn, (isData ? 486 : 532) + 3 * a);
    // Every other visible column, such as the type column, gets 44.
    for (int column = 0; column < FDBGrid_RU->ColumnCount(); ++column)
        if (column != nameColumn && column != idColumn && !FDBGrid_RU->isColumnHidden(column))
            FDBGrid_RU->ZSetColWidth(column, 44);
    FDBGrid_RU->ZSetFullColWidth(idColumn, true);
}

bool TfrmRefUser::eventFilter(QObject *watched, QEvent *event)
{
    // The base class still receives every event after the relayout.
    if (event->type() == QEvent::Resize && FDBGrid_RU && watched == FDBGrid_RU->viewport())
        LayoutColumns();
    return TfrmRefUserBase::eventFilter(watched, event);
}
