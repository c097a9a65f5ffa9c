/*
 * Turns the tab-separated seed files kept under the Qt resource directory into the SQL that fills
 * the server's vocabularies. Each vocabulary file is read into a tree: lines name a code, an ID, a
 * parent ID, a text and optional item data, which is parsed by the file's data kind. The tree is
 * then flattened depth-first with levels and leaf flags, encoded by ZVmSrTreeString and written as
 * one VOCDATA row. Diagnoses and site-line files also give ABLOC rows. TNM item data is parsed
 * only after its tree is read, against names gathered once from the diagnoses, morphology and
 * small-vocabulary files. Any bad line throws EDatabaseError naming the file and line.
 */
#include "standin_server/VmSrSeedVocabularies.h"
#include "codec/ZStringProc.h"
#include "codec/ZVocStoredForm.h"
#include "platform/core/AnsiText.h"
#include "platform/core/SysUtils.h"
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <cctype>
#include <climits>
#include <map>

namespace {

// Every parse error ends here, so a caller never gets a partly read vocabulary.
[[noreturn]] void Malformed(const QString &fileName, int line, const QString &what)
{
    throw EDatabaseError(QStringLiteral("Начальные данные %1, строка %2: %3").arg(fileName).arg(line).arg(what));
}

// The lines of a file that carry data, with their 1-based numbers.
QList<std::pair<int, QStringList>> DataLines(const QString &text)
{
    // Line numbers count every line of the file, skipped ones too, so a message points at the real
    // file line.
    QList<std::pair<int, QStringList>> lines;
    const QStringList all = text.split(QLatin1Char('\n'));
    for (int i = 0; i < all.size(); ++i) {
        QString line = all[i];
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        // Only a '#' in the first column starts a comment; a line of spaces or tabs alone is
        // skipped as empty.
        if (line.trimmed().isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        lines.append({i + 1, line.split(QLatin1Char('\t'))});
    }
    return lines;
}

// The text in the 8-bit code page; a character it lacks is an error, not a "?".
QByteArray Ansi(const QString &fileName, int line, const QString &text)
{
    const QByteArray ansi = AnsiFromUnicode(text);
    // A character the code page lacks comes back changed after the round trip, so comparing with
    // the input catches it.
    if (UnicodeFromAnsi(ansi) != text)
        Malformed(fileName, line, QStringLiteral("символ вне кодовой страницы в \"%1\"").arg(text));
    return ansi;
}

quint16 Code(const QString &fileName, int line, const QString &text, quint32 least)
{
    bool ok = false;
    const uint code = text.toUInt(&ok);
    // The upper bound keeps the code within a signed 16-bit value; tree items pass least 1,
    // small-vocabulary items least 0.
    if (!ok || code < least || code > 32767)
        Malformed(fileName, line, QStringLiteral("неверный код \"%1\"").arg(text));
    return quint16(code);
}

// The N low-order bytes of a value, little-endian.
QByteArray Bytes(quint32 value, int N)
{
    QByteArray bytes;
    ZValueToBytes(value, N, bytes);
    return bytes;
}

bool HexData(const QString &text, QByteArray &vl)
{
    // An even count of hex digits; an empty text matches and gives empty data.
    static const QRegularExpression hex(QStringLiteral("^([0-9A-Fa-f]{2})*$"));
    if (!hex.match(text).hasMatch())
        return false;
    vl = QByteArray::fromHex(text.toLatin1());
    return true;
}

// Picks the parser for the file's data kind; every kind except None writes node.VL and reports
// whether the text was well formed.
bool ItemData(TVmSrVocDataKind kind, const QString &text, const QHash<QByteArray, quint16> &topographies,
              TVmSrSeedVocNode &node)
{
    switch (kind) {
    case TVmSrVocDataKind::Diagnoses:
        return ZVmSrDiagnosisData(text, node.VL);
    case TVmSrVocDataKind::SiteLines:
        return ZVmSrSiteLineData(text, node.VL, node.Sites);
    case TVmSrVocDataKind::Topographies:
        // An empty field leaves VL empty rather than a zero-length list, since the list parser
        // rejects an empty element.
        return text.isEmpty() || ZVmSrTopographyListData(text, topographies, node.VL);
    case TVmSrVocDataKind::Text:
    case TVmSrVocDataKind::Tnm: // read once the tree is known
        // TNM text is kept as is here and replaced by ZVmSrReadSeedTnmTree, which needs the whole
        // tree to inherit stage groups.
        node.VL = AnsiFromUnicode(text);
        return UnicodeFromAnsi(node.VL) == text;
    case TVmSrVocDataKind::Hex:
        return HexData(text, node.VL);
    case TVmSrVocDataKind::None:
        break;
    }
    // A file without item data accepts only an empty fifth field.
    return text.isEmpty();
}

// Children are indexes into the entry list, in file order.
struct TTreeEntry
{
    TVmSrSeedVocNode Node;
    QList<int> Children;
};

// Preorder walk: a node is followed by its whole subtree, its level is its depth and MI marks a
// node with no children.
void AppendSubtree(const QList<TTreeEntry> &entries, int index, int level, QList<TVmSrSeedVocNode> &out)
{
    TVmSrSeedVocNode node = entries[index].Node;
    node.Level = level;
    node.MI = entries[index].Children.isEmpty();
    out.append(node);
    for (const int child : entries[index].Children)
        AppendSubtree(entries, child, level + 1, out);
}

// A line of one of the analytic block's site lists: the tumours of a
// topography code range, of patients of one sex (0 both).
QString SiteRow(qint32 listTp, quint16 cd, qint32 from, qint32 to, quint8 sex)
{
    return QStringLiteral("INSERT INTO ABLOC (LocTp, CD, TopFrom, TopTo, Sex) VALUES (%1, %2, %3, %4, %5);\n")
        .arg(listTp)
        .arg(cd)
        .arg(from)
        .arg(to)
        .arg(sex);
}

// The analytic block's site lists C00-C97 (3) and D00-D09 (4) are copies of
// these roots of the topography: each node counts the codes of its subtree,
// of patients of its sex.
QString SiteListSql(const QList<TVmSrSeedVocNode> &topography)
{
    // Each pair maps a root ID to the list type of its rows.
    const std::pair<QByteArray, int> lists[] = {{"C", 3}, {"D00-D09", 4}};
    QString sql;
    for (qsizetype i = 0; i < topography.size(); ++i) {
        if (topography[i].Level != 0)
            continue;
        const auto list = std::find_if(std::begin(lists), std::end(lists),
                                       [&](const auto &l) { return l.first == topography[i].ID; });
        if (list == std::end(lists))
            continue;
        // Walks the root and every node after it until the next root, i.e. the root's whole
        // subtree.
        for (qsizetype n = i; n < topography.size() && (n == i || topography[n].Level > 0); ++n) {
            int from = INT_MAX, to = -1;
            // The range spans the smallest and largest leaf codes under n; for leaves coded 5, 7
            // and 9 it is 5..9. A childless node is its own leaf, so from and to are always set.
            for (qsizetype d = n; d < topography.size() && (d == n || topography[d].Level > topography[n].Level); ++d) {
                if (topography[d].MI) {
                    from = qMin(from, int(topography[d].CD));
                    to = qMax(to, int(topography[d].CD));
                }
            }
            const QByteArray &vl = topography[n].VL;
            // In diagnosis data the second byte is the sex; shorter data means both sexes.
            sql += SiteRow(list->second, topography[n].CD, from, to, vl.size() >= 2 ? quint8(vl[1]) : 0);
        }
    }
    return sql;
}

QString SqlRow(qint32 dtcd, qint32 cd, const QByteArray &data)
{
    // The data goes in as a hex blob literal.
    return QStringLiteral("INSERT INTO VOCDATA (DTCD, CD, Data) VALUES (%1, %2, X'%3');\n")
        .arg(dtcd)
        .arg(cd)
        .arg(QString::fromLatin1(data.toHex()));
}

// What the TNM vocabulary's item texts name: the codes of each topography
// with every item under it, the morphologies, the stages and the T, N and M
// categories by their texts.
struct TTnmNames
{
    // Every node's ID, not only roots, maps to its code followed by the codes of its subtree.
    QHash<QByteArray, QList<qint32>> Topographies;
    QHash<QByteArray, QList<qint32>> Morphologies;
    QHash<QByteArray, quint16> Stages;
    // The T, N and M category lists, in that order.
    QList<TVmSrSeedSVocItem> Categories[3];
};

TTnmNames ReadTnmNames()
{
    TTnmNames names;
    const QString diagnoses = QStringLiteral("diagnoses.tsv");
    const QList<TVmSrSeedVocNode> tops =
        ZVmSrReadSeedTree(diagnoses, ZVmSrSeedFileText(diagnoses), TVmSrVocDataKind::Diagnoses);
    for (qsizetype i = 0; i < tops.size(); ++i) {
        QList<qint32> &codes = names.Topographies[tops[i].ID];
        for (qsizetype d = i; d < tops.size() && (d == i || tops[d].Level > tops[i].Level); ++d)
            codes.append(tops[d].CD);
    }
    // The morphology file is read through its descriptor, which also reads the diagnoses for its
    // topography lists.
    for (const TVmSrSeedVocFile &file : ZVmSrSeedVocFiles())
        if (QByteArray(file.FileName) == "morphology.tsv")
            for (const TVmSrSeedVocNode &node : ZVmSrReadSeedVocFile(file))
                names.Morphologies.insert(node.ID, {node.CD});
    const QString small = QString::fromLatin1(ZVmSrSeedSVocFileName);
    static const QByteArray categoryLists[] = {"02/09_T", "02/09_N", "02/09_M"};
    for (const TVmSrSeedSVoc &svoc : ZVmSrReadSeedSVocs(small, ZVmSrSeedFileText(small))) {
        // List 02/10 gives the stages by text; the three 02/09 lists give the categories.
        if (svoc.ID == "02/10")
            for (const TVmSrSeedSVocItem &item : svoc.Items)
                names.Stages.insert(item.Text, item.OutCD);
        for (int i = 0; i < 3; ++i)
            if (svoc.ID == categoryLists[i])
                names.Categories[i] = svoc.Items;
    }
    return names;
}

// The set of the categories a list of category texts names: each with its
// subcategories (a text that goes on past it with no digit), "*" all.
bool CategorySet(const QString &text, const QList<TVmSrSeedSVocItem> &items, quint32 &set)
{
    set = 0;
    // Tokens are comma-separated; an empty token or one that matches no item fails the whole set.
    for (const QString &token : text.split(QLatin1Char(','))) {
        const QByteArray name = AnsiFromUnicode(token.trimmed());
        if (name.isEmpty())
            return false;
        bool found = false;
        for (const TVmSrSeedSVocItem &item : items) {
            // A subcategory continues the name with a non-digit: with name "T1", "T1a" matches and
            // "T10" does not.
            const bool sub = item.Text.startsWith(name) && item.Text.size() > name.size()
                             && !std::isdigit(quint8(item.Text[name.size()]));
            if (name == "*" || item.Text == name || sub) {
                if (item.OutCD >= 32)
                    return false; // no 32-bit set holds it
                // Each matching item sets the bit of its output code.
                set |= 1u << item.OutCD;
                found = true;
            }
        }
        if (!found)
            return false;
    }
    return true;
}

// One stage group as the TNM descriptor stores it: stage, T, N and M sets.
bool TnmGroup(const QString &text, const TTnmNames &names, QByteArray &group)
{
    // The text reads "stage = T list / N list / M list"; the group is the stage code followed by
    // the three sets, each written as 4 bytes.
    const QStringList sides = text.split(QLatin1Char('='));
    const QStringList categories = sides.value(1).split(QLatin1Char('/'));
    // split always yields at least one part, so sides[0] exists before the size is checked.
    const auto stage = names.Stages.constFind(AnsiFromUnicode(sides[0].trimmed()));
    if (sides.size() != 2 || categories.size() != 3 || stage == names.Stages.constEnd())
        return false;
    group = Bytes(*stage, 4);
    for (int i = 0; i < 3; ++i) {
        quint32 set = 0;
        if (!CategorySet(categories[i], names.Categories[i], set))
            return false;
        group += Bytes(set, 4);
    }
    return true;
}

// The codes a list of IDs names, topographies with every item under them.
bool TnmCodes(const QString &text, const QHash<QByteArray, QList<qint32>> &byId, QList<qint32> &codes)
{
    codes.clear();
    // No IDs means no codes and counts as success.
    if (text.trimmed().isEmpty())
        return true;
    for (const QString &id : text.split(QLatin1Char(','))) {
        const auto found = byId.constFind(AnsiFromUnicode(id.trimmed()));
        if (found == byId.constEnd())
            return false;
        // A topography ID brings its whole subtree's codes.
        codes += *found;
    }
    return true;
}

// A node's TNM item data from its text; groups is what it gives its
// children (its own, or the inherited ones when it gives none).
bool TnmItemData(const QString &text, const TTnmNames &names, QString &groups, QByteArray &vl)
{
    // The text has three '|'-separated parts: topography IDs, morphology IDs and stage groups; an
    // empty text is three empty parts.
    const QStringList parts =
        text.isEmpty() ? QStringList{QString(), QString(), QString()} : text.split(QLatin1Char('|'));
    if (parts.size() != 3)
        return false;
    // groups comes in holding the parent's groups and is replaced only when the node gives its
    // own.
    if (!parts[2].trimmed().isEmpty())
        groups = parts[2];
    QList<qint32> tops, morphs;
    if (!TnmCodes(parts[0], names.Topographies, tops) || !TnmCodes(parts[1], names.Morphologies, morphs))
        return false;
    vl.clear();
    // A node without topographies stores no data and must then name no morphologies either.
    if (tops.isEmpty())
        return parts[1].trimmed().isEmpty();
    QList<QByteArray> stored;
    // Groups are ';'-separated and all must parse; with no groups, own or inherited, the one empty
    // part fails.
    for (const QString &group : groups.split(QLatin1Char(';'))) {
        QByteArray bytes;
        if (!TnmGroup(group, names, bytes))
            return false;
        stored.append(bytes);
    }
    const QByteArray groupList = ZListToString(stored, [](const QByteArray &group) { return StringToZ2String(group); });
    // The stored form is three parts in order: topography codes, morphology codes and the stage
    // groups.
    vl = StringToZNString(ZIntegerListToString(tops), 4) + StringToZNString(ZIntegerListToString(morphs), 4)
         + StringToZNString(groupList, 4);
    return true;
}

} // namespace

QList<TVmSrSeedVocNode> ZVmSrReadSeedTnmTree(const QString &fileName, const QString &text)
{
    QList<TVmSrSeedVocNode> nodes = ZVmSrReadSeedTree(fileName, text, TVmSrVocDataKind::Tnm);
    // Read once per process from the built-in seed files, whatever file name the caller gives.
    static const TTnmNames names = ReadTnmNames(); // of the seed files built in
    QStringList groupsOfLevel;
    // Nodes arrive in preorder, so the entry one level up holds the nearest ancestor's groups.
    for (TVmSrSeedVocNode &node : nodes) {
        QString groups = node.Level > 0 ? groupsOfLevel.value(node.Level - 1) : QString();
        const QString itemText = UnicodeFromAnsi(node.VL);
        if (!TnmItemData(itemText, names, groups, node.VL))
            throw EDatabaseError(QStringLiteral("Начальные данные %1, пункт \"%2\": неверные данные \"%3\"")
                                     .arg(fileName, UnicodeFromAnsi(node.ID), itemText));
        // Resizing drops the deeper levels left from an earlier subtree.
        groupsOfLevel.resize(node.Level + 1);
        groupsOfLevel[node.Level] = groups;
    }
    return nodes;
}

const char *const ZVmSrSeedSVocFileName = "small_vocabularies.tsv";

const QList<TVmSrSeedVocFile> &ZVmSrSeedVocFiles()
{
    // Each entry holds the DTCD and CD of its VOCDATA row, the file, the data kind and, for
    // site-line files, the ABLOC list type of its rows. CD 9 is taken by the system vocabulary.
    static const QList<TVmSrSeedVocFile> files = {
        {1, 1, "diagnoses.tsv", TVmSrVocDataKind::Diagnoses},
        {1, 2, "morphology.tsv", TVmSrVocDataKind::Topographies},
        {1, 3, "professions.tsv", TVmSrVocDataKind::None},
        {1, 4, "operations.tsv", TVmSrVocDataKind::Topographies},
        {1, 5, "complications.tsv", TVmSrVocDataKind::None},
        {1, 6, "drugs.tsv", TVmSrVocDataKind::Hex},
        {1, 7, "ethnic_groups.tsv", TVmSrVocDataKind::None},
        {1, 8, "regions.tsv", TVmSrVocDataKind::Text},
        {1, 10, "query_items.tsv", TVmSrVocDataKind::None},
        {1, 11, "report_parameters.tsv", TVmSrVocDataKind::None},
        {1, 12, "form7_lines.tsv", TVmSrVocDataKind::SiteLines, 1},
        {1, 13, "form7_lines_2012.tsv", TVmSrVocDataKind::SiteLines, 2},
        {1, 16, "tnm.tsv", TVmSrVocDataKind::Tnm},
        {1, 20, "form7_lines_2016.tsv", TVmSrVocDataKind::SiteLines, 5},
    };
    return files;
}

// The text is ordered flag letters, an optional sex letter and an optional age range "[from,to]".
bool ZVmSrDiagnosisData(const QString &text, QByteArray &vl)
{
    // Letters in the order of the data text, with their flag bits.
    static const QString letters = QStringLiteral("CIДНJВОК");
    // The flag bit of each letter by its position: the first letter sets bit 1, the sixth bit 0.
    static const int bits[] = {1, 2, 3, 4, 5, 0, 6, 7};
    static const QRegularExpression form(QStringLiteral("^([CIДНJВОК]*)([МЖ]?)(?:\\[(\\d{1,3}),(\\d{1,3})\\])?$"));
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch())
        return false;
    quint8 flags = 0;
    int last = -1;
    for (const QChar letter : match.captured(1)) {
        const int at = int(letters.indexOf(letter));
        // Positions must strictly increase, so "CД" passes while "ДC" and "CC" fail.
        if (at <= last)
            return false; // out of order or twice
        last = at;
        flags |= quint8(1u << bits[at]);
    }
    const quint8 sex = match.captured(2).isEmpty() ? 0 : (match.captured(2) == QStringLiteral("М") ? 1 : 2);
    const int ageFrom = match.captured(3).toInt();
    const int ageTo = match.captured(4).toInt();
    // An open upper bound is written as to 0; "[0,0]" is rejected as a range with nothing in it.
    const bool emptyRange = match.hasCaptured(3) && ageFrom == 0 && ageTo == 0;
    if (ageFrom > 255 || ageTo > 255 || (ageTo != 0 && ageFrom > ageTo) || emptyRange)
        return false;
    // As the diagnosis descriptor writes it: nothing after the last part
    // that is not at its default.
    vl.clear();
    // For example, an empty text gives empty data, "C" the single byte 0x02, and "М" flags 0 then
    // sex 1.
    if (flags == 0 && sex == 0 && ageFrom == 0 && ageTo == 0)
        return true;
    vl += char(flags);
    if (sex != 0 || ageFrom != 0 || ageTo != 0)
        vl += char(sex);
    if (ageFrom != 0 || ageTo != 0)
        vl += char(ageFrom);
    if (ageTo != 0)
        vl += char(ageTo);
    return true;
}

// The text is "ranges;ICD-9 text" with an optional ";sex", where the ranges are comma-separated
// "C18" or "C18-C20" items.
bool ZVmSrSiteLineData(const QString &text, QByteArray &vl, QList<TVmSrSiteRange> &ranges)
{
    // Topography codes: Cnn.s is nn*100+s, D codes 10000 more.
    static const QRegularExpression range(QStringLiteral("^([CD])(\\d\\d)(?:-([CD])(\\d\\d))?$"));
    const QStringList parts = text.split(QLatin1Char(';'));
    if (parts.size() < 2 || parts.size() > 3
        || (parts.size() == 3 && parts[2] != QStringLiteral("М") && parts[2] != QStringLiteral("Ж")))
        return false;
    ranges.clear();
    for (const QString &item : parts[0].split(QLatin1Char(','))) {
        const QRegularExpressionMatch m = range.match(item);
        // A range may not change letter, so "C90-D05" fails.
        if (!m.hasMatch() || (m.hasCaptured(3) && m.captured(3) != m.captured(1)))
            return false;
        const qint32 base = m.captured(1) == QLatin1String("D") ? 10000 : 0;
        const qint32 from = base + m.captured(2).toInt() * 100;
        // For example, "C18-C20" gives 1800..2099 and "D05" gives 10500..10599; a range written
        // backwards fails.
        const qint32 to = base + (m.hasCaptured(4) ? m.captured(4) : m.captured(2)).toInt() * 100 + 99;
        if (to < from)
            return false;
        ranges.append({from, to});
    }
    const quint16 sex = parts.size() < 3 ? 0 : (parts[2] == QStringLiteral("М") ? 1 : 2);
    // An empty topography list, the ICD-9 and ICD-10 texts, the sex.
    vl = Bytes(0, 2) + StringToZString(parts[1].toLatin1()) + StringToZString(parts[0].toLatin1()) + Bytes(sex, 2);
    return true;
}

// Fields are code, ID, parent ID, text and optional data. A parent must appear earlier in the
// file, so the lines always form a tree. Codes and non-empty IDs must be unique, and a node with
// an empty ID cannot be a parent.
QList<TVmSrSeedVocNode> ZVmSrReadSeedTree(const QString &fileName, const QString &text, TVmSrVocDataKind kind,
                                          const QHash<QByteArray, quint16> &topographies)
{
    QList<TTreeEntry> entries;
    QList<int> roots;
    QHash<quint16, int> byCode;
    QHash<QByteArray, int> byId;
    for (const auto &[line, fields] : DataLines(text)) {
        if (fields.size() < 4 || fields.size() > 5)
            Malformed(fileName, line, QStringLiteral("ожидается 4 или 5 полей через табуляцию"));
        TTreeEntry entry;
        entry.Node.CD = Code(fileName, line, fields[0], 1);
        entry.Node.ID = Ansi(fileName, line, fields[1]);
        entry.Node.Text = Ansi(fileName, line, fields[3]);
        if (entry.Node.Text.isEmpty() || entry.Node.Text.size() > 255 || entry.Node.ID.size() > 255)
            Malformed(fileName, line, QStringLiteral("пустой или слишком длинный текст"));
        const QString data = fields.value(4);
        const bool dataOk = ItemData(kind, data, topographies, entry.Node);
        if (!dataOk)
            Malformed(fileName, line, QStringLiteral("неверные данные пункта \"%1\"").arg(data));
        if (byCode.contains(entry.Node.CD))
            Malformed(fileName, line, QStringLiteral("код %1 уже есть").arg(entry.Node.CD));
        if (!entry.Node.ID.isEmpty() && byId.contains(entry.Node.ID))
            Malformed(fileName, line, QStringLiteral("идентификатор \"%1\" уже есть").arg(fields[1]));
        const int index = int(entries.size());
        if (fields[2].isEmpty()) {
            roots.append(index);
        } else {
            const auto parent = byId.constFind(Ansi(fileName, line, fields[2]));
            if (parent == byId.constEnd())
                Malformed(fileName, line, QStringLiteral("нет родителя \"%1\" выше в файле").arg(fields[2]));
            // The new node's index is its place once appended below.
            entries[*parent].Children.append(index);
        }
        byCode.insert(entry.Node.CD, index);
        if (!entry.Node.ID.isEmpty())
            byId.insert(entry.Node.ID, index);
        entries.append(entry);
    }
    QList<TVmSrSeedVocNode> nodes;
    // Roots keep their file order, and so does each child list.
    for (const int root : roots)
        AppendSubtree(entries, root, 0, nodes);
    return nodes;
}

QList<TVmSrSeedVocNode> ZVmSrReadSeedVocFile(const TVmSrSeedVocFile &file)
{
    QHash<QByteArray, quint16> topographies;
    // Only topography lists need the map of diagnosis IDs to codes.
    if (file.DataKind == TVmSrVocDataKind::Topographies) {
        const QString diagnoses = QStringLiteral("diagnoses.tsv");
        for (const TVmSrSeedVocNode &node :
             ZVmSrReadSeedTree(diagnoses, ZVmSrSeedFileText(diagnoses), TVmSrVocDataKind::Diagnoses))
            topographies.insert(node.ID, node.CD);
    }
    const QString name = QString::fromLatin1(file.FileName);
    if (file.DataKind == TVmSrVocDataKind::Tnm)
        return ZVmSrReadSeedTnmTree(name, ZVmSrSeedFileText(name));
    return ZVmSrReadSeedTree(name, ZVmSrSeedFileText(name), file.DataKind, topographies);
}

bool ZVmSrTopographyListData(const QString &text, const QHash<QByteArray, quint16> &topographies, QByteArray &vl)
{
    // Element states as the operations' and morphologies' lists keep them.
    enum : quint8 { Allowed = 0, Unlikely = 1, Impossible = 2 };
    // Sorted by ID bytes, so the stored order need not match the text's order.
    std::map<QByteArray, std::pair<quint16, quint8>> elements; // by ID, as the client sorts them
    for (QString item : text.split(QLatin1Char(','))) {
        quint8 state = Allowed;
        // A trailing '?' marks the element unlikely and '!' impossible; the mark is removed before
        // the lookup.
        if (item.endsWith(QLatin1Char('?')) || item.endsWith(QLatin1Char('!'))) {
            state = item.endsWith(QLatin1Char('?')) ? Unlikely : Impossible;
            item.chop(1);
        }
        const QByteArray id = AnsiFromUnicode(item);
        const auto code = topographies.constFind(id);
        // An unknown ID or one given twice fails the list.
        if (code == topographies.constEnd() || elements.count(id))
            return false;
        elements[id] = {*code, state};
    }
    // A 2-byte count, then a 2-byte code and a state byte for each element.
    vl = Bytes(quint32(elements.size()), 2);
    for (const auto &[id, element] : elements)
        vl += Bytes(element.first, 2) + char(element.second);
    return true;
}

// A line with empty second and third fields opens a list, with its ID and caption. Each later line
// adds an item to a list opened above: its list ID, output code and two texts.
QList<TVmSrSeedSVoc> ZVmSrReadSeedSVocs(const QString &fileName, const QString &text)
{
    QList<TVmSrSeedSVoc> svocs;
    QHash<QByteArray, int> byId;
    for (const auto &[line, fields] : DataLines(text)) {
        if (fields.size() != 4 || fields[0].isEmpty() || fields[3].isEmpty())
            Malformed(fileName, line, QStringLiteral("ожидается 4 поля через табуляцию"));
        const QByteArray listId = Ansi(fileName, line, fields[0]);
        if (fields[1].isEmpty()) {
            // A list opened twice, or an opening line with a third field, is rejected.
            if (byId.contains(listId) || !fields[2].isEmpty())
                Malformed(fileName, line, QStringLiteral("справочник \"%1\" уже есть").arg(fields[0]));
            byId.insert(listId, int(svocs.size()));
            svocs.append({listId, Ansi(fileName, line, fields[3]), {}});
            continue;
        }
        const auto list = byId.constFind(listId);
        if (list == byId.constEnd())
            Malformed(fileName, line, QStringLiteral("нет справочника \"%1\" выше в файле").arg(fields[0]));
        TVmSrSeedSVoc &svoc = svocs[*list];
        const TVmSrSeedSVocItem item{Code(fileName, line, fields[1], 0), Ansi(fileName, line, fields[2]),
                                     Ansi(fileName, line, fields[3])};
        for (const TVmSrSeedSVocItem &other : svoc.Items)
            if (other.OutCD == item.OutCD || other.Text == item.Text)
                Malformed(fileName, line, QStringLiteral("повтор кода или текста в \"%1\"").arg(fields[0]));
        svoc.Items.append(item);
    }
    return svocs;
}

QByteArray ZVmSrTreeString(const QList<TVmSrSeedVocNode> &nodes)
{
    // An empty tree gives no bytes at all, not a zero count.
    if (nodes.isEmpty())
        return QByteArray();
    QByteArray out = Bytes(quint32(nodes.size()), 2);
    int previous = -1;
    for (const TVmSrSeedVocNode &node : nodes) {
        // Steps up from the previous node to the new node's parent: 0 for
        // the first node and a first child, 1 for a sibling, more for a
        // node higher up.
        out += char(previous < 0 ? 0 : previous - node.Level + 1);
        out += StringToZString(node.Text) + Bytes(node.CD, 2);
        out += char(node.MI ? 1 : 0);
        out += StringToZString(node.ID);
        out += StringToZ2String(node.VL);
        previous = node.Level;
    }
    return out;
}

QByteArray ZVmSrSVocString(const TVmSrSeedSVoc &svoc)
{
    QByteArray out = Bytes(quint32(svoc.Items.size()), 2);
    for (const TVmSrSeedSVocItem &item : svoc.Items) {
        const QByteArray code = Bytes(item.OutCD, 2);
        // Each item: its code, its two texts, then the code again.
        out += code + StringToZString(item.Text) + StringToZString(item.ID) + code;
        out += char(0); // no radio flag
    }
    return out;
}

QString ZVmSrSeedFileText(const QString &fileName)
{
    QFile file(QStringLiteral(":/standin/seed/vocabularies/") + fileName);
    // The seed files are resources built into the program, read as UTF-8; a missing one aborts the
    // whole seeding.
    if (!file.open(QIODevice::ReadOnly))
        throw EDatabaseError(QStringLiteral("Начальные данные сервера не найдены: %1").arg(fileName));
    return QString::fromUtf8(file.readAll());
}

QString ZVmSrSeedVocabularySql()
{
    QString sql;
    // Each vocabulary gives its VOCDATA row; the diagnoses then add their site lists, and
    // site-line files add a row per range of each node.
    for (const TVmSrSeedVocFile &file : ZVmSrSeedVocFiles()) {
        const QList<TVmSrSeedVocNode> nodes = ZVmSrReadSeedVocFile(file);
        sql += SqlRow(file.DTCD, file.CD, ZVocDataToStoredForm(ZVmSrTreeString(nodes)));
        if (file.DataKind == TVmSrVocDataKind::Diagnoses)
            sql += SiteListSql(nodes);
        for (const TVmSrSeedVocNode &node : nodes) {
            // Used only for nodes with site ranges, whose data ends with the 2-byte sex.
            const quint8 sex = node.VL.isEmpty() ? 0 : quint8(node.VL.right(2)[0]);
            for (const TVmSrSiteRange &range : node.Sites)
                sql += SiteRow(file.SiteListTp, node.CD, range.From, range.To, sex);
        }
    }
    // The system vocabulary: one node per small vocabulary, its list as item data.
    const QString name = QString::fromLatin1(ZVmSrSeedSVocFileName);
    QList<TVmSrSeedVocNode> nodes;
    // The nodes are numbered from 1 in file order.
    quint16 code = 0;
    for (const TVmSrSeedSVoc &svoc : ZVmSrReadSeedSVocs(name, ZVmSrSeedFileText(name)))
        nodes.append({++code, svoc.ID, svoc.Caption, ZVmSrSVocString(svoc), true, 0, {}});
    // The system vocabulary is written last, as DTCD 1, CD 9.
    sql += SqlRow(1, 9, ZVocDataToStoredForm(ZVmSrTreeString(nodes)));
    return sql;
}
