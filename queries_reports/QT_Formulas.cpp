/*
 * Lists the stored templates of one kind (field lists, analytic cross-tables or query formulas)
 * from a user reference's dataset in a grid, and adds, edits, views, deletes or loads them. Load
 * sets the kind and reference, shows the current item through LoadCurrent, binds the grid and
 * hands the item editor FItemEditor a callback so that a new row's data comes from Get_ZDataVL.
 * For formulas the current item comes from the query-list form FQueryList; for the other kinds it
 * comes from the FieldTemplates callbacks. Edits stay in the dataset until ZSaveData applies them,
 * except cross-table deletes, which apply at once; ZCanClose then drops unsent changes.
 */
#include "queries_reports/QT_Formulas.h"
#include "codec/ZSessionEnd.h"
#include "foundation/ZDBGrid.h"
#include "foundation/ZDialogs.h"
#include "foundation/ZEncryptComp.h"
#include "patient_card/ID_RU.h"
#include "patient_card/RU.h"
#include "patient_card/RefUser.h"
#include "platform/core/AnsiText.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/DataSetTableModel.h"
#include "queries_reports/QT_Load.h"
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

TfrmQT_Formulas::TfrmQT_Formulas(TfrmQT_Load *queryList, TfrmID_RU *itemEditor, QWidget *parent)
    : TZFRoot_(parent, QSize(741, 600)), FQueryList(queryList), FItemEditor(itemEditor)
{
    // A replaceable function object shows the item editor; by default it runs it modally and
    // returns the result as an int.
    ShowEditor = [](TZFRoot_ *editor) { return int(editor->ShowModal()); };
    BuildControls();
    setMinimumWidth(741);
}

TfrmQT_Formulas::~TfrmQT_Formulas()
{
    // The callbacks set in Load capture this, so they are cleared here before the item editor
    // could call them on a destroyed list.
    if (FItemEditor) {
        FItemEditor->NewTemplateData = nullptr;
        FItemEditor->NewTemplateSuppInfo = nullptr;
        FItemEditor->NewTemplateLayout = nullptr;
    }
}

void TfrmQT_Formulas::BuildControls()
{
    auto *layout = new QVBoxLayout(ZClientArea());
    Label_Group = new QLabel(ZClientArea());
    Label_CurrFormula = new QLabel(ZClientArea());
    QFont bold = Label_CurrFormula->font();
    bold.setBold(true);
    Label_CurrFormula->setFont(bold);
    Label_List = new QLabel(ZClientArea());
    DBGrid_Formulas = new TDBGrid(ZClientArea());
    DBGrid_Formulas->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid_Formulas->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid_Formulas->setEditTriggers(QAbstractItemView::NoEditTriggers);
    for (QWidget *w : {static_cast<QWidget *>(Label_Group), static_cast<QWidget *>(Label_CurrFormula),
                       static_cast<QWidget *>(Label_List)})
        layout->addWidget(w);
    layout->addWidget(DBGrid_Formulas, 1);
    auto *buttons = new QHBoxLayout;
    Button_Add = new QPushButton(QStringLiteral("Добавить"), ZClientArea());
    Button_Edit = new QPushButton(QStringLiteral("Правка"), ZClientArea());
    Button_View = new QPushButton(QStringLiteral("Просмотр"), ZClientArea());
    Button_Delete = new QPushButton(QStringLiteral("Удаление"), ZClientArea());
    Button_Load = new QPushButton(QStringLiteral("Загрузить"), ZClientArea());
    for (QPushButton *b : {Button_Add, Button_Edit, Button_View, Button_Delete, Button_Load}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);
    connect(Button_Add, &QPushButton::clicked, this, [this] { DoAdd(); });
    connect(Button_Edit, &QPushButton::clicked, this, [this] { DoEdit(mdEDIT); });
    connect(Button_View, &QPushButton::clicked, this, [this] { DoEdit(mdVIEW); });
    connect(Button_Delete, &QPushButton::clicked, this, [this] { DoDelete(); });
    connect(Button_Load, &QPushButton::clicked, this, [this] { DoLoad(); });
    // The record-info button is hidden.
    Root_SpdBtn_RecInfo()->hide();
}

void TfrmQT_Formulas::Load(TZMode mode, quint8 kind, TZRefUserExtWithData *ru)
{
    TZFRoot_::Load(mode);
    FQT_Type = kind;
    FZRU = ru;
    LoadCurrent();
    const bool cross = kind == qfCrossTable;
    Label_List->setText(kind == qfFieldList ? QStringLiteral("Шаблоны списков полей:")
                        : cross ? QStringLiteral("Шаблоны аналитических кросс-таблиц:")
                                : QStringLiteral("Список формул:"));
    // Cross-tables hide OK and relabel Cancel as "Выход", since ZSaveData applies nothing for
    // them.
    Root_BitBtn_Ok()->setVisible(!cross);
    Root_BitBtn_Cancel()->setText(cross ? QStringLiteral("Выход") : QStringLiteral("Отмена"));
    // The previous model is deleted on each Load, so a reload binds exactly one fresh model to the
    // grid.
    delete FModel;
    FModel = nullptr;
    if (FZRU) {
        FZRU->Open(false);
        FZRU->ReEnableControls();
        FModel = new TDataSetTableModel(FZRU->ZCDS(), this);
        DBGrid_Formulas->setModel(FModel);
        QStringList fields{QStringLiteral("ID"), QStringLiteral("Name")};
        QStringList titles{QStringLiteral("Код"),
                           IsFormulaKind() ? QStringLiteral("Название запроса") : QStringLiteral("Название")};
        // Field lists show only code and name; the other kinds add the stored formula column.
        if (kind != qfFieldList) {
            fields << QStringLiteral("Z_DataVL");
            titles << (cross ? QStringLiteral("Соответствует (*)") : QStringLiteral("Формула"));
        }
        // The stored names show whole: the field lists and cross-tables fit
        // their columns to the texts, the last one taking the rest.
        ZShowGridFields(DBGrid_Formulas, fields, titles, !IsFormulaKind());
        // For formulas the cursor is moved to the row whose ID equals the query-list form's
        // formula id.
        if (IsFormulaKind() && FQueryList && !FQueryList->ZFormulaId().isEmpty())
            FZRU->ZCDS()->Locate(QStringLiteral("ID"), FQueryList->ZFormulaId());
    }
    if (FItemEditor) {
        if (FZRU)
            FItemEditor->Label_Name->setText(FZRU->Column_Name_Title());
        // The lambda reads FQT_Type when it is called, so a new row's data matches the kind loaded
        // last.
        FItemEditor->NewTemplateData = [this](TZRefUser &) { return Get_ZDataVL(FQT_Type); };
        // Supplementary info and layout are handed over only for cross-tables; the other kinds
        // clear them.
        FItemEditor->NewTemplateSuppInfo = kind == qfCrossTable ? FieldTemplates.TmpCD : nullptr;
        FItemEditor->NewTemplateLayout = kind == qfCrossTable ? FieldTemplates.Layout : nullptr;
    }
    SetButtons();
    SetZIsLoad(true);
}

void TfrmQT_Formulas::LoadCurrent()
{
    // Everything is reset first, so any early return leaves no current formula and Add disabled.
    FIsCurrFormula = false;
    FZSQLText.clear();
    FFormula.clear();
    if (!IsFormulaKind()) {
        setWindowTitle(FQT_Type == qfFieldList ? QStringLiteral("Шаблоны списков полей")
                                               : QStringLiteral("Шаблоны аналитических кросс-таблиц"));
        // Missing callbacks count as no current template and an empty name.
        FIsCurrFormula = FieldTemplates.HasCurrent && FieldTemplates.HasCurrent(FQT_Type);
        const QString name = FieldTemplates.CurrentName ? FieldTemplates.CurrentName(FQT_Type) : QString();
        Label_Group->setText(FQT_Type == qfFieldList ? QStringLiteral("Загруженный шаблон списка полей:")
                                                     : QStringLiteral("(*) Загруженный шаблон списка полей:"));
        // Only a cross-table without a loaded field list shows the hint; a field list shows the
        // name even when it is empty.
        Label_CurrFormula->setText(FQT_Type == qfCrossTable && !FIsCurrFormula
                                       ? QStringLiteral("Шаблон списка полей не загружен (кнопка \"Добавить\" "
                                                        "недоступна)")
                                       : name);
        return;
    }
    setWindowTitle(QStringLiteral("Запросы, заданные формулами"));
    Label_Group->setText(QStringLiteral("Текущая формула:"));
    Label_CurrFormula->clear();
    // With no chosen templates the label stays blank and no formula is current.
    if (!FQueryList || FQueryList->ChosenTemplates().isEmpty())
        return;
    if (!FQueryList->ZCheckFormula()) {
        Label_CurrFormula->setText(QStringLiteral("Неверная формула"));
        return;
    }
    try {
        FZSQLText = AnsiFromUnicode(FQueryList->GetSQL());
    } catch (const std::exception &) {
        // Any std::exception from building the SQL goes through ZPassSessionEnd and then marks the
        // formula as wrong.
        ZPassSessionEnd();
        Label_CurrFormula->setText(QStringLiteral("Неверная формула"));
        return;
    }
    // With one template chosen (qcOne) the formula is that template's trimmed ID; otherwise it is
    // the memo text.
    FFormula = FQueryList->Model().ChoiceTp() == qcOne ? FQueryList->ChosenTemplates().first().ID.trimmed()
                                                       : FQueryList->Model().MemoText;
    Label_CurrFormula->setText(FFormula);
    FIsCurrFormula = true;
}

QString TfrmQT_Formulas::CurrentText() const
{
    return Label_CurrFormula->text();
}

QByteArray TfrmQT_Formulas::Get_ZDataVL(quint8 kind) const
{
    if (kind == qfFieldList || kind == qfCrossTable)
        return FieldTemplates.DataVL ? FieldTemplates.DataVL(kind) : QByteArray();
    // A formula kind yields data only when LoadCurrent found a valid formula; otherwise it yields
    // empty bytes.
    return FIsCurrFormula ? ZFormulaToDataVL(FFormula, FZSQLText) : QByteArray();
}

void TfrmQT_Formulas::SetButtons()
{
    // Rows count only when the dataset is active and not empty; Add needs edit mode and a current
    // item, while View and Load work in any mode.
    const bool rows = FZRU && FZRU->ZCDS()->Active() && !FZRU->ZCDS()->IsEmpty();
    const bool edit = Mode() == mdEDIT && FZRU;
    Button_Add->setEnabled(edit && FIsCurrFormula);
    Button_Edit->setEnabled(edit && rows);
    Button_Delete->setEnabled(edit && rows);
    Button_View->setEnabled(rows);
    Button_Load->setEnabled(rows);
    DBGrid_Formulas->setEnabled(rows);
}

void TfrmQT_Formulas::DoAdd()
{
    if (!Button_Add->isEnabled() || !FItemEditor)
        return;
    // A new IdNumber is prepared before the editor loads in add mode.
    FZRU->Load_NewIdNumber();
    FItemEditor->Load(mdADD, FZRU);
    ShowEditor(FItemEditor);
    // Buttons are refreshed after the editor closes because rows may have been added or removed.
    SetButtons();
}

void TfrmQT_Formulas::DoEdit(TZMode mode)
{
    if (!FItemEditor || !FZRU || FZRU->ZCDS()->IsEmpty())
        return;
    FItemEditor->Load(mode, FZRU);
    ShowEditor(FItemEditor);
    SetButtons();
}

void TfrmQT_Formulas::DoDelete()
{
    if (!Button_Delete->isEnabled())
        return;
    const QString question = FQT_Type == qfFieldList ? QStringLiteral("Вы абсолютно уверены, что надо удалить список?")
                             : FQT_Type == qfCrossTable
                                 ? QStringLiteral("Вы абсолютно уверены, что надо удалить шаблон настроек "
                                                  "аналитической таблицы?")
                                 : QStringLiteral("Вы абсолютно уверены, что надо удалить формулу?");
    if (ZConfirm(question) != IDYES)
        return;
    TClientDataSet *cds = FZRU->ZCDS();
    // Deleting the row named like the loaded template clears the label, while FIsCurrFormula keeps
    // its value.
    if (!IsFormulaKind() && FieldTemplates.CurrentName
        && cds->FieldByName(QStringLiteral("Name"))->AsString() == FieldTemplates.CurrentName(FQT_Type))
        Label_CurrFormula->clear();
    cds->Delete();
    // Only cross-table deletes are applied at once; the other kinds wait for ZSaveData.
    if (FQT_Type == qfCrossTable)
        ZShowResult(FZRU->ZApplyUpdatesAndRefresh());
    SetButtons();
}

void TfrmQT_Formulas::DoLoad()
{
    if (!FZRU || FZRU->ZCDS()->IsEmpty())
        return;
    TClientDataSet *cds = FZRU->ZCDS();
    const QByteArray dataVL = cds->FieldByName(QStringLiteral("DataVL"))->AsBytes();
    if (!IsFormulaKind()) {
        const bool loaded =
            FieldTemplates.LoadRow
            && FieldTemplates.LoadRow(FQT_Type, dataVL, cds->FieldByName(QStringLiteral("Name"))->AsString(),
                                      cds->FieldByName(QStringLiteral("CD"))->AsInteger());
        // A successful load closes the list with mrOk; a failed field-list load leaves it open
        // without a message.
        if (loaded)
            SetModalResult(mrOk);
        else if (FQT_Type == qfCrossTable)
            ZShowInfo(QStringLiteral("Шаблон не совместим с выбраннами показателем и списком полей"));
        return;
    }
    // The formula is decoded from the row's data and converted from ANSI, and the ID is trimmed;
    // the list then closes with mrOk.
    FQueryList->ZLoadFormula(UnicodeFromAnsi(ZFormulaOfDataVL(dataVL)),
                             cds->FieldByName(QStringLiteral("ID"))->AsString().trimmed());
    SetModalResult(mrOk);
}

// A refused apply keeps the list open on the stored rows.
void TfrmQT_Formulas::ZSaveData()
{
    // Cross-tables are skipped here since their deletes were applied when made.
    if (FZRU && FQT_Type != qfCrossTable && !ZShowResult(FZRU->ZApplyUpdatesAndReload())) {
        FRefused = true;
        SetButtons();
    }
}

// However the list closes, what was not sent is dropped and the rows are
// closed, so that the next opening reads what is stored.
bool TfrmQT_Formulas::ZCanClose()
{
    // The flag is cleared first, so only a refusal during this close attempt keeps the list open.
    FRefused = false;
    if (!TZFRoot_::ZCanClose() || FRefused)
        return false;
    if (FZRU) {
        // The grid is detached before pending changes are cancelled and the dataset closed.
        DBGrid_Formulas->setModel(nullptr);
        FZRU->ZCDS()->CancelUpdates();
        FZRU->Close();
    }
    return true;
}
