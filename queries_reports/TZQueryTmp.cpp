/*
 * Keeps a query template as criteria bound to the nodes of a working copy of the main item tree,
 * stores it to and loads it from a byte string, shows it as text, and turns it into SQL join and
 * where text. LoadZVocFromMainZVoc refills the working tree from the main tree. Every load, text
 * and SQL step then walks the working tree's nodes in tree order and takes each node's criterion
 * from its item's info. GetSQL_JOIN_WHERE loads a stored string and marks in FZIsInfo each table
 * that a filled criterion uses. It collects the where conditions of the requested tables, and only
 * then writes the joins, because which tables are joined and how depends on those marks. Each
 * table's alias letter, number, name and key column come from one table, and a table's number is
 * its bit in the quint16 table sets.
 */
#include "queries_reports/TZQueryTmp.h"
#include "codec/ZStringProc.h"
#include "codec/ZSystem.h"
#include "foundation/TZCheckedVocTree.h"
#include "platform/core/AnsiText.h"
#include "queries_reports/TZID_QT_CustomInterval.h"
#include <QTextCursor>
#include <QTextEdit>
#include <memory>
#include <typeinfo>

namespace {

// Ends every join text, so each JOIN stands on a line of its own.
const QString CRLF = QStringLiteral("\r\n");

// One table of the query: its alias letter in the SQL, its number (the bit it takes in a table
// set), its table name and the column that keys it to the patient.
struct TFileRow
{
    char Letter;
    qint32 Number;
    const char *Name;
    const char *KeyFieldName;
};

// Numbers run from 0 to 13, so every table fits the 16 bits that InSet tests; GetFileInfo looks
// letters up here.
constexpr TFileRow FileRows[] = {
    {'A', 0, "Id", "CD"},           {'B', 1, "Patient", "CD"},         {'C', 2, "Ds", "PatientCD"},
    {'D', 3, "Oper", "PatientCD"},  {'E', 4, "Ray", "PatientCD"},      {'F', 5, "Chem", "PatientCD"},
    {'G', 6, "Horm", "PatientCD"},  {'H', 7, "Prep", "PatientCD"},     {'I', 8, "Obs", "PatientCD"},
    {'J', 9, "ObsDs", "PatientCD"}, {'K', 10, "Hosp", "PatientCD"},    {'Z', 11, "ZData", "CD"},
    {'L', 12, "ZIGX", "PatientCD"}, {'M', 13, "ZIGXRES", "PatientCD"},
};

// For a letter missing from FileRows this is the number of a default-constructed TZFileInfo.
qint32 NumberOf(char letter)
{
    return GetFileInfo(QLatin1Char(letter)).Number;
}

// A table keyed to the patient (B, C, I, K).
QString PatientJoin(char letter)
{
    // For 'C' this gives "JOIN Ds AS C ON (A.DBCD=C.DBCD)AND(A.CD=C.PatientCD)", so alias A must
    // already be in the query.
    const TZFileInfo info = GetFileInfo(QLatin1Char(letter));
    const QString x = QString(QLatin1Char(letter));
    return QStringLiteral("JOIN %1 AS %2 ON (A.DBCD=%2.DBCD)AND(A.CD=%2.%3)").arg(info.Name, x, info.KeyFieldName)
           + CRLF;
}

// A table under a diagnosis (D, E, F, G, L): through the diagnosis, or
// straight to the patient.
QString DsJoin(char letter, bool throughDs)
{
    const TZFileInfo info = GetFileInfo(QLatin1Char(letter));
    const QString x = QString(QLatin1Char(letter));
    // For 'D' the first form gives "JOIN Oper AS D ON
    // (C.DBCD=D.DBCD)AND(C.PatientCD=D.PatientCD)AND(C.DsCD=D.DsCD)", which needs C joined earlier
    // in the text.
    if (throughDs)
        return QStringLiteral("JOIN %1 AS %2 ON (C.DBCD=%2.DBCD)AND(C.PatientCD=%2.PatientCD)AND(C.DsCD=%2.DsCD)")
                   .arg(info.Name, x)
               + CRLF;
    return QStringLiteral("JOIN %1 AS %2 ON (A.DBCD=%2.DBCD)AND(A.CD=%2.PatientCD)").arg(info.Name, x) + CRLF;
}

// Drugs of a chemotherapy (F, type 3) or hormone therapy (G, type 4) course.
QString PrepJoin(const QString &alias, char course)
{
    // For alias "H_F" and 'F' the join ends "AND(F.ChemCD=H_F.CourseCD)AND(H_F.CourseTP=3)", so
    // the course alias must be joined before it.
    const QString courseKey = course == 'F' ? QStringLiteral("ChemCD") : QStringLiteral("HormCD");
    const QString courseTp = course == 'F' ? QStringLiteral("3") : QStringLiteral("4");
    return QStringLiteral("JOIN Prep AS %1 ON (%2.DBCD=%1.DBCD)AND(%2.PatientCD=%1.PatientCD)AND(%2.%3=%1.CourseCD)"
                          "AND(%1.CourseTP=%4)")
               .arg(alias, QString(QLatin1Char(course)), courseKey, courseTp)
           + CRLF;
}

// The alias letter a column name begins with.
QChar TableLetter(const QString &fieldName)
{
    // An empty name gives a null QChar, which matches no row, so its table is the default
    // TZFileInfo.
    return fieldName.isEmpty() ? QChar() : fieldName.front();
}

// Tests bit number of the set: with tables 0b101, numbers 0 and 2 are in and 1 is not; numbers
// outside 0..15 are never in.
bool InSet(quint16 tables, qint32 number)
{
    return number >= 0 && number <= 15 && ((tables >> number) & 1);
}

} // namespace

// The lookup is linear, and an unknown letter gives a default-constructed info instead of failing.
TZFileInfo GetFileInfo(QChar letter)
{
    for (const TFileRow &row : FileRows)
        if (letter == QLatin1Char(row.Letter))
            return {row.Number, QLatin1String(row.Name), QLatin1String(row.KeyFieldName)};
    return {};
}

// Numbers outside the flags' range are ignored, so the default number of an unknown table cannot
// write past the end.
void TZIsInfo::SetUsed(int number)
{
    if (number >= 0 && number < FZValues.size())
        FZValues[number] = true;
}

// ---- TZCustomTmp

TZCustomTmp::TZCustomTmp(TZCheckedVocTree *vocMain, TZCheckedVocTree *voc, QTextEdit *richEdit)
    : FZVocMain(vocMain), FZVoc(voc), FZRichEdit(richEdit)
{}

// The call is qualified, so it runs this class's Clear even where a derived class overrides it.
TZCustomTmp::~TZCustomTmp()
{
    TZCustomTmp::Clear();
}

void TZCustomTmp::Clear()
{
    FIsRootNodes.clear();
    if (FZVocMain)
        FZVocMain->ClearDataInfoRef();
}

// Null for a null node, or when the item's info is not a TZID_QT.
TZID_QT *TZCustomTmp::Criterion(const TZVocNode *node)
{
    return node ? dynamic_cast<TZID_QT *>(node->Data()->Info()) : nullptr;
}

// Binds a criterion object to the main tree's node with this ID; an unknown ID throws
// EZRuntimeError with code 1 and binds nothing.
void TZCustomTmp::AddItem(const QByteArray &vocItemId, TZID_QT *object)
{
    TZVocNode *node = FZVocMain->FindNodeID(vocItemId);
    if (!node)
        throw EZRuntimeError(
            QStringLiteral("Не найден пункт запроса с идентификатором \"%1\"").arg(UnicodeFromAnsi(vocItemId)), 1);
    node->Data()->SetInfo(object, false);
}

// The text is converted to the 8-bit encoding before the search, because the tree is searched in
// that encoding.
void TZCustomTmp::AddItem_FindNodeText(const QString &vocItemText, TZID_QT *object)
{
    TZVocNode *node = FZVocMain->FindNodeText(AnsiFromUnicode(vocItemText));
    if (!node)
        throw EZRuntimeError(
            QStringLiteral("Не найден пункт запроса, в названии которого входит текст \"%1\"").arg(vocItemText), 1);
    node->Data()->SetInfo(object, false);
}

// ClearData runs after the copy, so every criterion of the fresh tree starts unchecked and
// cleared.
void TZCustomTmp::LoadZVocFromMainZVoc()
{
    FZVoc->LoadZVocFromZVoc(*FZVocMain);
    ClearData();
}

void TZCustomTmp::ClearData()
{
    FZVoc->ClearChecked_();
    for (TZVocNode *n = FZVoc->FirstNode(); n; n = FZVoc->NextNode(n))
        if (TZID_QT *criterion = Criterion(n))
            criterion->Clear();
}

// Rebuilds the checked list from leaves only: with useIsEmpty a leaf counts when its criterion
// holds data, otherwise when it is checked.
void TZCustomTmp::LoadCheckedObjects(bool useIsEmpty)
{
    FZVoc->ClearChecked_();
    for (TZVocNode *n = FZVoc->FirstNode(); n; n = FZVoc->NextNode(n)) {
        const TZID_QT *criterion = Criterion(n);
        if (!n->HasChildren() && criterion && (useIsEmpty ? !criterion->IsEmpty() : criterion->IsChecked()))
            FZVoc->AppendChecked(n);
    }
}

// Lines go into the caller's list when one is given, and otherwise into a local list that is then
// shown in the rich edit. Each parent section is written once, tracked by FIsRootNodes. Each
// criterion's name is indented by three spaces with style 0, and its data follows with style 1,
// which LoadTextListToRichEdit shows in bold.
void TZCustomTmp::ReloadText(bool showEmpty, TZQT_TextAsStringList *stringList)
{
    TZQT_TextAsStringList ownLines;
    TZQT_TextAsStringList &lines = stringList ? *stringList : ownLines;
    lines.clear();
    FIsRootNodes.clear();
    for (TZVocNode *n = FZVoc->FirstNode(); n; n = FZVoc->NextNode(n)) {
        TZID_QT *criterion = Criterion(n);
        if (!criterion || !criterion->IsChecked() || (!showEmpty && criterion->IsEmpty()))
            continue;
        const TZVocNode *section = n->Parent();
        if (section && !FIsRootNodes.contains(section)) {
            FIsRootNodes.append(section);
            lines.Add(FZVoc->GetNodeText(section), 0);
        }
        lines.Add(QStringLiteral("   ") + FZVoc->GetNodeText(n) + QLatin1Char(':'), 0);
        // An exact type match: a class derived from TZID_QT_TZSTVoc takes the GetDataText path.
        if (typeid(*criterion) == typeid(TZID_QT_TZSTVoc))
            static_cast<TZID_QT_TZSTVoc *>(criterion)->AddTextLines(lines, !stringList);
        else
            lines.Add(criterion->GetDataText(showEmpty), 1);
    }
    // The edit is only refilled when the lines are not the caller's; updates stay off while it is
    // cleared and refilled.
    if (stringList || !FZRichEdit)
        return;
    FZRichEdit->setUpdatesEnabled(false);
    FZRichEdit->clear();
    LoadTextListToRichEdit(FZRichEdit, lines);
    FZRichEdit->setUpdatesEnabled(true);
}

// A tree with no nodes or no criteria also counts as empty.
bool TZCustomTmp::IsEmpty() const
{
    for (TZVocNode *n = FZVoc->FirstNode(); n; n = FZVoc->NextNode(n))
        if (const TZID_QT *criterion = Criterion(n); criterion && !criterion->IsEmpty())
            return false;
    return true;
}

bool TZCustomTmp::IsChecked() const
{
    for (TZVocNode *n = FZVoc->FirstNode(); n; n = FZVoc->NextNode(n))
        if (const TZID_QT *criterion = Criterion(n); criterion && criterion->IsChecked())
            return true;
    return false;
}

// Walks backwards, so deleting a root does not shift the indices still to be visited.
void TZCustomTmp::DeleteEmptyRoots()
{
    for (int i = FZVoc->RootCount() - 1; i >= 0; --i)
        if (!FZVoc->Root(i)->HasChildren())
            FZVoc->Delete(FZVoc->Root(i));
}

// The next node is taken before the current one is deleted. Unchecked leaves go first, then the
// roots they leave without children.
void TZCustomTmp::DeleteNotCheckedForTwoLevelTree()
{
    TZVocNode *n = FZVoc->FirstNode();
    while (n) {
        TZVocNode *next = FZVoc->NextNode(n);
        const TZID_QT *criterion = Criterion(n);
        if (!n->HasChildren() && !(criterion && criterion->IsChecked()))
            FZVoc->Delete(n);
        n = next;
    }
    DeleteEmptyRoots();
}

void TZCustomTmp::DeleteItems(const QList<qint32> &codes)
{
    TZVocNode *n = FZVoc->FirstNode();
    while (n) {
        TZVocNode *next = FZVoc->NextNode(n);
        if (codes.contains(TZVocTree::GetCdOfNode(n))) {
            // The subtree goes with the node: go on behind it.
            while (next && next->HasAsParent(n))
                next = FZVoc->NextNode(next);
            FZVoc->Delete(n);
        }
        n = next;
    }
    DeleteEmptyRoots();
}

namespace {

// The prefix of an item ID and the number after its first dot (0 when none).
void SplitItemId(const QByteArray &id, QByteArray &prefix, int &number)
{
    // "3.12" gives "3" and 12, while "3" and "3.x" both give 0. So does "3.12.1", because "12.1"
    // does not read as an integer.
    const qsizetype dot = id.indexOf('.');
    prefix = dot < 0 ? id : id.left(dot);
    bool ok = false;
    number = dot < 0 ? 0 : id.mid(dot + 1).toInt(&ok);
    if (!ok)
        number = 0;
}

} // namespace

// The working tree shares its items with the main tree, whose item IDs the
// report dialogs bind their criteria by: a renumbered node therefore gets an
// item of its own, and the main tree keeps its IDs.
TZVocNode *TZCustomTmp::WithOwnItem(TZVocNode *node)
{
    // The copy takes the old node's place and children in their order, and keeps its checked mark.
    // The old node is deleted, so callers must continue from the returned node.
    auto item = std::make_shared<TZVocItemData>();
    item->Assign(node->Data(), true);
    TZVocNode *parent = node->Parent();
    TZVocNode *own = FZVoc->AddChild(parent, item);
    FZVoc->MoveNode(own, parent, node->Index());
    while (node->HasChildren())
        FZVoc->MoveNode(node->FirstChild(), own, own->Count());
    if (FZVoc->CheckedOfNode(node))
        FZVoc->AppendChecked(own);
    FZVoc->Delete(node);
    return own;
}

// Closes gaps in the numbers of neighbouring items with the same prefix. For 5.1, 5.3, 5.4, item
// 5.3 becomes 5.2, and 5.4 then becomes 5.3, because the lowered number becomes the previous one.
// The first node and any node after a prefix change keep their IDs, and MakeQuickItems runs once
// if anything was renumbered.
void TZCustomTmp::RecalcIdItems()
{
    TZVocNode *previous = FZVoc->FirstNode();
    if (!previous)
        return;
    QByteArray previousPrefix;
    int previousNumber = 0;
    SplitItemId(previous->Data()->ID, previousPrefix, previousNumber);
    bool renumbered = false;
    for (TZVocNode *n = FZVoc->NextNode(previous); n; n = FZVoc->NextNode(n)) {
        QByteArray prefix;
        int number = 0;
        SplitItemId(n->Data()->ID, prefix, number);
        if (prefix == previousPrefix && number > previousNumber + 1) {
            number = previousNumber + 1;
            n = WithOwnItem(n);
            TZVocItemData *item = n->Data();
            item->ID = prefix + '.' + QByteArray::number(number);
            FZVoc->SetNodeCaption(n, UnicodeFromAnsi(item->ID + ". " + item->Text));
            renumbered = true;
        }
        previousPrefix = prefix;
        previousNumber = number;
    }
    if (renumbered)
        FZVoc->MakeQuickItems();
}

// ---- TZQueryTmp

TZQueryTmp::TZQueryTmp(TZCheckedVocTree *vocMain, TZCheckedVocTree *voc, QTextEdit *richEdit, TClientDataSet *dataSet,
                       int isInfoCount)
    : TZCustomTmp(vocMain, voc, richEdit),
      FDataSet(dataSet),
      FZIsInfo(isInfoCount),
      FFileNumber_A_Id(NumberOf('A')),
      FFileNumber_B_Patient(NumberOf('B')),
      FFileNumber_C_Ds(NumberOf('C')),
      FFileNumber_D_Oper(NumberOf('D')),
      FFileNumber_E_Ray(NumberOf('E')),
      FFileNumber_F_Chem(NumberOf('F')),
      FFileNumber_G_Horm(NumberOf('G')),
      FFileNumber_H_Prep(NumberOf('H')),
      FFileNumber_I_Obs(NumberOf('I')),
      FFileNumber_J_ObsDs(NumberOf('J')),
      FFileNumber_K_Hosp(NumberOf('K')),
      FFileNumber_L_IGX(NumberOf('L')),
      FFileNumber_M_IGXRES(NumberOf('M'))
{}

// Each checked criterion gives one record: its node code in two bytes, then the criterion's own
// string, wrapped by StringToZ12String; LoadFromString reads these records back.
QByteArray TZQueryTmp::GetDataAsString() const
{
    QByteArray text;
    for (TZVocNode *n = FZVoc->FirstNode(); n; n = FZVoc->NextNode(n)) {
        const TZID_QT *criterion = Criterion(n);
        if (!criterion || !criterion->IsChecked())
            continue;
        QByteArray record;
        ZAppendValueBytes(record, TZVocTree::GetCdOfNode(n), 2);
        record += criterion->GetDataAsString();
        text += StringToZ12String(record);
    }
    return text;
}

// Records are parsed in full before any criterion is touched. Codes with no node, or with no
// criterion, are skipped silently.
void TZQueryTmp::LoadFromString(const QByteArray &text)
{
    struct TRecord
    {
        qint32 CD;
        QByteArray Part;
    };
    QList<TRecord> records;
    TZQTReader reader(text, "TZQueryTmp.LoadFromString");
    while (!reader.AtEnd()) {
        // A one-byte length of 0 means a two-byte length follows. The length counts the two code
        // bytes, so anything under 2 is broken.
        quint32 length = reader.Read(1);
        if (length == 0)
            length = reader.Read(2);
        if (length < 2)
            reader.RaiseBroken();
        const QByteArray bytes = reader.ReadRaw(int(length));
        // The code is read low byte first: bytes 0x2C, 0x01 give 300.
        records.append({qint32(quint8(bytes[0])) | (qint32(quint8(bytes[1])) << 8), bytes.mid(2)});
    }
    // Every part is proved readable before the criteria change.
    for (const TRecord &record : std::as_const(records))
        if (TZID_QT *criterion = Criterion(FZVocMain->GetNodeOfCd(record.CD)))
            criterion->CheckString(record.Part);
    LoadZVocFromMainZVoc();
    for (const TRecord &record : std::as_const(records))
        if (TZID_QT *criterion = Criterion(FZVoc->GetNodeOfCd(record.CD)))
            criterion->LoadFromString(record.Part);
}

// Replaces the working tree with a fresh copy, then marks every leaf criterion empty and checked.
// The result therefore holds a record for every leaf, and the working tree's previous criteria are
// lost.
QByteArray TZQueryTmp::GetDataAsString_Of_EmptyTmp()
{
    LoadZVocFromMainZVoc();
    QByteArray text;
    for (TZVocNode *n = FZVoc->FirstNode(); n; n = FZVoc->NextNode(n)) {
        TZID_QT *criterion = Criterion(n);
        if (n->HasChildren() || !criterion)
            continue;
        criterion->EmptyAndChecked();
        QByteArray record;
        ZAppendValueBytes(record, TZVocTree::GetCdOfNode(n), 2);
        record += criterion->GetDataAsString();
        text += StringToZString(record);
    }
    return text;
}

// Conditions come only from items with MI set whose criteria are checked and filled. A criterion's
// table is marked used even when it is not in the set, and the joins are written after the loop
// because they depend on those marks.
void TZQueryTmp::GetSQL_JOIN_WHERE(const QByteArray &text, quint16 tables, QString &result, bool forPrep)
{
    result.clear();
    LoadFromString(text);
    FZIsInfo.Reset();
    QList<TCondition> conditions;
    for (TZVocNode *n = FZVoc->FirstNode(); n; n = FZVoc->NextNode(n)) {
        TZID_QT *criterion = Criterion(n);
        if (!n->Data()->MI || !criterion || !criterion->IsChecked() || criterion->IsEmpty())
            continue;
        const qint32 number = GetFileInfo(TableLetter(criterion->ZFieldName())).Number;
        if (InSet(tables, number))
            conditions.append({criterion, criterion->GetSQL_WHERE()});
        FZIsInfo.SetUsed(number);
        // An age interval also needs the table of its start-date column, so that table is marked
        // as well.
        if (const auto *age = dynamic_cast<const TZID_QT_Interval_Age *>(criterion))
            FZIsInfo.SetUsed(GetFileInfo(TableLetter(age->ZFieldName_Beg())).Number);
    }
    if (!forPrep)
        Corr_SQL_WHERE(conditions);
    QStringList where;
    for (const TCondition &condition : std::as_const(conditions))
        if (!condition.SQL.isEmpty())
            where.append(condition.SQL);
    result = forPrep ? PrepJoins(tables) : PlainJoins(tables);
    // Conditions are concatenated with "AND" and no spaces between them.
    if (!where.isEmpty())
        result += QStringLiteral("WHERE ") + where.join(QStringLiteral("AND"));
}

// Only checked date intervals on MI items that give a period are kept; a second interval on the
// same column replaces the first.
QHash<QString, TZDatePeriod> TZQueryTmp::DatePeriods() const
{
    QHash<QString, TZDatePeriod> periods;
    for (TZVocNode *n = FZVoc->FirstNode(); n; n = FZVoc->NextNode(n)) {
        const auto *dates = dynamic_cast<const TZID_QT_Interval_SDate *>(Criterion(n));
        if (!n->Data()->MI || !dates || !dates->IsChecked())
            continue;
        if (const std::optional<TZDatePeriod> period = dates->Period())
            periods.insert(dates->ZFieldName(), *period);
    }
    return periods;
}

// The first checked, filled vocabulary criterion on A.Sex decides. With NotValue the result is an
// empty list, otherwise its codes; with no such criterion the result is none.
std::optional<QList<qint32>> TZQueryTmp::Sexes() const
{
    for (TZVocNode *n = FZVoc->FirstNode(); n; n = FZVoc->NextNode(n)) {
        const auto *sexes = dynamic_cast<const TZID_QT_CustomVoc *>(Criterion(n));
        if (n->Data()->MI && sexes && sexes->IsChecked() && !sexes->IsEmpty()
            && sexes->ZFieldName() == QLatin1String("A.Sex"))
            return sexes->NotValue() ? QList<qint32>() : sexes->Codes();
    }
    return std::nullopt;
}

// With chemotherapy and hormone therapy both used, or neither but the
// diagnosis, drugs are joined twice (H_F, H_G): the drug condition is then
// written for each alias, joined by AND or OR.
void TZQueryTmp::Corr_SQL_WHERE(QList<TCondition> &conditions) const
{
    const bool chem = Used(FFileNumber_F_Chem);
    const bool horm = Used(FFileNumber_G_Horm);
    QString op;
    if (chem && horm)
        op = QStringLiteral("AND");
    else if (!chem && !horm && Used(FFileNumber_C_Ds))
        op = QStringLiteral("OR");
    else
        return;
    for (TCondition &condition : conditions) {
        if (GetFileInfo(TableLetter(condition.Criterion->ZFieldName())).Number != FFileNumber_H_Prep
            || condition.SQL.isEmpty())
            continue;
        // With both therapies used, the text becomes the H_F condition, "AND", then the H_G
        // condition. The OR form is bracketed, so it stays one term among the other conditions
        // that are joined by AND.
        const QString both = condition.Criterion->GetSQL_WHERE_OfAlias(QStringLiteral("H_F")) + op
                             + condition.Criterion->GetSQL_WHERE_OfAlias(QStringLiteral("H_G"));
        condition.SQL = op == QLatin1String("OR") ? QLatin1Char('(') + both + QLatin1Char(')') : both;
    }
}

// Patient tables come first and C comes before D to G, because DsJoin may go through C. For drugs,
// one therapy joins H through that course. Both therapies, or neither with a diagnosis, join H_F
// and H_G, matching the aliases that Corr_SQL_WHERE writes. In the second case F and G are first
// joined through the diagnosis. With no course and no diagnosis, H joins straight to the patient.
QString TZQueryTmp::PlainJoins(quint16 tables) const
{
    const auto joined = [&](char letter) {
        const qint32 number = NumberOf(letter);
        return InSet(tables, number) && Used(number);
    };
    const bool ds = Used(FFileNumber_C_Ds);
    QString joins;
    for (char letter : {'B', 'C', 'I', 'K'})
        if (joined(letter))
            joins += PatientJoin(letter);
    for (char letter : {'D', 'E', 'F', 'G'})
        if (joined(letter))
            joins += DsJoin(letter, ds);
    if (joined('H')) {
        const bool chem = Used(FFileNumber_F_Chem);
        const bool horm = Used(FFileNumber_G_Horm);
        if (chem && !horm)
            joins += PrepJoin(QStringLiteral("H"), 'F');
        else if (horm && !chem)
            joins += PrepJoin(QStringLiteral("H"), 'G');
        else if (chem || ds) {
            if (!chem)
                joins += DsJoin('F', true) + DsJoin('G', true);
            joins += PrepJoin(QStringLiteral("H_F"), 'F') + PrepJoin(QStringLiteral("H_G"), 'G');
        } else
            joins += QStringLiteral("JOIN Prep AS H ON (A.DBCD=H.DBCD)AND(A.CD=H.PatientCD)") + CRLF;
    }
    if (joined('J'))
        joins += ObsDsJoin();
    if (joined('L'))
        joins += DsJoin('L', ds);
    return joins;
}

// Observed diagnoses: by the diagnosis, by the observation, or by both.
QString TZQueryTmp::ObsDsJoin() const
{
    // With both used, J must match both the diagnosis and the observation; with neither, J is tied
    // only to the patient.
    const bool ds = Used(FFileNumber_C_Ds);
    const bool obs = Used(FFileNumber_I_Obs);
    QString join;
    if (ds && !obs)
        join = QStringLiteral("JOIN ObsDs AS J ON (A.DBCD=J.DBCD)AND(A.CD=J.PatientCD)AND(C.DsCD=J.ObsDsCD)");
    else if (obs && !ds)
        join = QStringLiteral("JOIN ObsDs AS J ON (I.DBCD=J.DBCD)AND(I.PatientCD=J.PatientCD)AND(I.CD=J.ObsDsCD)");
    else if (obs && ds)
        join = QStringLiteral("JOIN ObsDs AS J ON (A.DBCD=J.DBCD)AND(A.CD=J.PatientCD)AND(C.DsCD=J.ObsDsCD)"
                              "AND(I.CD=J.ObsDsCD) ");
    else
        join = QStringLiteral("JOIN ObsDs AS J ON (A.DBCD=J.DBCD)AND(A.CD=J.PatientCD)");
    return join + CRLF;
}

// Unlike PlainJoins, C, F and G are joined whenever they are in the set, whether used or not. F, G
// and L always go through the diagnosis, so C must be in the set with them.
QString TZQueryTmp::PrepJoins(quint16 tables) const
{
    const auto in = [&](char letter) { return InSet(tables, NumberOf(letter)); };
    const auto joined = [&](char letter) { return in(letter) && Used(NumberOf(letter)); };
    const bool ds = Used(FFileNumber_C_Ds);
    QString joins;
    if (joined('B'))
        joins += PatientJoin('B');
    if (in('C'))
        joins += PatientJoin('C');
    for (char letter : {'I', 'K'})
        if (joined(letter))
            joins += PatientJoin(letter);
    for (char letter : {'D', 'E'})
        if (joined(letter))
            joins += DsJoin(letter, ds);
    for (char letter : {'F', 'G'})
        if (in(letter))
            joins += DsJoin(letter, true);
    if (in('H')) {
        if (in('F'))
            joins += PrepJoin(QStringLiteral("H"), 'F');
        if (in('G'))
            joins += PrepJoin(QStringLiteral("H"), 'G');
    }
    if (joined('J'))
        joins += ObsDsJoin();
    if (joined('L'))
        joins += DsJoin('L', true);
    return joins;
}

// Renumbering comes after deletion, so it closes the gaps the deleted items leave.
void TZABTmp::LoadItems(const QList<qint32> &codes)
{
    LoadZVocFromMainZVoc();
    DeleteItems(codes);
    RecalcIdItems();
}

// Appends at the document's end: style 1 is bold and other styles are regular. A style 2 line
// continues the current paragraph; any other line opens a new paragraph, except the first line
// written into an empty document.
void LoadTextListToRichEdit(QTextEdit *richEdit, const TZQT_TextAsStringList &lines)
{
    QTextCursor cursor(richEdit->document());
    cursor.movePosition(QTextCursor::End);
    QTextCharFormat regular;
    regular.setFontWeight(QFont::Normal);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    bool atStart = richEdit->document()->isEmpty();
    for (const TZQT_TextLine &line : lines) {
        if (line.Style != 2 && !atStart)
            cursor.insertBlock();
        atStart = false;
        cursor.insertText(line.Text, line.Style == 1 ? bold : regular);
    }
}
