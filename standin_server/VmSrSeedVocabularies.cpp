#include "standin_server/VmSrSeedVocabularies.h"
#include "foundation/ZStringProc.h"
#include "foundation/ZVocStoredForm.h"
#include "platform/core/AnsiText.h"
#include "platform/core/SysUtils.h"
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QStringList>

namespace {

[[noreturn]] void Malformed(const QString &fileName, int line, const QString &what)
{
    throw EDatabaseError(QStringLiteral("Начальные данные %1, строка %2: %3").arg(fileName).arg(line).arg(what));
}

// The lines of a file that carry data, with their 1-based numbers.
QList<std::pair<int, QStringList>> DataLines(const QString &text)
{
    QList<std::pair<int, QStringList>> lines;
    const QStringList all = text.split(QLatin1Char('\n'));
    for (int i = 0; i < all.size(); ++i) {
        QString line = all[i];
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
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
    if (UnicodeFromAnsi(ansi) != text)
        Malformed(fileName, line, QStringLiteral("символ вне кодовой страницы в \"%1\"").arg(text));
    return ansi;
}

quint16 Code(const QString &fileName, int line, const QString &text, quint32 least)
{
    bool ok = false;
    const uint code = text.toUInt(&ok);
    if (!ok || code < least || code > 32767)
        Malformed(fileName, line, QStringLiteral("неверный код \"%1\"").arg(text));
    return quint16(code);
}

bool HexData(const QString &text, QByteArray &vl)
{
    static const QRegularExpression hex(QStringLiteral("^([0-9A-Fa-f]{2})*$"));
    if (!hex.match(text).hasMatch())
        return false;
    vl = QByteArray::fromHex(text.toLatin1());
    return true;
}

struct TTreeEntry
{
    TVmSrSeedVocNode Node;
    QList<int> Children;
};

void AppendSubtree(const QList<TTreeEntry> &entries, int index, int level, QList<TVmSrSeedVocNode> &out)
{
    TVmSrSeedVocNode node = entries[index].Node;
    node.Level = level;
    node.MI = entries[index].Children.isEmpty();
    out.append(node);
    for (const int child : entries[index].Children)
        AppendSubtree(entries, child, level + 1, out);
}

QString SqlRow(qint32 dtcd, qint32 cd, const QByteArray &data)
{
    return QStringLiteral("INSERT INTO VOCDATA (DTCD, CD, Data) VALUES (%1, %2, X'%3');\n")
        .arg(dtcd)
        .arg(cd)
        .arg(QString::fromLatin1(data.toHex()));
}

} // namespace

const char *const ZVmSrSeedSVocFileName = "small_vocabularies.tsv";

const QList<TVmSrSeedVocFile> &ZVmSrSeedVocFiles()
{
    static const QList<TVmSrSeedVocFile> files = {
        {1, 1, "diagnoses.tsv", TVmSrVocDataKind::Diagnoses},
        {1, 2, "morphology.tsv", TVmSrVocDataKind::None},
        {1, 3, "professions.tsv", TVmSrVocDataKind::None},
        {1, 4, "operations.tsv", TVmSrVocDataKind::None},
        {1, 5, "complications.tsv", TVmSrVocDataKind::None},
        {1, 6, "drugs.tsv", TVmSrVocDataKind::Hex},
        {1, 7, "ethnic_groups.tsv", TVmSrVocDataKind::None},
        {1, 8, "regions.tsv", TVmSrVocDataKind::None},
        {1, 10, "query_items.tsv", TVmSrVocDataKind::None},
        {1, 11, "report_parameters.tsv", TVmSrVocDataKind::None},
        {1, 12, "form7_lines.tsv", TVmSrVocDataKind::Hex},
        {1, 13, "form7_lines_2012.tsv", TVmSrVocDataKind::Hex},
        {1, 20, "form7_lines_2016.tsv", TVmSrVocDataKind::Hex},
    };
    return files;
}

bool ZVmSrDiagnosisData(const QString &text, QByteArray &vl)
{
    // Letters in the order of the data text, with their flag bits.
    static const QString letters = QStringLiteral("CIДНJВОК");
    static const int bits[] = {1, 2, 3, 4, 5, 0, 6, 7};
    static const QRegularExpression form(QStringLiteral("^([CIДНJВОК]*)([МЖ]?)(?:\\[(\\d{1,3}),(\\d{1,3})\\])?$"));
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch())
        return false;
    quint8 flags = 0;
    int last = -1;
    for (const QChar letter : match.captured(1)) {
        const int at = int(letters.indexOf(letter));
        if (at <= last)
            return false; // out of order or twice
        last = at;
        flags |= quint8(1u << bits[at]);
    }
    const quint8 sex = match.captured(2).isEmpty() ? 0 : (match.captured(2) == QStringLiteral("М") ? 1 : 2);
    const int ageFrom = match.captured(3).toInt();
    const int ageTo = match.captured(4).toInt();
    const bool emptyRange = match.hasCaptured(3) && ageFrom == 0 && ageTo == 0;
    if (ageFrom > 255 || ageTo > 255 || (ageTo != 0 && ageFrom > ageTo) || emptyRange)
        return false;
    // As the diagnosis descriptor writes it: nothing after the last part
    // that is not at its default.
    vl.clear();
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

QList<TVmSrSeedVocNode> ZVmSrReadSeedTree(const QString &fileName, const QString &text, TVmSrVocDataKind kind)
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
        const bool dataOk = kind == TVmSrVocDataKind::Diagnoses ? ZVmSrDiagnosisData(data, entry.Node.VL)
                            : kind == TVmSrVocDataKind::Hex    ? HexData(data, entry.Node.VL)
                                                               : data.isEmpty();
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
            entries[*parent].Children.append(index);
        }
        byCode.insert(entry.Node.CD, index);
        if (!entry.Node.ID.isEmpty())
            byId.insert(entry.Node.ID, index);
        entries.append(entry);
    }
    QList<TVmSrSeedVocNode> nodes;
    for (const int root : roots)
        AppendSubtree(entries, root, 0, nodes);
    return nodes;
}

QList<TVmSrSeedSVoc> ZVmSrReadSeedSVocs(const QString &fileName, const QString &text)
{
    QList<TVmSrSeedSVoc> svocs;
    QHash<QByteArray, int> byId;
    for (const auto &[line, fields] : DataLines(text)) {
        if (fields.size() != 4 || fields[0].isEmpty() || fields[3].isEmpty())
            Malformed(fileName, line, QStringLiteral("ожидается 4 поля через табуляцию"));
        const QByteArray listId = Ansi(fileName, line, fields[0]);
        if (fields[1].isEmpty()) {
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
    if (nodes.isEmpty())
        return QByteArray();
    QByteArray out;
    ZValueToBytes(quint32(nodes.size()), 2, out);
    int previous = -1;
    for (const TVmSrSeedVocNode &node : nodes) {
        // Steps up from the previous node to the new node's parent: 0 for
        // the first node and a first child, 1 for a sibling, more for a
        // node higher up.
        out += char(previous < 0 ? 0 : previous - node.Level + 1);
        out += StringToZString(node.Text);
        QByteArray cd;
        ZValueToBytes(node.CD, 2, cd);
        out += cd;
        out += char(node.MI ? 1 : 0);
        out += StringToZString(node.ID);
        out += StringToZ2String(node.VL);
        previous = node.Level;
    }
    return out;
}

QByteArray ZVmSrSVocString(const TVmSrSeedSVoc &svoc)
{
    QByteArray out;
    ZValueToBytes(quint32(svoc.Items.size()), 2, out);
    for (const TVmSrSeedSVocItem &item : svoc.Items) {
        QByteArray code;
        ZValueToBytes(item.OutCD, 2, code);
        out += code + StringToZString(item.Text) + StringToZString(item.ID) + code;
        out += char(0); // no radio flag
    }
    return out;
}

QString ZVmSrSeedFileText(const QString &fileName)
{
    QFile file(QStringLiteral(":/standin/seed/vocabularies/") + fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EDatabaseError(QStringLiteral("Начальные данные сервера не найдены: %1").arg(fileName));
    return QString::fromUtf8(file.readAll());
}

QString ZVmSrSeedVocabularySql()
{
    QString sql;
    for (const TVmSrSeedVocFile &file : ZVmSrSeedVocFiles()) {
        const QString name = QString::fromLatin1(file.FileName);
        const QList<TVmSrSeedVocNode> nodes = ZVmSrReadSeedTree(name, ZVmSrSeedFileText(name), file.DataKind);
        sql += SqlRow(file.DTCD, file.CD, ZVocDataToStoredForm(ZVmSrTreeString(nodes)));
    }
    // The system vocabulary: one node per small vocabulary, its list as item data.
    const QString name = QString::fromLatin1(ZVmSrSeedSVocFileName);
    QList<TVmSrSeedVocNode> nodes;
    quint16 code = 0;
    for (const TVmSrSeedSVoc &svoc : ZVmSrReadSeedSVocs(name, ZVmSrSeedFileText(name)))
        nodes.append({++code, svoc.ID, svoc.Caption, ZVmSrSVocString(svoc), true, 0});
    sql += SqlRow(1, 9, ZVocDataToStoredForm(ZVmSrTreeString(nodes)));
    return sql;
}
