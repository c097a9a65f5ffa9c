// The line routines on a text document, the card layout tree and its item
// data.
#include "patient_card/ZPatient.h"
#include "platform/core/AnsiText.h"
#include <QTextBlock>
#include <QTextDocument>
#include <gtest/gtest.h>

namespace {

// Each fragment of each line as "text|weight|size|colour" where the
// attribute is set explicitly, "-" where it follows the document.
QStringList Runs(const QTextDocument &doc)
{
    // Each block of the document gives one entry, and its fragments are joined with " + ".
    QStringList out;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        QStringList runs;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            // hasProperty separates an attribute that was set explicitly from one inherited from
            // the document. Without it, a default would look the same as an explicit value.
            const QTextCharFormat f = it.fragment().charFormat();
            runs << it.fragment().text() + QLatin1Char('|')
                        + (f.hasProperty(QTextFormat::FontWeight) ? QString::number(f.fontWeight())
                                                                  : QStringLiteral("-"))
                        + QLatin1Char('|')
                        + (f.hasProperty(QTextFormat::FontPointSize) ? QString::number(f.fontPointSize())
                                                                     : QStringLiteral("-"))
                        + QLatin1Char('|')
                        + (f.hasProperty(QTextFormat::ForegroundBrush) ? f.foreground().color().name()
                                                                       : QStringLiteral("-"));
        }
        out << runs.join(QStringLiteral(" + "));
    }
    return out;
}

} // namespace

TEST(ZAddLineToRichEdit, FragmentsTakeTheirOwnAttributesOrTheDocumentsDefaults)
{
    // Each case writes into a fresh document and lists the fragments expected per line. Qt merges
    // adjacent fragments with equal formats, so "b" and "c" appear as one.
    const struct
    {
        const char *Name;
        std::function<void(QTextDocument *)> Write;
        QStringList Expected;
    } cases[] = {
        {"label regular, value default",
         [](QTextDocument *d) {
             // The label is given weight 400 explicitly, while the value carries no attribute of
             // its own.
             ZAddLabelLineToRichEdit(d, {QStringLiteral("Пол: "), QStringLiteral("женский")});
         },
         {"Пол: |400|-|- + женский|-|-|-"}},
        {"one-element lists style only the first of three fragments",
         [](QTextDocument *d) {
             // Lists of one element style only the first fragment. The rest get no attributes.
             ZAddLineToRichEdit_Ext(d, {"a", "b", "c"}, {fsItalic}, {14}, {ZColorRed}, true, foTextDoc, nullptr, 0, 0,
                                    amNone, gtnNone);
         },
         {"a|400|14|#ff0000 + bc|-|-|-"}},
        {"size and colour 0 are the defaults; a short style list gives the default style",
         [](QTextDocument *d) {
             // A size or colour of 0 leaves the attribute unset, and b has no style entry, so it
             // gets no weight.
             ZAddLineToRichEdit_Ext(d, {"a", "b"}, {fsBold}, {0, 9}, {0, 0}, true, foTextDoc, nullptr, 0, 0, amNone,
                                    gtnNone);
         },
         {"a|700|-|- + b|-|9|-"}},
        {"no new line on an empty document still starts the first line",
         [](QTextDocument *d) {
             // With the new-line flag false on an empty document, the text goes into the first
             // block, and the next call continues the same line.
             ZAddLineToRichEdit_Opt(d, {"x"}, {}, {}, false, foTextDoc, nullptr, 0, 0, amNone, gtnNone);
             ZAddLineToRichEdit_Opt(d, {"y"}, {fsBold}, {}, false, foTextDoc, nullptr, 0, 0, amNone, gtnNone);
         },
         {"x|-|-|- + y|700|-|-"}},
        {"an empty fragment list adds an empty line, also as the first",
         [](QTextDocument *d) {
             // The empty line occupies the first block itself, so "z" starts the second line.
             ZAddLineToRichEdit(d, {}, {}, {});
             ZAddLineToRichEdit(d, {"z"}, {}, {});
         },
         {"", "z|-|-|-"}},
        {"nothing is checked",
         [](QTextDocument *d) {
             // An empty tree writes its "none chosen" line, indented and in red at weight 400.
             TZCheckedVocTree voc;
             ZAddCheckedToRichEdit(voc, d, 8);
         },
         {"   Не выбрано|400|-|#ff0000"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        QTextDocument doc;
        c.Write(&doc);
        EXPECT_EQ(Runs(doc), c.Expected);
    }
}

TEST(ZAddLineToRichEdit, TableFormatAddsATreeItemAndLeavesTheDocument)
{
    QTextDocument doc;
    TZVocRK tree;
    // In table format, nothing goes into the document. The label loses its spaces and colon, the
    // value is trimmed, and the node text joins them as "label: value". amNext with gtnAdded makes
    // the new node a selected root.
    ZAddLabelLineToRichEdit(&doc, {QStringLiteral("  дата рождения: "), QStringLiteral(" 02.03.50 ")}, foTable, &tree,
                            0, 4, amNext, gtnAdded);
    EXPECT_TRUE(doc.isEmpty());
    ASSERT_EQ(tree.Count(), 1);
    const TZID_RK_Item *item = TZVocRK::GetItemInfo(tree.FirstNode());
    EXPECT_EQ(UnicodeFromAnsi(item->ZLabel()), QStringLiteral("дата рождения"));
    EXPECT_EQ(item->ZValue(), QStringLiteral("02.03.50"));
    EXPECT_EQ(UnicodeFromAnsi(tree.FirstNode()->Data()->Text), QStringLiteral("дата рождения: 02.03.50"));
    EXPECT_EQ(tree.Selected(), tree.FirstNode());

    // A yes/no line writes its text in every format and its item in every format.
    ZAddYesNoLineToRichEdit(&doc, QStringLiteral("другое: "), false, foTable, &tree, 13, 4, amLastOut, gtnNone);
    ZAddYesNoLineToRichEdit(&doc, QStringLiteral("химиотерапия: "), true, foTextDoc, &tree, 13, 4, amLastOut, gtnNone);
    EXPECT_EQ(doc.toPlainText(), QStringLiteral("другое: \nхимиотерапия: да"));
    ASSERT_EQ(tree.FirstNode()->Count(), 2);
    EXPECT_EQ(TZVocRK::GetItemInfo(tree.FirstNode()->Child(0))->ZValue(), QString());
    EXPECT_EQ(TZVocRK::GetItemInfo(tree.FirstNode()->Child(1))->ZValue(), QStringLiteral("да"));
}

TEST(TZVocRK, AddModesAndGoToRulesKeepTheWriteOrder)
{
    TZVocRK tree;
    // amNone adds nothing to the tree.
    tree.Add_Item("A", "", 0, 1, amNone, gtnAdded);
    EXPECT_EQ(tree.Count(), 0);
    tree.Add_Item("A", "", 0, 1, amNext, gtnAdded);    // root, selected
    tree.Add_Item("B", "1", 0, 4, amLastOut, gtnNone); // child of A, A stays selected
    EXPECT_EQ(UnicodeFromAnsi(tree.Selected()->Data()->Text), QStringLiteral("A: "));
    tree.Add_Item("C", "2", 0, 4, amLastOut, gtnAdded);  // child of A, selected
    tree.Add_Item("D", "3", 0, 4, amLastOut, gtnParent); // child of C; the selection goes to A
    EXPECT_EQ(UnicodeFromAnsi(tree.Selected()->Data()->Text), QStringLiteral("A: "));
    // Going to the parent of a root leaves nothing selected, so the next amNext item becomes a new
    // root at the end.
    tree.GotoNode(gtnParent);
    EXPECT_EQ(tree.Selected(), nullptr);
    tree.Add_Item("E", "4", 1, 1, amNext, gtnAdded); // a new root at the end
    QStringList order;
    QList<quint16> codes;
    // Nodes are visited in write order, and their codes run from 1 in the order they were added.
    for (const TZVocNode *node : tree.Nodes()) {
        order << UnicodeFromAnsi(TZVocRK::GetItemInfo(node)->ZLabel());
        codes << node->Data()->CD;
    }
    EXPECT_EQ(order, (QStringList{"A", "B", "C", "D", "E"}));
    EXPECT_EQ(codes, (QList<quint16>{1, 2, 3, 4, 5}));
    EXPECT_EQ(TZVocRK::GetItemInfo(nullptr), nullptr);
}

TEST(TZID_RK_Item, StoredFormReadsBack)
{
    TZID_RK_Item item;
    item.Load(AnsiFromUnicode(QStringLiteral("дата выписки")), QStringLiteral("30.05.25"), 13, 4);
    TZID_RK_Item read;
    // The string form must load back to the same label and value.
    read.LoadFromString(item.GetDataAsString());
    EXPECT_EQ(read.ZLabel(), item.ZLabel());
    EXPECT_EQ(read.ZValue(), QStringLiteral("30.05.25"));
    // After Clear, the part and item type both read 255.
    read.Clear();
    EXPECT_EQ(read.ZPart(), 255);
    EXPECT_EQ(read.ZItemTp(), 255);
}
