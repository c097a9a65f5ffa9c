#pragma once
// The line routines that write formatted text line by line into a rich-text
// document, the registration-card layout tree that the same lines fill when
// the card is printed as a table, its item data, and the patient key holder.
//
// A line is a list of fragments written one after the other, each with its
// own font style, size and colour; the style, size and colour lists may be
// shorter than the fragments. The "default" attributes are the document's
// own font (the writers set it bold), so a fragment without attributes of
// its own follows the document.
#include "foundation/TZCheckedVocTree.h"
#include "foundation/TZID.h"
#include "foundation/TZVocItemData.h"
#include "foundation/ZEditModes.h"
#include "patient_card/ZPatientsServices.h"
#include <QFlags>
#include <QList>
#include <QString>
#include <QStringList>

class QTextCursor;
class QTextDocument;
class TZVocRK;

// Where the selection of the layout tree goes after an item is added.
enum TZGoToNode { gtnNone, gtnParent, gtnNext, gtnFirstChild, gtnAdded };
// What the extract window shows.
enum class TZExtractTP { etNone, etExtract, etRK };

enum TZFontStyle : quint8 { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
Q_DECLARE_FLAGS(TZFontStyles, TZFontStyle)
Q_DECLARE_OPERATORS_FOR_FLAGS(TZFontStyles)

// A colour as the stored texts give it: 0x00BBGGRR, 0 for the default.
using TZColor = quint32;
constexpr TZColor ZColorRed = 0x0000FF;

// Empties the document; the next line starts its first line.
void ZClearRichEdit(QTextDocument *ARichEdit);
// The same within the edit of a cursor on the document, so that what is
// written next in that edit is laid out with it, once.
void ZClearRichEdit(QTextCursor &AEdit);

void ZAddLineToRichEdit_Ext(QTextDocument *ARichEdit, const QStringList &AFragments, const QList<TZFontStyles> &AStyles,
                            const QList<int> &ASizes, const QList<TZColor> &AColors, bool AIsNewLine,
                            TZRK_Format AFormat, TZVocRK *AZVocRK, quint8 APart, quint8 AItemTp, TZAddMode AAddMode,
                            TZGoToNode AGoTo);
void ZAddLineToRichEdit_Opt(QTextDocument *ARichEdit, const QStringList &AFragments, const QList<TZFontStyles> &AStyles,
                            const QList<int> &ASizes, bool AIsNewLine, TZRK_Format AFormat, TZVocRK *AZVocRK,
                            quint8 APart, quint8 AItemTp, TZAddMode AAddMode, TZGoToNode AGoTo);
void ZAddLineToRichEdit(QTextDocument *ARichEdit, const QStringList &AFragments, const QList<TZFontStyles> &AStyles,
                        const QList<int> &ASizes, TZRK_Format AFormat = foTextDoc, TZVocRK *AZVocRK = nullptr,
                        quint8 APart = 0, quint8 AItemTp = 0, TZAddMode AAddMode = amNone, TZGoToNode AGoTo = gtnNone);
// The label (first fragment) regular, every further fragment in the
// document's default style and size.
void ZAddLabelLineToRichEdit(QTextDocument *ARichEdit, const QStringList &AFragments, TZRK_Format AFormat = foTextDoc,
                             TZVocRK *AZVocRK = nullptr, quint8 APart = 0, quint8 AItemTp = 0,
                             TZAddMode AAddMode = amNone, TZGoToNode AGoTo = gtnNone);
// The text line in every format (the label, and "да" when the flag is set),
// and the tree item in every format.
void ZAddYesNoLineToRichEdit(QTextDocument *ARichEdit, const QString &ALabel, bool AFlag, TZRK_Format AFormat,
                             TZVocRK *AZVocRK, quint8 APart, quint8 AItemTp, TZAddMode AAddMode, TZGoToNode AGoTo);
// The tree item of a line: the first fragment trimmed without one trailing
// ":" as label, the second trimmed as value. Nothing for no tree.
void ZAddLineToVocRK(const QStringList &AFragments, TZVocRK *AZVocRK, quint8 APart, quint8 AItemTp, TZAddMode AAddMode,
                     TZGoToNode AGoTo);
// One regular line per checked item (indent blanks and its caption), or the
// red line "   Не выбрано" when nothing is checked.
void ZAddCheckedToRichEdit(const TZCheckedVocTree &AZVoc, QTextDocument *ARichEdit, int AIndentCount);
// Rebuilds the target as a flat list of the source's checked items, in tree
// order, all checked.
// No caller in this program; kept as part of the unit's named interface.
void ZCopyCheckedToZVoc(TZCheckedVocTree &ASource, TZCheckedVocTree &ATarget);

// The data of one layout-tree item: label, value, part of the card and
// item type (0 title, 1 section heading, 2 group heading, 3 numbered entry,
// 4 labelled value). Stored form: the label and the value as Z2 strings.
class TZID_RK_Item : public TZID, public TZVocItemInfo
{
public:
    TZID_RK_Item() { Clear(); }

    void Clear() override;
    QByteArray GetDataAsString() override;
    void LoadFromString(const QByteArray &AString) override;

    QByteArray ZLabel() const { return FZLabel; }
    QString ZValue() const { return FZValue; }
    quint8 ZPart() const { return FZPart; }
    quint8 ZItemTp() const { return FZItemTp; }
    void Load(const QByteArray &ALabel, const QString &AValue, quint8 APart, quint8 AItemTp);

private:
    QByteArray FZLabel;
    QString FZValue;
    quint8 FZPart = 255;
    quint8 FZItemTp = 255;
};

// The registration card as a tree of labelled values. Items are always
// added as the last child or the last sibling of the selection, and the
// selection stays on the path to the newest item, so the depth-first order
// of the tree is the order in which the lines were written.
class TZVocRK : public TZCheckedVocTree
{
public:
    void Add_Item(const QString &ALabel, const QString &AValue, quint8 APart, quint8 AItemTp, TZAddMode AAddMode,
                  TZGoToNode AGoTo);
    void GotoNode(TZGoToNode AGoTo);
    static TZID_RK_Item *GetItemInfo(const TZVocNode *ATreeNode);

private:
    void MoveSelection(TZVocNode *AFrom, TZGoToNode AGoTo, TZVocNode *AAdded);
};

// The key of the patient the card model is to load next.
class TZPatientKeyInfo
{
public:
    void Clear();
    void Load(qint32 ADBCD, qint32 APatientCD);

    qint32 DBCD() const { return FDBCD; }
    qint32 PatientCD() const { return FPatientCD; }
    bool Loaded() const { return FLoaded; }

private:
    qint32 FDBCD = 0;
    qint32 FPatientCD = 0;
    bool FLoaded = false;
};
