#include "olap/ZOLAP_Fields.h"

#include "olap/OLAP_SQL.h"
#include "queries_reports/ZQueries.h"

namespace {

// Column presentations of the catalogue.
enum TColumn { Ls, C, Cs, R };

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
    TZFunc_CalcField Calc;
    qint32 Width = 0;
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

TCaption Small(TZSVoc *voc)
{
    return {ZCalcOf_SmallVoc(voc), ZWidthOf_SmallVoc(voc), {}, {}, {}};
}

TCaption Tree(const TZVocTree *voc, qint32 width)
{
    return {ZCalcOf_TreeVoc(voc), width, {}, {}, {}};
}

TCaption TreeWithParent(const TZVocTree *voc, qint32 width, const char *parentLabel)
{
    return {ZCalcOf_TreeVoc(voc), width, ZGetParentOf_TreeVoc(voc), ZCalcParentOf_TreeVoc(voc),
            QString::fromUtf8(parentLabel)};
}

// Adds one catalogue row when its code is in the set. Flags: C caption
// field, P parent fields, H hidden, R value field.
void Row(TZOLAP &olap, const TZOLAP_FS_SET &fs, int code, const char *name, const char *label, const QString &sql,
         quint16 tables, const char *flags, qint32 sortNum, TColumn column, const TCaption &caption)
{
    if (!fs.Contains(code))
        return;
    const QByteArray f(flags);
    TZOLAP_FieldDef def;
    def.Code = code;
    def.FieldName = QString::fromLatin1(name);
    def.FieldLabel = QString::fromUtf8(label);
    def.FullFieldName = sql;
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

// The first date of an observation that found metastases of the diagnosis
// (states 5, 6 and 7); NULL when there is none.
QString MetastasisDateSQL()
{
    return QStringLiteral("(SELECT FIRST 1 Z_XX.OBSSDATE FROM OBS AS Z_XX "
                          "JOIN OBSDS AS Z_YY ON (Z_XX.CD = Z_YY.OBSCD) "
                          "WHERE (Z_XX.DBCD = Z_3.DBCD) AND (Z_XX.PATIENTCD = Z_3.PATIENTCD) "
                          "AND (Z_YY.DBCD = Z_3.DBCD) AND (Z_YY.PATIENTCD = Z_3.PATIENTCD) "
                          "AND (Z_YY.OBSDSCD = Z_3.DSCD) AND (Z_YY.OBSDSSTATE IN (5, 6, 7)) "
                          "ORDER BY Z_XX.OBSSDATE)");
}

} // namespace

TZFSInfo ZGet_FSInfo(TAlignment alignment, bool scaleEnabled, qint32 defaultWidth, qint32 minWidth,
                     qint32 maxWidth)
{
    TZFSInfo info;
    info.Load(alignment, scaleEnabled, defaultWidth, minWidth, maxWidth);
    return info;
}

void Load_ZOLAP_Fields(TZOLAP &olap, const TZOLAP_FS_SET &fs, const TZOLAP_Vocs &vocs)
{
    TZOLAP &o = olap;
    Row(o, fs, 2, "RegionCD", "Регион", "Z_2.RegionCD", 4, "CH", 1, Ls, Tree(vocs.Region, 30));
    Row(o, fs, 5, "Sex", "Пол", "Z_2.Sex", 4, "CH", 1, C, Fixed(ZCalc_Sex, 10));
    Row(o, fs, 129, "DsDate_Date", "Дата установления диагноза", "Z_3.DsSDate", 8, "CH", 3, C,
        Fixed(ZCalc_Date, 10));
    Row(o, fs, 28, "DS_Year", "Год установления диагноза", Y("Z_3.DsSDate"), 8, "CH", 1, C, Fixed(ZCalc_Year, 10));
    Row(o, fs, 29, "DS_Quarter", "Квартал установления диагноза", Q("Z_3.DsSDate"), 8, "CH", 3, C,
        Fixed(ZCalc_Quarter, 11));
    Row(o, fs, 30, "DS_Month", "Месяц установления диагноза", M("Z_3.DsSDate"), 8, "CH", 3, C,
        Fixed(ZCalc_Month, 10));
    Row(o, fs, 120, "DS_Year_5", "Пятилетний период установления диагноза",
        ZGetSQL_SDate_Year5(QStringLiteral("Z_3.DsSDate")), 8, "CH", 1, C, Fixed(ZCalc_Period, 30));
    Row(o, fs, 33, "Top", "Топография", "Z_3.Top", 8, "CPH", 3, Ls, TreeWithParent(vocs.Sick, 100, "[Топография]"));
    Row(o, fs, 32, "AgeGroup", "Возрастная группа",
        GetSQL_AgeGroup(QStringLiteral("Z_2.BirthSDate"), QStringLiteral("Z_3.DsSDate")), 12, "C", 2, C,
        Small(vocs.Small("18/2")));
    Row(o, fs, 65, "Value_1", "<Количество диагнозов>", "Value_1", 0, "R", 3, R, NoCaption(30));
    Row(o, fs, 66, "Value_2", "<Количество пациентов>", "Value_2", 0, "R", 3, R, NoCaption(30));
    Row(o, fs, 67, "Value_3", "<Население>", "Value_3", 0, "R", 3, R, NoCaption(20));
    Row(o, fs, 67, "Value_4", "<Население>", "Value_4", 0, "R", 3, R, NoCaption(20));
}

void Load_ZOLAP_Fields_Supp(TZOLAP &olap, const TZOLAP_FS_SET &fs, const TZOLAP_Vocs &vocs)
{
    TZOLAP &o = olap;
    const auto small = [&vocs](const char *id) { return Small(vocs.Small(id)); };
    const TCaption medOrg = Small(vocs.MedOrg);

    // Patient
    Row(o, fs, 3, "BirthDate_Y", "Год рождения", "EXTRACT(YEAR FROM Z_2.BirthSDate + CAST('15.04.1960' AS DATE))", 4,
        "", 3, C, NoCaption(10));
    Row(o, fs, 4, "BirthDate_M", "Месяц рождения", "EXTRACT(MONTH FROM Z_2.BirthSDate + CAST('15.04.1960' AS DATE))",
        4, "CH", 3, C, Fixed(ZCalc_Month, 10));
    Row(o, fs, 6, "EthnicGroupCD", "Этническая группа", "Z_2.EthnicGroupCD", 4, "CH", 3, Ls,
        {ZCalcOf_SmallVoc(vocs.Ethnic), 30, {}, {}, {}});
    Row(o, fs, 7, "ProfGroupCD", "Соц. проф. группа", "Z_2.ProfGroupCD", 4, "CH", 3, Ls, Tree(vocs.Prof, 50));
    Row(o, fs, 124, "RegDate_Date", "Дата взятия на учет", "Z_2.RegSDate", 4, "CH", 3, C, Fixed(ZCalc_Date, 18));
    Row(o, fs, 8, "RegDate_Y", "Год взятия на учет", Y("Z_2.RegSDate"), 4, "CH", 3, C, Fixed(ZCalc_Year, 10));
    Row(o, fs, 9, "RegDate_Q", "Квартал взятия на учет", Q("Z_2.RegSDate"), 4, "CH", 3, C, Fixed(ZCalc_Quarter, 11));
    Row(o, fs, 10, "RegDate_M", "Месяц взятия на учет", M("Z_2.RegSDate"), 4, "CH", 3, C, Fixed(ZCalc_Month, 10));
    Row(o, fs, 11, "RegDate_Age", "Возраст взятия на учет", A("Z_2.BirthSDate", "Z_2.RegSDate"), 4, "C", 3, C,
        Fixed(ZCalc_Number, 10));
    Row(o, fs, 12, "RegTP", "Взят на учет", "Z_2.RegTP", 4, "CH", 3, C, small("01/19"));
    Row(o, fs, 126, "UnRegDate_Date", "Дата снятия с учета", "Z_2.UnRegSDate", 4, "CH", 3, C, Fixed(ZCalc_Date, 10));
    Row(o, fs, 13, "UnRegDate_Y", "Год снятия с учета", Y("Z_2.UnRegSDate"), 4, "CH", 3, C, Fixed(ZCalc_Year, 10));
    Row(o, fs, 14, "UnRegDate_Q", "Квартал снятия с учета", Q("Z_2.UnRegSDate"), 4, "CH", 3, C,
        Fixed(ZCalc_Quarter, 11));
    Row(o, fs, 15, "UnRegDate_M", "Месяц снятия с учета", M("Z_2.UnRegSDate"), 4, "CH", 3, C, Fixed(ZCalc_Month, 10));
    Row(o, fs, 16, "UnRegDate_Age", "Возраст снятия с учета", A("Z_2.BirthSDate", "Z_2.UnRegSDate"), 4, "C", 3, C,
        Fixed(ZCalc_Number, 10));
    Row(o, fs, 17, "UnRegTP", "Причина снятия с учета", "Z_2.UnRegTP", 4, "CH", 3, C, small("01/20"));
    Row(o, fs, 18, "Disablement", "Инвалидность", "Z_2.Disablement", 4, "CH", 3, Cs, small("01/23"));
    Row(o, fs, 128, "DeathDate_Date", "Дата смерти", "Z_2.DeathSDate", 4, "CH", 3, C, Fixed(ZCalc_Date, 10));
    Row(o, fs, 19, "DeathDate_Y", "Год смерти", Y("Z_2.DeathSDate"), 4, "CH", 1, C, Fixed(ZCalc_Year, 10));
    Row(o, fs, 20, "DeathDate_Q", "Квартал смерти", Q("Z_2.DeathSDate"), 4, "CH", 3, C, Fixed(ZCalc_Quarter, 11));
    Row(o, fs, 21, "DeathDate_M", "Месяц смерти", M("Z_2.DeathSDate"), 4, "CH", 3, C, Fixed(ZCalc_Month, 10));
    Row(o, fs, 22, "DeathDate_Age", "Возраст смерти", A("Z_2.BirthSDate", "Z_2.DeathSDate"), 4, "C", 3, C,
        Fixed(ZCalc_Number, 10));
    // Deaths at 85 and over form group 18, as cases and population do;
    // capped at 17 they would be counted against the 80-84 population.
    Row(o, fs, 23, "DeathDate_AgeGroup", "Возрастная группа (смерти)",
        GetSQL_AgeGroup(QStringLiteral("Z_2.BirthSDate"), QStringLiteral("Z_2.DeathSDate")), 4, "C", 2, C,
        small("18/2"));
    Row(o, fs, 24, "DeathCauseCD", "Причина смерти", "Z_2.DeathCauseCD", 4, "CPH", 3, Ls,
        TreeWithParent(vocs.Sick, 50, "[Причина смерти]"));
    Row(o, fs, 25, "Autopsy", "Аутопсия", "Z_2.Autopsy", 4, "CH", 3, C, small("01/27"));
    Row(o, fs, 26, "ClinicalGroup", "Клиническая группа", "Z_2.ClinicalGroup", 4, "CH", 3, C, small("07/2"));

    // Diagnosis
    Row(o, fs, 31, "DsDate_Age", "Возраст установления диагноза", A("Z_2.BirthSDate", "Z_3.DsSDate"), 12, "C", 3, C,
        Fixed(ZCalc_Number, 10));
    Row(o, fs, 34, "Morph", "Морфологический тип", "Z_3.Morph", 8, "CPH", 3, Ls,
        TreeWithParent(vocs.Morph, 50, "[Морфологический тип]"));
    Row(o, fs, 35, "DsRegTp", "Диагноз регистрируется", "Z_3.DsRegTp", 8, "CH", 3, Cs, small("02/04"));
    Row(o, fs, 36, "Main", "Признак основной опухоли", "Main", 8, "CH", 3, Cs, Fixed(ZCalc_Main, 18));
    Row(o, fs, 37, "Side", "Сторона поражения", "Z_3.Side", 8, "CH", 3, Cs, small("02/07"));
    Row(o, fs, 38, "Plural", "Первично-множественная опухоль", "Z_3.Plural", 8, "CH", 3, Cs, small("02/08"));
    Row(o, fs, 39, "TNM_T", "TNM-T", "Z_3.TNM_T", 8, "CH", 3, C, small("02/09_T"));
    Row(o, fs, 40, "TNM_N", "TNM-N", "Z_3.TNM_N", 8, "CH", 3, C, small("02/09_N"));
    Row(o, fs, 41, "TNM_M", "TNM-M", "Z_3.TNM_M", 8, "CH", 3, C, small("02/09_M"));
    {
        TCaption stage = small("02/10");
        stage.GetParent = ZGetParent_StageGroup;
        stage.CalcParent = ZCalc_StageGroup;
        stage.ParentLabel = QStringLiteral("[Стадия]");
        Row(o, fs, 42, "Stage", "Стадия", "Z_3.Stage", 8, "CPH", 3, Cs, stage);
    }
    Row(o, fs, 43, "HowDiscover", "Обстоятельства выявления", "Z_3.HowDiscover", 8, "CH", 3, Cs, small("02/11"));
    {
        TCaption method = small("02/12");
        method.GetParent = ZGetParent_MethodGroup;
        method.CalcParent = ZCalc_MethodGroup;
        method.ParentLabel = QStringLiteral("[Метод подтверждения диагноза]");
        Row(o, fs, 44, "Method", "Метод подтверждения диагноза", "Z_3.Method", 8, "CPH", 3, Cs, method);
    }
    Row(o, fs, 45, "LocMet", "Локализация отдаленных метастазов", "Z_3.LocMet", 8, "CH", 3, Cs,
        {ZCalcOf_Bits(vocs.Small("02/13")), 100, {}, {}, {}});
    Row(o, fs, 46, "WhyOld", "Причина поздней диагностики", "Z_3.WhyOld", 8, "CH", 3, Cs, small("02/14"));
    Row(o, fs, 47, "ResAutopsy", "Результат аутопсии", "Z_3.ResAutopsy", 8, "CH", 3, Cs, small("02/18"));
    Row(o, fs, 48, "BegSpecTreatSDate_Y", "Год начала специального лечения", Y("Z_3.BegSpecTreatSDate"), 8, "CH", 3,
        C, Fixed(ZCalc_Year, 10));
    Row(o, fs, 49, "BegSpecTreatSDate_Q", "Квартал начала специального лечения", Q("Z_3.BegSpecTreatSDate"), 8, "CH",
        3, C, Fixed(ZCalc_Quarter, 11));
    Row(o, fs, 50, "BegSpecTreatSDate_M", "Месяц начала специального лечения", M("Z_3.BegSpecTreatSDate"), 8, "CH", 3,
        C, Fixed(ZCalc_Month, 10));
    Row(o, fs, 51, "EndSpecTreatSDate_Y", "Год окончания специального лечения", Y("Z_3.EndSpecTreatSDate"), 8, "CH",
        3, C, Fixed(ZCalc_Year, 10));
    Row(o, fs, 52, "EndSpecTreatSDate_Q", "Квартал окончания специального лечения", Q("Z_3.EndSpecTreatSDate"), 8,
        "CH", 3, C, Fixed(ZCalc_Quarter, 11));
    Row(o, fs, 53, "EndSpecTreatSDate_M", "Месяц окончания специального лечения", M("Z_3.EndSpecTreatSDate"), 8, "CH",
        3, C, Fixed(ZCalc_Month, 10));
    Row(o, fs, 153, "SpecTreatDays", "Количество дней специального лечения",
        "IIF(Z_3.BegSpecTreatSDate <> -32767, IIF(Z_3.EndSpecTreatSDate >= Z_3.BegSpecTreatSDate, "
        "Z_3.EndSpecTreatSDate - Z_3.BegSpecTreatSDate, IIF(Z_3.EndSpecTreatSDate <> -32767, -3, -2)), -1)",
        12, "C", 3, C, Fixed(ZCalc_SpecTreatDays, 15));
    Row(o, fs, 54, "PrimaryTreat", "Проведенное лечение первичной опухоли", "Z_3.PrimaryTreat", 8, "CH", 3, Cs,
        small("02/15"));
    Row(o, fs, 55, "WhyIncomplete", "Причина незавершенности радикального лечения", "Z_3.WhyIncomplete", 8, "CH", 3,
        Cs, small("02/16"));
    Row(o, fs, 56, "LateComp", "Позднее осложнение лечения", "Z_3.LateComp", 8, "CH", 3, Ls, small("02/17"));
    Row(o, fs, 57, "Ds_Death_Y", "Количество лет жизни после установления диагноза",
        A("Z_3.DsSDate", "Z_2.DeathSDate"), 12, "CH", 3, C, Fixed(ZCalc_Years, 5));
    Row(o, fs, 59, "Ds_Eq_Death", "Причина смерти совпадает с дигнозом",
        "IIF(Z_2.DeathCauseCD=0, 0, IIF(Z_2.DeathCauseCD = Z_3.Top, 1, 2))", 12, "CH", 3, C, Fixed(ZCalc_Same, 50));
    Row(o, fs, 60, "Ds_Alive", "Пациент живой", "IIF(Z_2.DeathSDate=" + QString::number(-32767) + ", 1, 0)", 4, "CH",
        3, C, Fixed(ZCalc_Alive, 7));
    Row(o, fs, 122, "AliveInfo", "Статус пациента",
        "IIF(Z_2.DEATHSDATE = -32767, 0, IIF((Z_2.DeathCauseCD = Z_3.Top) and (Z_2.DeathCauseCD <> 0) ,1 , 2))", 12,
        "CH", 3, C, Fixed(ZCalc_Status, 53));
    Row(o, fs, 123, "TreatDays", "Количество дней, от первого до последнего контакта",
        QString::fromLatin1(ZGet_TreatDaysSQL()), 12, "C", 0, C, Fixed(ZCalc_Number, 10));

    // Identification
    Row(o, fs, 69, "Id_FIO", "Фамилия, имя, отчество",
        "Z_0.Family || IIF(Name IS NULL, '', ' ' || Name) || IIF(Patronymic IS NULL, '', ' ' || Patronymic)", 2, "",
        3, Ls, NoCaption(60));
    Row(o, fs, 70, "Id_CD", "Регистрационный номер", "Z_0.CD", 2, "C", 3, C, Fixed(ZCalc_RegNo, 10));
    Row(o, fs, 71, "Id_MapNumber", "Номер карты", "Z_0.MapNumber", 2, "", 3, C, NoCaption(0));
    Row(o, fs, 72, "Patient_BirthDate", "Дата рождения", T("Z_2.BirthSDate", 0), 4, "CH", 3, C,
        Fixed(ZCalc_Date0, 10));
    Row(o, fs, 73, "Patient_AreaCD", "Район", "Z_2.AreaCd", 4, "CH", 3, Ls,
        {ZCalcOf_TreeVocText(vocs.Area), ZWidthOf_SmallVoc(vocs.AreaRef), {}, {}, {}});
    Row(o, fs, 121, "Patient_ObserverCD", "Наблюдающие мед. учреждение", "Z_2.ObserverCD", 4, "CH", 3, Ls,
        Small(vocs.ObsOrg));

    // Operations
    Row(o, fs, 76, "Oper_OperDate_Y", "Год проведения операции", T("Z_41.OperSDate", 1), 64, "CH", 3, C,
        Fixed(ZCalc_TYear, 14));
    Row(o, fs, 77, "Oper_OperSDate_Q", "Квартал проведения операции", T("Z_41.OperSDate", 2), 64, "CH", 3, C,
        Fixed(ZCalc_TQuarter, 14));
    Row(o, fs, 78, "Oper_OperSDate_M", "Месяц проведения операции", T("Z_41.OperSDate", 3), 64, "CH", 3, C,
        Fixed(ZCalc_TMonth, 14));
    Row(o, fs, 79, "Oper_Oper", "Название операция", "Z_41.Oper", 64, "CPH", 3, Ls,
        TreeWithParent(vocs.Oper, 50, "[Название операции]"));
    Row(o, fs, 80, "Oper_OperCond", "Условия проведения хирургического лечения", N("Z_41.OperCond"), 64, "CH", 3, Cs,
        small("11/1"));
    Row(o, fs, 149, "Oper_OperWhere", "Место проведения операции", "Z_41.OperWhere", 64, "CH", 3, Ls, medOrg);

    // Radiation
    Row(o, fs, 83, "Ray_BegRayDate_Y", "Год начала лучевого лечения", T("Z_42.RaySDate", 1), 128, "CH", 3, C,
        Fixed(ZCalc_TYear, 14));
    Row(o, fs, 84, "Ray_BegRaySDate_Q", "Квартал начала лучевого лечения", T("Z_42.RaySDate", 2), 128, "CH", 3, C,
        Fixed(ZCalc_TQuarter, 14));
    Row(o, fs, 85, "Ray_BegRaySDate_M", "Месяц начала лучевого лечения", T("Z_42.RaySDate", 3), 128, "CH", 3, C,
        Fixed(ZCalc_TMonth, 14));
    Row(o, fs, 87, "Ray_EndRayDate_Y", "Год окончания лучевого лечения", T("Z_42.RayEndSDate", 1), 128, "CH", 3, C,
        Fixed(ZCalc_TYear, 14));
    Row(o, fs, 88, "Ray_EndRaySDate_Q", "Квартал окончания лучевого лечения", T("Z_42.RayEndSDate", 2), 128, "CH", 3,
        C, Fixed(ZCalc_TQuarter, 14));
    Row(o, fs, 89, "Ray_EndRaySDate_M", "Месяц окончания лучевого лечения", T("Z_42.RayEndSDate", 3), 128, "CH", 3,
        C, Fixed(ZCalc_TMonth, 14));
    Row(o, fs, 90, "Ray_RayKind", "Вид лучевого лечения", N("Z_42.RayKind"), 128, "CH", 3, Cs, small("03/4"));
    Row(o, fs, 91, "Ray_Method", "Метод лучевого лечения", N("Z_42.RayMethod"), 128, "CH", 3, Cs, small("03/5"));
    Row(o, fs, 92, "Ray_RayWay", "Способ лучевого лечения", N("Z_42.RayWay"), 128, "CH", 3, Cs, small("03/3"));
    Row(o, fs, 93, "Ray_RayCond", "Условия проведения лучевого лечения", N("Z_42.RayCond"), 128, "CH", 3, Cs,
        small("11/1"));
    Row(o, fs, 119, "Ray_RayAim", "Применение на этапах лечения (лучевое лечение)", N("Z_42.RayAim"), 128, "CH", 3,
        Cs, small("11/2"));
    Row(o, fs, 150, "Ray_rayWhere", "Место проведения лучевого лечения", "Z_42.RayWhere", 128, "CH", 3, Ls, medOrg);

    // Chemotherapy
    Row(o, fs, 96, "Chem_BegChemDate_Y", "Год начала химиотерапии", T("Z_43.ChemSDate", 1), 256, "CH", 3, C,
        Fixed(ZCalc_TYear, 14));
    Row(o, fs, 97, "Chem_BegChemSDate_Q", "Квартал начала химиотерапии", T("Z_43.ChemSDate", 2), 256, "CH", 3, C,
        Fixed(ZCalc_TQuarter, 14));
    Row(o, fs, 98, "Chem_BegChemSDate_M", "Месяц начала химиотерапии", T("Z_43.ChemSDate", 3), 256, "CH", 3, C,
        Fixed(ZCalc_TMonth, 14));
    Row(o, fs, 100, "Chem_EndChemDate_Y", "Год окончания химиотерапии", T("Z_43.ChemEndSDate", 1), 256, "CH", 3, C,
        Fixed(ZCalc_TYear, 14));
    Row(o, fs, 101, "Chem_EndChemSDate_Q", "Квартал окончания химиотерапии", T("Z_43.ChemEndSDate", 2), 256, "CH", 3,
        C, Fixed(ZCalc_TQuarter, 14));
    Row(o, fs, 102, "Chem_EndChemSDate_M", "Месяц окончания химиотерапии", T("Z_43.ChemEndSDate", 3), 256, "CH", 3, C,
        Fixed(ZCalc_TMonth, 14));
    Row(o, fs, 103, "Chem_ChemKind", "Вид химиотерапии", N("Z_43.ChemKind"), 256, "CH", 3, Cs, small("05/3"));
    Row(o, fs, 104, "Chem_ChemCond", "Условия проведения химиотерапии", N("Z_43.ChemCond"), 256, "CH", 3, Cs,
        small("11/1"));
    Row(o, fs, 151, "Chem_ChemWhere", "Место проведения химиотерапии", "Z_43.ChemWhere", 256, "CH", 3, Ls, medOrg);

    // Hormone therapy
    Row(o, fs, 107, "Horm_BegHormDate_Y", "Год начала гормоноиммунотерапии", T("Z_44.HormSDate", 1), 512, "CH", 3, C,
        Fixed(ZCalc_TYear, 14));
    Row(o, fs, 108, "Horm_BegHormSDate_Q", "Квартал начала гормоноиммунотерапии", T("Z_44.HormSDate", 2), 512, "CH",
        3, C, Fixed(ZCalc_TQuarter, 14));
    Row(o, fs, 109, "Horm_BegHormSDate_M", "Месяц начала гормоноиммунотерапии", T("Z_44.HormSDate", 3), 512, "CH", 3,
        C, Fixed(ZCalc_TMonth, 14));
    Row(o, fs, 111, "Horm_EndHormDate_Y", "Год окончания гормоноиммунотерапии", T("Z_44.HormEndSDate", 1), 512, "CH",
        3, C, Fixed(ZCalc_TYear, 14));
    Row(o, fs, 112, "Horm_EndHormSDate_Q", "Квартал окончания гормоноиммунотерапии", T("Z_44.HormEndSDate", 2), 512,
        "CH", 3, C, Fixed(ZCalc_TQuarter, 14));
    Row(o, fs, 113, "Horm_EndHormSDate_M", "Месяц окончания гормоноиммунотерапии", T("Z_44.HormEndSDate", 3), 512,
        "CH", 3, C, Fixed(ZCalc_TMonth, 14));
    Row(o, fs, 114, "Horm_HormKind", "Вид гормоноиммунотерапии", N("Z_44.HormKind"), 512, "CH", 3, Cs, small("04/3"));
    Row(o, fs, 115, "Horm_HormCond", "Условия проведения гормоноиммунотерапии", N("Z_44.HormCond"), 512, "CH", 3, Cs,
        small("11/1"));
    Row(o, fs, 152, "Horm_HormWhere", "Место проведения гормоноиммунотерапии", "Z_44.HormWhere", 512, "CH", 3, Ls,
        medOrg);

    // Time to special treatment
    Row(o, fs, 117, "DsDate_SpecTreatDate_D", "Число дней до начала специального лечения после установки диагноза",
        D(QStringLiteral("Z_3.DsSDate"), QStringLiteral("Z_3.BegSpecTreatSDate")), 12, "CH", 3, C,
        Fixed(ZCalc_Number, 10));
    Row(o, fs, 118, "DsDate_SpecTreatDate_W", "Число недель до начала специального лечения после установки диагноза",
        GetSQL_Weeks(QStringLiteral("Z_3.DsSDate"), QStringLiteral("Z_3.BegSpecTreatSDate")), 12, "C", 3, C,
        Fixed(ZCalc_Number, 10));

    // Exact dates
    Row(o, fs, 61, "Patient_RegDate", "Дата взятия на учет", T("Z_2.RegSDate", 0), 4, "CH", 3, C,
        Fixed(ZCalc_Date0, 10));
    Row(o, fs, 125, "Patient_UnRegDate", "Дата снятия с учета", T("Z_2.UnRegSDate", 0), 4, "CH", 3, C,
        Fixed(ZCalc_Date0, 10));
    Row(o, fs, 127, "Patient_NextObsSDate", "Дата следующего наблюдения", T("Z_2.NextObsSDate", 0), 4, "CH", 3, C,
        Fixed(ZCalc_Date0, 10));
    Row(o, fs, 63, "DS_Date", "Дата установления диагноза", T("Z_3.DsSDate", 0), 8, "CH", 1, C,
        Fixed(ZCalc_Date0, 10));
    Row(o, fs, 130, "Oper_OperDate", "Дата проведения операции", T("Z_41.OperSDate", 0), 64, "CH", 1, C,
        Fixed(ZCalc_Date0, 10));
    Row(o, fs, 131, "Ray_BegRayDate", "Дата начала лучевого лечения", T("Z_42.RaySDate", 0), 128, "CH", 1, C,
        Fixed(ZCalc_Date0, 10));
    Row(o, fs, 132, "Ray_EndRayDate", "Дата окончания лучевого лечения", T("Z_42.RayEndSDate", 0), 128, "CH", 1, C,
        Fixed(ZCalc_Date0, 10));
    Row(o, fs, 133, "Chem_BegChemDate", "Дата начала химиотерапии", T("Z_43.ChemSDate", 0), 256, "CH", 1, C,
        Fixed(ZCalc_Date0, 10));
    Row(o, fs, 134, "Chem_EndChemDate", "Дата окончания химиотерапии", T("Z_43.ChemEndSDate", 0), 256, "CH", 1, C,
        Fixed(ZCalc_Date0, 10));
    Row(o, fs, 135, "Horm_BegHormDate", "Дата начала гормоноиммунотерапии", T("Z_44.HormSDate", 0), 512, "CH", 1, C,
        Fixed(ZCalc_Date0, 10));
    Row(o, fs, 136, "Horm_EndHormDate", "Дата окончания гормоноиммунотерапии", T("Z_44.HormEndSDate", 0), 512, "CH",
        1, C, Fixed(ZCalc_Date0, 10));

    // Intervals
    Row(o, fs, 138, "DsDate_To_OperDate", "Кол-во дней между датой установления диагноза и датой операции",
        D(QStringLiteral("Z_3.DsSDate"), QStringLiteral("Z_41.OperSDate")), 76, "C", 3, C, Fixed(ZCalc_Number, 10));
    Row(o, fs, 139, "DsDate_To_SpecTreatDate",
        "Кол-во дней между датой установления диагноза и датой начала спец. лечения",
        D(QStringLiteral("Z_3.DsSDate"), QStringLiteral("Z_3.BegSpecTreatSDate")), 12, "C", 3, C,
        Fixed(ZCalc_Number, 10));
    Row(o, fs, 148, "DsDate_To_Met", "Кол-во дней между датой установления диагноза и датой появления метастазов",
        D(QStringLiteral("Z_3.DsSDate"), MetastasisDateSQL()), 2076, "C", 3, C, Fixed(ZCalc_Number, 10));
}
