/*
 * Builds the SQL texts that turn stored day numbers into date parts, and the caption rules that
 * turn coded cell values into texts. Day numbers count days from 15.04.1960. The SQL forms add
 * them to that date inside the query, and DateText adds them to the same date on the client, so
 * both sides read one value alike. The SQL forms give -1 for no date, and the year, quarter and
 * month rules print "не введено" for it. The treatment date parts keep -32768 and -32767 apart
 * instead. Vocabulary rules capture the vocabulary pointer, which must outlive the returned
 * function.
 */
#include "olap/ZOLAP_Func.h"
#include "foundation/TZSVoc.h"
#include "foundation/TZVocTree.h"
#include "session/ZGlobProc.h"
#include <QDate>

namespace {

// Appended to a day-number column so that SQL date arithmetic makes a date of it; DateText must
// keep the same base day.
const QString BaseDateSQL = QStringLiteral(" + CAST('15.04.1960' AS DATE)");

QString NotEntered()
{
    return QStringLiteral("не введено");
}

QString NotDone()
{
    return QStringLiteral("не проводилось");
}

// For YEAR and column c this gives "EXTRACT(YEAR FROM c + CAST('15.04.1960' AS DATE))".
QString Extract(const char *part, const QString &column)
{
    return QStringLiteral("EXTRACT(") + QLatin1String(part) + QStringLiteral(" FROM ") + column + BaseDateSQL
           + QStringLiteral(")");
}

// Integer division maps months to quarters: month 5 gives (5 - 1) / 3 + 1 = 2, and month 12 gives
// 4.
QString QuarterOf(const QString &column)
{
    return QStringLiteral("(") + Extract("MONTH", column) + QStringLiteral(" - 1) / 3 + 1");
}

// "IIF((c<= -32767)OR(c IS NULL),-1,<value>)"
QString NoDateGuard(const QString &column, const QString &test, const QString &value)
{
    return QStringLiteral("IIF((") + column + test + QStringLiteral(")OR(") + column + QStringLiteral(" IS NULL),")
           + QStringLiteral("-1,") + value + QStringLiteral(")");
}

// Empty outside 1 to 4; callers either test the range first or pass the empty text on.
QString QuarterText(qint32 v)
{
    static const char *const texts[] = {"I квартал", "II квартал", "III квартал", "IV квартал"};
    return v >= 1 && v <= 4 ? QString::fromUtf8(texts[v - 1]) : QString();
}

QString MonthText(qint32 v)
{
    static const char *const texts[] = {"январь", "февраль", "март",     "апрель",  "май",    "июнь",
                                        "июль",   "август",  "сентябрь", "октябрь", "ноябрь", "декабрь"};
    return v >= 1 && v <= 12 ? QString::fromUtf8(texts[v - 1]) : QString();
}

// v = 0 gives "15.04.1960", and v = 17 gives "02.05.1960".
QString DateText(qint32 v)
{
    return QDate(1960, 4, 15).addDays(v).toString(QStringLiteral("dd.MM.yyyy"));
}

// The texts of a treatment date part: the part's own text, or why there is none.
QString TreatmentPartText(qint32 v, const QString &partText)
{
    // These are the two markers ZGetSQL_SDate_PartExt writes for a missing joined row and for a
    // missing date.
    if (v == -32768)
        return NotDone();
    if (v == -32767)
        return NotEntered();
    return partText;
}

} // namespace

// ---- SQL forms ----------------------------------------------------------------

QString ZGetSQL_SDate_Year(const QString &column)
{
    return NoDateGuard(column, QStringLiteral("<= -32767"), Extract("YEAR", column));
}

QString ZGetSQL_SDate_Month(const QString &column)
{
    return NoDateGuard(column, QStringLiteral("<= -32767"), Extract("MONTH", column));
}

QString ZGetSQL_SDate_Quarter(const QString &column)
{
    return NoDateGuard(column, QStringLiteral("<= -32767"), QuarterOf(column));
}

// Integer division takes the year down to its period start: 1987 / 5 * 5 = 1985, which
// ZCalc_Period shows as "1985-1989". Only exactly -32767 counts as no date here, not the whole "<=
// -32767" range of the three forms above.
QString ZGetSQL_SDate_Year5(const QString &column)
{
    return NoDateGuard(column, QStringLiteral("=-32767"),
                       QStringLiteral("(") + Extract("YEAR", column) + QStringLiteral(" / 5) * 5"));
}

QString ZGetSQL_SDate_Part(const QString &column, int part)
{
    switch (part) {
    case 0:
        return column;
    case 1:
        return Extract("YEAR", column);
    case 2:
        return QuarterOf(column);
    case 3:
        return Extract("MONTH", column);
    default:
        return QString();
    }
}

QString ZGetSQL_SDate_PartExt(const QString &column, int part)
{
    // The NULL test sits outside, so a missing joined row gets -32768 before any comparison with
    // -32767 is made. For part 1 the text is IIF(c IS NULL, -32768, IIF(c<= -32767,-32767,
    // EXTRACT(YEAR FROM ...))).
    return QStringLiteral("IIF(") + column + QStringLiteral(" IS NULL, ") + QStringLiteral("-32768")
           + QStringLiteral(", ") + QStringLiteral("IIF(") + column + QStringLiteral("<= -32767,")
           + QStringLiteral("-32767, ") + ZGetSQL_SDate_Part(column, part) + QStringLiteral(")") + QStringLiteral(")");
}

QString ZGetSQL_IsNull(const QString &column, const QString &defaultText)
{
    // The default text enters the SQL unquoted, so a text default must be passed with its quotes.
    return QStringLiteral("IIF(") + column + QStringLiteral(" IS NULL ,") + defaultText + QStringLiteral(", ") + column
           + QStringLiteral(")");
}

// ---- caption rules with fixed texts -------------------------------------------

void ZCalc_Sex(qint32 v, QString &caption)
{
    switch (v) {
    case 0:
        caption = QStringLiteral("неизвестно");
        break;
    case 1:
        caption = QStringLiteral("мужской");
        break;
    case 2:
        caption = QStringLiteral("женский");
        break;
    default:
        caption.clear();
    }
}

void ZCalc_Date(qint32 v, QString &caption)
{
    // Any value below -32766, the no-date marker included, reads as not entered.
    caption = v < -32766 ? NotEntered() : DateText(v);
}

void ZCalc_Date0(qint32 v, QString &caption)
{
    // Same threshold as ZCalc_Date, but a missing date leaves the caption empty.
    caption = v < -32766 ? QString() : DateText(v);
}

void ZCalc_Year(qint32 v, QString &caption)
{
    // -1 is what the year SQL forms give for no date.
    caption = v == -1 ? NotEntered() : QString::number(v);
}

void ZCalc_Quarter(qint32 v, QString &caption)
{
    // Any value outside 1 to 4, including the -1 of the SQL forms, reads as not entered.
    caption = v >= 1 && v <= 4 ? QuarterText(v) : NotEntered();
}

void ZCalc_Month(qint32 v, QString &caption)
{
    caption = v >= 1 && v <= 12 ? MonthText(v) : NotEntered();
}

// v is the period's first year, so 1985 gives "1985-1989".
void ZCalc_Period(qint32 v, QString &caption)
{
    caption = v == -1 ? NotEntered() : QString::number(v) + QLatin1Char('-') + QString::number(v + 4);
}

void ZCalc_Number(qint32 v, QString &caption)
{
    caption = v < 0 ? NotEntered() : QString::number(v);
}

void ZCalc_SpecTreatDays(qint32 v, QString &caption)
{
    // Non-negative values are day counts, -1 to -3 are reasons, and any other negative value gives
    // an empty caption.
    if (v >= 0)
        caption = QString::number(v);
    else if (v == -1)
        caption = NotEntered();
    else if (v == -2)
        caption = QStringLiteral("не закончено");
    else if (v == -3)
        caption = QStringLiteral("неверные данные");
    else
        caption.clear();
}

bool ZCalcWritesFigures(const TZFunc_CalcField &calc)
{
    using TPlain = void (*)(qint32, QString &);
    // target gives a pointer only when the function holds a plain function pointer of exactly this
    // type. The vocabulary rules' lambdas therefore always give false.
    const TPlain *plain = calc.target<TPlain>();
    return plain
           && (*plain == &ZCalc_Number || *plain == &ZCalc_SpecTreatDays || *plain == &ZCalc_Years
               || *plain == &ZCalc_Year || *plain == &ZCalc_TYear);
}

void ZCalc_TYear(qint32 v, QString &caption)
{
    caption = TreatmentPartText(v, QString::number(v));
}

void ZCalc_TQuarter(qint32 v, QString &caption)
{
    caption = TreatmentPartText(v, QuarterText(v));
}

void ZCalc_TMonth(qint32 v, QString &caption)
{
    caption = TreatmentPartText(v, MonthText(v));
}

void ZCalc_Main(qint32 v, QString &caption)
{
    // Any non-zero value counts as the main tumour.
    caption = v != 0 ? QStringLiteral("Основная опухоль") : QStringLiteral("Неосновная опухоль");
}

void ZCalc_Same(qint32 v, QString &caption)
{
    switch (v) {
    case 0:
        caption = NotEntered();
        break;
    case 1:
        caption = QStringLiteral("совпадает");
        break;
    case 2:
        caption = QStringLiteral("не совпадает");
        break;
    default:
        caption.clear();
    }
}

void ZCalc_Alive(qint32 v, QString &caption)
{
    // Every value except 1 reads as dead, 0 and negatives included.
    caption = v == 1 ? QStringLiteral("Живой") : QStringLiteral("Мертвый");
}

void ZCalc_Status(qint32 v, QString &caption)
{
    switch (v) {
    case 0:
        caption = QStringLiteral("Жив");
        break;
    case 1:
        caption = QStringLiteral("Умер от основного заболевания");
        break;
    case 2:
        caption = QStringLiteral("Умер по причинам не связанным с основным заболеванием");
        break;
    default:
        caption.clear();
    }
}

void ZCalc_Years(qint32 v, QString &caption)
{
    // A negative number of years means the patient is alive.
    caption = v < 0 ? QStringLiteral("Живой") : QString::number(v);
}

void ZCalc_RegNo(qint32 v, QString &caption)
{
    ZRegNumberToStr(v, caption);
}

qint32 ZGetParent_StageGroup(qint32 v)
{
    // Codes 1 to 16 fall into four groups of four, so v = 6 gives (6 - 1) / 4 + 1 = 2. Codes 17
    // and 18 become groups 5 and 6, -1 and 0 stay as they are, and anything else becomes 7.
    if (v == -1 || v == 0)
        return v;
    if (v >= 1 && v <= 16)
        return (v - 1) / 4 + 1;
    if (v == 17)
        return 5;
    if (v == 18)
        return 6;
    return 7;
}

void ZCalc_StageGroup(qint32 v, QString &caption)
{
    static const char *const texts[] = {"невведено",  "неизвестно", "I стадия", "II стадия",
                                        "III стадия", "IV стадия",  "In situ",  "неприменимо"};
    const qint32 group = ZGetParent_StageGroup(v);
    // texts is indexed from -1: group -1 reads "невведено", 2 reads "II стадия" and 6 reads
    // "неприменимо". Group 7 has no text and gives an empty caption.
    caption = group < 7 ? QString::fromUtf8(texts[group + 1]) : QString();
}

// Morphological (1, 2), another method (3 to 8: clinical, X-ray,
// endoscopic, exploratory operation, laboratory, instrumental), else no
// information (9 "неизвестен", none).
qint32 ZGetParent_MethodGroup(qint32 v)
{
    if (v == 1 || v == 2)
        return 1;
    if (v >= 3 && v <= 8)
        return 2;
    return 3;
}

void ZCalc_MethodGroup(qint32 v, QString &caption)
{
    static const char *const texts[] = {"гистологический", "другой", "нет сведений"};
    // The group is always 1 to 3, so the index stays inside the three texts.
    caption = QString::fromUtf8(texts[ZGetParent_MethodGroup(v) - 1]);
}

// ---- caption rules over vocabularies ------------------------------------------

TZFunc_CalcField ZCalcOf_SmallVoc(TZSVoc *voc)
{
    // The pointer is captured, not owned.
    return [voc](qint32 v, QString &caption) { caption = voc ? voc->GetItemCaption_OLAP(v, true) : QString(); };
}

TZFunc_CalcField ZCalcOf_Bits(TZSVoc *voc)
{
    return [voc](qint32 v, QString &caption) {
        // Only the low 16 bits of v are read.
        caption = voc ? voc->GetTextOfWValue(quint16(v), tvNone, true, false) : QString();
    };
}

TZFunc_CalcField ZCalcOf_TreeVoc(const TZVocTree *voc)
{
    return [voc](qint32 v, QString &caption) { caption = voc ? voc->GetNodeTextOfCD(v, tvBegin) : QString(); };
}

TZFunc_CalcField ZCalcOf_TreeVocText(const TZVocTree *voc)
{
    return [voc](qint32 v, QString &caption) { caption = voc ? voc->GetNodeTextOfCD(v, tvNone) : QString(); };
}

TZFunc_GetParent ZGetParentOf_TreeVoc(const TZVocTree *voc)
{
    return [voc](qint32 v) -> qint32 {
        const TZVocNode *node = voc ? voc->GetNodeOfCd(v) : nullptr;
        // A code the tree does not know and a root node both give 0.
        return node && node->Parent() ? TZVocTree::GetCdOfNode(node->Parent()) : 0;
    };
}

TZFunc_CalcField ZCalcParentOf_TreeVoc(const TZVocTree *voc)
{
    return [voc](qint32 v, QString &caption) {
        const TZVocNode *node = voc ? voc->GetNodeOfCd(v) : nullptr;
        // A root node or an unknown code leaves the caption empty.
        caption = node && node->Parent() ? voc->GetNodeText_(node->Parent(), tvBegin) : QString();
    };
}

qint32 ZWidthOf_SmallVoc(TZSVoc *voc)
{
    return voc ? voc->Get_MaxDataSize_OLAP() : 10;
}
