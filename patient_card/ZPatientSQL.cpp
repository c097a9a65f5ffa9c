/*
 * Builds SQL condition texts from the fields typed in the patient search and in the card's
 * duplicate check. ZGetFindCondition picks one builder per search kind. Each builder checks its
 * fields and throws EZConditionInput, with the field's index and a message, when a value is
 * malformed or the required data is blank. Names are folded on both sides of every comparison.
 * ZGetIdCheckFilter ORs together every identity that another patient could share and excludes the
 * given patient's own CD.
 */
#include "patient_card/ZPatientSQL.h"
#include "codec/ZStringProc.h"
#include "session/ZCommProc.h"
#include "session/ZDataProc.h"
#include "session/ZGlobProc.h"

namespace {

const QString AndSep = QStringLiteral("AND");
const QString NoData = QStringLiteral("Не введены данные для поиска");

// True only for a nonempty text of ASCII digits. A positive ACount also requires exactly that
// length, while -1 accepts any length: "12" passes with 2, "1a" fails.
bool IsDigits(const QString &AText, qsizetype ACount)
{
    if (AText.isEmpty() || (ACount > 0 && AText.size() != ACount))
        return false;
    for (const QChar c : AText)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

// Tells a blank input mask, which holds only separators, from a typed value.
bool HasDigit(const QString &AText)
{
    for (const QChar c : AText)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            return true;
    return false;
}

// "dd-dd-dddddd" filled in every position: its three digit groups.
QStringList NewPassportGroups(const QString &AText, int AField)
{
    // Positions 2 and 5 hold the separators and are skipped. mid clips a short text, so "12-34-56"
    // gives the third group "56", which fails the six-digit check.
    const QStringList groups = {AText.mid(0, 2), AText.mid(3, 2), AText.mid(6, 6)};
    if (!IsDigits(groups.at(0), 2) || !IsDigits(groups.at(1), 2) || !IsDigits(groups.at(2), 6))
        throw EZConditionInput(AField, QStringLiteral("Введен неверный номер паспорта нового образца"));
    return groups;
}

// The 11 digits of "ddd-ddd-ddd-dd"; empty for the blank mask.
QString InsuranceDigits(const QString &AText, int AField)
{
    if (!HasDigit(AText))
        return QString();
    const QString digits = ZInsNumFromText(AText);
    if (!IsDigits(digits, 11))
        throw EZConditionInput(AField, QStringLiteral("Введен неверный номер страхового свидетельства"));
    return digits;
}

qint32 RomanValue(const QString &AText, int AField)
{
    if (!ZIsRomanNumber(AText))
        throw EZConditionInput(AField, QStringLiteral("Введено неверное римское число"));
    return ZRomanToInt(AText);
}

QString OldPassportNumber(const QString &AText, int AField)
{
    if (!IsDigits(AText, -1))
        throw EZConditionInput(AField, QStringLiteral("Введен неверный номер паспорта старого образца"));
    return AText;
}

// Names are stored in capitals and typed in any case, with Ё or Е: both
// sides of a comparison are folded, the column by the server's UPPER and
// REPLACE, the typed text by ZFoldText here.
QString FoldedName(const QString &AColumn)
{
    return QStringLiteral("REPLACE(UPPER(%1),'Ё','Е')").arg(AColumn);
}

QString NameLike(const QString &AColumn, const QString &APattern, bool ABlank)
{
    return QLatin1Char('(') + FoldedName(QStringLiteral("A.") + AColumn) + QStringLiteral(" LIKE")
           + (ABlank ? QStringLiteral(" ") : QString()) + ZQuotedSQL(ZFoldText(APattern)) + QLatin1Char(')');
}

QString FIOCondition(const TZFindFields &F, const TZFindSysInfo &ASys)
{
    QString names;
    // The names part is built only when at least one of the three names is nonblank. Family is
    // then always included, so a blank Family gives the pattern "%", which matches any family.
    if (!(F.Family.trimmed().isEmpty() && F.Name.trimmed().isEmpty() && F.Patronymic.trimmed().isEmpty())) {
        // IsSubString adds a leading "%", so "ив" becomes "%ив%" and matches inside the name, not
        // just at its start.
        const QString p = F.IsSubString ? QStringLiteral("%") : QString();
        names = NameLike(QStringLiteral("Family"), p + F.Family + QLatin1Char('%'), false);
        if (!F.Name.isEmpty())
            ZAddText(names, NameLike(QStringLiteral("Name"), p + F.Name + QLatin1Char('%'), true), AndSep);
        if (!F.Patronymic.isEmpty())
            ZAddText(names, NameLike(QStringLiteral("Patronymic"), p + F.Patronymic + QLatin1Char('%'), true), AndSep);
    }

    QString card;
    if (!F.MapNumber.trimmed().isEmpty()) {
        const QString typed = QStringLiteral("(MapNumber=") + ZQuotedSQL(F.MapNumber) + QLatin1Char(')');
        QString prefix, year, number, sql;
        // When ZSplitMapNumber can split the number, the condition from ZGetSQL_MapNumber is used,
        // and with IsRegionCD_UXA the exact typed text is ORed in as well. A number that cannot be
        // split is matched only as typed.
        if (ZSplitMapNumber(F.MapNumber, ASys.IsRegionCD_UXF, prefix, year, number)) {
            ZGetSQL_MapNumber(prefix, number, year, sql, ASys.IsRegionCD_UXF);
            card = QLatin1Char('(') + sql + QLatin1Char(')');
            if (ASys.IsRegionCD_UXA)
                card = QLatin1Char('(') + card + QStringLiteral(" OR ") + typed + QLatin1Char(')');
        } else {
            card = typed;
        }
    }

    // The birth date is compared as its integer SDate value.
    const QString birth =
        F.BirthDate == ZNullSDate ? QString() : QStringLiteral("(A.BirthSDate=%1)").arg(qint32(F.BirthDate));
    const QString address = F.Address.trimmed().isEmpty()
                                ? QString()
                                : QStringLiteral("(A.SuppInfo CONTAINING ") + ZQuotedSQL(F.Address) + QLatin1Char(')');

    // The parts are joined with AND through ZAddText. An empty result is returned as empty rather
    // than as "()".
    QString condition;
    for (const QString &part : {names, card, birth, address})
        ZAddText(condition, part, AndSep);
    return condition.isEmpty() ? QString() : QLatin1Char('(') + condition + QLatin1Char(')');
}

QString CDCondition(const TZFindFields &F, const TZFindSysInfo &ASys)
{
    qint32 code = 0;
    // A registration number that ZStrToRegNumber cannot read is refused at the CD field.
    if (!ZStrToRegNumber(F.CD, code))
        throw EZConditionInput(TZFindFields::fCD, QStringLiteral("Введен неверный регистрационный номер"));
    // With IsExtCD and no "-" in the typed text, only the low 24 bits of CD (mask 16777215) are
    // compared, so the row matches whatever its high byte holds. Otherwise the whole code must
    // match. Either way the search is limited to the session's DBCD.
    const QString number = ASys.IsExtCD && !F.CD.contains(QLatin1Char('-'))
                               ? QStringLiteral("(BIN_AND(A.CD,16777215)=%1)").arg(code)
                               : QStringLiteral("(A.CD=%1)").arg(code);
    return QStringLiteral("(A.DBCD=%1)\r\nAND\r\n").arg(ASys.DBCD) + number;
}

QString NewPasCondition(const TZFindFields &F)
{
    // A blank mask is reported as missing data before its format is checked.
    if (!HasDigit(F.NewPas))
        throw EZConditionInput(TZFindFields::fNewPas, NoData);
    const QStringList g = NewPassportGroups(F.NewPas, TZFindFields::fNewPas);
    return QStringLiteral("(A.NewPasSer1=") + ZQuotedSQL(g.at(0)) + QStringLiteral(")AND(A.NewPasSer2=")
           + ZQuotedSQL(g.at(1)) + QStringLiteral(")AND(A.NewPasNum=") + g.at(2) + QLatin1Char(')');
}

QString OldPasCondition(const TZFindFields &F)
{
    // When all three old-passport fields are blank, missing data is reported at the first series
    // field.
    if (F.OldPasSer1.trimmed().isEmpty() && F.OldPasSer2.trimmed().isEmpty() && F.OldPasNum.trimmed().isEmpty())
        throw EZConditionInput(TZFindFields::fOldPasSer1, NoData);
    // Series 1 must be a Roman number and is compared as an integer. Series 2 is quoted as typed,
    // and the number must be digits of any length and is left unquoted.
    const qint32 series = RomanValue(F.OldPasSer1, TZFindFields::fOldPasSer1);
    const QString number = OldPassportNumber(F.OldPasNum, TZFindFields::fOldPasNum);
    return QStringLiteral("(A.OldPasSer1=%1)AND(A.OldPasSer2=").arg(series) + ZQuotedSQL(F.OldPasSer2)
           + QStringLiteral(")AND(A.OldPasNum=") + number + QLatin1Char(')');
}

} // namespace

QString ZGetFindCondition(TZFindKind AKind, const TZFindFields &AFields, const TZFindSysInfo &ASys)
{
    switch (AKind) {
    case fkFIO:
        return FIOCondition(AFields, ASys);
    case fkInsuranceNum: {
        const QString digits = InsuranceDigits(AFields.InsuranceNum, TZFindFields::fInsuranceNum);
        // A blank insurance mask counts as missing data here, while the duplicate check simply
        // skips it.
        if (digits.isEmpty())
            throw EZConditionInput(TZFindFields::fInsuranceNum, NoData);
        return QStringLiteral("(A.InsuranceNum=") + ZQuotedSQL(digits) + QLatin1Char(')');
    }
    case fkCD:
        return CDCondition(AFields, ASys);
    case fkNewPas:
        return NewPasCondition(AFields);
    case fkOldPas:
        return OldPasCondition(AFields);
    case fkID:
        // Unlike the other kinds, a blank ID gives an empty condition instead of throwing.
        return AFields.ID.trimmed().isEmpty() ? QString()
                                              : QStringLiteral("(A.ID=") + ZQuotedSQL(AFields.ID) + QLatin1Char(')');
    }
    // Reached only for a kind that none of the cases handles.
    return QString();
}

bool ZFindReadsIdentification(TZFindKind AKind, const TZFindFields &AFields)
{
    // fkCD gives false and every other non-FIO kind gives true. fkFIO gives true only when a name
    // or a card number is typed, so a search by birth date or address alone gives false.
    if (AKind == fkCD)
        return false;
    if (AKind != fkFIO)
        return true;
    for (const QString &field : {AFields.Family, AFields.Name, AFields.Patronymic, AFields.MapNumber})
        if (!field.trimmed().isEmpty())
            return true;
    return false;
}

QString ZGetIdCheckFilter(const TZIdCheckFields &F, qint32 APatientCD)
{
    // The family must match exactly after folding, while name and patronymic match by their first
    // letter only. For example, Иванов Петр Сергеевич matches any Иванов П. С.
    QString text = QLatin1Char('(') + FoldedName(QStringLiteral("Family")) + QLatin1Char('=')
                   + ZQuotedSQL(ZFoldText(F.Family)) + QStringLiteral(")AND(") + FoldedName(QStringLiteral("Name"))
                   + QStringLiteral(" LIKE ") + ZQuotedSQL(ZFoldText(F.Name.left(1)) + QLatin1Char('%'))
                   + QStringLiteral(")AND(") + FoldedName(QStringLiteral("Patronymic")) + QStringLiteral(" LIKE ")
                   + ZQuotedSQL(ZFoldText(F.Patronymic.left(1)) + QLatin1Char('%')) + QLatin1Char(')');
    // Each further identifier that is present is ORed in. Because AND binds tighter than OR, the
    // ANDs inside each group stay together.
    if (!F.MapNumber.trimmed().isEmpty())
        text += QStringLiteral("OR(MapNumber=") + ZQuotedSQL(F.MapNumber) + QLatin1Char(')');
    // The old passport is checked only when series 1 is typed. The number must then be digits, or
    // the check throws at the number field.
    if (!F.OldPasSer1.trimmed().isEmpty()) {
        const qint32 series = RomanValue(F.OldPasSer1, TZIdCheckFields::fOldPasSer1);
        const QString number = OldPassportNumber(F.OldPasNum, TZIdCheckFields::fOldPasNum);
        text += QStringLiteral("OR(OldPasSer1=%1)AND(OldPasSer2=").arg(series) + ZQuotedSQL(F.OldPasSer2)
                + QStringLiteral(")AND(OldPasNum=") + number + QLatin1Char(')');
    }
    if (HasDigit(F.NewPas)) {
        const QStringList g = NewPassportGroups(F.NewPas, TZIdCheckFields::fNewPas);
        text += QStringLiteral("OR(NewPasSer1=") + ZQuotedSQL(g.at(0)) + QStringLiteral(")AND(NewPasSer2=")
                + ZQuotedSQL(g.at(1)) + QStringLiteral(")AND(NewPasNum=") + g.at(2) + QLatin1Char(')');
    }
    const QString insurance = InsuranceDigits(F.InsuranceNum, TZIdCheckFields::fInsuranceNum);
    if (!insurance.isEmpty())
        text += QStringLiteral("OR(InsuranceNum=") + ZQuotedSQL(insurance) + QLatin1Char(')');
    // The whole OR list is put in parentheses, so that the exclusion of APatientCD applies to
    // every alternative and the card never matches itself.
    return QLatin1Char('(') + text + QStringLiteral(") AND NOT (CD=%1)").arg(APatientCD);
}
