#pragma once
// The vocabularies of a new registry. They are kept as tab-separated text
// files in seed/vocabularies/ (one per tree vocabulary, one for all small
// vocabularies) and written into VOCDATA in the stored form in which the
// client keeps a vocabulary tree string, so that both ends read them alike.
//
// Tree file, one node per line (blank lines and lines starting with # are
// skipped):
//   code <TAB> ID <TAB> parent ID <TAB> text [<TAB> item data]
// The parent is the node with that ID, given on an earlier line; an empty
// parent makes a root. Children keep the order of the file. A node without
// children is a choosable item, a node with children a heading.
// Item data, by the vocabulary:
//   diagnoses    the letters of the classification groups (C, I, Д, Н, J,
//                В, О, К in this order), then М or Ж for the sex, then
//                [from,to] for the age range
//   site lines   a line of the forms' site lists: its ICD-10 codes (C00-C14,
//                C33,C34), then ";" and its ICD-9 codes, then ";М" or ";Ж"
//                when the line counts one sex
//   topographies the topographies a morphology or an operation goes with:
//                IDs of the topography vocabulary separated by commas, each
//                followed by "?" when unlikely or "!" when impossible
//                (C50,C61?); the nearest ancestor's list holds for a node
//                without one
//   text         the 8-bit text as it stands (a region: its ID, then "," and
//                its four-digit territory code)
//   hex          the bytes as hexadecimal digits
//   TNM          topographies | morphologies | stage groups: IDs of the
//                topography vocabulary, each with every item under it; IDs
//                of the morphology vocabulary (none: any); "stage=T/N/M"
//                separated by ";", the stage an item text of "02/10" and T,
//                N and M category texts of "02/09_T" ... separated by
//                commas, each with its subcategories (T1 takes T1a), "*"
//                for every category. A node without groups takes the
//                nearest ancestor's; one without topographies stores nothing.
//
// Small vocabularies file, one line per list or item:
//   list ID <TAB> <TAB> <TAB> caption       names a list (a node of the
//                                            system vocabulary)
//   list ID <TAB> out code <TAB> ID <TAB> text   an item of that list
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

enum class TVmSrVocDataKind { None, Diagnoses, SiteLines, Topographies, Text, Hex, Tnm };

struct TVmSrSiteRange
{
    qint32 From;
    qint32 To;
};

struct TVmSrSeedVocNode
{
    quint16 CD = 0;
    QByteArray ID;
    QByteArray Text;
    QByteArray VL;
    bool MI = true;
    int Level = 0;
    QList<TVmSrSiteRange> Sites; // the topography ranges of a site line
};

struct TVmSrSeedSVocItem
{
    quint16 OutCD = 0;
    QByteArray ID;
    QByteArray Text;
};

struct TVmSrSeedSVoc
{
    QByteArray ID;
    QByteArray Caption;
    QList<TVmSrSeedSVocItem> Items;
};

// One tree vocabulary of the seed: its keys on the server, its file and,
// for the forms' site lists, the analytic block's list kind (ABLOC.LocTp).
struct TVmSrSeedVocFile
{
    qint32 DTCD;
    qint32 CD;
    const char *FileName;
    TVmSrVocDataKind DataKind;
    qint32 SiteListTp = 0;
};
const QList<TVmSrSeedVocFile> &ZVmSrSeedVocFiles();
// The file of the small vocabularies (the items of vocabulary 1, 9).
extern const char *const ZVmSrSeedSVocFileName;

// The nodes of a tree file in depth-first order; EDatabaseError names the
// file and line of anything malformed (a bad code, a duplicate code or ID,
// an unknown parent, bad item data, a text the 8-bit code page lacks).
// Topography lists name their codes by ID among topographies.
QList<TVmSrSeedVocNode> ZVmSrReadSeedTree(const QString &fileName, const QString &text, TVmSrVocDataKind kind,
                                          const QHash<QByteArray, quint16> &topographies = {});
// The nodes of a TNM vocabulary file with their item data, made from the
// seed's topographies, morphologies and small vocabularies; EDatabaseError
// names the file and node of a text that names what they lack.
QList<TVmSrSeedVocNode> ZVmSrReadSeedTnmTree(const QString &fileName, const QString &text);
// The nodes of a seed file, with the topography vocabulary its lists need.
QList<TVmSrSeedVocNode> ZVmSrReadSeedVocFile(const TVmSrSeedVocFile &file);

// A topography list's item data (a count, then each element's code and
// state, in the order of their IDs); false when the text is not well formed
// or names an ID that topographies lack.
bool ZVmSrTopographyListData(const QString &text, const QHash<QByteArray, quint16> &topographies, QByteArray &vl);
QList<TVmSrSeedSVoc> ZVmSrReadSeedSVocs(const QString &fileName, const QString &text);

// The diagnosis item data of its text form ("CВМ[18,75]"); false when the
// text is not well formed.
bool ZVmSrDiagnosisData(const QString &text, QByteArray &vl);

// A site line's item data (as the analytic-block line descriptor writes
// it) and its topography code ranges; false when the text is not well formed.
bool ZVmSrSiteLineData(const QString &text, QByteArray &vl, QList<TVmSrSiteRange> &ranges);

// The vocabulary tree string of nodes in depth-first order, and the list
// string of one small vocabulary.
QByteArray ZVmSrTreeString(const QList<TVmSrSeedVocNode> &nodes);
QByteArray ZVmSrSVocString(const TVmSrSeedSVoc &svoc);

// The text of a seed file kept with the server.
QString ZVmSrSeedFileText(const QString &fileName);

// INSERT statements of every seed vocabulary into VOCDATA, and of the
// analytic block's site lists C00-C97 and D00-D09 into ABLOC.
QString ZVmSrSeedVocabularySql();
