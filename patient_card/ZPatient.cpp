/*
 * Writes card lines in one of two ways: into a rich-text document, each fragment with its own
 * format, or, in table format, as items of the registration-card layout tree, whose selection
 * moves after every add. A document property records that a first line exists, so later new lines
 * open blocks after it. Tree items keep a label and a value and store them as two Z2 strings, read
 * back in the same order.
 */
#include "patient_card/ZPatient.h"
#include "codec/ZStringProc.h"
#include "platform/core/AnsiText.h"
#include <QColor>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>

namespace {

// Set on a document once it holds its first line, so that an empty first
// line still counts as a line.
const char *const HasLinesProperty = "zHasLines";

// QTextDocument::isEmpty is true while the document holds a single empty block, so the property is
// what lets a blank first line count as a line.
bool HasLines(const QTextDocument *ADoc)
{
    return ADoc->property(HasLinesProperty).toBool() || !ADoc->isEmpty();
}

QColor ColorOf(TZColor AColor)
{
    // The low byte is red: ZColorRed 0x0000FF gives red 255, green 0, blue 0.
    return QColor(int(AColor & 0xFF), int((AColor >> 8) & 0xFF), int((AColor >> 16) & 0xFF));
}

// The format of fragment i: its own attributes where the lists give them,
// the document's defaults elsewhere.
QTextCharFormat FragmentFormat(int i, int AStyledCount, const QList<TZFontStyles> &AStyles, const QList<int> &ASizes,
                               const QList<TZColor> &AColors)
{
    QTextCharFormat format;
    // Fragments past the longest attribute list get an empty format.
    if (i >= AStyledCount)
        return format;
    if (i < AStyles.size()) {
        const TZFontStyles style = AStyles[i];
        format.setFontWeight(style & fsBold ? QFont::Bold : QFont::Normal);
        format.setFontItalic(style & fsItalic);
        format.setFontUnderline(style & fsUnderline);
        format.setFontStrikeOut(style & fsStrikeOut);
    }
    // A size or colour of 0 leaves the document default in place.
    if (i < ASizes.size() && ASizes[i] != 0)
        format.setFontPointSize(ASizes[i]);
    if (i < AColors.size() && AColors[i] != 0)
        format.setForeground(ColorOf(AColors[i]));
    return format;
}

} // namespace

void ZClearRichEdit(QTextDocument *ARichEdit)
{
    ARichEdit->clear();
    // Reset so that the next line is written into the first block instead of after it.
    ARichEdit->setProperty(HasLinesProperty, false);
}

void ZClearRichEdit(QTextCursor &AEdit)
{
    AEdit.select(QTextCursor::Document);
    AEdit.removeSelectedText();
    // Removing the text keeps the first block's formats, so they are reset as well.
    AEdit.setBlockFormat(QTextBlockFormat());
    AEdit.setBlockCharFormat(QTextCharFormat());
    AEdit.document()->setProperty(HasLinesProperty, false);
}

void ZAddLineToRichEdit_Ext(QTextDocument *ARichEdit, const QStringList &AFragments, const QList<TZFontStyles> &AStyles,
                            const QList<int> &ASizes, const QList<TZColor> &AColors, bool AIsNewLine,
                            TZRK_Format AFormat, TZVocRK *AZVocRK, quint8 APart, quint8 AItemTp, TZAddMode AAddMode,
                            TZGoToNode AGoTo)
{
    // In table format nothing is written to the document; the fragments only become a tree item.
    if (AFormat == foTable) {
        ZAddLineToVocRK(AFragments, AZVocRK, APart, AItemTp, AAddMode, AGoTo);
        return;
    }
    QTextCursor cursor(ARichEdit);
    cursor.movePosition(QTextCursor::End);
    // The first line of an empty document reuses its existing block; every later new line opens a
    // block after the last one.
    if (AIsNewLine && HasLines(ARichEdit))
        cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
    ARichEdit->setProperty(HasLinesProperty, true);
    // Worked: one style, one size, one colour and three fragments give lastIndex 0 and styledCount
    // 1, so only the first fragment is formatted. No fragments give styledCount 0.
    const int lastIndex = int(std::max({AStyles.size(), ASizes.size(), AColors.size()})) - 1;
    const int styledCount = std::min(lastIndex, int(AFragments.size()) - 1) + 1;
    for (int i = 0; i < AFragments.size(); ++i)
        cursor.insertText(AFragments[i], FragmentFormat(i, styledCount, AStyles, ASizes, AColors));
}

void ZAddLineToRichEdit_Opt(QTextDocument *ARichEdit, const QStringList &AFragments, const QList<TZFontStyles> &AStyles,
                            const QList<int> &ASizes, bool AIsNewLine, TZRK_Format AFormat, TZVocRK *AZVocRK,
                            quint8 APart, quint8 AItemTp, TZAddMode AAddMode, TZGoToNode AGoTo)
{
    ZAddLineToRichEdit_Ext(ARichEdit, AFragments, AStyles, ASizes, {0}, AIsNewLine, AFormat, AZVocRK, APart, AItemTp,
                           AAddMode, AGoTo);
}

void ZAddLineToRichEdit(QTextDocument *ARichEdit, const QStringList &AFragments, const QList<TZFontStyles> &AStyles,
                        const QList<int> &ASizes, TZRK_Format AFormat, TZVocRK *AZVocRK, quint8 APart, quint8 AItemTp,
                        TZAddMode AAddMode, TZGoToNode AGoTo)
{
    ZAddLineToRichEdit_Ext(ARichEdit, AFragments, AStyles, ASizes, {0}, true, AFormat, AZVocRK, APart, AItemTp,
                           AAddMode, AGoTo);
}

void ZAddLabelLineToRichEdit(QTextDocument *ARichEdit, const QStringList &AFragments, TZRK_Format AFormat,
                             TZVocRK *AZVocRK, quint8 APart, quint8 AItemTp, TZAddMode AAddMode, TZGoToNode AGoTo)
{
    // The empty style sets the label to normal weight; the lists end after it, so later fragments
    // keep the defaults.
    ZAddLineToRichEdit(ARichEdit, AFragments, {TZFontStyles()}, {0}, AFormat, AZVocRK, APart, AItemTp, AAddMode, AGoTo);
}

void ZAddYesNoLineToRichEdit(QTextDocument *ARichEdit, const QString &ALabel, bool AFlag, TZRK_Format AFormat,
                             TZVocRK *AZVocRK, quint8 APart, quint8 AItemTp, TZAddMode AAddMode, TZGoToNode AGoTo)
{
    const QString yes = QStringLiteral("да");
    // The text line is always written in text-document form, whatever AFormat is, and the tree
    // item is added separately below.
    ZAddLineToRichEdit(ARichEdit, AFlag ? QStringList{ALabel, yes} : QStringList{ALabel}, {TZFontStyles()}, {0});
    Q_UNUSED(AFormat);
    ZAddLineToVocRK({ALabel, AFlag ? yes : QString()}, AZVocRK, APart, AItemTp, AAddMode, AGoTo);
}

void ZAddLineToVocRK(const QStringList &AFragments, TZVocRK *AZVocRK, quint8 APart, quint8 AItemTp, TZAddMode AAddMode,
                     TZGoToNode AGoTo)
{
    if (!AZVocRK)
        return;
    QString label = AFragments.value(0).trimmed();
    // Worked: fragments " Sex: " and "male " give the label "Sex" and the value "male".
    if (label.endsWith(QLatin1Char(':')))
        label.chop(1);
    AZVocRK->Add_Item(label, AFragments.value(1).trimmed(), APart, AItemTp, AAddMode, AGoTo);
}

void ZAddCheckedToRichEdit(const TZCheckedVocTree &AZVoc, QTextDocument *ARichEdit, int AIndentCount)
{
    // The red line is written only as text: its format is foTextDoc and it has no tree.
    if (AZVoc.CheckedObjects().isEmpty()) {
        ZAddLineToRichEdit_Ext(ARichEdit, {QStringLiteral("   Не выбрано")}, {TZFontStyles()}, {0}, {ZColorRed}, true,
                               foTextDoc, nullptr, 0, 0, amNone, gtnNone);
        return;
    }
    const QString indent(qMax(AIndentCount, 0), QLatin1Char(' '));
    for (const TZVocNode *node : AZVoc.CheckedObjects())
        ZAddLineToRichEdit(ARichEdit, {indent + AZVoc.GetNodeText_(node)}, {TZFontStyles()}, {0});
}

void ZCopyCheckedToZVoc(TZCheckedVocTree &ASource, TZCheckedVocTree &ATarget)
{
    ATarget.BeginUpdate();
    ATarget.Clear();
    QList<TZVocNode *> checked = ASource.CheckedObjects();
    // Sorting by absolute index puts the items in tree order, whatever order the checked list
    // holds them in.
    std::stable_sort(checked.begin(), checked.end(), [](const TZVocNode *a, const TZVocNode *b) {
        return TZVocTree::ZCompareNodesByAbsIndex(a, b) < 0;
    });
    for (const TZVocNode *node : checked) {
        const QByteArray caption = AnsiFromUnicode(ASource.GetNodeText_(node));
        // A null parent makes each copy a root item, so the target is flat.
        TZVocNode *added = ATarget.AddItem(nullptr, TZVocTree::GetCdOfNode(node), caption, QByteArray(), true);
        ATarget.AppendChecked(added);
    }
    if (!checked.isEmpty()) {
        ATarget.MakeQuickItems();
        ATarget.SetSelected(static_cast<TZVocNode *>(nullptr));
    }
    ATarget.EndUpdate();
    ATarget.FullUpdate();
}

// ---------------------------------------------------------------- TZID_RK_Item

void TZID_RK_Item::Clear()
{
    FZLabel.clear();
    FZValue.clear();
    // 255 marks the part and type as unset; reading starts at position 1.
    FZPart = 255;
    FZItemTp = 255;
    FPosition = 1;
}

void TZID_RK_Item::Load(const QByteArray &ALabel, const QString &AValue, quint8 APart, quint8 AItemTp)
{
    FZLabel = ALabel;
    FZValue = AValue;
    FZPart = APart;
    FZItemTp = AItemTp;
}

QByteArray TZID_RK_Item::GetDataAsString()
{
    return StringToZ2String(FZLabel) + StringToZ2String(AnsiFromUnicode(FZValue));
}

void TZID_RK_Item::LoadFromString(const QByteArray &AString)
{
    TZID::LoadFromString(AString);
    if (AString.isEmpty())
        return;
    FPosition = 1;
    // FPosition advances past each string, so the second read starts where the label ended.
    FZLabel = ZReadZNString(AString, FPosition, 2);
    FZValue = UnicodeFromAnsi(ZReadZNString(AString, FPosition, 2));
}

// ---------------------------------------------------------------- TZVocRK

void TZVocRK::Add_Item(const QString &ALabel, const QString &AValue, quint8 APart, quint8 AItemTp, TZAddMode AAddMode,
                       TZGoToNode AGoTo)
{
    if (AAddMode == amNone)
        return;
    TZVocNode *selected = Selected();
    auto item = std::make_shared<TZVocItemData>();
    // Each new item's code is one above the tree's current count.
    item->CD = quint16(Count() + 1);
    item->Text = AnsiFromUnicode(ALabel + QStringLiteral(": ") + AValue);
    auto *info = new TZID_RK_Item;
    info->Load(AnsiFromUnicode(ALabel), AValue, APart, AItemTp);
    item->SetInfo(info);
    // amLastOut adds under the selection. Any other mode adds beside it, under its parent, or at
    // the root when nothing is selected.
    TZVocNode *parent = AAddMode == amLastOut ? selected : (selected ? selected->Parent() : nullptr);
    TZVocNode *added = AddChild(parent, item);
    SetNodeCaption(added, UnicodeFromAnsi(item->Text));
    MoveSelection(selected, AGoTo, added);
    ZAddMode = amNone;
}

void TZVocRK::GotoNode(TZGoToNode AGoTo)
{
    MoveSelection(Selected(), AGoTo, nullptr);
}

void TZVocRK::MoveSelection(TZVocNode *AFrom, TZGoToNode AGoTo, TZVocNode *AAdded)
{
    // gtnAdded needs the new item, so when called from GotoNode it leaves the selection as it is.
    if (AGoTo == gtnAdded) {
        if (AAdded)
            SetSelected(AAdded);
        return;
    }
    if (!AFrom)
        return;
    switch (AGoTo) {
    case gtnParent:
        SetSelected(AFrom->Parent());
        break;
    case gtnNext:
        SetSelected(NextNode(AFrom));
        break;
    case gtnFirstChild:
        SetSelected(AFrom->FirstChild());
        break;
    default:
        SetSelected(AFrom);
        break;
    }
}

TZID_RK_Item *TZVocRK::GetItemInfo(const TZVocNode *ATreeNode)
{
    if (!ATreeNode || !ATreeNode->Data())
        return nullptr;
    // Null for an item whose info is not a registration-card item.
    return dynamic_cast<TZID_RK_Item *>(ATreeNode->Data()->Info());
}

// ---------------------------------------------------------------- TZPatientKeyInfo

void TZPatientKeyInfo::Clear()
{
    FDBCD = 0;
    FPatientCD = 0;
    FLoaded = false;
}

void TZPatientKeyInfo::Load(qint32 ADBCD, qint32 APatientCD)
{
    FDBCD = ADBCD;
    FPatientCD = APatientCD;
    // Loaded is set here and cleared only by Clear, so a loaded key of 0, 0 can be told from no
    // key.
    FLoaded = true;
}
