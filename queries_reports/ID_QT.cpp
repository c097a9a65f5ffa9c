/*
 * Edits one query criterion in a modal form, with a panel of inputs chosen by the criterion's
 * exact class. BuildControls makes all ten panels once; ZActivate calls Prepare, which stores the
 * criterion in FZID_QT, reads the flags of the supplementary word, picks the kind into
 * FZID_QT_Type, shows only that kind's panel, clears every panel and fills the current one through
 * ZLoadData. ZValidate checks the entries for that kind, and ZSaveData writes them back through
 * the criterion's Load. FZID_QT, FZID_QT_Type, FFormat and the flag fields are the state these
 * methods share, so Prepare must run before any of them.
 */
#include "queries_reports/ID_QT.h"
#include "codec/ZSystem.h"
#include "foundation/CommDX.h"
#include "foundation/ZDataSetFields.h"
#include "foundation/ZDialogs.h"
#include "foundation/ZEditModes.h"
#include "foundation/ZEnterMovesFocus.h"
#include "foundation/ZMask.h"
#include "platform/core/AnsiText.h"
#include "queries_reports/TZID_QT_CustomInterval.h"
#include "session/ZGlobProc.h"
#include <QCheckBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>
#include <limits>
#include <typeinfo>

namespace {

// Each mask is paired with the matching short or long display format when BuildControls creates
// the date edits.
const QString kShortDateMask = QStringLiteral("!00/00/00;1; ");
const QString kLongDateMask = QStringLiteral("!00/00/0000;1; ");
const QString kOrderText = QStringLiteral("Начальное значение больше конечного значения!");
// Inclusive bounds used by ValidateYear: 1871 and 2049 pass, 1870 and 2050 are refused.
constexpr int kFirstYear = 1871;
constexpr int kLastYear = 2049;
// Stored by ZSaveData when Edit_Year is blank, and passed to ZIntToStr_NotNull in ZLoadData as the
// null value.
constexpr int kNullYear = -1;

// Form heights by kind: small, middle and large.
constexpr int kWidth = 330;
// SizeByKind chooses one of these heights; the width stays kWidth for every kind.
constexpr int kSmallHeight = 148;
constexpr int kMiddleHeight = 174;
constexpr int kLargeHeight = 196;

// AddRow and BuildControls static_cast this layout to QGridLayout, so a panel must always be made
// here.
QWidget *NewPanel(QWidget *parent)
{
    auto *panel = new QWidget(parent);
    auto *grid = new QGridLayout(panel);
    grid->setContentsMargins(4, 4, 4, 4);
    return panel;
}

// The caption goes in column 0, the input in column 1 and an optional trailing widget, such as a
// unit label, in column 2; both widgets are reparented to the panel.
void AddRow(QWidget *panel, int row, const QString &caption, QWidget *input, QWidget *behind = nullptr)
{
    auto *grid = static_cast<QGridLayout *>(panel->layout());
    input->setParent(panel);
    grid->addWidget(new QLabel(caption, panel), row, 0);
    grid->addWidget(input, row, 1);
    if (behind) {
        behind->setParent(panel);
        grid->addWidget(behind, row, 2);
    }
}

// The edit is made without a parent; AddRow reparents it into its panel.
TZMaskEditSDate *NewDate(const QString &mask, const QString &format)
{
    auto *edit = new TZMaskEditSDate;
    edit->SetEditMask(mask);
    edit->SetFormat(format);
    return edit;
}

// The mask edit is tested first, so its own IsEmpty decides rather than the QLineEdit text test.
// Check boxes and radio buttons count as blank when unchecked, and any other widget counts as
// blank.
bool IsBlank(const QWidget *input)
{
    if (auto *date = qobject_cast<const TZCustomMaskEdit *>(input))
        return date->IsEmpty();
    if (auto *edit = qobject_cast<const QLineEdit *>(input))
        return edit->text().trimmed().isEmpty();
    if (auto *box = qobject_cast<const QAbstractButton *>(input))
        return !box->isChecked();
    return true;
}

// Mirrors IsBlank for each kind of input, so a blanked input always reads as blank afterwards.
void Blank(QWidget *input)
{
    if (auto *date = qobject_cast<TZCustomMaskEdit *>(input))
        date->Clear();
    else if (auto *edit = qobject_cast<QLineEdit *>(input))
        edit->clear();
    else if (auto *box = qobject_cast<QAbstractButton *>(input)) {
        // Radio buttons of the yes/no panel may both be off.
        const bool exclusive = box->autoExclusive();
        // Qt refuses to uncheck the checked button of an auto-exclusive group, so exclusivity is
        // switched off for the uncheck and then restored.
        box->setAutoExclusive(false);
        box->setChecked(false);
        box->setAutoExclusive(exclusive);
    }
}

void LimitTo(QLineEdit *edit, const QString &pattern, int maxLength)
{
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(pattern), edit));
    // A length of zero or less falls back to 32767, QLineEdit's default maximum.
    edit->setMaxLength(maxLength > 0 ? maxLength : 32767);
}

void LimitToDigits(QLineEdit *edit, int maxLength)
{
    // With maxLength 4 the pattern is \d{0,4}: "2024" is accepted and a fifth digit is refused.
    LimitTo(edit, QStringLiteral("\\d{0,%1}").arg(maxLength), maxLength);
}

// Whole part and fraction each within their digit counts, one ",".
void LimitToDecimal(QLineEdit *edit, int before, int after, int maxLength)
{
    // With before 5 and after 2, "12345,67" and "12," are accepted while "12,345" and "12.5" are
    // not; maxLength further caps the total length.
    const QString pattern = after > 0 ? QStringLiteral("\\d{0,%1}(,\\d{0,%2})?").arg(before).arg(after)
                                      : QStringLiteral("\\d{0,%1}").arg(before);
    LimitTo(edit, pattern, maxLength);
}

// For the format "0000.00" this gives 4; a format without a point counts entirely as whole digits.
int CountBeforePoint(const QString &format)
{
    const qsizetype point = format.indexOf(QLatin1Char('.'));
    return int(point < 0 ? format.size() : point);
}

// For "0000.00" this gives 2; without a point there are no decimals.
int CountAfterPoint(const QString &format)
{
    const qsizetype point = format.indexOf(QLatin1Char('.'));
    return point < 0 ? 0 : int(format.size() - point - 1);
}

// A decimal with the program's separator, at most `after` decimals, no
// trailing zeros; empty for 0.
QString DecimalText(double value, int after)
{
    // Zero is shown as empty, matching DecimalOf, which reads empty text as 0, and ValidateFloat,
    // which treats 0 as no bound.
    if (value == 0)
        return {};
    QString text = QString::number(value, 'f', after);
    // Zeros are stripped only after a point, so 100 with no decimals stays "100". With two
    // decimals, 12.5 becomes "12.50", then "12.5", then "12,5", while 3.0 becomes "3.00", then
    // "3.", then "3".
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    return text.replace(QLatin1Char('.'), QLatin1Char(','));
}

bool DecimalOf(const QString &text, double &value)
{
    // Blank text counts as a valid zero.
    if (text.trimmed().isEmpty()) {
        value = 0;
        return true;
    }
    bool ok = false;
    // The C locale parses only '.', so the comma is swapped first: "12,5" reads as 12.5. If the
    // text does not parse, ok is false.
    value = QLocale::c().toDouble(QString(text).replace(QLatin1Char(','), QLatin1Char('.')), &ok);
    return ok;
}

} // namespace

// The form starts at the middle height; SizeByKind resizes it on each Prepare.
TfrmID_QT::TfrmID_QT(QWidget *parent) : TZFRoot_(parent, QSize(kWidth, kMiddleHeight))
{
    setWindowTitle(QStringLiteral("Введите данные"));
    BuildControls();
}

TfrmID_QT::~TfrmID_QT() = default;

// Every panel lives inside GroupBox_Data in Panels() order; Prepare hides all of them and shows
// only the current one.
void TfrmID_QT::BuildControls()
{
    auto *layout = new QVBoxLayout(ZClientArea());
    layout->setContentsMargins(6, 6, 6, 0);
    GroupBox_Data = new QWidget(ZClientArea());
    auto *dataLayout = new QVBoxLayout(GroupBox_Data);
    dataLayout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(GroupBox_Data, 1);

    Panel_Interval_SDate = NewPanel(GroupBox_Data);
    MaskEdit_SDate_Beg = NewDate(kShortDateMask, ZShortDateFormat);
    MaskEdit_SDate_End = NewDate(kShortDateMask, ZShortDateFormat);
    CheckBox_NotValue = new QCheckBox(QStringLiteral("Дата не введена:"));
    // Right-to-left puts the box after its caption.
    CheckBox_NotValue->setLayoutDirection(Qt::RightToLeft);
    AddRow(Panel_Interval_SDate, 0, QStringLiteral("от"), MaskEdit_SDate_Beg);
    AddRow(Panel_Interval_SDate, 1, QStringLiteral("до"), MaskEdit_SDate_End);
    CheckBox_NotValue->setParent(Panel_Interval_SDate);
    // The "not entered" box spans both columns of the third row.
    static_cast<QGridLayout *>(Panel_Interval_SDate->layout())->addWidget(CheckBox_NotValue, 2, 0, 1, 2);

    Panel_Interval_SDate_Long = NewPanel(GroupBox_Data);
    MaskEdit_SDateLong_Beg = NewDate(kLongDateMask, ZLongDateFormat);
    MaskEdit_SDateLong_End = NewDate(kLongDateMask, ZLongDateFormat);
    AddRow(Panel_Interval_SDate_Long, 0, QStringLiteral("от"), MaskEdit_SDateLong_Beg);
    AddRow(Panel_Interval_SDate_Long, 1, QStringLiteral("до"), MaskEdit_SDateLong_End);

    Panel_Interval_Float = NewPanel(GroupBox_Data);
    Memo_Beg = new QLineEdit;
    Memo_End = new QLineEdit;
    Label_Unit_Beg = new QLabel;
    Label_Unit_End = new QLabel;
    AddRow(Panel_Interval_Float, 0, QStringLiteral("от"), Memo_Beg, Label_Unit_Beg);
    AddRow(Panel_Interval_Float, 1, QStringLiteral("до"), Memo_End, Label_Unit_End);

    Panel_Interval_MapNumberAuto = NewPanel(GroupBox_Data);
    Memo_Map_Beg = new QLineEdit;
    Memo_Map_End = new QLineEdit;
    Edit_Map_Year = new QLineEdit;
    AddRow(Panel_Interval_MapNumberAuto, 0, QStringLiteral("от"), Memo_Map_Beg);
    AddRow(Panel_Interval_MapNumberAuto, 1, QStringLiteral("до"), Memo_Map_End);
    AddRow(Panel_Interval_MapNumberAuto, 2, QStringLiteral("Год (две цифры):"), Edit_Map_Year);
    // Accepts a two-digit year, which ValidateMapNumbers then requires whenever either number is
    // given.
    LimitToDigits(Edit_Map_Year, 2);

    Panel_Boolean = NewPanel(GroupBox_Data);
    RadioButton_Yes = new QRadioButton(QStringLiteral("да"), Panel_Boolean);
    RadioButton_No = new QRadioButton(QStringLiteral("нет"), Panel_Boolean);
    static_cast<QGridLayout *>(Panel_Boolean->layout())->addWidget(RadioButton_Yes, 0, 0);
    static_cast<QGridLayout *>(Panel_Boolean->layout())->addWidget(RadioButton_No, 0, 1);

    Panel_String = NewPanel(GroupBox_Data);
    Edit_String = new QLineEdit;
    AddRow(Panel_String, 0, QStringLiteral("Строка символов:"), Edit_String);

    Panel_Street_And_House = NewPanel(GroupBox_Data);
    Edit_Street = new QLineEdit;
    Edit_House = new QLineEdit;
    AddRow(Panel_Street_And_House, 0, QStringLiteral("Улица (часть названия):"), Edit_Street);
    AddRow(Panel_Street_And_House, 1, QStringLiteral("Дом:"), Edit_House);

    Panel_Year = NewPanel(GroupBox_Data);
    Edit_Year = new QLineEdit;
    AddRow(Panel_Year, 0, QStringLiteral("Год:"), Edit_Year);
    LimitToDigits(Edit_Year, 4);

    Panel_Interval_Year = NewPanel(GroupBox_Data);
    Edit_Year_Beg = new QLineEdit;
    Edit_Year_End = new QLineEdit;
    AddRow(Panel_Interval_Year, 0, QStringLiteral("с"), Edit_Year_Beg);
    AddRow(Panel_Interval_Year, 1, QStringLiteral("по"), Edit_Year_End);
    LimitToDigits(Edit_Year_Beg, 4);
    LimitToDigits(Edit_Year_End, 4);

    Panel_SDate_Until = NewPanel(GroupBox_Data);
    MaskEdit_SDate_Until = NewDate(kShortDateMask, ZShortDateFormat);
    AddRow(Panel_SDate_Until, 0, QStringLiteral("до"), MaskEdit_SDate_Until);

    for (QWidget *panel : Panels())
        dataLayout->addWidget(panel);
    dataLayout->addStretch(1);

    // The Choice and Clear row sits below the data area; SizeByKind shows only one of the two.
    auto *choiceRow = new QHBoxLayout;
    CheckBox_Choice = new QCheckBox(QStringLiteral("Выбрать"), ZClientArea());
    Button_Clear = new QPushButton(QStringLiteral("Очистить"), ZClientArea());
    // Not auto-default, so Enter on the form does not press Clear.
    Button_Clear->setAutoDefault(false);
    choiceRow->addWidget(CheckBox_Choice);
    choiceRow->addStretch(1);
    choiceRow->addWidget(Button_Clear);
    layout->addLayout(choiceRow);

    // Clear affects only the panel of the current kind, never the hidden ones.
    connect(Button_Clear, &QPushButton::clicked, this, [this] { ClearPanel(CurrentPanel()); });
    // Unchecking Choice blanks the current panel; checking it leaves the inputs as they are.
    connect(CheckBox_Choice, &QCheckBox::toggled, this, [this](bool on) {
        if (!on)
            ClearPanel(CurrentPanel());
    });
    // Checking "not entered" blanks both short dates; unchecking it leaves them empty.
    connect(CheckBox_NotValue, &QCheckBox::toggled, this, [this](bool on) {
        if (on) {
            MaskEdit_SDate_Beg->Clear();
            MaskEdit_SDate_End->Clear();
        }
    });
    // A typed date is a date: it cannot be "not entered" at the same time.
    for (TZMaskEditSDate *date : {MaskEdit_SDate_Beg, MaskEdit_SDate_End})
        connect(date, &QLineEdit::textEdited, this, [this, date] {
            // Typing that leaves a date non-empty unchecks "not entered".
            if (!date->IsEmpty())
                CheckBox_NotValue->setChecked(false);
        });
    // The yes/no buttons may both be off, so they do not exclude each other
    // on their own.
    for (QRadioButton *radio : {RadioButton_Yes, RadioButton_No}) {
        // Exclusion is kept by hand: checking one button unchecks the other, yet both may be off,
        // which ZSaveData stores as -1.
        radio->setAutoExclusive(false);
        connect(radio, &QRadioButton::toggled, this, [this, radio](bool on) {
            if (on)
                (radio == RadioButton_Yes ? RadioButton_No : RadioButton_Yes)->setChecked(false);
        });
    }
    // The inputs lose Enter before their own handling; on "Выбрать",
    // "Очистить", "Ok" and "Отмена" the window's filter moves on from it.
    TZEnterMovesFocus *enter = ZEnterMovesFocus(this);
    for (QWidget *panel : Panels())
        for (QWidget *input : Inputs(panel)) {
            // The form's filter receives Ctrl+Delete on each input, as eventFilter shows, and the
            // focus mover is set to watch the same inputs.
            input->installEventFilter(this);
            enter->Watch(input);
        }
}

// This order fixes both the layout order and the order of the loops in Prepare.
QList<QWidget *> TfrmID_QT::Panels() const
{
    return {Panel_Interval_SDate,   Panel_Interval_SDate_Long,
            Panel_Interval_Float,   Panel_Interval_MapNumberAuto,
            Panel_Boolean,          Panel_String,
            Panel_Street_And_House, Panel_Year,
            Panel_Interval_Year,    Panel_SDate_Until};
}

// The widgets that carry a value for each panel. A null or unknown panel gives an empty list, so
// IsPanelEmpty returns true and ClearPanel does nothing. CheckBox_NotValue is listed, so a checked
// "not entered" makes the short date panel non-empty.
QList<QWidget *> TfrmID_QT::Inputs(QWidget *panel) const
{
    if (panel == Panel_Interval_SDate)
        return {MaskEdit_SDate_Beg, MaskEdit_SDate_End, CheckBox_NotValue};
    if (panel == Panel_Interval_SDate_Long)
        return {MaskEdit_SDateLong_Beg, MaskEdit_SDateLong_End};
    if (panel == Panel_Interval_Float)
        return {Memo_Beg, Memo_End};
    if (panel == Panel_Interval_MapNumberAuto)
        return {Memo_Map_Beg, Memo_Map_End, Edit_Map_Year};
    if (panel == Panel_Boolean)
        return {RadioButton_Yes, RadioButton_No};
    if (panel == Panel_String)
        return {Edit_String};
    if (panel == Panel_Street_And_House)
        return {Edit_Street, Edit_House};
    if (panel == Panel_Year)
        return {Edit_Year};
    if (panel == Panel_Interval_Year)
        return {Edit_Year_Beg, Edit_Year_End};
    if (panel == Panel_SDate_Until)
        return {MaskEdit_SDate_Until};
    return {};
}

// Five numeric kinds share the float panel; idtqNone and any unlisted kind give nullptr.
QWidget *TfrmID_QT::CurrentPanel() const
{
    switch (FZID_QT_Type) {
    case idtqSDate:
        return Panel_Interval_SDate;
    case idtqSDateLong:
        return Panel_Interval_SDate_Long;
    case idtqFloat:
    case idtqNumber:
    case idtqAge:
    case idtqAge_1:
    case idtqDuration:
        return Panel_Interval_Float;
    case idtqMapNumberAuto:
        return Panel_Interval_MapNumberAuto;
    case idtqBoolean:
        return Panel_Boolean;
    case idtqString:
        return Panel_String;
    case idtqStreet_And_House:
        return Panel_Street_And_House;
    case idtqYear:
        return Panel_Year;
    case idtqSeveralYears:
        return Panel_Interval_Year;
    case idtqSDateUntil:
        return Panel_SDate_Until;
    default:
        return nullptr;
    }
}

// True when every input of the panel reads blank by IsBlank's rules, including when the panel has
// no inputs.
bool TfrmID_QT::IsPanelEmpty(QWidget *panel) const
{
    for (const QWidget *input : Inputs(panel))
        if (!IsBlank(input))
            return false;
    return true;
}

void TfrmID_QT::ClearPanel(QWidget *panel)
{
    for (QWidget *input : Inputs(panel))
        Blank(input);
}

// Matches the exact dynamic type, not its bases: a subclass missing from the table gives idtqNone.
// Two classes map to idtqNumber.
TZID_QT_Type TfrmID_QT::KindOfCriterion(const TZID_QT &criterion)
{
    const std::type_info &cls = typeid(criterion);
    const struct
    {
        const std::type_info &Class;
        TZID_QT_Type Kind;
    } kinds[] = {
        {typeid(TZID_QT_Interval_SDate), idtqSDate},
        {typeid(TZID_QT_Interval_SDate_Long), idtqSDateLong},
        {typeid(TZID_QT_Interval_Float), idtqFloat},
        {typeid(TZID_QT_Interval_Number), idtqNumber},
        {typeid(TZID_QT_Interval_Number_Ignore_First_Byte), idtqNumber},
        {typeid(TZID_QT_Interval_Age), idtqAge},
        {typeid(TZID_QT_Interval_Age_1), idtqAge_1},
        {typeid(TZID_QT_Interval_Duration), idtqDuration},
        {typeid(TZID_QT_Interval_MapNumberAuto), idtqMapNumberAuto},
        {typeid(TZID_QT_Boolean), idtqBoolean},
        {typeid(TZID_QT_String), idtqString},
        {typeid(TZID_QT_Street_And_House), idtqStreet_And_House},
        {typeid(TZID_QT_Year), idtqYear},
        {typeid(TZID_QT_Interval_Year), idtqSeveralYears},
        {typeid(TZID_QT_SDate_Until), idtqSDateUntil},
    };
    for (const auto &kind : kinds)
        if (kind.Class == cls)
            return kind.Kind;
    return idtqNone;
}

TModalResult TfrmID_QT::ZActivate(TZID_QT &criterion, quint32 suppInfo)
{
    Prepare(criterion, suppInfo);
    // An unrecognised criterion returns mrNone without showing the form, after Prepare has already
    // hidden all panels.
    if (FZID_QT_Type == idtqNone)
        return mrNone;
    return ShowModal();
}

// Loading runs between SetZIsLoad(false) and SetZIsLoad(true). Every panel is cleared first, so
// values left from an earlier criterion of another kind never remain in the hidden panels.
void TfrmID_QT::Prepare(TZID_QT &criterion, quint32 suppInfo)
{
    for (QWidget *panel : Panels())
        panel->hide();
    FZID_QT = &criterion;
    // The four flags are read once per Prepare; SizeByKind uses the two AllowEdit flags.
    const TZID_QT_SuppInfo word = TZID_QT_SuppInfo::FromInteger(suppInfo);
    FZIsChecked = word.Flag(TZID_QT_SuppInfo::IsChecked);
    FZNotValue = word.Flag(TZID_QT_SuppInfo::NotValue);
    FZAllowEdit_Checked = word.Flag(TZID_QT_SuppInfo::AllowEdit_Checked);
    FZAllowEdit_NotValue = word.Flag(TZID_QT_SuppInfo::AllowEdit_NotValue);

    FZID_QT_Type = KindOfCriterion(criterion);
    // FFormat is cleared for every kind, so a float format from an earlier criterion cannot reach
    // the limits or text of another kind.
    FFormat.clear();
    if (FZID_QT_Type == idtqFloat)
        FFormat = static_cast<TZID_QT_Interval_Float &>(criterion).GetFormat();
    if (QWidget *panel = CurrentPanel())
        panel->show();

    Load(mdEDIT);
    setWindowTitle(QStringLiteral("Введите данные"));
    SetZIsLoad(false);
    for (QWidget *panel : Panels())
        ClearPanel(panel);
    ZLoadData();
    for (QWidget *panel : Panels())
        for (QWidget *input : Inputs(panel))
            input->setEnabled(true);
    // Sizing follows the load, because it depends on the kind and the flags just read.
    SizeByKind();
    FocusFirst();
    SetZIsLoad(true);
}

// The Choice box appears only when the checked state may be edited; otherwise Clear is shown
// instead. The short date panel is large only when "not entered" is shown: with that flag it uses
// 196, and without it 174.
void TfrmID_QT::SizeByKind()
{
    CheckBox_Choice->setVisible(FZAllowEdit_Checked);
    Button_Clear->setVisible(!FZAllowEdit_Checked);
    CheckBox_NotValue->setVisible(FZAllowEdit_NotValue);
    int height = kMiddleHeight;
    switch (FZID_QT_Type) {
    case idtqBoolean:
    case idtqString:
    case idtqYear:
    case idtqSDateUntil:
        height = kSmallHeight;
        break;
    case idtqMapNumberAuto:
    case idtqStreet_And_House:
        height = kLargeHeight;
        break;
    case idtqSDate:
        height = FZAllowEdit_NotValue ? kLargeHeight : kMiddleHeight;
        break;
    default:
        break;
    }
    // The size limits are opened before setFixedSize, which then sets minimum and maximum to this
    // kind's size.
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    setFixedSize(kWidth, height);
}

void TfrmID_QT::FocusFirst()
{
    QWidget *panel = CurrentPanel();
    if (!panel)
        return;
    // For yes/no the focus goes to No when it is checked, and to Yes otherwise, including when
    // both are off.
    if (panel == Panel_Boolean) {
        (RadioButton_No->isChecked() ? RadioButton_No : RadioButton_Yes)->setFocus();
        return;
    }
    // Every panel that CurrentPanel can return has at least one input, so first() has an element.
    Inputs(panel).first()->setFocus();
}

// The digit and decimal limits come from the criterion, so they must be set after FZID_QT changes
// and before the texts are loaded.
void TfrmID_QT::SetInputLimits()
{
    auto *interval = dynamic_cast<TZID_QT_Interval_Float *>(FZID_QT);
    for (QLineEdit *memo : {Memo_Beg, Memo_End}) {
        // The float kind takes its digit counts from FFormat; the other float-panel kinds get
        // digits only, and only when the dynamic_cast to TZID_QT_Interval_Float succeeds.
        if (FZID_QT_Type == idtqFloat)
            LimitToDecimal(memo, CountBeforePoint(FFormat), CountAfterPoint(FFormat), interval->ZMaxLength());
        else if (interval)
            LimitToDigits(memo, interval->ZMaxLength());
    }
    if (FZID_QT_Type == idtqMapNumberAuto)
        for (QLineEdit *memo : {Memo_Map_Beg, Memo_Map_End})
            LimitToDigits(memo, interval->ZMaxLength());
    // The street edit shares the plain string's length limit; the house edit takes its limit from
    // the extended string.
    if (auto *text = dynamic_cast<TZID_QT_String *>(FZID_QT)) {
        Edit_String->setMaxLength(text->ZMaxLength());
        Edit_Street->setMaxLength(text->ZMaxLength());
    }
    if (auto *text = dynamic_cast<TZID_QT_StringExt *>(FZID_QT))
        Edit_House->setMaxLength(text->ZMaxLength_Supp());
}

void TfrmID_QT::ZLoadData()
{
    // Limits are set before any text, so QLineEdit cuts a loaded text longer than its max length.
    CheckBox_Choice->setChecked(FZID_QT->IsChecked());
    SetInputLimits();
    switch (FZID_QT_Type) {
    case idtqSDate:
    case idtqSDateLong: {
        auto &c = static_cast<TZID_QT_Interval_SDate &>(*FZID_QT);
        const bool isLong = FZID_QT_Type == idtqSDateLong;
        (isLong ? MaskEdit_SDateLong_Beg : MaskEdit_SDate_Beg)->SetSDate(c.ZBegValue().toInt());
        (isLong ? MaskEdit_SDateLong_End : MaskEdit_SDate_End)->SetSDate(c.ZEndValue().toInt());
        // Only the short panel has a "not entered" box.
        if (!isLong)
            CheckBox_NotValue->setChecked(c.NotValue());
        break;
    }
    case idtqSDateUntil:
        MaskEdit_SDate_Until->SetSDate(static_cast<TZID_QT_SDate_Until &>(*FZID_QT).ZValue().toInt());
        break;
    case idtqFloat: {
        auto &c = static_cast<TZID_QT_Interval_Float &>(*FZID_QT);
        // Decimals follow FFormat: for the format "0.00", 2.5 loads as "2,5".
        Memo_Beg->setText(DecimalText(c.ZBegValue().toDouble(), CountAfterPoint(FFormat)));
        Memo_End->setText(DecimalText(c.ZEndValue().toDouble(), CountAfterPoint(FFormat)));
        Label_Unit_Beg->setText(c.ZUnit());
        Label_Unit_End->setText(c.ZUnit());
        break;
    }
    case idtqNumber:
    case idtqAge:
    case idtqAge_1:
    case idtqDuration:
    case idtqSeveralYears: {
        auto &c = static_cast<TZID_QT_Interval_Number &>(*FZID_QT);
        // The criterion's null value goes with each bound to ZIntToStr_NotNull; on save,
        // WholeNumber turns an empty edit back into that same null value.
        const qint32 null = c.ZNullValue().toInt();
        // Several years reuses this loading but fills the year edits instead of the float panel's
        // edits.
        const bool years = FZID_QT_Type == idtqSeveralYears;
        (years ? Edit_Year_Beg : Memo_Beg)->setText(ZIntToStr_NotNull(c.ZBegValue().toInt(), null));
        (years ? Edit_Year_End : Memo_End)->setText(ZIntToStr_NotNull(c.ZEndValue().toInt(), null));
        Label_Unit_Beg->clear();
        Label_Unit_End->clear();
        break;
    }
    case idtqMapNumberAuto: {
        auto &c = static_cast<TZID_QT_Interval_MapNumberAuto &>(*FZID_QT);
        Memo_Map_Beg->setText(c.ZBegValue().toString());
        Memo_Map_End->setText(c.ZEndValue().toString());
        // The criterion holds ANSI text, converted here and converted back by AnsiFromUnicode in
        // ZSaveData.
        Edit_Map_Year->setText(UnicodeFromAnsi(c.ZShortYear()));
        break;
    }
    case idtqBoolean: {
        const qint16 value = static_cast<TZID_QT_Boolean &>(*FZID_QT).ZValue();
        // 0 checks No and 1 checks Yes; any other value, such as the -1 that ZSaveData writes,
        // leaves both off.
        RadioButton_No->setChecked(value == 0);
        RadioButton_Yes->setChecked(value == 1);
        break;
    }
    case idtqString:
        Edit_String->setText(UnicodeFromAnsi(static_cast<TZID_QT_String &>(*FZID_QT).ZValue()));
        break;
    case idtqStreet_And_House: {
        auto &c = static_cast<TZID_QT_Street_And_House &>(*FZID_QT);
        Edit_Street->setText(UnicodeFromAnsi(c.ZValue()));
        Edit_House->setText(UnicodeFromAnsi(c.ZValue_Supp()));
        break;
    }
    case idtqYear:
        Edit_Year->setText(ZIntToStr_NotNull(static_cast<TZID_QT_Year &>(*FZID_QT).ZValue(), kNullYear));
        break;
    default:
        break;
    }
}

// Empty text becomes the criterion's null value; text that does not parse gives 0, as
// QString::toInt does.
qint32 TfrmID_QT::WholeNumber(const QLineEdit *edit) const
{
    const QString text = edit->text().trimmed();
    return text.isEmpty() ? FZID_QT->ZNullValue().toInt() : text.toInt();
}

void TfrmID_QT::ZSaveData()
{
    // Every kind saves the Choice state alongside its values.
    const bool chosen = CheckBox_Choice->isChecked();
    switch (FZID_QT_Type) {
    case idtqSDate:
        static_cast<TZID_QT_Interval_SDate &>(*FZID_QT).Load(chosen, CheckBox_NotValue->isChecked(),
                                                             MaskEdit_SDate_Beg->SDate(), MaskEdit_SDate_End->SDate());
        break;
    case idtqSDateLong:
        static_cast<TZID_QT_Interval_SDate &>(*FZID_QT).Load(chosen, false, MaskEdit_SDateLong_Beg->SDate(),
                                                             MaskEdit_SDateLong_End->SDate());
        break;
    case idtqSDateUntil:
        // Until-dates have no "not entered" box, so the criterion's own NotValue is passed back
        // unchanged.
        static_cast<TZID_QT_SDate_Until &>(*FZID_QT).Load(chosen, FZID_QT->NotValue(), MaskEdit_SDate_Until->SDate());
        break;
    case idtqFloat: {
        double beg = 0, end = 0;
        // Parse failures are ignored here and leave 0; ValidateFloat refuses such text with a
        // message.
        DecimalOf(Memo_Beg->text(), beg);
        DecimalOf(Memo_End->text(), end);
        static_cast<TZID_QT_Interval_Float &>(*FZID_QT).Load(chosen, false, beg, end);
        break;
    }
    case idtqNumber:
    case idtqAge:
    case idtqAge_1:
    case idtqDuration:
        static_cast<TZID_QT_Interval_Number &>(*FZID_QT).Load(chosen, false, WholeNumber(Memo_Beg),
                                                              WholeNumber(Memo_End));
        break;
    case idtqSeveralYears:
        static_cast<TZID_QT_Interval_Number &>(*FZID_QT).Load(chosen, false, WholeNumber(Edit_Year_Beg),
                                                              WholeNumber(Edit_Year_End));
        break;
    case idtqMapNumberAuto:
        static_cast<TZID_QT_Interval_MapNumberAuto &>(*FZID_QT).Load(chosen, false, Memo_Map_Beg->text().trimmed(),
                                                                     Memo_Map_End->text().trimmed(),
                                                                     AnsiFromUnicode(Edit_Map_Year->text()));
        break;
    case idtqBoolean: {
        // -1 is saved when the criterion is not chosen or when neither button is on.
        qint16 value = -1;
        if (chosen && RadioButton_No->isChecked())
            value = 0;
        else if (chosen && RadioButton_Yes->isChecked())
            value = 1;
        static_cast<TZID_QT_Boolean &>(*FZID_QT).Load(chosen, false, value);
        break;
    }
    case idtqString:
        static_cast<TZID_QT_String &>(*FZID_QT).Load(chosen, false, AnsiFromUnicode(Edit_String->text()));
        break;
    case idtqStreet_And_House:
        static_cast<TZID_QT_Street_And_House &>(*FZID_QT).Load(chosen, false, AnsiFromUnicode(Edit_Street->text()),
                                                               AnsiFromUnicode(Edit_House->text()));
        break;
    case idtqYear: {
        const QString text = Edit_Year->text().trimmed();
        // A blank year is saved as kNullYear.
        static_cast<TZID_QT_Year &>(*FZID_QT).Load(chosen, false, text.isEmpty() ? kNullYear : qint16(text.toInt()));
        break;
    }
    default:
        break;
    }
}

// Always returns false, so each validator can return its result directly after showing the message
// and focusing the begin input.
bool TfrmID_QT::RefuseOrder(QWidget *begin)
{
    ZShowInfo(kOrderText);
    begin->setFocus();
    return false;
}

// Every non-empty date must read with LoadTextToSDate(true) returning dcResult_Ok; it is then
// loaded again with false. Until-dates pass the same edit as both bounds, so the order check can
// never refuse them.
bool TfrmID_QT::ValidateDates(TZMaskEditSDate *beg, TZMaskEditSDate *end)
{
    // A date that does not read as one would be lost without a word.
    for (TZMaskEditSDate *date : {beg, end}) {
        if (date->IsEmpty())
            continue;
        if (date->LoadTextToSDate(true) != dcResult_Ok) {
            ZShowError(QStringLiteral("Введена неверная дата"));
            date->setFocus();
            return false;
        }
        date->LoadTextToSDate(false);
    }
    // The order is checked only when both dates are filled.
    if (!beg->IsEmpty() && !end->IsEmpty() && end->SDate() < beg->SDate())
        return RefuseOrder(beg);
    return true;
}

bool TfrmID_QT::ValidateFloat()
{
    double beg = 0, end = 0;
    for (QLineEdit *memo : {Memo_Beg, Memo_End}) {
        // The reference picks the variable that belongs to each edit.
        if (!DecimalOf(memo->text(), memo == Memo_Beg ? beg : end)) {
            ZShowError(QStringLiteral("Ошибка преобразования данных!"));
            memo->setFocus();
            return false;
        }
    }
    // Zero means no bound: begin 10 with an empty end passes, and so does begin 10 with end 0.
    if (beg != 0 && end != 0 && end < beg)
        return RefuseOrder(Memo_Beg);
    return true;
}

// Age_1 passes strictlyGreater, so begin 5 with end 5 is refused there but accepted for the other
// numeric kinds.
bool TfrmID_QT::ValidateWholeNumbers(bool strictlyGreater)
{
    // Ten digits fit the field but not every ten-digit number fits the column.
    for (QLineEdit *memo : {Memo_Beg, Memo_End}) {
        bool ok = true;
        const QString text = memo->text().trimmed();
        // "3000000000" is refused, "2147483647" passes, and text that does not parse as a 64-bit
        // number is refused as well.
        if (!text.isEmpty() && (text.toLongLong(&ok) > std::numeric_limits<qint32>::max() || !ok)) {
            ZShowError(QStringLiteral("Введено слишком большое число!"));
            memo->setFocus();
            return false;
        }
    }
    // With either bound empty there is no order to check.
    if (Memo_Beg->text().trimmed().isEmpty() || Memo_End->text().trimmed().isEmpty())
        return true;
    const qint32 beg = WholeNumber(Memo_Beg);
    const qint32 end = WholeNumber(Memo_End);
    if (strictlyGreater ? end <= beg : end < beg)
        return RefuseOrder(Memo_Beg);
    return true;
}

bool TfrmID_QT::ValidateMapNumbers()
{
    // A year is required as soon as either map number is given.
    const bool anyNumber = !Memo_Map_Beg->text().trimmed().isEmpty() || !Memo_Map_End->text().trimmed().isEmpty();
    if (anyNumber && Edit_Map_Year->text().trimmed().isEmpty()) {
        ZShowInfo(QStringLiteral("Не задан год!"));
        Edit_Map_Year->setFocus();
        return false;
    }
    if (Memo_Map_Beg->text().trimmed().isEmpty() || Memo_Map_End->text().trimmed().isEmpty())
        return true;
    // The order is compared only when both numbers are present.
    if (Memo_Map_End->text().toInt() < Memo_Map_Beg->text().toInt())
        return RefuseOrder(Memo_Map_Beg);
    return true;
}

bool TfrmID_QT::ValidateYear(QLineEdit *edit, const QString &missing, const QString &wrong) const
{
    const QString text = edit->text().trimmed();
    // Empty text gets the missing message and text outside 1871 to 2049 gets the wrong message:
    // "1870" is refused, "2049" passes.
    const QString message = text.isEmpty()                                            ? missing
                            : (text.toInt() < kFirstYear || text.toInt() > kLastYear) ? wrong
                                                                                      : QString();
    if (message.isEmpty())
        return true;
    ZShowError(message);
    edit->setFocus();
    return false;
}

bool TfrmID_QT::ValidateSeveralYears()
{
    // Both years empty means no range; if only one is empty, ValidateYear reports it as missing.
    if (Edit_Year_Beg->text().trimmed().isEmpty() && Edit_Year_End->text().trimmed().isEmpty())
        return true;
    if (!ValidateYear(Edit_Year_Beg, QStringLiteral("Не введена дата начала промежутка!"),
                      QStringLiteral("Введена неверная дата начала промежутка!"))
        || !ValidateYear(Edit_Year_End, QStringLiteral("Не введена дата конца промежутка!"),
                         QStringLiteral("Введена неверная дата конца промежутка!")))
        return false;
    // Equal years form a valid one-year range.
    if (Edit_Year_Beg->text().toInt() > Edit_Year_End->text().toInt()) {
        ZShowError(QStringLiteral("Дата начала промежутка больше даты конца промежутка!"));
        Edit_Year_Beg->setFocus();
        return false;
    }
    return true;
}

bool TfrmID_QT::ZValidate()
{
    if (!TZFRoot_::ZValidate())
        return false;
    // Any value in the current panel selects the criterion, even if Choice was never ticked.
    if (QWidget *panel = CurrentPanel(); panel && !IsPanelEmpty(panel))
        CheckBox_Choice->setChecked(true);
    switch (FZID_QT_Type) {
    case idtqSDate:
        // A typed short date clears "not entered" before the dates are checked.
        if (!MaskEdit_SDate_Beg->IsEmpty() || !MaskEdit_SDate_End->IsEmpty())
            CheckBox_NotValue->setChecked(false);
        return ValidateDates(MaskEdit_SDate_Beg, MaskEdit_SDate_End);
    case idtqSDateLong:
        return ValidateDates(MaskEdit_SDateLong_Beg, MaskEdit_SDateLong_End);
    case idtqSDateUntil:
        return ValidateDates(MaskEdit_SDate_Until, MaskEdit_SDate_Until);
    case idtqFloat:
        return ValidateFloat();
    case idtqNumber:
    case idtqAge:
    case idtqDuration:
        return ValidateWholeNumbers(false);
    case idtqAge_1:
        return ValidateWholeNumbers(true);
    case idtqMapNumberAuto:
        return ValidateMapNumbers();
    case idtqSeveralYears:
        return ValidateSeveralYears();
    // The string, street, yes/no and single-year kinds are accepted as entered.
    default:
        return true;
    }
}

bool TfrmID_QT::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Ctrl+Delete blanks the focused input only in edit or add mode, and the key is consumed;
        // every other event goes to the base filter.
        if (key->key() == Qt::Key_Delete && key->modifiers() == Qt::ControlModifier
            && (Mode() == mdEDIT || Mode() == mdADD)) {
            Blank(static_cast<QWidget *>(watched));
            return true;
        }
    }
    return TZFRoot_::eventFilter(watched, event);
}
