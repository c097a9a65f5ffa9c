/*
 * Builds the patient search dialog in code. A combo picks one of six search kinds, each shown as a
 * page of a stacked widget that holds that kind's inputs. A Find click validates the focused
 * input, turns all inputs into a condition with ZGetFindCondition and lets the data module run it;
 * the result dataset feeds the grid through a table model. Choosing a row adds it to the working
 * list and closes the dialog, while the card button prints it through the client services. Each
 * handler runs through Guarded, and every close passes through done, which closes the result
 * dataset.
 */
#include "patient_card/FindExt.h"
#include "codec/ZSystem.h"
#include "foundation/TZComboBox.h"
#include "foundation/ZControlGroups.h"
#include "foundation/ZDBGrid.h"
#include "foundation/ZDialogs.h"
#include "foundation/ZEnterMovesFocus.h"
#include "foundation/ZMask.h"
#include "foundation/ZWaitCursor.h"
#include "patient_card/RU.h"
#include "patient_card/ZPatientEdits.h"
#include "patient_card/ZWorkingList.h"
#include "patient_card/_DM_FP_FB.h"
#include "platform/core/ScopeGuard.h"
#include "platform/dataset/DataSetTableModel.h"
#include "session/ZCommProc.h"
#include "session/ZGlobProc.h"
#include "session/ZInputChecks.h"
#include "session/ZKeyFilters.h"
#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QStatusBar>
#include <QVBoxLayout>

namespace {

// Only shown to the user, not raised, when the built condition is blank; the search is then not
// run.
const QString NoData = QStringLiteral("Не введены данные для поиска");
// Raised against Edit_CD by ValidateFocused when ZStrToRegNumber rejects its text.
const QString WrongCD = QStringLiteral("Введен неверный регистрационный номер");

// Plain line edit capped at maxLength characters; NewPage later moves it onto its page.
QLineEdit *NewEdit(QWidget *parent, int maxLength)
{
    auto *edit = new QLineEdit(parent);
    edit->setMaxLength(maxLength);
    return edit;
}

// Mask edit whose mask string is handed to SetEditMask as it stands.
TZMaskEdit *NewMaskEdit(QWidget *parent, const QString &mask)
{
    auto *edit = new TZMaskEdit(parent);
    edit->SetEditMask(mask);
    return edit;
}

// Compares the exact meta-object, so a subclass of the given type does not match; ValidateFocused
// relies on this to pick out only the two mask-edit types it names.
bool IsExactly(const QWidget *w, const QMetaObject &meta)
{
    return w && w->metaObject() == &meta;
}

} // namespace

TfrmFindExt::TfrmFindExt(TZWorkingList *AWL, T_dmFP *AdmFP, const TZPatientsServices &AServices,
                         const TZFindSysInfo &ASys, ZCommType::TZFindParams *AParams, std::function<void()> AOnInserted,
                         QWidget *parent)
    : QDialog(parent),
      FWL(AWL),
      FdmFP(AdmFP),
      FServices(AServices),
      FSys(ASys),
      FParams(AParams),
      FOnInserted(std::move(AOnInserted))
{
    setWindowTitle(QStringLiteral("ПОИСК ПАЦИЕНТА"));
    BuildControls();
    // The remembered kind may be out of range, so it is clamped to the pages: with six pages a
    // stored 9 becomes 5 and a stored -1 becomes 0.
    ZComboBox_FindKind->setCurrentIndex(qBound(0, FParams->FindKindIndex, int(PageControl_Find->count()) - 1));
    // Needed for index 0: after its items are added the combo already sits at 0, so setting it
    // emits no change and ShowKind would not run.
    ShowKind(ZComboBox_FindKind->currentIndex());
    CB_FIO_SubString_Search->setChecked(FParams->IsSubStringFind_FIO);
    // Nothing has been searched yet, so the grid and the choice and card buttons start disabled.
    SetResultEnabled(false);
    // The size hint of the finished layout becomes the floor, so the dialog cannot shrink below
    // it.
    setMinimumSize(sizeHint());
}

// Reparents each control onto a new form page and appends the page, so pages get indexes in the
// order they are created, matching the combo's item data.
QWidget *TfrmFindExt::NewPage(const QList<std::pair<QString, QWidget *>> &AFields)
{
    auto *page = new QWidget(PageControl_Find);
    auto *form = new QFormLayout(page);
    for (const auto &[label, control] : AFields) {
        control->setParent(page);
        form->addRow(label, control);
    }
    PageControl_Find->addWidget(page);
    return page;
}

void TfrmFindExt::BuildControls()
{
    ZComboBox_FindKind = new TZComboBox(this);
    PageControl_Find = new QStackedWidget(this);
    Label_Hint = new QLabel(QStringLiteral("(введите данные в одно или несколько полей)"), this);
    Edit_Family = NewEdit(this, 24);
    Edit_Name = NewEdit(this, 16);
    Edit_Patronymic = NewEdit(this, 20);
    ZMaskEditSDate_BirthDate = new TZMaskEditSDate(this);
    ZMaskEditSDate_BirthDate->SetEditMask(QStringLiteral("!00/00/0000;1; "));
    ZMaskEditSDate_BirthDate->SetFormat(QStringLiteral("dd.mm.yyyy"));
    Edit_MapNumber = NewEdit(this, 12);
    Edit_Address = NewEdit(this, 24);
    CB_FIO_SubString_Search = new QCheckBox(this);
    ZMaskEdit_InsuranceNum = NewMaskEdit(this, QStringLiteral("000-000-000-00;1;_"));
    Edit_CD = NewEdit(this, 12);
    ZMaskEdit_NewPas = NewMaskEdit(this, QStringLiteral("00-00-000000;1;_"));
    Edit_OldPasSer1 = NewEdit(this, 6);
    ZMaskEdit_OldPasSer2 = NewMaskEdit(this, QStringLiteral("CC;1;_"));
    ZMaskEdit_OldPasNum = NewMaskEdit(this, QStringLiteral("000000;1;_"));
    Edit_ID = NewEdit(this, 12);

    // The position in this table is the search kind: it is the combo item's data and the page
    // index, and DoFind converts that index to TZFindKind, so the entries keep the order of that
    // enum.
    const QList<std::pair<QString, QList<std::pair<QString, QWidget *>>>> kinds = {
        {QStringLiteral("1-фамилия, имя, отчество, дата рождения и другие данные"),
         {{QStringLiteral("Фамилия:"), Edit_Family},
          {QStringLiteral("Имя:"), Edit_Name},
          {QStringLiteral("Отчество:"), Edit_Patronymic},
          {QStringLiteral("Дата рождения:"), ZMaskEditSDate_BirthDate},
          {QStringLiteral("№ регистрационной карты:"), Edit_MapNumber},
          {QStringLiteral("Адрес или телефон (подстрока):"), Edit_Address},
          {QStringLiteral("Поиск подстроки в ФИО:"), CB_FIO_SubString_Search}}},
        {QStringLiteral("2-номер страхового свидетельства (гос. пенс. страхования)"),
         {{QStringLiteral(" Страховое свидетельство:"), ZMaskEdit_InsuranceNum}}},
        {QStringLiteral("3-регистрационный номер"), {{QStringLiteral("Регистрационный №:"), Edit_CD}}},
        {QStringLiteral("4-данные паспорта нового образца"),
         {{QStringLiteral("Паспорт (нового образца):"), ZMaskEdit_NewPas}}},
        {QStringLiteral("5-данные паспорта старого образца"),
         {{QStringLiteral("Паспорт (старого образца):   серия"), Edit_OldPasSer1},
          {QStringLiteral("-"), ZMaskEdit_OldPasSer2},
          {QStringLiteral("№"), ZMaskEdit_OldPasNum}}},
        {QStringLiteral("6-идентификационный код"), {{QStringLiteral("Идентификационный код:"), Edit_ID}}},
    };
    for (int i = 0; i < kinds.size(); ++i) {
        ZComboBox_FindKind->AddItem(kinds.at(i).first, i);
        NewPage(kinds.at(i).second);
    }

    BitBtn_Find = new QPushButton(QStringLiteral("Найти"), this);
    BitBtn_Cancel = new QPushButton(QStringLiteral("Отмена"), this);
    DBGrid_Find = new TDBGrid(this);
    // The grid shows the data module's CDS_FP directly; DoFind asks this model for the column of
    // Z_FIO.
    FModel = new TDataSetTableModel(FdmFP->CDS_FP, this);
    DBGrid_Find->setModel(FModel);
    DBGrid_Find->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid_Find->setSelectionMode(QAbstractItemView::SingleSelection);
    // Only these four dataset fields appear, each captioned by the entry at the same position.
    ZShowGridFields(DBGrid_Find, {"Z_FIO", "Z_BirthSDate", "MapNumber", "Z_RegInfo"},
                    {QStringLiteral("Фамилия, Имя, Отчество"), QStringLiteral("Родился"), QStringLiteral("№ карты"),
                     QStringLiteral("!")});
    BitBtn_Choice = new QPushButton(QStringLiteral("Выбрать"), this);
    BitBtn_RK = new QPushButton(QStringLiteral("РК"), this);
    StatusBar = new QStatusBar(this);
    // No button becomes the default when focused, so Enter is left to the focus-moving handler set
    // up below.
    for (QPushButton *button : {BitBtn_Find, BitBtn_Cancel, BitBtn_Choice, BitBtn_RK})
        button->setAutoDefault(false);

    auto *layout = new QVBoxLayout(this);
    auto *kindRow = new QHBoxLayout;
    kindRow->addWidget(new QLabel(QStringLiteral("Вид поиска:"), this));
    kindRow->addWidget(ZComboBox_FindKind, 1);
    layout->addLayout(kindRow);
    layout->addWidget(new QLabel(QStringLiteral("Данные для поиска:"), this));
    layout->addWidget(Label_Hint);
    layout->addWidget(PageControl_Find);
    auto *findRow = new QHBoxLayout;
    findRow->addStretch();
    findRow->addWidget(BitBtn_Find);
    findRow->addWidget(BitBtn_Cancel);
    layout->addLayout(findRow);
    layout->addWidget(new QLabel(QStringLiteral("Найденные пациенты:"), this));
    layout->addWidget(DBGrid_Find, 1);
    auto *choiceRow = new QHBoxLayout;
    choiceRow->addStretch();
    choiceRow->addWidget(BitBtn_Choice);
    choiceRow->addWidget(BitBtn_RK);
    layout->addLayout(choiceRow);
    layout->addWidget(StatusBar);

    // The name inputs get a filter whose predicate is true only while substring search is off.
    for (QLineEdit *edit : {Edit_Family, Edit_Name, Edit_Patronymic})
        ZFilterNameEdit(edit, [this] { return !CB_FIO_SubString_Search->isChecked(); });
    ZFilterRomanEdit(Edit_OldPasSer1);
    for (QWidget *input :
         {static_cast<QWidget *>(Edit_Family), static_cast<QWidget *>(Edit_Name),
          static_cast<QWidget *>(Edit_Patronymic), static_cast<QWidget *>(ZMaskEditSDate_BirthDate),
          static_cast<QWidget *>(Edit_MapNumber), static_cast<QWidget *>(Edit_Address), static_cast<QWidget *>(Edit_CD),
          static_cast<QWidget *>(ZMaskEdit_NewPas), static_cast<QWidget *>(Edit_OldPasSer1),
          static_cast<QWidget *>(ZMaskEdit_OldPasSer2), static_cast<QWidget *>(ZMaskEdit_OldPasNum)})
        ZColorOnFocus(input);
    // Key presses in Edit_CD pass through eventFilter, which limits the characters it takes.
    Edit_CD->installEventFilter(this);
    // Enter in the result grid chooses the patient; elsewhere it moves on.
    ZEnterMovesFocus(this, {.Actions = {{DBGrid_Find, [this] { Guarded([this] { DoChoice(); }); }}}})
        ->Watch(DBGrid_Find);

    // Switching kind only changes the page and the hint; values typed on other pages stay.
    connect(ZComboBox_FindKind, &QComboBox::currentIndexChanged, this, [this](int index) { ShowKind(index); });
    connect(BitBtn_Find, &QPushButton::clicked, this, [this] {
        // The kind and the substring option are stored before the search, so they are kept even
        // when the search raises.
        FParams->FindKindIndex = ZComboBox_FindKind->currentIndex();
        FParams->IsSubStringFind_FIO = CB_FIO_SubString_Search->isChecked();
        Guarded([this] { DoFind(); });
    });
    // Cancel goes straight to done and skips the validation done performs for OK.
    connect(BitBtn_Cancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
    connect(BitBtn_Choice, &QPushButton::clicked, this, [this] { Guarded([this] { DoChoice(); }); });
    connect(BitBtn_RK, &QPushButton::clicked, this, [this] { Guarded([this] { DoRK(); }); });
    // The grid is disabled until a search finds rows, and a double click on a disabled grid must
    // not choose.
    connect(DBGrid_Find, &QAbstractItemView::doubleClicked, this, [this] {
        if (DBGrid_Find->isEnabled())
            Guarded([this] { DoChoice(); });
    });
}

// Only std::exception is caught; after ZHandleException the dialog stays open.
void TfrmFindExt::Guarded(const std::function<void()> &AHandler)
{
    try {
        AHandler();
    } catch (const std::exception &e) {
        ZHandleException(e);
    }
}

void TfrmFindExt::ShowKind(int AIndex)
{
    // A negative index, as from a combo with no current item, shows the first page; the hint shows
    // only for the FIO kind.
    PageControl_Find->setCurrentIndex(qMax(AIndex, 0));
    Label_Hint->setVisible(AIndex == fkFIO);
}

void TfrmFindExt::SetResultEnabled(bool AEnabled)
{
    DBGrid_Find->setEnabled(AEnabled);
    BitBtn_Choice->setEnabled(AEnabled);
    // The card button also needs a print service: an empty PrintRK keeps it disabled even when
    // there are results.
    BitBtn_RK->setEnabled(AEnabled && bool(FServices.PrintRK));
}

// Checks only the focused input. A date or mask edit validates itself and nothing else is checked.
// Otherwise the registration number is checked when Edit_CD has focus, or when any input has focus
// while the registration page is shown. The old passport series must be a Roman number only while
// it holds focus. Failures go through ZRaiseInputError on the offending edit.
void TfrmFindExt::ValidateFocused()
{
    QWidget *focused = focusWidget();
    if (IsExactly(focused, TZMaskEditSDate::staticMetaObject) || IsExactly(focused, TZMaskEdit::staticMetaObject)) {
        static_cast<TZCustomMaskEdit *>(focused)->ValidateEdit();
        return;
    }
    qint32 code = 0;
    if ((focused == Edit_CD || (focused && PageControl_Find->currentIndex() == fkCD))
        && !ZStrToRegNumber(Edit_CD->text(), code))
        ZRaiseInputError(Edit_CD, WrongCD);
    if (focused == Edit_OldPasSer1 && !ZIsRomanNumber(Edit_OldPasSer1->text()))
        ZRaiseInputError(Edit_OldPasSer1, QStringLiteral("Введено неверное римское число"));
}

// Collects the inputs of all pages, whatever kind is shown; ZGetFindCondition receives the kind
// along with them.
TZFindFields TfrmFindExt::Fields() const
{
    TZFindFields f;
    f.Family = Edit_Family->text();
    f.Name = Edit_Name->text();
    f.Patronymic = Edit_Patronymic->text();
    f.BirthDate = SDate(ZMaskEditSDate_BirthDate->SDate());
    f.MapNumber = Edit_MapNumber->text();
    f.Address = Edit_Address->text();
    f.IsSubString = CB_FIO_SubString_Search->isChecked();
    f.InsuranceNum = ZMaskEdit_InsuranceNum->EditText();
    f.CD = Edit_CD->text();
    f.NewPas = ZMaskEdit_NewPas->EditText();
    f.OldPasSer1 = Edit_OldPasSer1->text();
    f.OldPasSer2 = ZMaskEdit_OldPasSer2->Text();
    f.OldPasNum = ZMaskEdit_OldPasNum->Text();
    f.ID = Edit_ID->text();
    return f;
}

// Maps a field number carried by EZConditionInput to its input by position in this list,
// Edit_Family being 0; a number outside the list gives nullptr from value.
QWidget *TfrmFindExt::ControlOf(int AField) const
{
    const QList<QWidget *> controls = {
        Edit_Family,      Edit_Name,       Edit_Patronymic,        ZMaskEditSDate_BirthDate,
        Edit_MapNumber,   Edit_Address,    ZMaskEdit_InsuranceNum, Edit_CD,
        ZMaskEdit_NewPas, Edit_OldPasSer1, ZMaskEdit_OldPasSer2,   ZMaskEdit_OldPasNum,
        Edit_ID};
    return controls.value(AField);
}

void TfrmFindExt::DoFind()
{
    // An invalid focused input stops the search here with an input error.
    ValidateFocused();
    const auto kind = TZFindKind(PageControl_Find->currentIndex());
    // The old-passport kind checks its three parts together before any condition is built.
    if (kind == fkOldPas)
        ZCheckOldPassport(Edit_OldPasSer1, ZMaskEdit_OldPasSer2, ZMaskEdit_OldPasNum);
    QString condition;
    try {
        condition = ZGetFindCondition(kind, Fields(), FSys);
    } catch (const EZConditionInput &e) {
        ZRaiseInputError(ControlOf(e.Field), e.Message());
    }
    // A condition of only blanks means nothing usable was typed, so the user is told and no query
    // runs.
    if (condition.trimmed().isEmpty()) {
        ZShowInfo(NoData);
        return;
    }
    StatusBar->showMessage(QStringLiteral("Выполняется поиск"));
    // The lock flag and the disabled form cover the query; the guard below undoes both.
    FIsLockForm = true;
    bool found = false;
    {
        // Whatever happens the form, the cursor and the status come back.
        const auto restore = ZFinally([this] {
            setEnabled(true);
            FIsLockForm = false;
            StatusBar->clearMessage();
        });
        // The guard is declared before the wait cursor, so on leaving the block the cursor is
        // restored first and then the form is enabled.
        const TZWaitCursor wait;
        setEnabled(false);
        // Find may raise; the guard still restores the form, and Guarded reports the error.
        found = FdmFP->Find(condition);
    }
    // With rows found the grid is enabled, the count is shown, and the name column is widened when
    // the model has it.
    if (found) {
        SetResultEnabled(true);
        StatusBar->showMessage(QStringLiteral("Найдено пациентов: %1").arg(FdmFP->CDS_FP->RecordCount()));
        ZFocusControl(DBGrid_Find);
        if (const int names = FModel->ColumnOfField(QStringLiteral("Z_FIO")); names >= 0)
            DBGrid_Find->ZSetFullColWidth(names, true);
        return;
    }
    // No rows: the dataset is closed and the result controls disabled, so choosing is impossible.
    FdmFP->CDS_FP->Close();
    SetResultEnabled(false);
    // Without the right to the identification data the server shows them
    // to no search: the patients may well be there.
    ZShowInfo(!FSys.SeesIdentification && ZFindReadsIdentification(kind, Fields())
                  ? QStringLiteral("Пациенты не найдены: у Вас нет доступа к идентификационным данным пациентов "
                                   "(фамилия, номер карты, полис, паспорт, код), поиск по ним недоступен.\r\n"
                                   "Найти пациента можно по регистрационному номеру или дате рождения.")
                  : QStringLiteral("Пациенты не найдены"));
    // Focus returns to the kind combo to set up another search.
    ZComboBox_FindKind->setFocus();
}

// Does nothing without an open, non-empty result. FOnInserted runs only when AddToWL reports
// success. The dataset is closed before done, and done then validates the focused input.
void TfrmFindExt::DoChoice()
{
    if (!FdmFP->CDS_FP->Active() || FdmFP->CDS_FP->IsEmpty())
        return;
    if (FWL->AddToWL(FdmFP->CDS_FP) && FOnInserted)
        FOnInserted();
    FdmFP->CDS_FP->Close();
    done(mrOk);
}

// Prints the current row's card in the fixed table format; the dialog and the dataset stay open.
void TfrmFindExt::DoRK()
{
    if (!FServices.PrintRK || !FdmFP->CDS_FP->Active())
        return;
    FServices.PrintRK(FZRK_Format, ZPrintedPatientOfRow(FdmFP->CDS_FP));
}

// Each way of closing passes here. For OK the focused input is validated and, if that raises an
// input error, cleared instead of blocking the close; any other result skips this. The result
// dataset is then closed and the result controls disabled.
void TfrmFindExt::done(int r)
{
    if (r == mrOk) {
        // Closing never fails: a bad value in the focused field is dropped.
        try {
            ValidateFocused();
        } catch (const EZInputError &) {
            ZClearControl(focusWidget());
        }
    }
    if (FdmFP->CDS_FP->Active())
        FdmFP->CDS_FP->Close();
    SetResultEnabled(false);
    QDialog::done(r);
}

// Routing Esc through done(mrOk) means the focused input is validated, and cleared if bad, and the
// dialog still reports OK.
void TfrmFindExt::reject()
{
    done(mrOk);
}

// Filters only typing into Edit_CD: keys that carry text, other than Enter, Esc and Ctrl
// combinations. Only the first character is checked, against registration-number characters when
// IsExtCD is set and against digits otherwise. Returning true swallows a rejected key; everything
// else goes to the base filter.
bool TfrmFindExt::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (watched == Edit_CD && !key->text().isEmpty() && !enter && key->key() != Qt::Key_Escape
            && !key->modifiers().testFlag(Qt::ControlModifier)) {
            QChar c = key->text().at(0);
            return !(FSys.IsExtCD ? ZKeyPress_RegNumber(c) : ZKeyPress_Digits(c));
        }
    }
    return QDialog::eventFilter(watched, event);
}
