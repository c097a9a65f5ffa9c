/*
 * The query-list dialog: it fills a checked vocabulary with the stored templates of the kind's
 * group, lets the user tick them through the template editor, keeps the choice type and formula in
 * FModel and rebuilds a coloured summary of the choice after every change. Callers set the kind
 * with Load_QT_Type, which reloads through Load and Clear when the model asks for it. Execute
 * checks the session, lets the model prepare the query, then either counts only or hands the run
 * to the bound target of the kind. FQueryTmp is one shared object: the summary, the empty check
 * and formula loading each overwrite its contents with a template's stored string.
 */
#include "queries_reports/QT_Load.h"
#include "codec/ZSessionEnd.h"
#include "codec/ZSystem.h"
#include "foundation/TZVocabulary.h"
#include "foundation/ZDialogs.h"
#include "foundation/ZEnterMovesFocus.h"
#include "foundation/ZWaitCursor.h"
#include "foundation/ZWinUtils.h"
#include "patient_card/RefUser.h"
#include "patient_card/ZPatientEdits.h"
#include "platform/core/AnsiText.h"
#include "platform/remote/ResultCodes.h"
#include "queries_reports/QLT.h"
#include "queries_reports/TZQueryTmp.h"
#include "queries_reports/ZExpr.h"
#include "queries_reports/ZPrepProgress.h"
#include "queries_reports/ZQueries.h"
#include "session/TZSession.h"
#include "session/ZGlobProc.h"
#include "session/ZHelpGuide.h"
#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QStatusBar>
#include <QTextEdit>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// The characters a formula is typed with.
const QString FormulaChars = QStringLiteral("0123456789 ()adnort");

// The template code whose stored string LoadTemplateList replaces, after each reload, with the
// query template object's empty-template data.
constexpr quint16 EmptyTemplateCD = 1;

// A new block is inserted only when the cursor is not at the start, so the first line does not
// leave an empty paragraph above it.
void AddLine(QTextCursor &cursor, const QString &text, const QColor &color, bool bold, bool underline = false)
{
    QTextCharFormat format;
    format.setForeground(color);
    format.setFontWeight(bold ? QFont::Bold : QFont::Normal);
    format.setFontUnderline(underline);
    if (!cursor.atStart())
        cursor.insertBlock();
    cursor.insertText(text, format);
}

// The headings of the summary's parts.
void AddHeading(QTextCursor &cursor, const QString &text)
{
    AddLine(cursor, text, Qt::darkGreen, true, true);
}

// The chosen templates in ascending order of their codes.
QList<const TZVocNode *> ChosenNodes(const TZCheckedVocTree &tree)
{
    // The checked objects are copied before sorting; the stable sort keeps their checked order
    // among equal codes.
    QList<const TZVocNode *> nodes(tree.CheckedObjects().cbegin(), tree.CheckedObjects().cend());
    std::stable_sort(nodes.begin(), nodes.end(),
                     [](const TZVocNode *a, const TZVocNode *b) { return a->Data()->CD < b->Data()->CD; });
    return nodes;
}

// The chosen templates' identifiers, the numbers a formula names them by,
// and their names after them: "2, 3 («Умершие за год», «Выявленные за год»)".
QString ChoiceText(const TZCheckedVocTree &tree)
{
    // Identifiers and names are collected in the same order and trimmed; with nothing chosen the
    // text is empty, so the count label goes blank.
    QStringList ids;
    QStringList names;
    for (const TZVocNode *node : ChosenNodes(tree)) {
        ids << UnicodeFromAnsi(node->Data()->ID).trimmed();
        names << QStringLiteral("«%1»").arg(UnicodeFromAnsi(node->Data()->Text).trimmed());
    }
    if (ids.isEmpty())
        return {};
    return QStringLiteral("%1 (%2)").arg(ids.join(QStringLiteral(", ")), names.join(QStringLiteral(", ")));
}

// The busy state of a run: hourglass and the form disabled until the end.
class TRunState
{
public:
    // Used as a block-scoped object, so the form is re-enabled, focused on "Выход" and its status
    // cleared even when the run throws.
    TRunState(TfrmQT_Load &form) : F(form) { F.setEnabled(false); }
    ~TRunState()
    {
        F.setEnabled(true);
        F.Button_Exit->setFocus();
        F.StatusPanel_1->clear();
        F.StatusPanel_2->clear();
    }

private:
    TZWaitCursor FCursor; // set first, restored last
    TfrmQT_Load &F;
};

} // namespace

TfrmQT_Load::TfrmQT_Load(TZSession &session, TZQueryTmp &queryTmp, TfrmQLT *templateEditor, QWidget *parent)
    : QDialog(parent), FSession(session), FQueryTmp(queryTmp), FTemplateEditor(templateEditor), FModel(queryTmp)
{
    // Bound by default to showing the form with this dialog hidden; tests replace it.
    ShowModalHiding = [this](QDialog *form) { return ZShowModalHidingParent(this, form); };
    BuildControls();
    ZEnterMovesFocus(this);
    setMinimumSize(741, 552);
    // The query-list caption until Load_QT_Type sets the kind's own.
    setWindowTitle(TZQueryListModel::Caption(qtQueryList));
}

TfrmQT_Load::~TfrmQT_Load() = default;

int TfrmQT_Load::exec()
{
    return ZExecModal(this);
}

void TfrmQT_Load::BuildControls()
{
    auto *layout = new QVBoxLayout(this);
    auto *head = new QHBoxLayout;
    Edit_Name = new QLineEdit(this);
    // Names longer than 80 characters cannot be typed.
    Edit_Name->setMaxLength(80);
    QFont bold = Edit_Name->font();
    bold.setBold(true);
    Edit_Name->setFont(bold);
    ZColorOnFocus(Edit_Name);
    head->addWidget(new QLabel(QStringLiteral("Название:"), this));
    head->addWidget(Edit_Name, 1);
    layout->addLayout(head);

    auto *splitter = new QSplitter(Qt::Horizontal, this);
    ZVocListQT = new TZVocabulary(splitter);
    ZVocListQT->Voc().SetName(QStringLiteral("ШАБЛОНЫ ЗАПРОСОВ-СПИСКОВ"));
    // Filters on both the vocabulary and its viewport, so key presses and double clicks reach
    // eventFilter whichever of them receives them.
    ZVocListQT->ZLeftMouseBottonIsSpace = false;
    ZVocListQT->installEventFilter(this);
    ZVocListQT->viewport()->installEventFilter(this);
    RichEdit_Choice = new QTextEdit(splitter);
    RichEdit_Choice->setReadOnly(true);
    layout->addWidget(splitter, 1);

    Panel_Conditions = BuildConditions();
    layout->addWidget(Panel_Conditions);

    auto *buttons = new QHBoxLayout;
    Button_Fields = new QPushButton(QStringLiteral("Выбор полей"), this);
    Button_Formulas = new QPushButton(QStringLiteral("Формулы"), this);
    Button_Clear = new QPushButton(QStringLiteral("Очистить"), this);
    Button_Execute = new QPushButton(QStringLiteral("Выполнить"), this);
    Button_Exit = new QPushButton(QStringLiteral("Выход"), this);
    for (QPushButton *button : {Button_Fields, Button_Formulas, Button_Clear, Button_Execute, Button_Exit}) {
        // No button takes Enter as default, so Enter moves the focus instead.
        button->setAutoDefault(false);
        buttons->addWidget(button);
    }
    layout->addLayout(buttons);
    StatusBar_QL = new QStatusBar(this);
    StatusPanel_1 = new QLabel(StatusBar_QL);
    StatusPanel_1->setMinimumWidth(600);
    StatusPanel_2 = new QLabel(StatusBar_QL);
    StatusPanel_2->setMinimumWidth(50);
    StatusPanel_2->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    StatusBar_QL->addWidget(StatusPanel_1, 1);
    StatusBar_QL->addPermanentWidget(StatusPanel_2);
    layout->addWidget(StatusBar_QL);

    connect(Button_Fields, &QPushButton::clicked, this, [this] {
        if (Targets.ChooseFields)
            Targets.ChooseFields(QT_Type());
        // The summary is rebuilt after the field choice, since its field lines appear there.
        ZChoiceChanged();
    });
    connect(Button_Formulas, &QPushButton::clicked, this, [this] {
        if (Targets.Formulas)
            Targets.Formulas(QT_Type());
    });
    connect(Button_Clear, &QPushButton::clicked, this, [this] { Clear(); });
    connect(Button_Execute, &QPushButton::clicked, this, [this] { Execute(); });
    connect(Button_Exit, &QPushButton::clicked, this, &QDialog::reject);
}

QWidget *TfrmQT_Load::BuildConditions()
{
    auto *panel = new QWidget(this);
    auto *grid = new QGridLayout(panel);
    grid->setContentsMargins(0, 0, 0, 0);
    Label_QT_Choice_Count = new QLabel(panel);
    Label_QT_Choice_Count->setWordWrap(true);
    grid->addWidget(new QLabel(QStringLiteral("Выбраны шаблоны:"), panel), 0, 0);
    grid->addWidget(Label_QT_Choice_Count, 0, 1);

    GroupBox_Choice = new QGroupBox(QStringLiteral("Пациенты, удовлетворяющие"), panel);
    auto *choice = new QVBoxLayout(GroupBox_Choice);
    RadioButton_Any = new QRadioButton(QStringLiteral("хотя бы одному из запросов"), GroupBox_Choice);
    RadioButton_All = new QRadioButton(QStringLiteral("всем запросам"), GroupBox_Choice);
    CheckBox_Formula = new QCheckBox(QStringLiteral("условию, заданному формулой"), GroupBox_Choice);
    for (QWidget *w : {static_cast<QWidget *>(RadioButton_Any), static_cast<QWidget *>(RadioButton_All),
                       static_cast<QWidget *>(CheckBox_Formula)})
        choice->addWidget(w);
    Memo_QT_Choice_Formula = new QPlainTextEdit(GroupBox_Choice);
    Memo_QT_Choice_Formula->setMaximumHeight(60);
    Memo_QT_Choice_Formula->installEventFilter(this);
    ZColorOnFocus(Memo_QT_Choice_Formula);
    choice->addWidget(Memo_QT_Choice_Formula);
    grid->addWidget(GroupBox_Choice, 1, 0, 1, 2);

    CheckBox_OnlyCalc = new QCheckBox(QStringLiteral("не загружать (только посчитать)"), panel);
    grid->addWidget(CheckBox_OnlyCalc, 2, 0, 1, 2);

    connect(RadioButton_Any, &QRadioButton::clicked, this, [this] { SetChoiceTp(qcAny); });
    connect(RadioButton_All, &QRadioButton::clicked, this, [this] { SetChoiceTp(qcAll); });
    connect(CheckBox_Formula, &QCheckBox::clicked, this, [this](bool checked) {
        // Unticking the formula falls back by count: with three templates chosen the type becomes
        // qcAny, with one it becomes qcOne.
        SetChoiceTp(checked ? qcFormula : FModel.ChoiceCount() > 1 ? qcAny : qcOne);
    });
    connect(Memo_QT_Choice_Formula, &QPlainTextEdit::textChanged, this,
            [this] { FModel.MemoText = Memo_QT_Choice_Formula->toPlainText(); });
    return panel;
}

bool TfrmQT_Load::IsFieldKind() const
{
    return QT_Type() == qtOLAP || QT_Type() == qtQueryListExt;
}

void TfrmQT_Load::Load_QT_Type(quint8 qtType)
{
    // Either group's modified flag lets the model decide on a reload; the flags are cleared only
    // after a reload has happened.
    TZRefUserExtWithData *lists = Targets.Templates ? Targets.Templates(1) : nullptr;
    TZRefUserExtWithData *tests = Targets.Templates ? Targets.Templates(2) : nullptr;
    const bool modified = (lists && lists->Modified) || (tests && tests->Modified);
    const bool reload = FModel.Load_QT_Type(qtType, modified);
    setWindowTitle(TZQueryListModel::Caption(qtType));
    ZSetHelpContext(this, TZQueryListModel::HelpTopic(qtType));
    // The conditions panel is hidden for the two drug reports.
    Panel_Conditions->setVisible(qtType != qtRepPrep1 && qtType != qtRepPrep2);
    Button_Fields->setVisible(IsFieldKind());
    Button_Formulas->setVisible(true);
    if (reload) {
        Load();
        for (TZRefUserExtWithData *ref : {lists, tests})
            if (ref)
                ref->Modified = false;
    }
    // Field kinds never keep the count-only option.
    if (IsFieldKind())
        CheckBox_OnlyCalc->setChecked(false);
}

void TfrmQT_Load::Load()
{
    // Direct children are re-enabled, then the choice controls start disabled; ShowChoiceState,
    // reached through Clear, sets them from the model's state.
    for (QWidget *child : findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        child->setEnabled(true);
    for (QWidget *w : {static_cast<QWidget *>(Memo_QT_Choice_Formula), static_cast<QWidget *>(RadioButton_Any),
                       static_cast<QWidget *>(RadioButton_All), static_cast<QWidget *>(CheckBox_Formula)})
        w->setEnabled(false);
    CheckBox_OnlyCalc->setEnabled(!IsFieldKind());
    if (Targets.ResetValidators)
        Targets.ResetValidators();
    Clear();
}

void TfrmQT_Load::Clear()
{
    FZIsResult = false;
    RichEdit_Choice->clear();
    Edit_Name->clear();
    LoadTemplateList();
    ZChoiceChanged();
}

void TfrmQT_Load::LoadTemplateList()
{
    TZCheckedVocTree &tree = ZVocListQT->Voc();
    tree.Clear();
    const quint8 group = TZQueryListModel::ZGetSrcQLT(QT_Type());
    // Group 0 or an unbound Templates target leaves the tree empty.
    if (TZRefUserExtWithData *ref = Targets.Templates && group ? Targets.Templates(group) : nullptr)
        ref->LoadToZVoc(tree, tvBegin_Id_As_Number, {}, true);
    // Only when the tree holds that code is its stored string replaced.
    if (TZVocNode *empty = tree.GetNodeOfCd(EmptyTemplateCD))
        empty->Data()->VL = FQueryTmp.GetDataAsString_Of_EmptyTmp();
    tree.SetZVocMode(vmChoice);
    ZVocListQT->FullRefresh();
    // The list is disabled when no template was loaded.
    ZVocListQT->setEnabled(tree.FirstNode() != nullptr);
}

QList<TZQLTemplate> TfrmQT_Load::ChosenTemplates() const
{
    return ZGetChosenTemplates(ZVocListQT->Voc());
}

void TfrmQT_Load::ZChoiceChanged()
{
    const QList<TZQLTemplate> chosen = ChosenTemplates();
    // Recounts first, then reapplies the current choice type with the new choice, so the model
    // brings its choice state in line with the count.
    FModel.Recount(chosen);
    FModel.SetChoiceTp(FModel.ChoiceTp(), chosen);
    ShowChoiceState();
    ZLoadChoiceText();
}

void TfrmQT_Load::SetChoiceTp(int choiceTp)
{
    // The model changes only on a new type, but the widgets are always refreshed, since a click
    // may already have toggled them.
    if (choiceTp != FModel.ChoiceTp())
        FModel.SetChoiceTp(choiceTp, ChosenTemplates());
    ShowChoiceState();
}

void TfrmQT_Load::ShowChoiceState()
{
    const int choiceTp = FModel.ChoiceTp();
    const int count = FModel.ChoiceCount();
    Label_QT_Choice_Count->setText(ChoiceText(ZVocListQT->Voc()));
    GroupBox_Choice->setEnabled(count >= 1);
    const bool radios = choiceTp == qcAny || choiceTp == qcAll;
    RadioButton_Any->setEnabled(radios);
    RadioButton_All->setEnabled(radios);
    // Exclusivity is switched off while setting, because an exclusive group cannot be left with
    // both buttons unchecked, as the formula and none types need.
    RadioButton_Any->setAutoExclusive(false);
    RadioButton_All->setAutoExclusive(false);
    RadioButton_Any->setChecked(choiceTp == qcAny);
    RadioButton_All->setChecked(choiceTp == qcAll);
    RadioButton_Any->setAutoExclusive(true);
    RadioButton_All->setAutoExclusive(true);
    CheckBox_Formula->setEnabled(choiceTp != qcNone);
    CheckBox_Formula->setChecked(choiceTp == qcFormula);
    // The formula can be typed only in formula mode with more than one template chosen.
    Memo_QT_Choice_Formula->setEnabled(choiceTp == qcFormula && count > 1);
    // Set only on a difference, so the text-changed handler does not rewrite the model with the
    // same text.
    if (Memo_QT_Choice_Formula->toPlainText() != FModel.MemoText)
        Memo_QT_Choice_Formula->setPlainText(FModel.MemoText);
}

void TfrmQT_Load::ZLoadChoiceText()
{
    RichEdit_Choice->clear();
    QTextCursor cursor(RichEdit_Choice->document());
    const bool fieldKind = IsFieldKind();
    const QList<const TZVocNode *> nodes = ChosenNodes(ZVocListQT->Voc());
    if (fieldKind) {
        AddHeading(cursor, QStringLiteral("Шаблоны запросов"));
        if (nodes.isEmpty())
            AddLine(cursor, QStringLiteral("   Не выбрано"), Qt::red, false);
    }
    for (const TZVocNode *node : nodes) {
        AddLine(cursor, UnicodeFromAnsi(node->Data()->Text), Qt::blue, true);
        // Each chosen template is loaded into the shared FQueryTmp in turn to produce its text
        // lines; afterwards it holds the last one.
        FQueryTmp.LoadFromString(node->Data()->VL);
        FQueryTmp.LoadCheckedObjects(false);
        TZQT_TextAsStringList lines;
        FQueryTmp.ReloadText(false, &lines);
        for (const TZQT_TextLine &line : std::as_const(lines))
            AddLine(cursor, line.Text, Qt::black, false);
    }
    // The measure and field parts appear only for field kinds with FieldChoiceLines bound.
    if (!fieldKind || !Targets.FieldChoiceLines)
        return;
    // Only the analytic table has a measure.
    const QString measure = QT_Type() == qtOLAP && Targets.MeasureText ? Targets.MeasureText(QT_Type()) : QString();
    if (!measure.isEmpty()) {
        AddHeading(cursor, QStringLiteral("Показатели"));
        AddLine(cursor, QStringLiteral("   ") + measure, Qt::black, false);
    }
    const QStringList fields = Targets.FieldChoiceLines(QT_Type());
    AddHeading(cursor, QStringLiteral("Поля"));
    if (fields.isEmpty())
        AddLine(cursor, QStringLiteral("   Не выбрано"), Qt::red, false);
    for (const QString &field : fields)
        AddLine(cursor, QStringLiteral("   ") + field, Qt::black, false);
}

void TfrmQT_Load::ZChooseSelected()
{
    TZCheckedVocTree &tree = ZVocListQT->Voc();
    TZVocNode *node = tree.Selected();
    if (!node || !FTemplateEditor)
        return;
    const bool wasChecked = tree.CheckedOfNode(node);
    // A limit check applies only when a template is being added, with the current checked count.
    if (!wasChecked && !ZShowResult(ZCanChooseQueryTemplate(QT_Type(), int(tree.CheckedObjects().size()))))
        return;
    // Query tests take their templates from group 2, every other kind from group 1.
    TZRefUserExtWithData *ref = Targets.Templates ? Targets.Templates(QT_Type() == qtQueryTest ? 2 : 1) : nullptr;
    FTemplateEditor->Load(TfrmQLT::mdParams, ref, QT_Type(), &tree);
    // Anything but OK leaves the choice as it was.
    if (ShowModalHiding(FTemplateEditor) != mrOk)
        return;
    // The node's check changes only when the editor's answer differs from its state before.
    if (FTemplateEditor->ZIsChecked() != wasChecked)
        tree.CheckNode(node);
    ZVocListQT->FullRefresh();
    ZChoiceChanged();
}

QString TfrmQT_Load::GetSQL()
{
    return FModel.SQL().GetSQL(FModel.ChoiceTp(), ChosenTemplates(), FModel.ZBoolTreeExpr(),
                               CheckBox_OnlyCalc->isChecked());
}

bool TfrmQT_Load::ZCheckFormula()
{
    return FModel.ZCheckFormula(ChosenTemplates());
}

bool TfrmQT_Load::IsEmpty_ZVocListQT(QString &AIsEmptyIds)
{
    QList<TZQLTemplate> chosen = ChosenTemplates();
    // Sorted by the identifiers as numbers, so "10" follows "2"; an identifier that is not a
    // number counts as 0.
    std::stable_sort(chosen.begin(), chosen.end(),
                     [](const TZQLTemplate &a, const TZQLTemplate &b) { return a.ID.toInt() < b.ID.toInt(); });
    QStringList ids;
    for (const TZQLTemplate &t : std::as_const(chosen)) {
        FQueryTmp.LoadFromString(t.DataVL);
        if (FQueryTmp.IsEmpty())
            ids << t.ID.trimmed();
    }
    AIsEmptyIds = ids.join(QStringLiteral(", "));
    return !ids.isEmpty();
}

void TfrmQT_Load::ZLoadFormula(const QString &formula, const QString &formulaId)
{
    // Clear first, so only the formula's templates end up chosen.
    Clear();
    TZBoolTreeExpr &expr = FModel.ZBoolTreeExpr();
    expr.Load(formula);
    expr.Load_ExprAsListFromTreeView();
    QList<qint32> numbers;
    expr.LoadVariablesToList(numbers);
    TZCheckedVocTree &tree = ZVocListQT->Voc();
    // Only top-level nodes are walked, through siblings of the first node.
    for (TZVocNode *node = tree.FirstNode(); node; node = node->NextSibling()) {
        bool ok = false;
        const qint32 id = UnicodeFromAnsi(node->Data()->ID).trimmed().toInt(&ok);
        // Identifiers that are not numbers or not in the formula are skipped, and an already
        // checked node is not checked twice when the formula repeats a number.
        if (!ok || !numbers.contains(id) || tree.CheckedOfNode(node))
            continue;
        tree.AppendChecked(node);
        // The stored string written back in its current form.
        FQueryTmp.LoadFromString(node->Data()->VL);
        node->Data()->VL = FQueryTmp.GetDataAsString();
    }
    ZVocListQT->FullRefresh();
    // The model takes the formula with the choice type derived from the formula itself.
    FModel.LoadFormula(formula, expr.Get_Choice_Tp_Of_Formula(), ChosenTemplates());
    FZFormulaId = formulaId;
    ShowChoiceState();
    ZLoadChoiceText();
}

QString TfrmQT_Load::QueryTitle() const
{
    return Edit_Name->text();
}

// The start of a drug report's print, its record counter while the library
// prints it, and the end of the print; shown at once, as the print holds the
// event loop.
void TfrmQT_Load::PrepProgress(quint32 AMsg, qint32 ALParam)
{
    if (AMsg == ZPrep_PRINTSTART)
        SetStatus(QStringLiteral("Выполняется формирование отчета"));
    else if (AMsg == ZPrep_WM_PROGRESS)
        StatusPanel_2->setText(QString::number(ALParam));
    else if (AMsg == ZPrep_WM_PROGRESSEND)
        SetStatus(QString());
    // Repainted at once, since the print holds the event loop.
    StatusBar_QL->repaint();
}

void TfrmQT_Load::SetStatus(const QString &text1, const QString &text2)
{
    StatusPanel_1->setText(text1);
    StatusPanel_2->setText(text2);
}

void TfrmQT_Load::Focus(TZQLFocus focus)
{
    // Other focus targets select the first template, if any, and focus the list.
    if (focus == TZQLFocus::Memo) {
        Memo_QT_Choice_Formula->setFocus();
        return;
    }
    TZCheckedVocTree &tree = ZVocListQT->Voc();
    if (tree.FirstNode())
        tree.SetSelected(tree.FirstNode());
    ZVocListQT->setFocus();
}

void TfrmQT_Load::Execute()
{
    // The session is checked only when an application server is set.
    if (FSession.AppServer && !ZCheckSession(FSession.WorkUserCD, FSession.AppServer))
        return;
    const bool hasFields = Targets.HasFieldChoice && Targets.HasFieldChoice(QT_Type());
    // The count-only box is honoured only for the query list and query test, whatever its state
    // for other kinds.
    const bool onlyCalc = CheckBox_OnlyCalc->isChecked() && (QT_Type() == qtQueryList || QT_Type() == qtQueryTest);
    const TZQLCheck checked = FModel.ZPrepareQuery(ChosenTemplates(), onlyCalc, hasFields);
    if (!ZShowResult(checked)) {
        // A failed check moves the focus to the control the check names.
        Focus(checked.Focus);
        return;
    }
    if (!onlyCalc) {
        ZRunQuery();
        return;
    }
    {
        // The busy scope ends before the result is shown, so the message appears with the form
        // enabled and the cursor restored.
        const TRunState busy(*this);
        SetStatus(QStringLiteral("Выполняется запрос"));
        FModel.ZCalcQuery(FSession.AppServer);
    }
    ZShowResult(FModel.ZQueryResult());
}

void TfrmQT_Load::ZRunQuery()
{
    // Set only when a working list was loaded; otherwise the dialog stays open without a result
    // message.
    bool close = false;
    {
        const TRunState busy(*this);
        SetStatus(QStringLiteral("Выполняется запрос"));
        switch (QT_Type()) {
        case qtQueryList:
        case qtQueryTest:
            // An unbound WorkingList target leaves the query unrun.
            if (TZWorkingList *list = Targets.WorkingList ? Targets.WorkingList() : nullptr) {
                FZIsResult = FModel.ZRunWorkingList(*list);
                close = true;
            }
            break;
        case qtRepPrep1:
        case qtRepPrep2:
            try {
                if (Targets.RepPrep)
                    ZShowResult(Targets.RepPrep(QT_Type(), QueryTitle(), FModel.SQL().SQLText_JOIN_WHERE_1(),
                                                FModel.SQL().SQLText_JOIN_WHERE_2(),
                                                [this](quint32 AMsg, qint32 ALParam) { PrepProgress(AMsg, ALParam); }));
            } catch (const std::exception &e) {
                ZPassSessionEnd();
                // The error message carries the exception text after a line break when the text is
                // not empty.
                const QString text = ZExceptionMessage(e);
                ZShowError(QStringLiteral("Ошибка при формировании отчета!")
                           + (text.isEmpty() ? QString() : QStringLiteral("\r\n") + text));
            }
            // The SQL is cleared whether the report succeeded or failed; the return keeps the
            // dialog open.
            FModel.SQL().Clear();
            return;
        default:
            // Every remaining kind, including the field kinds, goes to RunFieldQuery.
            RunFieldQuery();
            return;
        }
    }
    if (!close)
        return;
    // The result is shown after the busy state ends, then the dialog closes as accepted.
    ZShowResult(FModel.ZQueryResult());
    accept();
}

void TfrmQT_Load::RunFieldQuery()
{
    // With RunFieldQuery unbound nothing runs, and the SQL is left as it is.
    if (!Targets.RunFieldQuery)
        return;
    SetStatus(QStringLiteral("Выполняется расчет данных"));
    const TZValueResult<TZFieldQueryRun> run =
        Targets.RunFieldQuery(QT_Type(), FModel.SQL().SQLText(), FModel.SQL().SelectionDates());
    FModel.SQL().Clear();
    StatusPanel_2->clear();
    // The notice comes only when the run succeeded and selected nobody.
    if (ZShowResult(run) && run.Value() == TZFieldQueryRun::NobodySelected)
        ZShowInfo(QStringLiteral("Получена пустая выборка по данному запросу"));
}

bool TfrmQT_Load::MemoKey(QKeyEvent *event)
{
    const QString text = event->text();
    // Editing and control keys pass untouched: Backspace, Escape, empty or non-printable text and
    // any Ctrl combination.
    if (event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Escape || text.isEmpty() || !text.at(0).isPrint()
        || (event->modifiers() & Qt::ControlModifier))
        return false;
    // Typing "A" inserts "a" and swallows the key; "x" beeps and is swallowed; "5" passes through
    // unchanged.
    const QChar c = QStringLiteral("ADNORT").contains(text.at(0)) ? text.at(0).toLower() : text.at(0);
    if (!FormulaChars.contains(c)) {
        QApplication::beep();
        return true;
    }
    if (c != text.at(0)) {
        Memo_QT_Choice_Formula->insertPlainText(QString(c));
        return true;
    }
    return false;
}

bool TfrmQT_Load::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Memo_QT_Choice_Formula && event->type() == QEvent::KeyPress)
        return MemoKey(static_cast<QKeyEvent *>(event)) || QDialog::eventFilter(watched, event);
    const bool onList = watched == ZVocListQT || watched == ZVocListQT->viewport();
    // Only a space without modifiers counts.
    const bool space = event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Space
                       && static_cast<QKeyEvent *>(event)->modifiers() == Qt::NoModifier;
    // Space or a double click on the list opens the selected template; errors are handled here,
    // and the event is always consumed.
    if (onList && (space || event->type() == QEvent::MouseButtonDblClick)) {
        try {
            ZChooseSelected();
        } catch (const std::exception &e) {
            ZHandleException(e);
        }
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmQT_Load::keyPressEvent(QKeyEvent *event)
{
    // Ctrl+Z closes the dialog as rejected.
    if (event->key() == Qt::Key_Z && event->modifiers() == Qt::ControlModifier) {
        reject();
        return;
    }
    QDialog::keyPressEvent(event);
}
