#pragma once
// Query templates over the tree of query items. Each leaf of the main tree
// carries its criterion in its item's Info; a working copy of the tree
// shares the items, so both trees see the one criterion object of an item.
// The program-wide template TZQueryTmp writes and reads the stored template
// string, shows the template as text, and builds the JOIN and WHERE text of
// a query list; TZABTmp is the reduced item tree of an analytic-block report.
//
// Stored template string: one record per ticked criterion in tree order,
// each the node code (2 bytes, little-endian) and the criterion's part,
// packed as a Z12 string (below 256 bytes one length byte, else a 0 byte and
// a 2-byte length). Records of codes without a criterion are skipped; a
// string that does not split into records, or a record whose part is broken,
// raises EZRuntimeError and leaves the template as it was.
//
// Table letters are the SQL aliases of the query; a table set has bit n for
// table number n.
#include "codec/ZYearShare.h"
#include "queries_reports/ZQueries.h"
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <optional>

class QTextEdit;
class TClientDataSet;
class TZCheckedVocTree;
class TZVocNode;

struct TZFileInfo
{
    qint32 Number = -1;
    QString Name;
    QString KeyFieldName;
};

// The table of an alias letter (A..M, Z); Number -1 for any other letter.
TZFileInfo GetFileInfo(QChar letter);

// Which tables the last SQL assembly used, by table number.
class TZIsInfo
{
public:
    explicit TZIsInfo(int count) : FZValues(count + 1, false) {}

    bool IsUsed(int number) const { return FZValues.value(number, false); }
    void SetUsed(int number);
    void Reset() { FZValues.fill(false); }
    const QList<bool> &ZValues() const { return FZValues; }

private:
    QList<bool> FZValues;
};

class TZCustomTmp
{
public:
    TZCustomTmp(TZCheckedVocTree *vocMain, TZCheckedVocTree *voc, QTextEdit *richEdit);
    virtual ~TZCustomTmp();
    TZCustomTmp(const TZCustomTmp &) = delete;
    TZCustomTmp &operator=(const TZCustomTmp &) = delete;

    // Forgets the criteria attached to the main tree's items.
    virtual void Clear();
    // Attaches a criterion to the main tree's item of that ID; a missing
    // item raises EZRuntimeError (code 1).
    void AddItem(const QByteArray &vocItemId, TZID_QT *object);
    // The same by the item's text.
    void AddItem_FindNodeText(const QString &vocItemText, TZID_QT *object);
    // The working tree becomes a fresh copy of the main tree, every
    // criterion cleared.
    void LoadZVocFromMainZVoc();
    // Unticks the working tree and clears every criterion.
    void ClearData();
    // Ticks in the working tree the leaves whose criterion is not empty
    // (useIsEmpty) or is ticked.
    void LoadCheckedObjects(bool useIsEmpty);
    // Rebuilds the template text: into the string list when one is given,
    // else into the rich edit. Each section heading once, each ticked item
    // (not empty unless showEmpty) with its condition in bold.
    void ReloadText(bool showEmpty, TZQT_TextAsStringList *stringList);
    // No criterion of the working tree is filled in.
    bool IsEmpty() const;
    // Some criterion is ticked.
    bool IsChecked() const;
    // Drops the unticked leaves, then the top-level nodes left without children.
    void DeleteNotCheckedForTwoLevelTree();
    // Drops the nodes of these codes, then the top-level nodes left without children.
    void DeleteItems(const QList<qint32> &codes);
    // Closes the gaps in the item numbers after deletions: A.1, A.3 become
    // A.1, A.2 (captions follow).
    void RecalcIdItems();

    // The criterion a node carries, or none.
    static TZID_QT *Criterion(const TZVocNode *node);

    TZCheckedVocTree *ZVoc() const { return FZVoc; }

protected:
    void DeleteEmptyRoots();
    // The node again, in its place, with a copy of its item.
    TZVocNode *WithOwnItem(TZVocNode *node);

    TZCheckedVocTree *FZVocMain;
    TZCheckedVocTree *FZVoc;
    QTextEdit *FZRichEdit;
    QList<const TZVocNode *> FIsRootNodes;
};

class TZQueryTmp : public TZCustomTmp
{
public:
    static constexpr quint16 AllTables = 16383;

    TZQueryTmp(TZCheckedVocTree *vocMain, TZCheckedVocTree *voc, QTextEdit *richEdit, TClientDataSet *dataSet,
               int isInfoCount);

    // The stored template string of the ticked criteria of the working tree.
    QByteArray GetDataAsString() const;
    // Loads a stored template string into the criteria.
    void LoadFromString(const QByteArray &text);
    // A string with every item ticked and empty; the criteria stay so.
    QByteArray GetDataAsString_Of_EmptyTmp();
    // Loads the template and builds its join lines and "WHERE " text over
    // the tables of the set: the plain joins of a query list, or those of
    // the preparation reports (forPrep). Empty for a template without
    // conditions in the plain mode.
    void GetSQL_JOIN_WHERE(const QByteArray &text, quint16 tables, QString &result, bool forPrep);
    // The periods the loaded template's ticked date intervals keep their
    // columns to, by column ("C.DsSDate").
    QHash<QString, TZDatePeriod> DatePeriods() const;
    // The sex codes the loaded template's ticked sex criterion keeps its
    // patients to (none of them for "no value entered"); none when it keeps
    // no sex.
    std::optional<QList<qint32>> Sexes() const;

    const TZIsInfo &ZIsInfo() const { return FZIsInfo; }
    TClientDataSet *DataSet() const { return FDataSet; }

    qint32 FileNumber_B_Patient() const { return FFileNumber_B_Patient; }
    qint32 FileNumber_C_Ds() const { return FFileNumber_C_Ds; }
    qint32 FileNumber_D_Oper() const { return FFileNumber_D_Oper; }
    qint32 FileNumber_F_Chem() const { return FFileNumber_F_Chem; }
    qint32 FileNumber_G_Horm() const { return FFileNumber_G_Horm; }

private:
    struct TCondition
    {
        TZID_QT *Criterion;
        QString SQL;
    };
    void Corr_SQL_WHERE(QList<TCondition> &conditions) const;
    QString PlainJoins(quint16 tables) const;
    QString PrepJoins(quint16 tables) const;
    QString ObsDsJoin() const;
    bool Used(qint32 number) const { return FZIsInfo.IsUsed(number); }

    TClientDataSet *FDataSet;
    TZIsInfo FZIsInfo;
    qint32 FFileNumber_A_Id;
    qint32 FFileNumber_B_Patient;
    qint32 FFileNumber_C_Ds;
    qint32 FFileNumber_D_Oper;
    qint32 FFileNumber_E_Ray;
    qint32 FFileNumber_F_Chem;
    qint32 FFileNumber_G_Horm;
    qint32 FFileNumber_H_Prep;
    qint32 FFileNumber_I_Obs;
    qint32 FFileNumber_J_ObsDs;
    qint32 FFileNumber_K_Hosp;
    qint32 FFileNumber_L_IGX;
    qint32 FFileNumber_M_IGXRES;
};

// The item tree of an analytic-block report dialog.
class TZABTmp : public TZCustomTmp
{
public:
    using TZCustomTmp::TZCustomTmp;

    // A fresh copy of the main tree without the items of these codes, renumbered.
    void LoadItems(const QList<qint32> &codes);
};

// Adds the lines of a template text to a rich edit: style 0 a new regular
// line, 1 a new bold line, 2 appended to the last line.
void LoadTextListToRichEdit(QTextEdit *richEdit, const TZQT_TextAsStringList &lines);
