#pragma once
// The codes of the registry's vocabularies as the server keeps them: the
// items of each global tree vocabulary by code and by ID, and the item
// codes of each small vocabulary. The demo patients draw their codes from
// it, so that every coded value they store resolves in its vocabulary.
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>

class TVmSrDatabase;

class TVmSrVocIndex
{
public:
    // The global tree vocabularies (VOCDATA type 1) of the database; only
    // the one of that code when onlyVoc is given.
    explicit TVmSrVocIndex(TVmSrDatabase &db, qint32 onlyVoc = 0);

    // The tree vocabulary of that code holds an item with the code.
    bool HasCode(qint32 voc, qint32 code) const;
    // The code of the item with that ID, or fallback when there is none.
    qint32 CodeOf(qint32 voc, const QByteArray &id, qint32 fallback) const;
    // The code of the item with that text (8-bit), or fallback.
    qint32 CodeOfText(qint32 voc, const QByteArray &text, qint32 fallback) const;
    // The codes of the items without children, in tree order.
    QList<qint16> LeafCodes(qint32 voc) const;
    // The sex a diagnosis of the topography vocabulary is restricted to (1
    // male, 2 female), 0 for both sexes, an unknown code or another vocabulary.
    qint16 SexOf(qint32 voc, qint32 code) const;
    // The sex every item of the codes from..to is restricted to, 0 when
    // they are of both sexes, of different ones or there is none.
    qint16 SexOfRange(qint32 voc, qint32 from, qint32 to) const;
    // Whether diagnoses of the topography are monitored at observations:
    // the item is flagged C00-C96 or D00-D09.
    bool IsMonitored(qint32 topCode) const;
    // The item codes of the small vocabulary with that ID ("02/10").
    QSet<qint32> SmallCodes(const QByteArray &id) const;

private:
    struct TTree
    {
        QHash<QByteArray, qint32> ById;
        QHash<QByteArray, qint32> ByText;
        QSet<qint32> Codes;
        QHash<qint32, qint16> Sexes; // items of one sex only
        QSet<qint32> Monitored;      // topographies flagged C00-C96 or D00-D09
        QList<qint16> Leaves;
    };
    static void ReadDiagnosis(TTree &tree, qint32 code, const QByteArray &vl);
    void ReadSmallVocabularies(const TTree &tree, const QHash<qint32, QByteArray> &listsByCode);

    QHash<qint32, TTree> FTrees;
    QHash<QByteArray, QSet<qint32>> FSmall;
};

// Global tree vocabularies by their code.
namespace ZVmSrVoc {
constexpr qint32 Sick = 1; // topography and death causes
constexpr qint32 Morph = 2;
constexpr qint32 Prof = 3;
constexpr qint32 Oper = 4;
constexpr qint32 Comp = 5;
constexpr qint32 Prep = 6;
constexpr qint32 Ethnic = 7;
constexpr qint32 Region = 8;
constexpr qint32 SmallVocs = 9;
} // namespace ZVmSrVoc
