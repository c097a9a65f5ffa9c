/*
 * Composes SQL text by concatenation, ending every line with CRLF. Prepare_FilterSQL first turns
 * the query list's filter into a derived table of patient keys, optionally with diagnosis keys.
 * AppendJoins wraps that table as Z_1 and joins ID, Patient and Ds as Z_0, Z_2 and Z_3, the
 * aliases that fields' FullName and the conditions here refer to. ZGet_OLAP_SQL chooses between
 * the plain form, the grouped diagnosis count and the rate form built on that count. The rate
 * conditions, composite keys and treatment-days subquery are separate pieces for the caller to
 * assemble.
 */
#include "olap/OLAP_SQL.h"
#include "codec/ZSystem.h"
#include <algorithm>

namespace {

const QByteArray CRLF = QByteArrayLiteral("\r\n");

QByteArray Line(const QByteArray &text)
{
    return text + CRLF;
}

// Without dsJoin, Z_3 is joined by patient only. With it, only the diagnosis named by Z_1.DsCD is
// kept, so dsJoin needs a filter prepared with isDsInfo_OLAP, which selects DsCD.
void AppendJoins(QByteArray &sql, const QByteArray &filter, bool dsJoin)
{
    sql += Line("  FROM");
    sql += Line("  (");
    sql += Line("  " + filter);
    sql += Line("  ) AS Z_1");
    sql += Line("  JOIN ID      AS Z_0 ON (Z_1.DBCD=Z_0.DBCD)AND(Z_1.CD=Z_0.CD)");
    sql += Line("  JOIN Patient AS Z_2 ON (Z_1.DBCD=Z_2.DBCD)AND(Z_1.CD=Z_2.CD)");
    if (dsJoin)
        sql += Line("  JOIN Ds      AS Z_3 ON (Z_1.DBCD=Z_3.DBCD)AND(Z_1.CD=Z_3.PatientCD)AND(Z_1.DsCD = Z_3.DsCD)");
    else
        sql += Line("  JOIN Ds      AS Z_3 ON (Z_1.DBCD=Z_3.DBCD)AND(Z_1.CD=Z_3.PatientCD)");
}

// Left joins of the treatment tables that the fields read.
void AppendTreatmentJoins(QByteArray &sql, const TZFieldsAA &fields, bool dsJoin)
{
    struct TTreatTable
    {
        const char *Alias;
        const char *Join;
    };
    static const TTreatTable tables[] = {
        {"Z_41", "  LEFT JOIN Oper AS Z_41 ON (Z_1.DBCD=Z_41.DBCD)AND(Z_1.CD=Z_41.PatientCD)"},
        {"Z_42", "  LEFT JOIN Ray  AS Z_42 ON (Z_1.DBCD=Z_42.DBCD)AND(Z_1.CD=Z_42.PatientCD)"},
        {"Z_43", "  LEFT JOIN Chem AS Z_43 ON (Z_1.DBCD=Z_43.DBCD)AND(Z_1.CD=Z_43.PatientCD)"},
        {"Z_44", "  LEFT JOIN Horm AS Z_44 ON (Z_1.DBCD=Z_44.DBCD)AND(Z_1.CD=Z_44.PatientCD)"},
    };
    // A table is joined only when some field's FullName contains its alias as a substring. LEFT
    // JOIN keeps patients without rows there, whose treatment fields are then NULL. With dsJoin
    // the rows are also limited to the selected diagnosis.
    for (const TTreatTable &table : tables) {
        const QByteArray alias(table.Alias);
        const bool used =
            std::any_of(fields.begin(), fields.end(), [&](const TZFieldsA &f) { return f.FullName.contains(alias); });
        if (!used)
            continue;
        QByteArray join(table.Join);
        if (dsJoin)
            join += "AND(Z_1.DsCD = " + alias + ".DsCD)";
        sql += Line(join);
    }
}

QByteArray PlainForm(const QByteArray &filter, const TZFieldsAA &fields, bool needValue1, bool needValue2, bool dsJoin)
{
    QByteArray sql = Line("SELECT ");
    // Each field line ends with a comma, so a key column must follow. ZGet_OLAP_SQL_Main only
    // calls this form with needValue1 or needValue2 set.
    for (const TZFieldsA &f : fields)
        sql += Line("    " + f.FullName + " AS " + f.Name + ", ");
    if (needValue1 && needValue2) {
        sql += Line("    " + ZGet_ComplexCD_Value1() + ",");
        sql += Line("    " + ZGet_ComplexCD_Value2());
    } else if (needValue1) {
        sql += Line("    " + ZGet_ComplexCD_Value1());
    } else if (needValue2) {
        sql += Line("    " + ZGet_ComplexCD_Value2());
    }
    AppendJoins(sql, filter, dsJoin);
    AppendTreatmentJoins(sql, fields, dsJoin);
    return sql;
}

// Counts in two levels. The inner query counts each patient's Ds rows per field combination,
// grouped by the fields and the patient code TempCD. The outer query sums those counts into
// Value_1 per combination. Example: two patients with two diagnoses each under the same fields
// give inner counts 2 and 2 and an outer Value_1 of 4.
QByteArray GroupedForm(const QByteArray &filter, const TZFieldsAA &fields, bool dsJoin,
                       const QByteArray &caseCondition = QByteArray())
{
    QByteArray sql = Line("SELECT ");
    for (const TZFieldsA &f : fields)
        sql += Line("  Q_1." + f.Name + ", ");
    sql += Line("  sum (Q_1.Value_1) AS Value_1");
    sql += Line("FROM");
    sql += Line("(");
    sql += Line("  SELECT");
    for (const TZFieldsA &f : fields)
        sql += Line("    " + f.FullName + " AS " + f.Name + ", ");
    sql += Line("    COUNT(Z_3.DSCD) AS Value_1,");
    sql += Line("    Z_2.CD AS TempCD");
    AppendJoins(sql, filter, dsJoin);
    if (!caseCondition.isEmpty())
        sql += Line("  WHERE " + caseCondition);
    sql += Line("  GROUP BY");
    for (const TZFieldsA &f : fields)
        sql += Line("    " + f.Name + ", ");
    // TempCD closes the inner list without a comma, so the inner GROUP BY is never empty, even
    // with no fields.
    sql += Line("    TempCD");
    sql += Line(") AS Q_1");
    // Without fields the table is one total row: a GROUP BY without
    // columns would not run.
    if (fields.isEmpty())
        return sql;
    sql += Line("GROUP BY");
    for (int i = 0; i < fields.size(); ++i)
        sql += Line("  " + fields[i].Name + (i + 1 < fields.size() ? ", " : ""));
    return sql;
}

} // namespace

void Prepare_FilterSQL(QByteArray &filter, bool isDsInfo_OLAP, bool foundC)
{
    // Everything before the first FROM, the filter's own select list, is dropped. A FROM at
    // position 0, or none at all, leaves the text whole.
    const qsizetype from = filter.indexOf("FROM");
    if (from > 0)
        filter = filter.mid(from);
    if (!isDsInfo_OLAP) {
        filter = "SELECT DISTINCT A.DBCD, A.CD " + filter;
        return;
    }
    // The union is wrapped as derived table U of distinct patients and only then joined with Ds as
    // C, giving one row per diagnosis of each patient.
    if (filter.contains("UNION")) {
        filter = "SELECT DISTINCT A.DBCD, A.CD " + filter;
        filter = "SELECT DISTINCT U.DBCD, U.CD, C.DsCD FROM " + CRLF + "(" + CRLF + filter + ") AS U" + CRLF
                 + "JOIN Ds AS C ON (U.DBCD=C.DBCD)AND(U.CD=C.PatientCD)";
        return;
    }
    // C.DsCD is selected in either case, so with foundC set the filter must already provide alias
    // C. Example: "SELECT * FROM Patient A WHERE X" becomes "SELECT DISTINCT A.DBCD, A.CD, C.DsCD
    // FROM Patient A JOIN Ds AS C ON ... WHERE X", with the join placed just before WHERE.
    if (!foundC) {
        const QByteArray join = "JOIN Ds AS C ON (A.DBCD=C.DBCD)AND(A.CD=C.PatientCD)" + CRLF;
        // A filter without conditions ends with its FROM clause: the join
        // goes at its end.
        const qsizetype where = filter.indexOf("WHERE");
        if (where >= 0)
            filter.insert(where, join);
        else
            filter += CRLF + join;
    }
    filter = "SELECT DISTINCT A.DBCD, A.CD, C.DsCD " + filter;
}

QByteArray ZGet_OLAP_SQL(const QByteArray &filter, const TZFieldsAA &fields, bool needValue1, bool needValue2,
                         bool needValue3, const QByteArray &regionExpr, const QByteArray &yearField,
                         const QByteArray &ageField, bool dsJoin, const QByteArray &caseCondition)
{
    // Without needValue3, the form follows needValue2: the patient key gives one row per record,
    // and the diagnosis key alone gives the grouped count.
    if (!needValue3)
        return ZGet_OLAP_SQL_Main(filter, fields, needValue1, needValue2, needValue2, dsJoin);
    // The rate form needs the diagnosis count alone, needValue1 without needValue2; anything else
    // gives empty text.
    if (!needValue1 || needValue2)
        return QByteArray();
    return ZGet_OLAP_SQL_Rate(GroupedForm(filter, fields, dsJoin, caseCondition), fields, regionExpr, yearField,
                              ageField);
}

namespace {

// The column holds one of the codes. An empty list (no registration type in
// life in the vocabulary, no site of a sex) holds none: a false condition,
// never the -1 a card keeps for an empty coded value.
QByteArray InCodes(const QByteArray &column, const QList<qint32> &codes)
{
    if (codes.isEmpty())
        return "(1 = 0)";
    QByteArrayList texts;
    for (qint32 code : codes)
        texts << QByteArray::number(code);
    return "(" + column + " IN (" + texts.join(',') + "))";
}

// Why the card refuses the row of Z_2 and Z_3 (TZRefusedReason), 0 when it
// accepts it. A death before the diagnosis is refused only on a card
// registered in life: a posthumous one may hold a tumour found at autopsy.
QByteArray RefusedReason(const TZRateRows &rows)
{
    // CASE takes the first branch that matches, so a row that fits several reasons reports only
    // the first listed: the other sex's site, then a missing diagnosis date, then a death before
    // the diagnosis. Sex 1 is tested against FemaleSites and 2 against MaleSites; any other sex
    // skips that branch.
    return "(CASE WHEN ((Z_2.Sex = 1) AND " + InCodes("Z_3.Top", rows.FemaleSites) + ")" + " OR ((Z_2.Sex = 2) AND "
           + InCodes("Z_3.Top", rows.MaleSites) + ") THEN " + QByteArray::number(rrSiteOfOtherSex)
           + " WHEN (Z_2.DeathSDate > -32767) AND (COALESCE(Z_3.DsSDate, -32767) <= -32767) THEN "
           + QByteArray::number(rrDeadWithoutDiagnosisDate)
           + " WHEN (Z_2.DeathSDate > -32767) AND (Z_2.DeathSDate < Z_3.DsSDate) AND "
           + InCodes("Z_2.RegTP", rows.RegTpsInLife) + " THEN " + QByteArray::number(rrDeathBeforeDiagnosis)
           + " ELSE 0 END)";
}

// A row of the table's kind: its date (the diagnosis, the death) is known.
QByteArray Dated(const TZRateRows &rows)
{
    return "(COALESCE(" + rows.DateColumn + ", -32767) > -32767)";
}

} // namespace

QByteArray ZGet_RateCaseCondition(const TZRateRows &rows)
{
    return Dated(rows) + " AND (" + RefusedReason(rows) + " = 0)";
}

QByteArray ZGet_RateDaysSQL(const TZRateRows &rows)
{
    // No filter is joined, so the range covers every patient and diagnosis in the database that
    // passes the case condition.
    QByteArray sql = Line("SELECT MIN(" + rows.DateColumn + ") AS FirstDay, MAX(" + rows.DateColumn + ") AS LastDay");
    sql += Line("FROM Patient AS Z_2");
    sql += Line("JOIN Ds AS Z_3 ON (Z_2.DBCD=Z_3.DBCD)AND(Z_2.CD=Z_3.PatientCD)");
    sql += Line("WHERE " + ZGet_RateCaseCondition(rows));
    return sql;
}

QByteArray ZGet_RefusedCountSQL(const QByteArray &filter, bool dsJoin, const TZRateRows &rows)
{
    QByteArray sql = Line("SELECT Q_1.Reason, COUNT(*) AS N");
    sql += Line("FROM");
    sql += Line("(");
    sql += Line("  SELECT " + RefusedReason(rows) + " AS Reason");
    AppendJoins(sql, filter, dsJoin);
    // Only dated rows are classified, as in the case condition, and reason 0 (accepted) is dropped
    // before counting.
    sql += Line("  WHERE " + Dated(rows));
    sql += Line(") AS Q_1");
    sql += Line("WHERE Q_1.Reason > 0");
    sql += Line("GROUP BY Q_1.Reason");
    return sql;
}

QByteArray ZGet_OLAP_SQL_Main(const QByteArray &filter, const TZFieldsAA &fields, bool needValue1, bool needValue2,
                              bool isPlain, bool dsJoin)
{
    // The plain form with neither key, or the grouped form with the patient key, gives empty text.
    if (isPlain && (needValue1 || needValue2))
        return PlainForm(filter, fields, needValue1, needValue2, dsJoin);
    if (!isPlain && needValue1 && !needValue2)
        return GroupedForm(filter, fields, dsJoin);
    return QByteArray();
}

QByteArray ZGet_OLAP_SQL_Rate(const QByteArray &inner, const TZFieldsAA &fields, const QByteArray &regionExpr,
                              const QByteArray &yearField, const QByteArray &ageField)
{
    // Value_3 and Value_4 stay NULL where no population row matches, because both joins are LEFT.
    QByteArray sql = Line("SELECT ");
    for (const TZFieldsA &f : fields)
        sql += Line("  P_1." + f.Name + " AS " + f.Name + ", ");
    sql += Line("  P_1.Value_1 AS Value_1,");
    sql += Line("  P_2.Population AS Value_3");
    sql += Line("  ,P_3.Population AS Value_4");
    sql += Line("FROM ");
    sql += Line("( ");
    sql += inner;
    sql += Line(") AS P_1");
    // A case without an age (no birth date) has no group's population but
    // counts in the crude rate, and a case of a year without population
    // still counts (its rates are blank): both stay.
    sql += Line("LEFT JOIN MZ_POP_DATA AS P_2");
    // regionExpr, yearField and ageField are spliced in as P_1 column names without quoting, and
    // P_1 must carry a Sex column.
    sql += Line("ON (P_1." + regionExpr + " = P_2.DBCD) AND (P_1." + yearField + " = P_2.YEAR_)");
    sql += Line("and (P_1." + ageField + " = P_2.AgeGROUP) AND (P_1.Sex = P_2.Sex)");
    sql += Line("LEFT JOIN MZ_POP_DATA AS P_3");
    sql += Line("ON (P_1." + regionExpr + " = P_3.DBCD) AND (P_1." + yearField + " = P_3.YEAR_)");
    // P_3 ignores the row's age group and matches one fixed AgeGROUP, so Value_4 repeats for every
    // age group of the same region, year and sex.
    sql += Line("and (P_3.AgeGROUP = 100) AND (P_1.Sex = P_3.Sex)");
    return sql;
}

QByteArray ZGet_ComplexCD(const QByteArray &dbcdColumn, const QList<QByteArray> &codeColumns,
                          const QList<int> &widthKinds, const QByteArray &alias)
{
    const auto badParams = [] {
        throw EZRuntimeError(QStringLiteral("Неверные параметры при вызове процедуры ZGet_ComplexCD"));
    };
    if (codeColumns.size() != widthKinds.size())
        badParams();
    // The region part is the database code shifted right by 24 bits. Example:
    // ZGet_ComplexCD_Value2() gives CAST(BIN_SHR(Z_2.DBCD, 24) AS VARCHAR(3))||'-'||CAST(Z_2.CD AS
    // VARCHAR(10)) AS Value_2.
    QByteArray sql = "CAST(BIN_SHR(" + dbcdColumn + ", 24) AS VARCHAR(3))";
    for (int i = 0; i < codeColumns.size(); ++i) {
        int width = 0;
        if (widthKinds[i] == ComplexCD_Width5)
            width = 5;
        else if (widthKinds[i] == ComplexCD_Width10)
            width = 10;
        else
            badParams();
        sql += "||'-'||CAST(" + codeColumns[i] + " AS VARCHAR(" + QByteArray::number(width) + "))";
    }
    if (!alias.isEmpty())
        sql += " AS " + alias;
    return sql;
}

QByteArray ZGet_ComplexCD_Value1()
{
    // Three parts joined by two dashes: region, patient, diagnosis. ZParse_ComplexCD splits only
    // at the first dash.
    return ZGet_ComplexCD("Z_3.DBCD", {"Z_2.CD", "Z_3.DSCD"}, {ComplexCD_Width10, ComplexCD_Width5}, "Value_1");
}

QByteArray ZGet_ComplexCD_Value2()
{
    return ZGet_ComplexCD("Z_2.DBCD", {"Z_2.CD"}, {ComplexCD_Width10}, "Value_2");
}

void ZParse_ComplexCD(const QString &text, qint32 &first, qint32 &second)
{
    // With no dash, the first side is empty and fails to parse; the second side is everything
    // after the first dash. Example: "12-345" gives first 12 and second 345.
    const qsizetype dash = text.indexOf(QLatin1Char('-'));
    const QString sides[2] = {dash < 0 ? QString() : text.left(dash), text.mid(dash + 1)};
    qint32 *values[2] = {&first, &second};
    for (int i = 0; i < 2; ++i) {
        bool ok = false;
        const qint32 value = sides[i].toInt(&ok);
        if (!ok)
            throw EZRuntimeError(QStringLiteral("\"%1\" не является целым числом").arg(sides[i]));
        *values[i] = value;
    }
}

QByteArray ZGet_TreatDaysSQL(const QList<qint32> &regTpsInLife)
{
    // The last contact comes before the diagnosis only when the death does;
    // on a posthumous card (a tumour found at autopsy) that is a death on
    // the day of the diagnosis.
    const QByteArray days = "        IIF((Z.LastSDate >= Z_3.DsSDate) OR " + InCodes("Z.RegTP", regTpsInLife) + ",";
    // The last contact is the patient's recorded death date when there is one, otherwise the
    // latest date of the union below. A missing diagnosis date gives -1. Day numbers become dates
    // by adding them to a fixed base date before DateDiff. Example: DsSDate 100 and LastSDate 130
    // give 30, and LastSDate 90 on an in-life card gives -10.
    const QByteArray head[] = {
        "(",
        "  SELECT FIRST 1",
        "    IIF((Z_3.DsSDate IS NULL) OR (Z_3.DsSDate = -32767),",
        "        -1,",
        days,
        "            DateDiff(DAY, Z_3.DsSDate +  CAST('15.04.1960' AS DATE),",
        "            Z.LastSDate + CAST('15.04.1960' AS DATE)),",
        "            0)) AS TreatDays ",
        "  FROM",
        "  (",
        "        SELECT FIRST 1",
        "          COALESCE((SELECT B.DeathSDate FROM Patient AS B",
        "                    WHERE (B.DBCD = Z_1.DBCD) and (B.CD = Z_1.CD) and (B.DeathSDate > -32767)),",
        "                   MAX(LastSDate)) AS LastSDate,",
        "          (SELECT B.RegTP FROM Patient AS B WHERE (B.DBCD = Z_1.DBCD) and (B.CD = Z_1.CD)) AS RegTP",
        "        FROM",
        "        (",
        "        /* BEGIN UNION */",
        "",
    };
    const char *const dsCondition = "          WHERE (B.DBCD = Z_1.DBCD) and (B.CD = Z_1.CD) and (Z.DSCD = Z_3.DSCD)";
    const char *const patientCondition = "          WHERE (B.DBCD = Z_1.DBCD) and (B.CD = Z_1.CD)";
    struct TBlock
    {
        const char *Comment;
        const char *Max;
        const char *Join;
        const char *Condition;
    };
    // Ds and the treatment tables count only dates of the diagnosis in Z_3 (Oper through its alias
    // D). Obs and Hosp count every date of the patient. For a span, the later of start and end is
    // used.
    const TBlock blocks[] = {
        {"          /* Ds */", "            MAX(Z.DsSDate) AS LastSDate",
         "          JOIN Ds AS Z ON (B.DBCD=Z.DBCD)AND(B.CD=Z.PatientCD)", dsCondition},
        {"          /* Oper */", "            MAX(D.OperSDate) AS LastSDate",
         "          JOIN Oper AS D ON (B.DBCD=D.DBCD)AND(B.CD=D.PatientCD)",
         "          WHERE (B.DBCD = Z_1.DBCD) and (B.CD = Z_1.CD) and (D.DSCD = Z_3.DSCD)"},
        {"          /* Ray */",
         "            MAX(IIF(Z.RaySDate > Z.RayEndSDate, Z.RaySDate, Z.RayEndSDate)) AS LastSDate",
         "          JOIN Ray AS Z ON (B.DBCD=Z.DBCD)AND(B.CD=Z.PatientCD)", dsCondition},
        {"          /* Chem */",
         "            MAX(IIF(Z.ChemSDate > Z.ChemEndSDate, Z.ChemSDate, Z.ChemEndSDate)) AS LastSDate",
         "          JOIN Chem AS Z ON (B.DBCD=Z.DBCD)AND(B.CD=Z.PatientCD)", dsCondition},
        {"          /* Horm */",
         "              MAX(IIF(Z.HormSDate > Z.HormEndSDate, Z.HormSDate, Z.HormEndSDate)) AS LastSDate",
         "          JOIN Horm AS Z ON (B.DBCD=Z.DBCD)AND(B.CD=Z.PatientCD)", dsCondition},
        {"          /* Obs */", "            MAX(Z.ObsSDate) AS LastSDate",
         "          JOIN Obs AS Z ON (B.DBCD=Z.DBCD)AND(B.CD=Z.PatientCD)", patientCondition},
        {"          /* Hosp */", "            MAX(IIF(Z.BegSDate > Z.EndSDate, Z.BegSDate, Z.EndSDate)) AS LastSDate",
         "          JOIN Hosp AS Z ON (B.DBCD=Z.DBCD)AND(B.CD=Z.PatientCD)", patientCondition},
    };
    static const char *const tail[] = {
        "", "        /* END UNION */", "        ) AS Z_A_0", "", "  ) AS Z", ")",
    };

    QByteArray sql;
    for (const QByteArray &line : head)
        sql += Line(line);
    // The first flag puts UNION only between blocks. UNION merges equal dates, which leaves the
    // maximum unchanged.
    bool first = true;
    for (const TBlock &block : blocks) {
        if (!first) {
            sql += Line("");
            sql += Line("          UNION");
            sql += Line("");
        }
        first = false;
        sql += Line(block.Comment);
        sql += Line("          SELECT");
        sql += Line(block.Max);
        sql += Line("          FROM Patient AS B");
        sql += Line(block.Join);
        sql += Line(block.Condition);
    }
    // The tail closes the derived table Z_A_0, the subquery Z and the outer parenthesis opened by
    // the head, so the text is one parenthesised expression.
    for (const char *line : tail)
        sql += Line(line);
    return sql;
}
