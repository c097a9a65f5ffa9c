/*
 * Computes life-table survival curves of a patient sample and provides the dialog that sets their
 * parameters. ZVPK_Rows reads status and day pairs from a data set. ZVPK_Compute keeps the usable
 * pairs, sorts them by days and walks them interval by interval with TZVPK_Walk, yielding a
 * survival curve, an error curve and the final values; Get_VPK_Curve chains the two calls.
 * Get_VPK_Script builds a script text of the same walk with the parameters substituted, and
 * ZVPK_Compare tests two rates against each other. TfrmVPK_Params_Ext fills its fields from four
 * method presets and returns periods and intervals in days.
 */
#include "olap/VPK_Params_Ext.h"
#include "foundation/ZDialogs.h"
#include "platform/dataset/ClientDataSet.h"
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>
#include <cmath>
#include <optional>

namespace {

// Years become days at a flat 365, so 5 years is 1825 days.
constexpr int DaysInYear = 365;

// Method presets: the captions of the radio buttons and rate names, the
// period and interval texts, whether the interval is typed in years, and
// Select, Leave, TreatOtherDeath and Correct.
struct TZVPK_Preset
{
    const char *Caption;
    const char *RateName;
    const char *Period;
    // The interval is read in years or in days according to IntervalInYears; the 30 of the third
    // preset is days.
    const char *Interval;
    bool IntervalInYears;
    // These four are the combo box indexes that the preset selects.
    int Select;
    int Leave;
    int TreatOtherDeath;
    int Correct;
};

// The order gives the algorithm ids 1 to 4 that LoadAlg takes.
constexpr TZVPK_Preset Presets[] = {
    {"Прямой метод", "Выживаемость (прямой метод)", "5", "5", true, 1, 5, 0, 0},
    {"Актуариальный метод", "Выживаемость (актуариальный метод)", "5", "1", true, 1, 5, 0, 0},
    {"Метод Каплана-Мейера", "Выживаемость (метод Каплана-Мейера)", "5", "30", false, 2, 5, 0, 0},
    {"Гибридный метод", "Выживаемость (гибридный метод)", "5", "1", false, 2, 5, 0, 0},
};
// The only preset whose fields the user may edit.
constexpr int HybridAlg = 4;

bool Usable(const TZVPK_Row &row)
{
    // Rows with a status outside 0..2 are dropped without notice; those with negative days are the
    // ones ZVPK_LeftOut counts.
    return row.AliveInfo >= 0 && row.AliveInfo <= 2 && row.TreatDays >= 0;
}

// The share of its interval that a withdrawn patient is taken as exposed.
std::optional<double> LeaveShare(const TZVPK_Params &params, double survival)
{
    // Leave is the index of the withdrawal combo box; an index with no case returns nothing, which
    // ZVPK_Compute refuses up front.
    switch (params.Leave) {
    case 0:
        return 0.5;
    case 1:
    case 2:
        // Both a-posteriori choices use the survival reached so far.
        return survival;
    case 3:
    case 4:
        // The a-priori survival as typed: a share, so only 0 and 1 mean
        // anything; anything else leaves the value blank.
        if (params.APP < 0 || params.APP > 1)
            return std::nullopt;
        return double(params.APP);
    case 5:
        // Exclusion: the withdrawn count wholly as lost in CloseInterval.
        return 0.0;
    case 6:
        // The withdrawn count wholly as survivors.
        return 1.0;
    default:
        return std::nullopt;
    }
}

// The walk of the life table over rows sorted by days.
class TZVPK_Walk
{
public:
    TZVPK_Walk(const TZVPK_Params &params, int total) : FParams(params), FAtRisk(total)
    {
        // The curves start at survival 1 and error 0 on day 0; FAtRisk starts with every usable
        // row, including rows past the period.
        FResult.SurvivalCurve.append({1, 0});
        FResult.ErrorCurve.append({0, 0});
    }

    // Whether the row lies past the current interval; an interval holds the
    // days after its start up to and including its last day.
    bool CheckInterval(int days) const { return days > IntervalEnd(); }
    // Rows are sorted, so once one lies past the period, every later row does too.
    bool CheckPeriod(int days) const { return days > FParams.Period; }

    void Count(const TZVPK_Row &row)
    {
        // Status 1 is a death. Status 2, a death of another cause, counts as a death when
        // TreatOtherDeath is 1 and as withdrawn otherwise. Only status 0, alive, is left for the
        // last two branches.
        if (row.AliveInfo == 1 || (row.AliveInfo == 2 && FParams.TreatOtherDeath == 1))
            ++FNoAliveD;
        else if (row.AliveInfo == 2)
            ++FOutComeD;
        else if (row.TreatDays == IntervalEnd())
            ++FAliveAtEnd; // seen alive on the interval's last day: survived it
        else
            ++FAliveD;
    }

    void CloseInterval()
    {
        // Those last seen alive inside the interval are exposed up to its
        // start, middle or end by Select; in the direct method (one interval
        // over the period) everyone not dead counts as alive at the end.
        // The withdrawn (deaths of other causes) survive it by the share
        // Leave gives and count as deaths for the rest: observed survival.
        const bool direct = FParams.Interval >= FParams.Period;
        // Example: 100 at risk and 10 last seen alive inside the interval; Select 1 gives 100 -
        // 0.5 * 10 = 95 exposed, Select 0 gives 90, Select 2 gives 100.
        const double exposed = FAtRisk - (direct ? 0.0 : (1 - FParams.Select / 2.0) * FAliveD);
        // ZVPK_Compute has already refused parameters for which LeaveShare is empty, and the
        // survival argument never makes it empty.
        const double lost = FNoAliveD + (1 - *LeaveShare(FParams, FSurvival)) * FOutComeD;
        if (exposed > 0) {
            // Example: 95 exposed, 5 deaths and 2 withdrawn at share 0.5 give lost = 6, so
            // survival is multiplied by 1 - 6/95.
            FSurvival *= 1 - lost / exposed;
            // When lost reaches exposed, the variance term would divide by zero or turn negative,
            // so it is skipped.
            if (exposed > lost)
                FVarSum += lost / (exposed * (exposed - lost));
        }
        // The point sits at the interval's last day, taken before FPrevDate moves on.
        const double end = IntervalEnd();
        // Clamped to INT_MAX so that a very large interval cannot overflow the day counter.
        FPrevDate = int(std::min<qint64>(qint64(FPrevDate) + FParams.Interval, INT_MAX));
        FResult.SurvivalCurve.append({FSurvival, end});
        FResult.ErrorCurve.append({Error(), end});
        // Everyone counted in the interval leaves the risk set, those alive at its end included.
        FAtRisk -= FAliveD + FAliveAtEnd + FNoAliveD + FOutComeD;
        FAliveD = FAliveAtEnd = FNoAliveD = FOutComeD = 0;
    }

    // Draws the curve on to the end of the period while anyone is at risk.
    TZVPK_Result Finish()
    {
        // Intervals after the last row have no events, so each factor is 1 and the curve stays
        // flat up to the period's end.
        while (FAtRisk > 0 && FPrevDate < FParams.Period)
            CloseInterval();
        FResult.Valid = true;
        FResult.Survival = FSurvival;
        FResult.Error = Error();
        return FResult;
    }

    bool PeriodOpen() const { return FPrevDate < FParams.Period; }

private:
    // The last day of the current interval; the last interval ends with the period.
    int IntervalEnd() const { return int(std::min<qint64>(qint64(FPrevDate) + FParams.Interval, FParams.Period)); }
    // The Greenwood form: survival times the root of the summed variance terms, and 0 once
    // survival is no longer positive.
    double Error() const { return FSurvival > 0 ? FSurvival * std::sqrt(FVarSum) : 0.0; }

    const TZVPK_Params &FParams;
    int FAtRisk;
    // Last seen alive inside the current interval, before its last day.
    int FAliveD = 0;
    int FAliveAtEnd = 0;
    int FNoAliveD = 0;
    // Deaths of other causes that are treated as withdrawn.
    int FOutComeD = 0;
    int FPrevDate = 0;
    double FSurvival = 1;
    double FVarSum = 0;
    TZVPK_Result FResult;
};

} // namespace

TZVPK_Result ZVPK_Compute(const QList<TZVPK_Row> &rows, const TZVPK_Params &params)
{
    // Invalid parameters return a default result, the same one returned when no row is usable;
    // Leave is checked by asking LeaveShare with survival 1.
    if (params.Period <= 0 || params.Interval <= 0 || params.Select < 0 || params.Select > 2 || !LeaveShare(params, 1))
        return {};
    QList<TZVPK_Row> usable;
    std::copy_if(rows.cbegin(), rows.cend(), std::back_inserter(usable), Usable);
    if (usable.isEmpty())
        return {};
    // Sorted by days; stable_sort keeps rows of one day in input order.
    std::stable_sort(usable.begin(), usable.end(),
                     [](const TZVPK_Row &a, const TZVPK_Row &b) { return a.TreatDays < b.TreatDays; });

    TZVPK_Walk walk(params, usable.size());
    for (const TZVPK_Row &row : usable) {
        if (walk.CheckPeriod(row.TreatDays))
            break;
        // Closes each interval that ends before this row's day, empty ones included. Example:
        // interval 30 and a row at day 95 close the intervals ending 30, 60 and 90, and the row is
        // counted in the one ending 120.
        while (walk.CheckInterval(row.TreatDays) && walk.PeriodOpen())
            walk.CloseInterval();
        walk.Count(row);
    }
    // Closes the interval that holds the last counted row; Finish then carries the curve on to the
    // period's end.
    walk.CloseInterval();
    return walk.Finish();
}

QList<TZVPK_Row> ZVPK_Rows(TClientDataSet *dataSet)
{
    // No data set, an inactive one, or a missing field gives no rows.
    if (!dataSet || !dataSet->Active())
        return {};
    const TField *status = dataSet->FindField(QStringLiteral("AliveInfo"));
    const TField *days = dataSet->FindField(QStringLiteral("TreatDays"));
    if (!status || !days)
        return {};
    QList<TZVPK_Row> rows;
    // Walks the whole data set and leaves its cursor at the end; rows with either value null are
    // skipped and are not reported as left out.
    for (dataSet->First(); !dataSet->Eof(); dataSet->Next())
        if (!status->IsNull() && !days->IsNull())
            rows.append({status->AsInteger(), days->AsInteger()});
    return rows;
}

int ZVPK_LeftOut(const QList<TZVPK_Row> &rows)
{
    // Counts only the rows that Usable drops for negative days; rows with a status outside 0..2
    // are not reported.
    return int(std::count_if(rows.cbegin(), rows.cend(), [](const TZVPK_Row &row) {
        return row.AliveInfo >= 0 && row.AliveInfo <= 2 && row.TreatDays < 0;
    }));
}

QString ZVPK_LeftOutNote(int leftOut)
{
    // No note when nothing is left out.
    if (leftOut <= 0)
        return QString();
    return QStringLiteral("Выживаемость: не учтено случаев без даты диагноза или с датой смерти раньше даты "
                          "диагноза: %1. Исправьте эти карты.")
        .arg(leftOut);
}

QList<TZXYRecord> Get_VPK_Curve(TClientDataSet *dataSet, int err, int period, int interval, int select, int leave,
                                int correct, int treatOtherDeath, int app)
{
    const TZVPK_Result result =
        ZVPK_Compute(ZVPK_Rows(dataSet), {period, interval, select, leave, correct, treatOtherDeath, app});
    if (!result.Valid)
        return {};
    // err 1 picks the error curve; any other value picks the survival curve.
    return err == 1 ? result.ErrorCurve : result.SurvivalCurve;
}

QString Get_VPK_Script(int err, int period, int interval, int select, int leave, int correct, int treatOtherDeath,
                       int app)
{
    // A script that repeats the walk over the detail rows of Measures; its :NAME placeholders are
    // replaced with numbers below.
    static const char *const Lines[] = {
        "var",
        "  TotalCount, AliveCount, OutComeCount, AliveD, AliveEndD, NoAliveD, OutComeD: Integer;",
        "  PrevDate, NewDate, Status, Correct, i: Integer;",
        "  ResX, VarSum: Extended;",
        "",
        "function GetVPKOutCome: Extended;",
        "begin",
        "  case :LEAVE of",
        "    0: Result := 0.5;",
        "    1, 2: Result := ResX;",
        "    3, 4: Result := :APP;",
        "    6: Result := 1;",
        "  else",
        "    Result := 0;",
        "  end;",
        "end;",
        "",
        "function GetTargetMult: Extended;",
        "var",
        "  E, Lost: Extended;",
        "begin",
        "  Result := 1;",
        "  E := AliveCount;",
        "  if :INTERVAL < :PERIOD then",
        "    E := E - (1 - :SELECT / 2) * AliveD;",
        "  Lost := NoAliveD + (1 - GetVPKOutCome) * OutComeD;",
        "  if E > 0 then",
        "  begin",
        "    Result := 1 - Lost / E;",
        "    if E > Lost then",
        "      VarSum := VarSum + Lost / (E * (E - Lost));",
        "  end;",
        "end;",
        "",
        "function CheckPeriod: Boolean;",
        "begin",
        "  Result := NewDate > :PERIOD;",
        "end;",
        "",
        "function IntervalEnd: Integer;",
        "begin",
        "  Result := PrevDate + :INTERVAL;",
        "  if Result > :PERIOD then",
        "    Result := :PERIOD;",
        "end;",
        "",
        "function CheckInterval: Boolean;",
        "begin",
        "  Result := NewDate > IntervalEnd;",
        "end;",
        "",
        "procedure WriteD;",
        "begin",
        "  AliveCount := AliveCount - AliveD - AliveEndD - NoAliveD - OutComeD;",
        "  OutComeCount := OutComeCount + OutComeD;",
        "  AliveD := 0;",
        "  AliveEndD := 0;",
        "  NoAliveD := 0;",
        "  OutComeD := 0;",
        "end;",
        "",
        "procedure CloseInterval;",
        "begin",
        "  ResX := ResX * GetTargetMult;",
        "  PrevDate := PrevDate + :INTERVAL;",
        "  WriteD;",
        "end;",
        "",
        "begin",
        "  Measures.PrepareDetailInfo;",
        "  Correct := :CORRECT;",
        "  TotalCount := 0;",
        "  for i := 0 to Measures.RecordCount - 1 do",
        "  begin",
        "    Status := Measures.DetailValue(i, 'Z_AliveInfo');",
        "    if (Status >= 0) and (Status <= 2) and (Measures.DetailValue(i, 'Z_TreatDays') >= 0) then",
        "      TotalCount := TotalCount + 1;",
        "  end;",
        "  AliveCount := TotalCount;",
        "  OutComeCount := 0;",
        "  AliveD := 0;",
        "  AliveEndD := 0;",
        "  NoAliveD := 0;",
        "  OutComeD := 0;",
        "  PrevDate := 0;",
        "  NewDate := 0;",
        "  ResX := 1;",
        "  VarSum := 0;",
        "  for i := 0 to Measures.RecordCount - 1 do",
        "  begin",
        "    Status := Measures.DetailValue(i, 'Z_AliveInfo');",
        "    NewDate := Measures.DetailValue(i, 'Z_TreatDays');",
        "    if (Status >= 0) and (Status <= 2) and (NewDate >= 0) then",
        "    begin",
        "      if CheckPeriod then",
        "        Break;",
        "      while CheckInterval and (PrevDate < :PERIOD) do",
        "        CloseInterval;",
        "      if (Status = 1) or ((Status = 2) and (:TREATDEATHCORRECT = 1)) then",
        "        NoAliveD := NoAliveD + 1",
        "      else if Status = 2 then",
        "        OutComeD := OutComeD + 1",
        "      else if NewDate = IntervalEnd then",
        "        AliveEndD := AliveEndD + 1",
        "      else",
        "        AliveD := AliveD + 1;",
        "    end;",
        "  end;",
        "  CloseInterval;",
        "  if (TotalCount = 0) or (((:LEAVE = 3) or (:LEAVE = 4)) and ((:APP < 0) or (:APP > 1))) then",
        "    Result := ''",
        "  else if :POK = 1 then",
        "    Result := ResX * Sqrt(VarSum)",
        "  else",
        "    Result := ResX;",
        "end;",
    };
    QString text;
    for (const char *line : Lines)
        text += QString::fromUtf8(line) + QStringLiteral("\r\n");
    // :TREATDEATHCORRECT does not start with any other placeholder name, so the earlier
    // replacements leave it whole.
    const std::pair<const char *, int> placeholders[] = {
        {":PERIOD", period}, {":INTERVAL", interval}, {":SELECT", select},
        {":LEAVE", leave},   {":CORRECT", correct},   {":TREATDEATHCORRECT", treatOtherDeath},
        {":POK", err},       {":APP", app},
    };
    for (const auto &[name, value] : placeholders)
        text.replace(QString::fromLatin1(name), QString::number(value), Qt::CaseSensitive);
    return text;
}

QStringList ZVPK_Compare(const QString &a, const QString &b, const QString &sa, const QString &sb)
{
    // The default locale is used for both parsing and output, so the decimal separator follows it.
    const QLocale locale;
    bool ok[4] = {};
    const double va = locale.toDouble(a.trimmed(), &ok[0]);
    const double vb = locale.toDouble(b.trimmed(), &ok[1]);
    const double ea = locale.toDouble(sa.trimmed(), &ok[2]);
    const double eb = locale.toDouble(sb.trimmed(), &ok[3]);
    // The spread is the root of the summed squared errors; errors 0.03 and 0.04 give 0.05.
    const double spread = std::sqrt(ea * ea + eb * eb);
    // Any unparsable text, or a zero, NaN or infinite spread, gives an empty list.
    if (!(ok[0] && ok[1] && ok[2] && ok[3]) || !(spread > 0) || !std::isfinite(spread))
        return {};
    // Equal rates return before the division.
    if (va == vb)
        return {QStringLiteral("Показатели равны")};
    // Example: rates 0.70 and 0.60 with spread 0.05 give z = 2, which passes at 95% and 80% but
    // not at 99%.
    const double z = (va - vb) / spread;
    // The registry's two-sided critical values, rounded to two decimals.
    const auto verdict = [z](double critical) {
        return std::abs(z) >= critical ? QStringLiteral("Да") : QStringLiteral("Нет");
    };
    // Five lines: the direction, z with 15 significant digits, and the verdicts at three levels.
    return {va > vb ? QStringLiteral("Показатель в выборке больше") : QStringLiteral("Показатель в выборке меньше"),
            QStringLiteral("Значение критерия : ") + locale.toString(z, 'g', 15),
            QStringLiteral("Уровень значимости 99% : ") + verdict(2.58),
            QStringLiteral("Уровень значимости 95% : ") + verdict(1.96),
            QStringLiteral("Уровень значимости 80% : ") + verdict(1.28)};
}

TfrmVPK_Params_Ext::TfrmVPK_Params_Ext(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Параметры расчета выживаемости"));
    auto *layout = new QVBoxLayout(this);

    auto *algBox = new QGroupBox(QStringLiteral("Алгоритм расчета:"), this);
    auto *algLayout = new QVBoxLayout(algBox);
    for (int i = 0; i < 4; ++i) {
        auto *radio = new QRadioButton(QString::fromUtf8(Presets[i].Caption), algBox);
        algLayout->addWidget(radio);
        RB_Alg.append(radio);
        // Radio i loads preset i + 1; only a button being turned on reloads, so the unchecking of
        // the previous one is ignored.
        connect(radio, &QRadioButton::toggled, this, [this, i](bool on) {
            if (on)
                LoadAlg(i + 1);
        });
    }
    layout->addWidget(algBox);

    auto *form = new QFormLayout;
    Memo_Period = new QLineEdit(this);
    form->addRow(QStringLiteral("1. Период наблюдения (лет)"), Memo_Period);
    Memo_Interval = new QLineEdit(this);
    Label_Interval = new QLabel(this);
    form->addRow(Label_Interval, Memo_Interval);
    ZCB_Select = new QComboBox(this);
    ZCB_Select->addItems({QStringLiteral("0-начало интервала"), QStringLiteral("1-середины интервала"),
                          QStringLiteral("2-конца интервала")});
    form->addRow(QStringLiteral("3. Пациент считается живым,\nесли дожил до"), ZCB_Select);
    ZCB_Leave = new QComboBox(this);
    ZCB_Leave->addItems({QStringLiteral("0-априорно, 50%"), QStringLiteral("1-апостериорно, по общей выживаемости"),
                         QStringLiteral("2-апостериорно, куммулятивно по интервалам"),
                         QStringLiteral("3-априорно, (по внешним данным)"),
                         QStringLiteral("4-априорно, с вероятностью (7) "), QStringLiteral("5-исключение из выборки"),
                         QStringLiteral("6-не учитывать потерю контакта")});
    form->addRow(QStringLiteral("4. Рассчитывать вероятность\nвыживания выбывших\nбольных"), ZCB_Leave);
    ZCB_Correct = new QComboBox(this);
    ZCB_Correct->addItems({QStringLiteral("0-наблюдаемая"), QStringLiteral("1-скорректированная")});
    form->addRow(QStringLiteral("5. Рассчитывать скорректированную\n(поправленную) выживаемость"), ZCB_Correct);
    ZCB_TreatOtherDeath = new QComboBox(this);
    ZCB_TreatOtherDeath->addItems({QStringLiteral("0-выбыли"), QStringLiteral("1-умерли")});
    form->addRow(QStringLiteral("6. Считать умерших от других причин"), ZCB_TreatOtherDeath);
    Memo_APP = new QLineEdit(this);
    form->addRow(QStringLiteral("7. Выживаемость апприорная"), Memo_APP);
    layout->addLayout(form);
    // Changing Correct re-applies the APP rule.
    connect(ZCB_Correct, &QComboBox::currentIndexChanged, this, [this] { ApplyAppRule(); });

    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("Ok"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    // Checking the third button fires toggled and loads preset 3, so the fields start filled.
    RB_Alg.at(2)->setChecked(true);
}

TfrmVPK_Params_Ext::~TfrmVPK_Params_Ext() = default;

void TfrmVPK_Params_Ext::LoadAlg(int algId)
{
    // Ids outside 1..4 are ignored and leave the dialog as it was.
    if (algId < 1 || algId > 4)
        return;
    const TZVPK_Preset &preset = Presets[algId - 1];
    FAlgId = algId;
    // Only the hybrid preset leaves its fields editable; the others show fixed values.
    FEditable = algId == HybridAlg;
    FRateName = QString::fromUtf8(preset.RateName);
    Memo_Period->setText(QString::fromLatin1(preset.Period));
    Memo_Interval->setText(QString::fromLatin1(preset.Interval));
    Label_Interval->setText(preset.IntervalInYears ? QStringLiteral("2. Временной интервал (лет)")
                                                   : QStringLiteral("2. Временной интервал (дней)"));
    ZCB_Select->setCurrentIndex(preset.Select);
    ZCB_Leave->setCurrentIndex(preset.Leave);
    ZCB_TreatOtherDeath->setCurrentIndex(preset.TreatOtherDeath);
    ZCB_Correct->setCurrentIndex(preset.Correct);
    for (QWidget *control : {static_cast<QWidget *>(Memo_Period), static_cast<QWidget *>(Memo_Interval),
                             static_cast<QWidget *>(ZCB_Select), static_cast<QWidget *>(ZCB_Leave),
                             static_cast<QWidget *>(ZCB_Correct), static_cast<QWidget *>(ZCB_TreatOtherDeath)})
        control->setEnabled(FEditable);
    // Runs last, so the APP field follows the preset's Correct and the new editability.
    ApplyAppRule();
}

void TfrmVPK_Params_Ext::ApplyAppRule()
{
    // APP is enabled only for corrected survival under the hybrid preset, and is cleared whenever
    // survival is observed.
    const bool corrected = ZCB_Correct->currentIndex() == 1;
    Memo_APP->setEnabled(corrected && FEditable);
    if (!corrected)
        Memo_APP->clear();
}

namespace {

int WholeNumber(const QLineEdit *edit)
{
    bool ok = false;
    const int value = edit->text().trimmed().toInt(&ok);
    // Empty or unparsable text reads as 0.
    return ok ? value : 0;
}

} // namespace

int TfrmVPK_Params_Ext::Get_Period() const
{
    const int years = WholeNumber(Memo_Period);
    // Years outside 1..1000 give 0, which also keeps the product within int range; 5 years gives
    // 1825 days.
    return years > 0 && years <= 1000 ? years * DaysInYear : 0;
}

int TfrmVPK_Params_Ext::Get_Interval() const
{
    const int value = WholeNumber(Memo_Interval);
    if (value <= 0)
        return 0;
    // The current preset decides the unit: years become days, and day intervals pass as typed,
    // e.g. 30.
    if (Presets[FAlgId - 1].IntervalInYears)
        return value <= 1000 ? value * DaysInYear : 0;
    return value;
}

int TfrmVPK_Params_Ext::Get_Select() const
{
    return ZCB_Select->currentIndex();
}
int TfrmVPK_Params_Ext::Get_Leave() const
{
    return ZCB_Leave->currentIndex();
}
int TfrmVPK_Params_Ext::Get_Correct() const
{
    return ZCB_Correct->currentIndex();
}
int TfrmVPK_Params_Ext::Get_TreatOtherDeat() const
{
    return ZCB_TreatOtherDeath->currentIndex();
}
int TfrmVPK_Params_Ext::Get_VAPP() const
{
    return WholeNumber(Memo_APP);
}

TZVPK_Params TfrmVPK_Params_Ext::Params() const
{
    // The same field order that Get_VPK_Curve uses.
    return {Get_Period(), Get_Interval(), Get_Select(), Get_Leave(), Get_Correct(), Get_TreatOtherDeat(), Get_VAPP()};
}

void TfrmVPK_Params_Ext::accept()
{
    // A period or interval that reads as 0 keeps the dialog open with an error; no other field is
    // checked here.
    if (Get_Period() <= 0 || Get_Interval() <= 0) {
        ZShowError(QStringLiteral("Период наблюдения и временной интервал должны быть целыми положительными числами."));
        return;
    }
    QDialog::accept();
}
