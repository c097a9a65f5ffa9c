/*
 * Describes the OLAP fields. A caption table gives each code its column label and, where it
 * differs, its field-tree caption, and the two loaders add one TZOLAP_FieldDef per listed code
 * through Row, which skips codes outside the field set fs. Each definition joins an SQL
 * expression, built by short helpers over the OLAP_SQL date and age functions, with a tables
 * bitmask, letter flags, a sort number, a column presentation and a caption rule from a vocabulary
 * or a fixed formatter. Patient and treatment dates repeat one pattern of codes and names, so
 * small tables drive them. Load_ZOLAP_Fields adds the core fields and value columns, and
 * Load_ZOLAP_Fields_Supp the rest.
 */
#include "olap/ZOLAP_Fields.h"
#include "olap/OLAP_SQL.h"
#include "queries_reports/ZQueries.h"

namespace {

// The words of every field: the label of its column and, where the field
// tree words it otherwise, its caption there.
struct TFieldCaption
{
    // The field code shared with the tree rows and the field set; lookups take the first entry
    // with the code.
    int Code;
    const char *Label;
    // nullptr when the tree shows the label itself.
    const char *TreeCaption = nullptr;
};

constexpr TFieldCaption FieldCaptions[] = {
    {2, "Регион"},
    {3, "Год рождения"},
    {4, "Месяц рождения"},
    {5, "Пол"},
    {6, "Этническая группа"},
    {7, "Соц. проф. группа"},
    {8, "Год взятия на учет"},
    {9, "Квартал взятия на учет"},
    {10, "Месяц взятия на учет"},
    {11, "Возраст взятия на учет"},
    {12, "Взят на учет", "Взят на учет в ООД"},
    {13, "Год снятия с учета"},
    {14, "Квартал снятия с учета"},
    {15, "Месяц снятия с учета"},
    {16, "Возраст снятия с учета"},
    {17, "Причина снятия с учета"},
    {18, "Инвалидность"},
    {19, "Год смерти"},
    {20, "Квартал смерти"},
    {21, "Месяц смерти"},
    {22, "Возраст смерти"},
    {23, "Возрастная группа (смерти)", "Возрастная группа (на дату смерти)"},
    {24, "Причина смерти"},
    {25, "Аутопсия"},
    {26, "Клиническая группа"},
    {28, "Год установления диагноза"},
    {29, "Квартал установления диагноза"},
    {30, "Месяц установления диагноза"},
    {31, "Возраст установления диагноза"},
    {32, "Возрастная группа"},
    {33, "Топография"},
    {34, "Морфологический тип"},
    {35, "Диагноз регистрируется"},
    {36, "Признак основной опухоли"},
    {37, "Сторона поражения"},
    {38, "Первично-множественная опухоль"},
    {39, "TNM-T"},
    {40, "TNM-N"},
    {41, "TNM-M"},
    {42, "Стадия", "Стадия опухолевого процесса"},
    {43, "Обстоятельства выявления"},
    {44, "Метод подтверждения диагноза"},
    {45, "Локализация отдаленных метастазов"},
    {46, "Причина поздней диагностики"},
    {47, "Результат аутопсии"},
    {48, "Год начала специального лечения"},
    {49, "Квартал начала специального лечения"},
    {50, "Месяц начала специального лечения"},
    {51, "Год окончания специального лечения"},
    {52, "Квартал окончания специального лечения"},
    {53, "Месяц окончания специального лечения"},
    {54, "Проведенное лечение первичной опухоли"},
    {55, "Причина незавершенности радикального лечения"},
    {56, "Позднее осложнение лечения"},
    {57, "Количество лет жизни после установления диагноза"},
    {59, "Причина смерти совпадает с дигнозом"},
    {60, "Пациент живой"},
    {61, "Дата взятия на учет"},
    {63, "Дата установления диагноза"},
    {65, "<Количество диагнозов>"},
    {66, "<Количество пациентов>"},
    {67, "<Население>"},
    {69, "Фамилия, имя, отчество"},
    {70, "Регистрационный номер"},
    {71, "Номер карты"},
    {72, "Дата рождения"},
    {73, "Район"},
    {76, "Год проведения операции"},
    {77, "Квартал проведения операции"},
    {78, "Месяц проведения операции"},
    {79, "Название операция", "Название операции"},
    {80, "Условия проведения хирургического лечения", "Условия проведения операции"},
    {83, "Год начала лучевого лечения"},
    {84, "Квартал начала лучевого лечения"},
    {85, "Месяц начала лучевого лечения"},
    {87, "Год окончания лучевого лечения"},
    {88, "Квартал окончания лучевого лечения", "Квартал  окончания лучевого лечения"},
    {89, "Месяц окончания лучевого лечения"},
    {90, "Вид лучевого лечения"},
    {91, "Метод лучевого лечения"},
    {92, "Способ лучевого лечения"},
    {93, "Условия проведения лучевого лечения"},
    {96, "Год начала химиотерапии"},
    {97, "Квартал начала химиотерапии", "Квартал  начала химиотерапии"},
    {98, "Месяц начала химиотерапии"},
    {100, "Год окончания химиотерапии"},
    {101, "Квартал окончания химиотерапии"},
    {102, "Месяц окончания химиотерапии"},
    {103, "Вид химиотерапии"},
    {104, "Условия проведения химиотерапии"},
    {107, "Год начала гормоноиммунотерапии"},
    {108, "Квартал начала гормоноиммунотерапии", "Квартал  начала гормоноиммунотерапии"},
    {109, "Месяц начала гормоноиммунотерапии"},
    {111, "Год окончания гормоноиммунотерапии"},
    {112, "Квартал окончания гормоноиммунотерапии"},
    {113, "Месяц окончания гормоноиммунотерапии"},
    {114, "Вид гормоноиммунотерапии"},
    {115, "Условия проведения гормоноиммунотерапии"},
    {117, "Число дней до начала специального лечения после установки диагноза"},
    {118, "Число недель до начала специального лечения после установки диагноза"},
    {119, "Применение на этапах лечения (лучевое лечение)"},
    {120, "Пятилетний период установления диагноза"},
    {121, "Наблюдающие мед. учреждение"},
    {122, "Статус пациента"},
    {123, "Количество дней, от первого до последнего контакта", "Количество дней между первым и последним контактом"},
    {124, "Дата взятия на учет"},
    {125, "Дата снятия с учета"},
    {126, "Дата снятия с учета"},
    {127, "Дата следующего наблюдения"},
    {128, "Дата смерти"},
    {129, "Дата установления диагноза"},
    {130, "Дата проведения операции"},
    {131, "Дата начала лучевого лечения"},
    {132, "Дата окончания лучевого лечения"},
    {133, "Дата начала химиотерапии"},
    {134, "Дата окончания химиотерапии"},
    {135, "Дата начала гормоноиммунотерапии"},
    {136, "Дата окончания гормоноиммунотерапии"},
    {138, "Кол-во дней между датой установления диагноза и датой операции",
     "Кол-во дней между датой установления диагноза и операцией"},
    {139, "Кол-во дней между датой установления диагноза и датой начала спец. лечения"},
    {148, "Кол-во дней между датой установления диагноза и датой появления метастазов"},
    {149, "Место проведения операции"},
    {150, "Место проведения лучевого лечения"},
    {151, "Место проведения химиотерапии"},
    {152, "Место проведения гормоноиммунотерапии"},
    {153, "Количество дней специального лечения"},
};

// A linear search of the table; nullptr for a code without an entry, such as the section codes 1,
// 27 and 64.
const TFieldCaption *CaptionOf(int code)
{
    for (const TFieldCaption &caption : FieldCaptions)
        if (caption.Code == code)
            return &caption;
    return nullptr;
}

// Column presentations of the catalogue.
enum TColumn { Ls, C, Cs, R };

// Ls is left-aligned and scaled, C centred, Cs centred and scaled; R, and any value outside the
// switch, is right-aligned and unscaled.
TZFSInfo Column(TColumn column)
{
    switch (column) {
    case Ls:
        return ZGet_FSInfo(taLeftJustify, true, -1, -1, -1);
    case C:
        return ZGet_FSInfo(taCenter, false, -1, -1, -1);
    case Cs:
        return ZGet_FSInfo(taCenter, true, -1, -1, -1);
    case R:
        break;
    }
    return ZGet_FSInfo(taRightJustify, false, -1, -1, -1);
}

// A caption rule with its width and, for fields with parent fields, the
// parent rules and the parent-caption label.
struct TCaption
{
    // Empty for a field shown as its raw value, as with NoCaption.
    TZFunc_CalcField Calc;
    // Becomes the definition's Size.
    qint32 Width = 0;
    // Set only for rows flagged P, together with CalcParent and ParentLabel.
    TZFunc_GetParent GetParent;
    TZFunc_CalcField CalcParent;
    QString ParentLabel;
};

TCaption Fixed(TZFunc_CalcField calc, qint32 width)
{
    return {std::move(calc), width, {}, {}, {}};
}

TCaption NoCaption(qint32 width)
{
    return {{}, width, {}, {}, {}};
}

// Both the formatter and the width come from the small vocabulary.
TCaption Small(TZSVoc *voc)
{
    return {ZCalcOf_SmallVoc(voc), ZWidthOf_SmallVoc(voc), {}, {}, {}};
}

TCaption Tree(const TZVocTree *voc, qint32 width)
{
    return {ZCalcOf_TreeVoc(voc), width, {}, {}, {}};
}

// For rows flagged P: the tree vocabulary also gives a value's parent and the parent's caption,
// shown under parentLabel.
TCaption TreeWithParent(const TZVocTree *voc, qint32 width, const char *parentLabel)
{
    return {ZCalcOf_TreeVoc(voc), width, ZGetParentOf_TreeVoc(voc), ZCalcParentOf_TreeVoc(voc),
            QString::fromUtf8(parentLabel)};
}

// Adds one catalogue row when its code is in the set, labelled by its
// code. Flags: C caption field, P parent fields, H hidden, R value field.
void Row(TZOLAP &olap, const TZOLAP_FS_SET &fs, int code, const QByteArray &name, const QString &sql, quint16 tables,
         const char *flags, qint32 sortNum, TColumn column, const TCaption &caption)
{
    // Codes outside the set add nothing, so the loaders list every row and the set alone decides
    // which fields exist. A code listed twice, as 67 is, adds one definition per listing.
    if (!fs.Contains(code))
        return;
    // The letters may come in any order; an empty string sets none, as for the raw-value rows 3,
    // 69 and 71.
    const QByteArray f(flags);
    TZOLAP_FieldDef def;
    def.Code = code;
    def.FieldName = QString::fromLatin1(name);
    // Empty for a code without an entry in the caption table.
    def.FieldLabel = ZOLAP_FieldLabel(code);
    def.FullFieldName = sql;
    // Rows whose SQL reads only Z_2 pass 4, only Z_3 pass 8, and those reading both pass 12, the
    // two or'ed; value rows pass 0.
    def.TableEnumSet = tables;
    def.HasCalc = f.contains('C');
    def.HasParent = f.contains('P');
    def.IsHide = f.contains('H');
    def.IsRate = f.contains('R');
    def.SortNum = sortNum;
    def.FSInfo = Column(column);
    def.Size = caption.Width;
    def.Func_CalcField = caption.Calc;
    def.Func_GetParent = caption.GetParent;
    def.Func_GetCalcParent = caption.CalcParent;
    def.CalcParentLabel = caption.ParentLabel;
    olap.Add(fs, def);
}

// Short SQL builders so each row stays compact. Y, Q and M take the year, quarter and month of a
// stored date column, T a numbered part of it (A gives the age between two dates, D the days
// between two expressions).
QString Y(const char *column)
{
    return ZGetSQL_SDate_Year(QLatin1String(column));
}

QString M(const char *column)
{
    return ZGetSQL_SDate_Month(QLatin1String(column));
}

QString Q(const char *column)
{
    return ZGetSQL_SDate_Quarter(QLatin1String(column));
}

QString T(const char *column, int part)
{
    return ZGetSQL_SDate_PartExt(QLatin1String(column), part);
}

// The column yields -32767 instead of NULL; the SQL below compares date columns against the same
// value.
QString N(const char *column)
{
    return ZGetSQL_IsNull(QLatin1String(column), QStringLiteral("-32767"));
}

QString A(const char *x, const char *y)
{
    return GetSQL_Age(QLatin1String(x), QLatin1String(y));
}

QString D(const QString &x, const QString &y)
{
    return GetSQL_Days(x, y);
}

// A date of the patient: its exact date, year, quarter, month and the
// patient's age on it, all named after the stem.
struct TPatientDate
{
    int DateCode;
    // The year code; quarter, month and age follow as +1, +2 and +3.
    int FirstPartCode;
    const char *Stem;
    // The date's SQL column, also used as the second date of the age.
    const char *Column;
    qint32 DateWidth;
    // The sort number of the year row only; the other rows of a date use 3.
    qint32 YearSortNum;
};

// RegDate yields 124 for the exact date and 8, 9, 10, 11 for year, quarter, month and age,
// matching the caption table. UnRegDate yields 126 and 13 to 16, and DeathDate 128 and 19 to 22.
constexpr TPatientDate PatientDates[] = {
    {124, 8, "RegDate", "Z_2.RegSDate", 18, 3},
    {126, 13, "UnRegDate", "Z_2.UnRegSDate", 10, 3},
    {128, 19, "DeathDate", "Z_2.DeathSDate", 10, 1},
};

void PatientDateRows(TZOLAP &olap, const TZOLAP_FS_SET &fs, const TPatientDate &date)
{
    const QByteArray stem(date.Stem);
    const int code = date.FirstPartCode;
    // The exact date uses the raw column with ZCalc_Date, unlike the Patient_*Date rows in the
    // supplement, which take part 0 of T with ZCalc_Date0.
    Row(olap, fs, date.DateCode, stem + "_Date", date.Column, 4, "CH", 3, C, Fixed(ZCalc_Date, date.DateWidth));
    Row(olap, fs, code, stem + "_Y", Y(date.Column), 4, "CH", date.YearSortNum, C, Fixed(ZCalc_Year, 10));
    Row(olap, fs, code + 1, stem + "_Q", Q(date.Column), 4, "CH", 3, C, Fixed(ZCalc_Quarter, 11));
    Row(olap, fs, code + 2, stem + "_M", M(date.Column), 4, "CH", 3, C, Fixed(ZCalc_Month, 10));
    // The age row has no H flag, so unlike the other rows of the date it is not hidden.
    Row(olap, fs, code + 3, stem + "_Age", A("Z_2.BirthSDate", date.Column), 4, "C", 3, C, Fixed(ZCalc_Number, 10));
}

// A date of a treatment table: its exact-date field and the first of its
// year, quarter and month fields, all named after the stem.
struct TTreatmentDate
{
    int DateCode;
    // The year code; quarter and month are +1 and +2, e.g. 76, 77 and 78 for the operation date.
    int FirstPartCode;
    const char *Stem;
    const char *Column;
    // The tables bit of the treatment table holding the column.
    quint16 Tables;
};

// The supplement indexes these by position: 0 is the operation, 1 and 2 radiation, 3 and 4
// chemotherapy, 5 and 6 hormone therapy.
constexpr TTreatmentDate TreatmentDates[] = {
    {130, 76, "Oper_Oper", "Z_41.OperSDate", 64},         {131, 83, "Ray_BegRay", "Z_42.RaySDate", 128},
    {132, 87, "Ray_EndRay", "Z_42.RayEndSDate", 128},     {133, 96, "Chem_BegChem", "Z_43.ChemSDate", 256},
    {134, 100, "Chem_EndChem", "Z_43.ChemEndSDate", 256}, {135, 107, "Horm_BegHorm", "Z_44.HormSDate", 512},
    {136, 111, "Horm_EndHorm", "Z_44.HormEndSDate", 512},
};

void TreatmentDateRow(TZOLAP &olap, const TZOLAP_FS_SET &fs, const TTreatmentDate &date)
{
    // The name adds Date to the stem, e.g. Oper_OperDate for code 130; part 0 of T gives the whole
    // date.
    Row(olap, fs, date.DateCode, QByteArray(date.Stem) + "Date", T(date.Column, 0), date.Tables, "CH", 1, C,
        Fixed(ZCalc_Date0, 10));
}

// The year, quarter and month of a treatment date; "не проводилось" where
// the patient had no such treatment.
void TreatmentDateParts(TZOLAP &olap, const TZOLAP_FS_SET &fs, const TTreatmentDate &date)
{
    const QByteArray stem(date.Stem);
    const int code = date.FirstPartCode;
    // Parts 1, 2 and 3 of T give year, quarter and month. The year's name ends in Date_Y, but the
    // quarter's and month's in SDate_Q and SDate_M, e.g. Oper_OperDate_Y and Oper_OperSDate_Q.
    Row(olap, fs, code, stem + "Date_Y", T(date.Column, 1), date.Tables, "CH", 3, C, Fixed(ZCalc_TYear, 14));
    Row(olap, fs, code + 1, stem + "SDate_Q", T(date.Column, 2), date.Tables, "CH", 3, C, Fixed(ZCalc_TQuarter, 14));
    Row(olap, fs, code + 2, stem + "SDate_M", T(date.Column, 3), date.Tables, "CH", 3, C, Fixed(ZCalc_TMonth, 14));
}

// The first date of an observation that found metastases of the diagnosis
// (states 5, 6 and 7); NULL when there is none.
QString MetastasisDateSQL()
{
    // FIRST 1 with ORDER BY OBSSDATE picks the earliest such observation. The subquery matches
    // database, patient and diagnosis code against Z_3, so it only works inside a query that has
    // Z_3 as an alias.
    return QStringLiteral("(SELECT FIRST 1 Z_XX.OBSSDATE FROM OBS AS Z_XX "
                          "JOIN OBSDS AS Z_YY ON (Z_XX.CD = Z_YY.OBSCD) "
                          "WHERE (Z_XX.DBCD = Z_3.DBCD) AND (Z_XX.PATIENTCD = Z_3.PATIENTCD) "
                          "AND (Z_YY.DBCD = Z_3.DBCD) AND (Z_YY.PATIENTCD = Z_3.PATIENTCD) "
                          "AND (Z_YY.OBSDSCD = Z_3.DSCD) AND (Z_YY.OBSDSSTATE IN (5, 6, 7)) "
                          "ORDER BY Z_XX.OBSSDATE)");
}

} // namespace

QString ZOLAP_FieldLabel(int code)
{
    // Empty for a code without an entry.
    const TFieldCaption *caption = CaptionOf(code);
    return caption ? QString::fromUtf8(caption->Label) : QString();
}

QString ZOLAP_FieldTreeCaption(int code)
{
    const TFieldCaption *caption = CaptionOf(code);
    if (!caption)
        return QString();
    // Code 12 shows its longer tree caption and 13 its label; a code without an entry gives an
    // empty caption, which is why such tree rows carry their own text.
    return QString::fromUtf8(caption->TreeCaption ? caption->TreeCaption : caption->Label);
}

TZFSInfo ZGet_FSInfo(TAlignment alignment, bool scaleEnabled, qint32 defaultWidth, qint32 minWidth, qint32 maxWidth)
{
    TZFSInfo info;
    // A wrapper so the presentations can be built in one expression.
    info.Load(alignment, scaleEnabled, defaultWidth, minWidth, maxWidth);
    return info;
}

void Load_ZOLAP_Fields(TZOLAP &olap, const TZOLAP_FS_SET &fs, const TZOLAP_Vocs &vocs)
{
    TZOLAP &o = olap;
    Row(o, fs, 2, "RegionCD", "Z_2.RegionCD", 4, "CH", 1, Ls, Tree(vocs.Region, 30));
    Row(o, fs, 5, "Sex", "Z_2.Sex", 4, "CH", 1, C, Fixed(ZCalc_Sex, 10));
    Row(o, fs, 129, "DsDate_Date", "Z_3.DsSDate", 8, "CH", 3, C, Fixed(ZCalc_Date, 10));
    Row(o, fs, 28, "DS_Year", Y("Z_3.DsSDate"), 8, "CH", 1, C, Fixed(ZCalc_Year, 10));
    Row(o, fs, 29, "DS_Quarter", Q("Z_3.DsSDate"), 8, "CH", 3, C, Fixed(ZCalc_Quarter, 11));
    Row(o, fs, 30, "DS_Month", M("Z_3.DsSDate"), 8, "CH", 3, C, Fixed(ZCalc_Month, 10));
    // The diagnosis year grouped by ZGetSQL_SDate_Year5 and shown by ZCalc_Period in a 30-wide
    // column.
    Row(o, fs, 120, "DS_Year_5", ZGetSQL_SDate_Year5(QStringLiteral("Z_3.DsSDate")), 8, "CH", 1, C,
        Fixed(ZCalc_Period, 30));
    // CPH: a caption rule, parent fields and hidden. The parent rows come from the Sick tree under
    // the label Топография (группа).
    Row(o, fs, 33, "Top", "Z_3.Top", 8, "CPH", 3, Ls, TreeWithParent(vocs.Sick, 100, "Топография (группа)"));
    // Age group on the diagnosis date, captioned by the small vocabulary 18/2; it passes 12
    // because it reads both Z_2 and Z_3.
    Row(o, fs, 32, "AgeGroup", GetSQL_AgeGroup(QStringLiteral("Z_2.BirthSDate"), QStringLiteral("Z_3.DsSDate")), 12,
        "C", 2, C, Small(vocs.Small("18/2")));
    // Value columns have no table, SQL equal to their own name, the R flag, right alignment and no
    // caption rule. Code 67 lists both Value_3 and Value_4, so choosing it adds two columns.
    Row(o, fs, 65, "Value_1", "Value_1", 0, "R", 3, R, NoCaption(30));
    Row(o, fs, 66, "Value_2", "Value_2", 0, "R", 3, R, NoCaption(30));
    Row(o, fs, 67, "Value_3", "Value_3", 0, "R", 3, R, NoCaption(20));
    Row(o, fs, 67, "Value_4", "Value_4", 0, "R", 3, R, NoCaption(20));
}

void Load_ZOLAP_Fields_Supp(TZOLAP &olap, const TZOLAP_FS_SET &fs, const TZOLAP_Vocs &vocs)
{
    TZOLAP &o = olap;
    // small looks up a small vocabulary by id and builds its caption rule; medOrg is built once
    // and shared by the four Where rows.
    const auto small = [&vocs](const char *id) { return Small(vocs.Small(id)); };
    const TCaption medOrg = Small(vocs.MedOrg);

    // Patient
    Row(o, fs, 3, "BirthDate_Y", "EXTRACT(YEAR FROM Z_2.BirthSDate + CAST('15.04.1960' AS DATE))", 4, "", 3, C,
        NoCaption(10));
    Row(o, fs, 4, "BirthDate_M", "EXTRACT(MONTH FROM Z_2.BirthSDate + CAST('15.04.1960' AS DATE))", 4, "CH", 3, C,
        Fixed(ZCalc_Month, 10));
    // Takes the ethnic vocabulary's formatter but a fixed width of 30 rather than the vocabulary's
    // own width.
    Row(o, fs, 6, "EthnicGroupCD", "Z_2.EthnicGroupCD", 4, "CH", 3, Ls,
        {ZCalcOf_SmallVoc(vocs.Ethnic), 30, {}, {}, {}});
    Row(o, fs, 7, "ProfGroupCD", "Z_2.ProfGroupCD", 4, "CH", 3, Ls, Tree(vocs.Prof, 50));
    PatientDateRows(o, fs, PatientDates[0]);
    Row(o, fs, 12, "RegTP", "Z_2.RegTP", 4, "CH", 3, C, small("01/19"));
    PatientDateRows(o, fs, PatientDates[1]);
    Row(o, fs, 17, "UnRegTP", "Z_2.UnRegTP", 4, "CH", 3, C, small("01/20"));
    Row(o, fs, 18, "Disablement", "Z_2.Disablement", 4, "CH", 3, Cs, small("01/23"));
    PatientDateRows(o, fs, PatientDates[2]);
    // Deaths at 85 and over form group 18, as cases and population do;
    // capped at 17 they would be counted against the 80-84 population.
    Row(o, fs, 23, "DeathDate_AgeGroup",
        GetSQL_AgeGroup(QStringLiteral("Z_2.BirthSDate"), QStringLiteral("Z_2.DeathSDate")), 4, "C", 2, C,
        small("18/2"));
    Row(o, fs, 24, "DeathCauseCD", "Z_2.DeathCauseCD", 4, "CPH", 3, Ls,
        TreeWithParent(vocs.Sick, 50, "Причина смерти (группа)"));
    Row(o, fs, 25, "Autopsy", "Z_2.Autopsy", 4, "CH", 3, C, small("01/27"));
    Row(o, fs, 26, "ClinicalGroup", "Z_2.ClinicalGroup", 4, "CH", 3, C, small("07/2"));

    // Diagnosis
    Row(o, fs, 31, "DsDate_Age", A("Z_2.BirthSDate", "Z_3.DsSDate"), 12, "C", 3, C, Fixed(ZCalc_Number, 10));
    Row(o, fs, 34, "Morph", "Z_3.Morph", 8, "CPH", 3, Ls,
        TreeWithParent(vocs.Morph, 50, "Морфологический тип (группа)"));
    Row(o, fs, 35, "DsRegTp", "Z_3.DsRegTp", 8, "CH", 3, Cs, small("02/04"));
    // The SQL is the bare name Main, not a Z_ column.
    Row(o, fs, 36, "Main", "Main", 8, "CH", 3, Cs, Fixed(ZCalc_Main, 18));
    Row(o, fs, 37, "Side", "Z_3.Side", 8, "CH", 3, Cs, small("02/07"));
    Row(o, fs, 38, "Plural", "Z_3.Plural", 8, "CH", 3, Cs, small("02/08"));
    Row(o, fs, 39, "TNM_T", "Z_3.TNM_T", 8, "CH", 3, C, small("02/09_T"));
    Row(o, fs, 40, "TNM_N", "Z_3.TNM_N", 8, "CH", 3, C, small("02/09_N"));
    Row(o, fs, 41, "TNM_M", "Z_3.TNM_M", 8, "CH", 3, C, small("02/09_M"));
    {
        // Stage and method start from their small vocabulary's caption and add their own group
        // functions as parent rules, hence CPH.
        TCaption stage = small("02/10");
        stage.GetParent = ZGetParent_StageGroup;
        stage.CalcParent = ZCalc_StageGroup;
        stage.ParentLabel = QStringLiteral("Стадия (группа)");
        Row(o, fs, 42, "Stage", "Z_3.Stage", 8, "CPH", 3, Cs, stage);
    }
    Row(o, fs, 43, "HowDiscover", "Z_3.HowDiscover", 8, "CH", 3, Cs, small("02/11"));
    {
        TCaption method = small("02/12");
        method.GetParent = ZGetParent_MethodGroup;
        method.CalcParent = ZCalc_MethodGroup;
        method.ParentLabel = QStringLiteral("Метод подтверждения диагноза (группа)");
        Row(o, fs, 44, "Method", "Z_3.Method", 8, "CPH", 3, Cs, method);
    }
    // Shows the value as bits of the 02/13 vocabulary, 100 wide.
    Row(o, fs, 45, "LocMet", "Z_3.LocMet", 8, "CH", 3, Cs, {ZCalcOf_Bits(vocs.Small("02/13")), 100, {}, {}, {}});
    Row(o, fs, 46, "WhyOld", "Z_3.WhyOld", 8, "CH", 3, Cs, small("02/14"));
    Row(o, fs, 47, "ResAutopsy", "Z_3.ResAutopsy", 8, "CH", 3, Cs, small("02/18"));
    Row(o, fs, 48, "BegSpecTreatSDate_Y", Y("Z_3.BegSpecTreatSDate"), 8, "CH", 3, C, Fixed(ZCalc_Year, 10));
    Row(o, fs, 49, "BegSpecTreatSDate_Q", Q("Z_3.BegSpecTreatSDate"), 8, "CH", 3, C, Fixed(ZCalc_Quarter, 11));
    Row(o, fs, 50, "BegSpecTreatSDate_M", M("Z_3.BegSpecTreatSDate"), 8, "CH", 3, C, Fixed(ZCalc_Month, 10));
    Row(o, fs, 51, "EndSpecTreatSDate_Y", Y("Z_3.EndSpecTreatSDate"), 8, "CH", 3, C, Fixed(ZCalc_Year, 10));
    Row(o, fs, 52, "EndSpecTreatSDate_Q", Q("Z_3.EndSpecTreatSDate"), 8, "CH", 3, C, Fixed(ZCalc_Quarter, 11));
    Row(o, fs, 53, "EndSpecTreatSDate_M", M("Z_3.EndSpecTreatSDate"), 8, "CH", 3, C, Fixed(ZCalc_Month, 10));
    // Begin 100 and end 130 give 30; begin 100 and end 90 give -3; begin 100 with end -32767 gives
    // -2; begin -32767 gives -1.
    Row(o, fs, 153, "SpecTreatDays",
        "IIF(Z_3.BegSpecTreatSDate <> -32767, IIF(Z_3.EndSpecTreatSDate >= Z_3.BegSpecTreatSDate, "
        "Z_3.EndSpecTreatSDate - Z_3.BegSpecTreatSDate, IIF(Z_3.EndSpecTreatSDate <> -32767, -3, -2)), -1)",
        12, "C", 3, C, Fixed(ZCalc_SpecTreatDays, 15));
    Row(o, fs, 54, "PrimaryTreat", "Z_3.PrimaryTreat", 8, "CH", 3, Cs, small("02/15"));
    Row(o, fs, 55, "WhyIncomplete", "Z_3.WhyIncomplete", 8, "CH", 3, Cs, small("02/16"));
    Row(o, fs, 56, "LateComp", "Z_3.LateComp", 8, "CH", 3, Ls, small("02/17"));
    // Years from diagnosis to death, built with the age function and shown by ZCalc_Years in a
    // 5-wide column.
    Row(o, fs, 57, "Ds_Death_Y", A("Z_3.DsSDate", "Z_2.DeathSDate"), 12, "CH", 3, C, Fixed(ZCalc_Years, 5));
    // 0 when the death cause code is 0, 1 when it equals the topography, 2 otherwise.
    Row(o, fs, 59, "Ds_Eq_Death", "IIF(Z_2.DeathCauseCD=0, 0, IIF(Z_2.DeathCauseCD = Z_3.Top, 1, 2))", 12, "CH", 3, C,
        Fixed(ZCalc_Same, 50));
    // 1 when the death date is -32767, else 0.
    Row(o, fs, 60, "Ds_Alive", "IIF(Z_2.DeathSDate=" + QString::number(-32767) + ", 1, 0)", 4, "CH", 3, C,
        Fixed(ZCalc_Alive, 7));
    // Keyed on the death date, not on the cause: 0 with no death date, 1 when the nonzero cause
    // equals the topography, 2 otherwise.
    Row(o, fs, 122, "AliveInfo",
        "IIF(Z_2.DEATHSDATE = -32767, 0, IIF((Z_2.DeathCauseCD = Z_3.Top) and (Z_2.DeathCauseCD <> 0) ,1 , 2))", 12,
        "CH", 3, C, Fixed(ZCalc_Status, 53));
    // ZGet_TreatDaysSQL's bytes are read as Latin-1, so its SQL must keep to that range; the sort
    // number 0 is the only one in the catalogue.
    Row(o, fs, 123, "TreatDays", QString::fromLatin1(ZGet_TreatDaysSQL(vocs.RegTpsInLife)), 12, "C", 0, C,
        Fixed(ZCalc_Number, 10));

    // Identification
    Row(o, fs, 69, "Id_FIO",
        "Z_0.Family || IIF(Name IS NULL, '', ' ' || Name) || IIF(Patronymic IS NULL, '', ' ' || Patronymic)", 2, "", 3,
        Ls, NoCaption(60));
    Row(o, fs, 70, "Id_CD", "Z_0.CD", 2, "C", 3, C, Fixed(ZCalc_RegNo, 10));
    // Width 0, no flags and no caption rule: the raw map number.
    Row(o, fs, 71, "Id_MapNumber", "Z_0.MapNumber", 2, "", 3, C, NoCaption(0));
    Row(o, fs, 72, "Patient_BirthDate", T("Z_2.BirthSDate", 0), 4, "CH", 3, C, Fixed(ZCalc_Date0, 10));
    // Captions come from the area tree's text, while the width comes from the separate AreaRef
    // small vocabulary.
    Row(o, fs, 73, "Patient_AreaCD", "Z_2.AreaCd", 4, "CH", 3, Ls,
        {ZCalcOf_TreeVocText(vocs.Area), ZWidthOf_SmallVoc(vocs.AreaRef), {}, {}, {}});
    Row(o, fs, 121, "Patient_ObserverCD", "Z_2.ObserverCD", 4, "CH", 3, Ls, Small(vocs.ObsOrg));

    // Operations
    TreatmentDateParts(o, fs, TreatmentDates[0]);
    Row(o, fs, 79, "Oper_Oper", "Z_41.Oper", 64, "CPH", 3, Ls,
        TreeWithParent(vocs.Oper, 50, "Название операции (группа)"));
    // Kind, method, way, condition and aim columns of the treatment tables go through N; the Where
    // columns do not.
    Row(o, fs, 80, "Oper_OperCond", N("Z_41.OperCond"), 64, "CH", 3, Cs, small("11/1"));
    Row(o, fs, 149, "Oper_OperWhere", "Z_41.OperWhere", 64, "CH", 3, Ls, medOrg);

    // Radiation
    TreatmentDateParts(o, fs, TreatmentDates[1]);
    TreatmentDateParts(o, fs, TreatmentDates[2]);
    Row(o, fs, 90, "Ray_RayKind", N("Z_42.RayKind"), 128, "CH", 3, Cs, small("03/4"));
    Row(o, fs, 91, "Ray_Method", N("Z_42.RayMethod"), 128, "CH", 3, Cs, small("03/5"));
    Row(o, fs, 92, "Ray_RayWay", N("Z_42.RayWay"), 128, "CH", 3, Cs, small("03/3"));
    Row(o, fs, 93, "Ray_RayCond", N("Z_42.RayCond"), 128, "CH", 3, Cs, small("11/1"));
    Row(o, fs, 119, "Ray_RayAim", N("Z_42.RayAim"), 128, "CH", 3, Cs, small("11/2"));
    Row(o, fs, 150, "Ray_rayWhere", "Z_42.RayWhere", 128, "CH", 3, Ls, medOrg);

    // Chemotherapy
    TreatmentDateParts(o, fs, TreatmentDates[3]);
    TreatmentDateParts(o, fs, TreatmentDates[4]);
    Row(o, fs, 103, "Chem_ChemKind", N("Z_43.ChemKind"), 256, "CH", 3, Cs, small("05/3"));
    Row(o, fs, 104, "Chem_ChemCond", N("Z_43.ChemCond"), 256, "CH", 3, Cs, small("11/1"));
    Row(o, fs, 151, "Chem_ChemWhere", "Z_43.ChemWhere", 256, "CH", 3, Ls, medOrg);

    // Hormone therapy
    TreatmentDateParts(o, fs, TreatmentDates[5]);
    TreatmentDateParts(o, fs, TreatmentDates[6]);
    Row(o, fs, 114, "Horm_HormKind", N("Z_44.HormKind"), 512, "CH", 3, Cs, small("04/3"));
    Row(o, fs, 115, "Horm_HormCond", N("Z_44.HormCond"), 512, "CH", 3, Cs, small("11/1"));
    Row(o, fs, 152, "Horm_HormWhere", "Z_44.HormWhere", 512, "CH", 3, Ls, medOrg);

    // Time to special treatment
    Row(o, fs, 117, "DsDate_SpecTreatDate_D", D(QStringLiteral("Z_3.DsSDate"), QStringLiteral("Z_3.BegSpecTreatSDate")),
        12, "CH", 3, C, Fixed(ZCalc_Number, 10));
    // Weeks between the diagnosis and the start of special treatment; 117 gives the same span in
    // days, and 139 repeats 117's SQL with the C flag only.
    Row(o, fs, 118, "DsDate_SpecTreatDate_W",
        GetSQL_Weeks(QStringLiteral("Z_3.DsSDate"), QStringLiteral("Z_3.BegSpecTreatSDate")), 12, "C", 3, C,
        Fixed(ZCalc_Number, 10));

    // Exact dates
    Row(o, fs, 61, "Patient_RegDate", T("Z_2.RegSDate", 0), 4, "CH", 3, C, Fixed(ZCalc_Date0, 10));
    Row(o, fs, 125, "Patient_UnRegDate", T("Z_2.UnRegSDate", 0), 4, "CH", 3, C, Fixed(ZCalc_Date0, 10));
    Row(o, fs, 127, "Patient_NextObsSDate", T("Z_2.NextObsSDate", 0), 4, "CH", 3, C, Fixed(ZCalc_Date0, 10));
    Row(o, fs, 63, "DS_Date", T("Z_3.DsSDate", 0), 8, "CH", 1, C, Fixed(ZCalc_Date0, 10));
    // Adds the exact-date fields 130 to 136 of all seven treatment dates.
    for (const TTreatmentDate &date : TreatmentDates)
        TreatmentDateRow(o, fs, date);

    // Intervals
    Row(o, fs, 138, "DsDate_To_OperDate", D(QStringLiteral("Z_3.DsSDate"), QStringLiteral("Z_41.OperSDate")), 76, "C",
        3, C, Fixed(ZCalc_Number, 10));
    Row(o, fs, 139, "DsDate_To_SpecTreatDate",
        D(QStringLiteral("Z_3.DsSDate"), QStringLiteral("Z_3.BegSpecTreatSDate")), 12, "C", 3, C,
        Fixed(ZCalc_Number, 10));
    // The days from diagnosis to the earliest observation that found metastases; the days function
    // gets the correlated subquery as its second date.
    Row(o, fs, 148, "DsDate_To_Met", D(QStringLiteral("Z_3.DsSDate"), MetastasisDateSQL()), 2076, "C", 3, C,
        Fixed(ZCalc_Number, 10));
}
