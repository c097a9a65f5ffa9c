/*
 * Implements the criteria of the query templates and the SQL helpers they use. Each TZID_QT keeps
 * a checked flag and a "no value" flag, and the vocabulary subclasses add a list of chosen codes.
 * A criterion is written to a compact byte string and read back through TZQTReader. It is edited
 * in a form, where its codes are copied into a vocabulary tree, the host edits them and they are
 * read back. It also gives display text and a WHERE fragment over its column. The free functions
 * build SQL for ages, days, weeks and age groups between two stored day-count dates.
 */
#include "queries_reports/ZQueries.h"
#include "codec/ZSystem.h"
#include "foundation/IZVocHost.h"
#include "foundation/TZCheckedVocTree.h"
#include "foundation/TZCustomVocHT.h"
#include "foundation/TZSVoc.h"
#include "foundation/TZVocabulary.h"
#include "platform/core/AnsiText.h"
#include "platform/core/TZVarArray.h"
#include "queries_reports/TZQueryTmp.h"
#include "session/ZGlobProc.h"
#include <algorithm>

namespace {

// Line break placed between SQL pieces and display lines.
const QString CRLF = QStringLiteral("\r\n");
// Six-space prefix of every display line, matching the width 6 passed to GetTextOfCodes.
const QString Indent = QStringLiteral("      ");

// A column as a date: the day count added to the base date.
QString AsDate(const QString &column)
{
    return column + QStringLiteral(" + CAST('15.04.1960' AS DATE)");
}

// Joins codes with bare commas, e.g. {3,7} gives "3,7", for use inside IN(...).
QString CodeList(const QList<qint32> &codes)
{
    QStringList texts;
    for (qint32 cd : codes)
        texts.append(QString::number(cd));
    return texts.join(QLatin1Char(','));
}

// Restores a criterion's column after a fragment on another alias.
class TFieldNameSwap
{
public:
    // Holds a reference to the field, so the swap must not outlive the criterion; the destructor
    // restores the column even when the SQL builder throws.
    TFieldNameSwap(QString &field, const QString &replacement) : FField(field), FSaved(field) { FField = replacement; }
    ~TFieldNameSwap() { FField = FSaved; }

private:
    QString &FField;
    QString FSaved;
};

} // namespace

// ---- SQL over two stored dates

QString GetSQL_Age(const QString &X, const QString &Y)
{
    // Whole calendar years between the two dates; the IIF below subtracts one when the later date
    // falls before the anniversary.
    const QString diff =
        QStringLiteral("DateDiff(YEAR,") + CRLF + AsDate(X) + QLatin1Char(',') + CRLF + AsDate(Y) + CRLF;
    // Without a birth date (-32767) there is no age: not the age of someone
    // born in 1870.
    return QStringLiteral("IIF(") + X + QStringLiteral(" > -32767 AND ") + X + QStringLiteral(" <= ") + Y
           + QLatin1Char(',') + CRLF + QStringLiteral("IIF(") + CRLF + QLatin1Char('(') + CRLF
           + QStringLiteral("EXTRACT(MONTH FROM ") + AsDate(X) + QStringLiteral(") <") + CRLF
           + QStringLiteral("EXTRACT(MONTH FROM ") + AsDate(Y) + QLatin1Char(')') + CRLF + QLatin1Char(')') + CRLF
           + QStringLiteral("OR") + CRLF + QLatin1Char('(') + CRLF + QLatin1Char('(') + CRLF
           + QStringLiteral("EXTRACT(MONTH FROM ") + AsDate(X) + QStringLiteral(") =") + CRLF
           + QStringLiteral("EXTRACT(MONTH FROM ") + AsDate(Y) + QLatin1Char(')') + CRLF + QLatin1Char(')') + CRLF
           + QStringLiteral("AND") + CRLF + QStringLiteral("(EXTRACT(DAY FROM ") + AsDate(X) + QStringLiteral(") <=")
           + CRLF + QStringLiteral("EXTRACT(DAY FROM ") + AsDate(Y) + QLatin1Char(')') + CRLF + QLatin1Char(')') + CRLF
           + QStringLiteral("),") + CRLF + diff + QStringLiteral("),") + CRLF + diff + QStringLiteral(") - 1") + CRLF
           + QStringLiteral("), -32767)");
}

// Only a strictly earlier X gives a day count; equal or later dates give -32767.
QString GetSQL_Days(const QString &X, const QString &Y)
{
    return QStringLiteral("IIF(") + X + QStringLiteral(" < ") + Y + QLatin1Char(',') + CRLF
           + QStringLiteral("DateDiff(DAY,") + CRLF + AsDate(X) + QLatin1Char(',') + CRLF + AsDate(Y) + CRLF
           + QStringLiteral("),") + CRLF + QStringLiteral("-32767)");
}

// Counts started weeks from zero: 7 days gives (7-1)/7 = 0, 8 days gives 1, 14 gives 1, 15 gives
// 2.
QString GetSQL_Weeks(const QString &X, const QString &Y)
{
    return QStringLiteral("IIF(") + X + QStringLiteral(" < ") + Y + QLatin1Char(',') + CRLF
           + QStringLiteral("TRUNC((DateDiff(DAY,") + CRLF + AsDate(X) + QLatin1Char(',') + CRLF + AsDate(Y) + CRLF
           + QStringLiteral(") - 1)/7),") + CRLF + QStringLiteral("-32767)");
}

QString GetSQL_AgeGroup(const QString &X, const QString &Y)
{
    // Five-year groups counted from 1, capped at 18: age 4 gives 0+1 = 1, age 23 gives 4+1 = 5,
    // age 90 gives 18. These match the runs printed by TZID_QT_TZSVoc_Age::AgeText.
    return QStringLiteral("MINVALUE(((") + GetSQL_Age(X, Y) + QStringLiteral(") / 5) + 1, 18)");
}

// Makes an SQL string literal by doubling quotes, e.g. O'Neil becomes 'O''Neil'.
QString ZSQLString(const QString &text)
{
    QString doubled = text;
    doubled.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + doubled + QLatin1Char('\'');
}

// ---- reader

TZQTReader::TZQTReader(const QByteArray &bytes, const char *routine) : FBytes(bytes), FRoutine(routine) {}

// Every read past the end of the data ends here, so a truncated template string stops parsing with
// one message naming the routine.
void TZQTReader::RaiseBroken() const
{
    // Damaged stored data are refused like bad input: the window that reads
    // them stays usable and the program goes on.
    throw EZInputError(
        QStringLiteral("Ошибка в процедуре %1: данные шаблона запроса повреждены!").arg(QLatin1String(FRoutine)));
}

// Reads n bytes, low byte first, from a position counted from 1. With 4 bytes at position 1 and n
// = 4, 1+4-1 = 4 is not past the end, and the read succeeds.
quint32 TZQTReader::Read(int n)
{
    if (FPosition + n - 1 > FBytes.size())
        RaiseBroken();
    quint32 value = 0;
    for (int i = 0; i < n; ++i)
        value |= quint32(quint8(FBytes[FPosition - 1 + i])) << (8 * i);
    FPosition += n;
    return value;
}

// Sign-extends one- and two-byte values, e.g. 0xFFFF read with n = 2 gives -1; four bytes are
// taken as they are.
qint32 TZQTReader::ReadSigned(int n)
{
    const quint32 value = Read(n);
    if (n == 2)
        return qint16(quint16(value));
    if (n == 1)
        return qint8(quint8(value));
    return qint32(value);
}

QByteArray TZQTReader::ReadRaw(int n)
{
    if (n < 0 || FPosition + n - 1 > FBytes.size())
        RaiseBroken();
    const QByteArray part = FBytes.mid(FPosition - 1, n);
    FPosition += n;
    return part;
}

// A string preceded by its one-byte length, so it holds at most 255 bytes.
QByteArray TZQTReader::ReadZ1()
{
    return ReadRaw(int(Read(1)));
}

// ---- TZID_QT

TZID_QT::TZID_QT(TZCustomTmp *customTmp, const QString &fieldName, IZID_QT_Editor *form, const QVariant &nullValue)
    : FZCustomTmp(customTmp), FForm(form), FZFieldName(fieldName), FZNullValue(nullValue)
{}

TZID_QT::~TZID_QT() = default;

void TZID_QT::Clear()
{
    FZIsChecked = false;
    FZNotValue = false;
}

// The editor form is optional: without one the result is mrNone and the text is left alone.
TModalResult TZID_QT::DoActivate(bool allowEditChecked, bool allowEditNotValue)
{
    FZValuesModified = false;
    FSuppInfo = TZID_QT_SuppInfo::GetSuppInfo(FZIsChecked, FZNotValue, allowEditChecked, allowEditNotValue, true);
    const TModalResult result = FForm ? FForm->ZActivate(*this, FSuppInfo) : mrNone;
    if (result == mrOk)
        ReloadText(allowEditChecked);
    return result;
}

// Layout: checked byte (0 ends the data), not-value byte, then the subclass body when more than
// two bytes are present. With apply false nothing changes, so the pass only validates.
void TZID_QT::ReadString(const QByteArray &text, bool apply)
{
    if (apply)
        Clear();
    if (text.isEmpty())
        return;
    TZQTReader reader(text, "TZID_QT.LoadFromString");
    if (reader.Read(1) == 0)
        return;
    const bool notValue = reader.Read(1) != 0;
    if (apply) {
        FZIsChecked = true;
        FZNotValue = notValue;
    }
    if (text.size() > 2)
        ReadBody(reader, apply);
}

// Parses once without applying, so damaged data throw before Clear wipes the current state. A
// single byte 1 fails on the second flag read, because position 2 is past a 1-byte string.
void TZID_QT::LoadFromString(const QByteArray &text)
{
    ReadString(text, false);
    ReadString(text, true);
}

void TZID_QT::CheckString(const QByteArray &text)
{
    ReadString(text, false);
}

// An unchecked criterion is stored as an empty string, which ReadString treats as "nothing set".
QByteArray TZID_QT::GetDataAsString() const
{
    if (!FZIsChecked)
        return {};
    QByteArray text;
    text += char(1);
    text += char(FZNotValue ? 1 : 0);
    if (!IsEmpty())
        WriteBody(text);
    return text;
}

QString TZID_QT::GetDataText(bool)
{
    return {};
}

bool TZID_QT::IsEmpty() const
{
    return !FZNotValue;
}

// Swaps the alias in front of the first dot, e.g. "A.SEX" with alias "B" gives "B.SEX"; a name
// without a dot becomes the alias alone. The result is built before the swap's destructor restores
// the name.
QString TZID_QT::GetSQL_WHERE_OfAlias(const QString &alias)
{
    const qsizetype dot = FZFieldName.indexOf(QLatin1Char('.'));
    TFieldNameSwap swap(FZFieldName, alias + FZFieldName.mid(dot < 0 ? FZFieldName.size() : dot));
    return GetSQL_WHERE();
}

void TZID_QT::EmptyAndChecked()
{
    Clear();
    FZIsChecked = true;
}

// Only a criterion holding no value is refused, with the node's text from the vocabulary; an ID
// missing from the vocabulary raises a runtime error instead.
TZResult TZID_QT::CheckData(const QByteArray &nodeId, const TZVocabulary &voc) const
{
    if (!IsEmpty())
        return {};
    TZVocNode *node = voc.Voc().FindNodeID(nodeId);
    if (!node)
        throw EZRuntimeError(QStringLiteral("Ошибка в процедуре TZID_QT.CheckData"), 1);
    return TZResult::Refused(QStringLiteral("Не заполнена графа  \"%1\"").arg(voc.Voc().GetNodeText(node)));
}

void TZID_QT::ReloadText(bool showEmpty)
{
    if (FZCustomTmp)
        FZCustomTmp->ReloadText(showEmpty, nullptr);
}

// Compares before assigning, so MarkModified is told whether the not-value flag actually changed.
void TZID_QT::LoadFlags(bool isChecked, bool notValue)
{
    FZIsChecked = isChecked;
    MarkModified(notValue != FZNotValue);
    FZNotValue = notValue;
}

QString TZID_QT::NullValueText() const
{
    // The null value as an integer; a value that does not convert gives "0", as
    // QVariant::toLongLong does.
    return QString::number(FZNullValue.toLongLong());
}

// ---- TZID_QT_CustomVoc

TZID_QT_CustomVoc::TZID_QT_CustomVoc(TZCustomTmp *customTmp, const QString &fieldName, IZVocHost *form,
                                     const QVariant &nullValue, bool allowSelectAll, TZVocMode vocMode,
                                     TZSortType sortTypeOfSelected)
    : TZID_QT(customTmp, fieldName, nullptr, nullValue),
      FVocHost(form),
      FZVocMode(vocMode),
      FZAllowSelectAll(allowSelectAll),
      FSortTypeOfSelected(sortTypeOfSelected)
{}

void TZID_QT_CustomVoc::Clear()
{
    TZID_QT::Clear();
    FCodes.clear();
}

// Checked with no codes and no not-value counts as empty, which both CheckData and GetDataAsString
// rely on.
bool TZID_QT_CustomVoc::IsEmpty() const
{
    return FCodes.isEmpty() && !FZNotValue;
}

QString TZID_QT_CustomVoc::GetDataText(bool showEmpty)
{
    if (IsEmpty())
        return showEmpty ? Indent + QStringLiteral("...") : QString();
    if (FZNotValue)
        return Indent + QStringLiteral("значение не введено");
    return GetTextOfCodes();
}

QString TZID_QT_CustomVoc::NotValueSQL() const
{
    // Rows that store the null value and rows with SQL NULL both count as "no value", e.g.
    // ((A.SEX=-1)OR(A.SEX IS NULL)).
    return QStringLiteral("((%1=%2)OR(%1 IS NULL))").arg(FZFieldName, NullValueText());
}

QString TZID_QT_CustomVoc::CodesSQL(const QList<qint32> &codes) const
{
    if (codes.size() == 1)
        return QStringLiteral("(%1=%2)").arg(FZFieldName).arg(codes.first());
    return QStringLiteral("(%1 IN(%2))").arg(FZFieldName, CodeList(codes));
}

void TZID_QT_CustomVoc::SortCodes()
{
    std::sort(FCodes.begin(), FCodes.end());
}

// Not-value wins over any codes. Sorting rewrites FCodes in place, so later saves and texts see
// the sorted order.
QString TZID_QT_CustomVoc::GetSQL_WHERE()
{
    if (FZNotValue)
        return NotValueSQL();
    if (FCodes.isEmpty())
        return {};
    if (FCodes.size() > 1)
        SortCodes();
    return CodesSQL(FCodes);
}

void TZID_QT_CustomVoc::LoadFromCodes(const QList<qint32> &codes)
{
    Clear();
    FCodes = codes;
    FZIsChecked = true;
    ReloadText(true);
}

// A variant array of 4-byte integers bounded 0..n-1; no codes gives a null QVariant.
QVariant TZID_QT_CustomVoc::GetDataAsOleVariant() const
{
    if (FCodes.isEmpty())
        return {};
    TZVarArray array;
    array.ElemType = TZVarArray::varInteger;
    array.Bounds = {{0, qint32(FCodes.size()) - 1}};
    for (qint32 cd : FCodes)
        ZAppendValueBytes(array.Data, quint32(cd), 4);
    return QVariant::fromValue(array);
}

// A two-byte count, then two bytes per code; with no codes nothing is written, which matches
// ReadBody only being reached when the string is longer than two bytes.
void TZID_QT_CustomVoc::WriteBody(QByteArray &text) const
{
    if (FCodes.isEmpty())
        return;
    ZAppendValueBytes(text, quint32(FCodes.size()), 2);
    for (qint32 cd : FCodes)
        ZAppendValueBytes(text, quint32(cd), 2);
}

// Codes are collected in a local list and assigned only when applying, so the checking pass leaves
// FCodes untouched; codes come back unsigned, 0 to 65535.
void TZID_QT_CustomVoc::ReadBody(TZQTReader &reader, bool apply)
{
    const quint32 count = reader.Read(2);
    QList<qint32> codes;
    codes.reserve(qsizetype(qMin<quint32>(count, 65535)));
    for (quint32 i = 0; i < count; ++i)
        codes.append(qint32(reader.Read(2)));
    if (apply)
        FCodes = codes;
}

// The host may change both the codes and the flags, so after OK the flags are decoded from the
// info word the host returns. The tree's checks are cleared whatever the result, so the next
// criterion using the tree starts clean.
TModalResult TZID_QT_CustomVoc::ActivateHost(TZCheckedVocTree &voc, bool allowEditChecked, bool allowEditNotValue)
{
    FSuppInfo = TZID_QT_SuppInfo::GetSuppInfo(FZIsChecked, FZNotValue, allowEditChecked, allowEditNotValue,
                                              FZAllowSelectAll, FZVocMode, true);
    const TModalResult result = FVocHost ? FVocHost->ZActivateExt(voc, FSuppInfo) : mrNone;
    if (result == mrOk) {
        LoadCodesFromVoc();
        FSuppInfo = FVocHost->ZGetSuppInfo(FSuppInfo);
        const TZID_QT_SuppInfo word = TZID_QT_SuppInfo::FromInteger(FSuppInfo);
        LoadFlags(word.Flag(TZID_QT_SuppInfo::IsChecked), word.Flag(TZID_QT_SuppInfo::NotValue));
    }
    voc.ClearChecked_();
    if (result == mrOk)
        ReloadText(allowEditChecked);
    return result;
}

// ---- small vocabularies

TZID_QT_TZSVoc::TZID_QT_TZSVoc(TZCustomTmp *customTmp, const QString &fieldName, IZVocHost *form, TZSVoc *svoc,
                               const QVariant &nullValue, TZCheckedVocTree *vocSTVoc, bool isReturn,
                               bool allowSelectAll, TZVocMode vocMode, TZSortType sortTypeOfSelected)
    : TZID_QT_CustomVoc(customTmp, fieldName, form, nullValue, allowSelectAll, vocMode, sortTypeOfSelected),
      FSVoc(svoc),
      FZVocSTVoc(vocSTVoc),
      FIsReturn(isReturn)
{}

TModalResult TZID_QT_TZSVoc::DoActivate(bool allowEditChecked, bool allowEditNotValue)
{
    FZValuesModified = false;
    // The choice list is reloaded from this criterion's vocabulary and codes on every activation
    // because it is passed in from outside and may hold another vocabulary's items.
    FZVocSTVoc->LoadZSVocToZSTVoc(*FSVoc, tvNone);
    FZVocSTVoc->LoadCheckedObjectsFromSVocList(FCodes);
    return ActivateHost(*FZVocSTVoc, allowEditChecked, allowEditNotValue);
}

void TZID_QT_TZSVoc::LoadCodesFromVoc()
{
    const QList<qint32> oldCodes = FCodes;
    FZVocSTVoc->LoadCheckedObjectsToSVocList(FCodes);
    MarkModified(!ZIsEqualLists(oldCodes, FCodes));
}

QString TZID_QT_TZSVoc::GetTextOfCodes()
{
    return FSVoc->GetTextOfCodes(FCodes, tvDefault, true, FIsReturn, 6);
}

// Choosing every item of the vocabulary is returned as null, the same as having no filter.
QVariant TZID_QT_TZSVoc::GetDataAsOleVariant_AllAsNull() const
{
    if (FCodes.size() == FSVoc->ItemCount())
        return {};
    return GetDataAsOleVariant();
}

// A bit-set column: the row matches only when every bit of the mask is set. Mask 5 with value 7
// gives AND 5, XOR 0, a match; value 4 gives AND 4, XOR 1, no match.
QString TZID_QT_TZSTVoc::GetSQL_WHERE()
{
    if (FZNotValue)
        return NotValueSQL();
    if (FCodes.isEmpty())
        return {};
    const QString w = QString::number(FZVocSTVoc->GetWValueOfCodes(FCodes));
    return QStringLiteral("(BIN_XOR(BIN_AND(%1, %2), %2) = 0)").arg(FZFieldName, w);
}

// One line per chosen item, joined by " и"; with nothing chosen only the rich-edit view shows a
// placeholder.
void TZID_QT_TZSTVoc::AddTextLines(TZQT_TextAsStringList &lines, bool forRichEdit) const
{
    if (FCodes.isEmpty()) {
        if (forRichEdit)
            lines.Add(Indent + QStringLiteral("..."), 1);
        return;
    }
    for (qsizetype i = 0; i < FCodes.size(); ++i) {
        lines.Add(Indent + FSVoc->GetItemTextOfOutCd(FCodes[i]), 1);
        if (i + 1 < FCodes.size())
            lines.Add(QStringLiteral(" и"), 2);
    }
}

// Plain text without tree formatting or indent, as used for data output.
QString TZID_QT_TZSVoc_Ext::GetTextOfData()
{
    return FSVoc->GetTextOfCodes(FCodes, tvNone, true, false, 0);
}

// Prints runs of consecutive groups as age ranges; group g covers g*5-5 to g*5-1 and group 18
// stays open. Codes {1,2,3,5,18} give "0-14, 20-24, 85-". Codes outside 1..18 are skipped.
QString TZID_QT_TZSVoc_Age::AgeText() const
{
    if (FCodes.size() == FSVoc->ItemCount())
        return QStringLiteral("все возрасты");
    QStringList runs;
    int group = 1;
    while (group <= 18) {
        if (!FCodes.contains(group)) {
            ++group;
            continue;
        }
        const int first = group;
        while (group < 18 && FCodes.contains(group + 1))
            ++group;
        QString run = QString::number(first * 5 - 5) + QLatin1Char('-');
        if (group < 18)
            run += QString::number(group * 5 - 1);
        runs.append(run);
        ++group;
    }
    return runs.join(QStringLiteral(", "));
}

QString TZID_QT_TZSVoc_Age::GetTextOfCodes()
{
    return Indent + AgeText();
}

QString TZID_QT_TZSVoc_Age::GetTextOfData()
{
    return AgeText();
}

// ---- tree vocabularies

TZID_QT_TZVocabulary::TZID_QT_TZVocabulary(TZCustomTmp *customTmp, const QString &fieldName, IZVocHost *form,
                                           TZCheckedVocTree *voc, const QVariant &nullValue, bool allowSelectAll,
                                           TZVocMode vocMode, TZSortType sortTypeOfSelected)
    : TZID_QT_CustomVoc(customTmp, fieldName, form, nullValue, allowSelectAll, vocMode, sortTypeOfSelected),
      FVoc(voc),
      FZVocMode_Basic(vocMode)
{}

// Marks the stored codes in the tree before the host shows it; ActivateHost reads them back and
// clears the tree.
TModalResult TZID_QT_TZVocabulary::DoActivate(bool allowEditChecked, bool allowEditNotValue)
{
    FZValuesModified = false;
    FVoc->LoadCheckedObjectsFromList(FCodes);
    return ActivateHost(*FVoc, allowEditChecked, allowEditNotValue);
}

void TZID_QT_TZVocabulary::LoadCodesFromVoc()
{
    const QList<qint32> oldCodes = FCodes;
    FVoc->LoadCheckedObjectsToList(FCodes, FSortTypeOfSelected);
    MarkModified(!ZIsEqualLists(oldCodes, FCodes));
}

QString TZID_QT_TZVocabulary::GetTextOfCodes()
{
    return FVoc->GetTextOfCodes(FCodes, tvDefault, true, true, 6, false);
}

// A chosen node with children is replaced by the codes AddCodesOfChildrenToList gives for its
// children, and its own code is left out. Choosing group 10 with children 11 and 12, plus leaf 5,
// gives IN(5,11,12).
QString TZID_QT_TZVocabulary::GetSQL_WHERE()
{
    if (FZNotValue)
        return NotValueSQL();
    if (FCodes.isEmpty())
        return {};
    SortCodes();
    QList<qint32> leaves;
    for (qint32 cd : std::as_const(FCodes)) {
        const TZVocNode *node = FVoc->GetNodeOfCd(cd);
        if (node && node->HasChildren())
            TZVocTree::AddCodesOfChildrenToList(node, leaves);
        else
            leaves.append(cd);
    }
    std::sort(leaves.begin(), leaves.end());
    return CodesSQL(leaves);
}

void TZID_QT_TZVocabulary::ClearChecked()
{
    FVoc->ClearChecked();
    Clear();
}

// Drops any code that has one of the chosen codes among its ancestors, testing against the
// selection as it was before removal. {10,11,5}, where 10 is the parent of 11, becomes {10,5} and
// returns true.
bool TZID_QT_TZVocabulary::ClearSelectedChildren()
{
    const QList<qint32> codes = FCodes;
    const qsizetype before = FCodes.size();
    FCodes.removeIf([&](qint32 cd) {
        const TZVocNode *node = FVoc->GetNodeOfCd(cd);
        for (const TZVocNode *up = node ? node->Parent() : nullptr; up; up = up->Parent())
            if (codes.contains(TZVocTree::GetCdOfNode(up)))
                return true;
        return false;
    });
    return FCodes.size() != before;
}

// Switches between vmFullChoiceNoChildren and the mode given at construction; the
// FZIsDefaultZVocMode flag keeps repeated calls from changing anything.
void TZID_QT_TZVocabulary::SetZIsDefaultZVocMode(bool value)
{
    if (value == FZIsDefaultZVocMode)
        return;
    FZIsDefaultZVocMode = value;
    FZVocMode = value ? vmFullChoiceNoChildren : FZVocMode_Basic;
}

QString TZID_QT_TZVocabulary_Ext::GetTextOfData()
{
    return FVoc->GetTextOfCodes(FCodes, tvNone, true, false, 0, false);
}

// An index outside the list looks up code -1.
QString TZID_QT_TZVocabulary_Ext::GetTextOfItem(int itemIndex) const
{
    return FVoc->GetNodeTextOfCD(FCodes.value(itemIndex, -1), tvNone);
}

QString TZID_QT_TZVocabulary_Ext::GetDataTextOfItem(int itemIndex) const
{
    return FVoc->GetDataTextOfCd(FCodes.value(itemIndex, -1));
}

QString TZID_QT_TZVocabulary_Ext::GetDataTextExtOfItem(int itemIndex) const
{
    return FVoc->GetDataTextExtOfCd(FCodes.value(itemIndex, -1));
}

TZVocNode *TZID_QT_TZVocabulary_Ext::GetNodeOfItem(int itemIndex) const
{
    return FVoc->GetNodeOfCd(FCodes.value(itemIndex, -1));
}

TZID_QT_TZVocabulary_Terr::TZID_QT_TZVocabulary_Terr(TZCustomTmp *customTmp, const QString &fieldName, IZVocHost *form,
                                                     TZCheckedVocTree *voc, const QVariant &nullValue,
                                                     bool allowSelectAll, TZVocMode vocMode,
                                                     TZSortType sortTypeOfSelected, bool isUserArea)
    : TZID_QT_TZVocabulary_Ext(customTmp, fieldName, form, voc, nullValue, allowSelectAll, vocMode, sortTypeOfSelected),
      FIsUserArea(isUserArea)
{}

// The "whole region" text needs every node chosen and, here but not in GetTextOfData, a criterion
// that is not the user area.
QString TZID_QT_TZVocabulary_Terr::GetTextOfCodes()
{
    if (FCodes.size() == FVoc->Count() && !FIsUserArea)
        return Indent + QStringLiteral("весь регион и все районы");
    return TZID_QT_TZVocabulary_Ext::GetTextOfCodes();
}

QString TZID_QT_TZVocabulary_Terr::GetTextOfData()
{
    if (FCodes.size() == FVoc->Count())
        return QStringLiteral("весь регион и все районы");
    return TZID_QT_TZVocabulary_Ext::GetTextOfData();
}

bool TZID_QT_TZVocabulary_F7::AllChosen() const
{
    return FCodes.size() == FVoc->Count();
}

QString TZID_QT_TZVocabulary_F7::GetTextOfCodes()
{
    if (AllChosen())
        return Indent + QStringLiteral("все локализации");
    return FVoc->GetTextOfCodes(FCodes, tvDefault, true, true, 6, UseDataText());
}

QString TZID_QT_TZVocabulary_F7::GetTextOfData()
{
    if (AllChosen())
        return QStringLiteral("все локализации");
    return FVoc->GetTextOfCodes(FCodes, tvNone, true, false, 0, UseDataText());
}

TZID_QT_TZVoc_RU_ZRef::TZID_QT_TZVoc_RU_ZRef(TZCustomTmp *customTmp, const QString &fieldName, IZVocHost *form,
                                             TZVoc_RU_ZRef *voc, const QVariant &nullValue, bool allowSelectAll,
                                             TZVocMode vocMode, TZSortType sortTypeOfSelected)
    : TZID_QT_TZVocabulary(customTmp, fieldName, form, voc, nullValue, allowSelectAll, vocMode, sortTypeOfSelected),
      FRUVoc(voc)
{}

// The value comes from ZDATA by the patient's DBCD and CD, so the outer query must name the
// patient table A. A patient without a row gives -1, which not-value and the code list are matched
// against. FZFieldName is not used here.
QString TZID_QT_TZVoc_RU_ZRef::GetSQL_WHERE()
{
    const QString value = QStringLiteral("(SELECT FIRST 1 ZVALUE FROM ZDATA AS Z WHERE (Z.DBCD=A.DBCD)AND(A.CD=Z.CD)"
                                         "AND(Z.REFCD=%1))")
                              .arg(FRUVoc->ZRefCD());
    const QString patientValue = QStringLiteral("IIF((%1 IS NULL), -1, %1)").arg(value);
    if (FZNotValue)
        return QStringLiteral("((%1) IN (%2))").arg(patientValue, NullValueText());
    if (FCodes.isEmpty())
        return {};
    SortCodes();
    return QStringLiteral("((%1) IN (%2))").arg(patientValue, CodeList(FCodes));
}
