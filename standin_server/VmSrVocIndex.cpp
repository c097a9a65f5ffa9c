/*
 * Builds lookup tables per vocabulary from the stored tree strings of VOCDATA type 1: item codes,
 * codes by ID and by text, leaf codes in tree order, and for the diagnosis vocabulary its sex
 * restrictions and monitored items. TReader walks each decoded string field by field, and the
 * constructor fills one TTree per vocabulary. The raw item data of the small-vocabularies tree are
 * collected and then parsed by ReadSmallVocabularies into FSmall, keyed by the item's ID. Lookups
 * are const and answer with the fallback, 0 or an empty result for an unknown vocabulary.
 */
#include "standin_server/VmSrVocIndex.h"
#include "codec/ZVocStoredForm.h"
#include "standin_server/VmSrDatabase.h"

namespace {

// Reads the byte strings of a vocabulary tree string or a small
// vocabulary's list; a read past the end marks the reader broken.
class TReader
{
public:
    explicit TReader(const QByteArray &data) : FData(data) {}
    // Reads the bytes little-endian, low byte first; too few bytes left gives 0, marks the reader
    // broken and leaves the position where it was.
    quint32 Number(int bytes)
    {
        quint32 value = 0;
        if (FPos + bytes > FData.size()) {
            FBroken = true;
            return 0;
        }
        for (int i = 0; i < bytes; ++i)
            value |= quint32(quint8(FData[FPos + i])) << (8 * i);
        FPos += bytes;
        return value;
    }
    QByteArray Text(int lengthBytes)
    {
        // A text is a length of lengthBytes bytes followed by that many bytes; a length running
        // past the end breaks the reader and gives an empty array.
        const qsizetype length = Number(lengthBytes);
        if (FBroken || FPos + length > FData.size()) {
            FBroken = true;
            return QByteArray();
        }
        const QByteArray text = FData.mid(FPos, length);
        FPos += length;
        return text;
    }
    bool Broken() const { return FBroken; }

private:
    // Only a reference is kept, so the array must outlive the reader.
    const QByteArray &FData;
    qsizetype FPos = 0;
    bool FBroken = false;
};

} // namespace

// A diagnosis' data: its group flags (bit 1 C00-C96, bit 2 D00-D09), then its sex.
void TVmSrVocIndex::ReadDiagnosis(TTree &tree, qint32 code, const QByteArray &vl)
{
    // Bits 0x06 of the first byte are the two group flags; either one makes the code monitored.
    // The second byte counts only when it is 1 or 2.
    if (!vl.isEmpty() && (quint8(vl[0]) & 0x06) != 0)
        tree.Monitored.insert(code);
    if (vl.size() >= 2 && (vl[1] == 1 || vl[1] == 2))
        tree.Sexes.insert(code, qint16(vl[1]));
}

TVmSrVocIndex::TVmSrVocIndex(TVmSrDatabase &db, qint32 onlyVoc)
{
    TVmSrQuery query(db.Handle(),
                     QStringLiteral("SELECT CD, Data FROM VOCDATA WHERE DTCD = 1 AND (?1 = 0 OR CD = ?1)"));
    query.Bind(1, onlyVoc);
    QHash<qint32, QByteArray> smallLists;
    while (query.Step()) {
        const qint32 voc = qint32(query.Value(0).toInt());
        const QByteArray data = ZVocDataFromStoredForm(query.Value(1).toByteArray());
        TReader reader(data);
        TTree &tree = FTrees[voc];
        const quint32 count = reader.Number(2);
        // Each item gives how many levels it climbs above the one before
        // plus one; an item is a leaf unless the next one lies deeper.
        int level = 0;
        int previousLevel = 0;
        qint32 previous = -1;
        for (quint32 i = 0; i < count && !reader.Broken(); ++i) {
            const int up = int(reader.Number(1));
            // The first item's climb is ignored. Climbs 0, 0, 1, 1 give levels 1, 2, 2, 2: the
            // second item becomes a leaf when the third arrives, the third when the fourth does,
            // and the fourth after the loop.
            level = i == 0 ? 1 : level + 1 - up;
            if (previous >= 0 && level <= previousLevel)
                tree.Leaves << qint16(previous);
            const QByteArray text = reader.Text(1);
            const qint32 code = qint32(reader.Number(2));
            reader.Number(1); // may be chosen
            const QByteArray id = reader.Text(1);
            const QByteArray vl = reader.Text(2);
            if (reader.Broken())
                break;
            tree.Codes.insert(code);
            tree.ByText.insert(text, code);
            previous = code;
            previousLevel = level;
            if (!id.isEmpty())
                tree.ById.insert(id, code);
            // Only the small-vocabularies tree keeps its items' raw data, for
            // ReadSmallVocabularies after the loop; diagnosis data are read at once.
            if (voc == ZVmSrVoc::SmallVocs)
                smallLists.insert(code, vl);
            else if (voc == ZVmSrVoc::Sick)
                ReadDiagnosis(tree, code, vl);
        }
        if (previous >= 0)
            tree.Leaves << qint16(previous);
    }
    // With onlyVoc set to another vocabulary this tree is empty and FSmall stays empty.
    ReadSmallVocabularies(FTrees.value(ZVmSrVoc::SmallVocs), smallLists);
}

// A small vocabulary's list: a count, then per item its code, text, ID, out
// code and flags.
void TVmSrVocIndex::ReadSmallVocabularies(const TTree &tree, const QHash<qint32, QByteArray> &listsByCode)
{
    for (auto it = tree.ById.cbegin(); it != tree.ById.cend(); ++it) {
        const QByteArray list = listsByCode.value(it.value());
        TReader reader(list);
        QSet<qint32> &codes = FSmall[it.key()];
        // Every ID gets an entry, so an item without a list yields an empty set. Of each listed
        // item only its code is kept; the other fields are read just to move past them, and an
        // item cut short is dropped.
        const quint32 count = list.isEmpty() ? 0 : reader.Number(2);
        for (quint32 i = 0; i < count && !reader.Broken(); ++i) {
            const qint32 code = qint32(reader.Number(2));
            reader.Text(1);
            reader.Text(1);
            reader.Number(2);
            reader.Number(1);
            if (!reader.Broken())
                codes.insert(code);
        }
    }
}

bool TVmSrVocIndex::HasCode(qint32 voc, qint32 code) const
{
    const auto it = FTrees.constFind(voc);
    return it != FTrees.cend() && it->Codes.contains(code);
}

qint32 TVmSrVocIndex::CodeOf(qint32 voc, const QByteArray &id, qint32 fallback) const
{
    const auto it = FTrees.constFind(voc);
    return it == FTrees.cend() ? fallback : it->ById.value(id, fallback);
}

qint32 TVmSrVocIndex::CodeOfText(qint32 voc, const QByteArray &text, qint32 fallback) const
{
    const auto it = FTrees.constFind(voc);
    return it == FTrees.cend() ? fallback : it->ByText.value(text, fallback);
}

QList<qint16> TVmSrVocIndex::LeafCodes(qint32 voc) const
{
    return FTrees.value(voc).Leaves;
}

bool TVmSrVocIndex::IsMonitored(qint32 topCode) const
{
    return FTrees.value(ZVmSrVoc::Sick).Monitored.contains(topCode);
}

qint16 TVmSrVocIndex::SexOf(qint32 voc, qint32 code) const
{
    const auto it = FTrees.constFind(voc);
    return it == FTrees.cend() ? 0 : it->Sexes.value(code, 0);
}

qint16 TVmSrVocIndex::SexOfRange(qint32 voc, qint32 from, qint32 to) const
{
    const auto it = FTrees.constFind(voc);
    if (it == FTrees.cend())
        return 0;
    // -1 means no code in range yet. Codes 10 and 11 both restricted to 2 give 2; adding 12 with
    // no restriction gives 0, and a range with no codes also gives 0.
    qint16 sex = -1;
    for (qint32 code : it->Codes) {
        if (code < from || code > to)
            continue;
        const qint16 codeSex = it->Sexes.value(code, 0);
        if (codeSex == 0 || (sex >= 0 && codeSex != sex))
            return 0;
        sex = codeSex;
    }
    return sex > 0 ? sex : 0;
}

QSet<qint32> TVmSrVocIndex::SmallCodes(const QByteArray &id) const
{
    return FSmall.value(id);
}
