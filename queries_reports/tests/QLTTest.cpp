// The template editor over a small item tree: a stored template row viewed,
// edited and added (new keys from the server or the first free code), and
// the parameter mode that changes only the query list's item in memory.
#include "queries_reports/QLT.h"
#include "QueryFixtures.h"
#include "foundation/CommDX.h"
#include "foundation/TZVocabulary.h"
#include "foundation/ZDialogs.h"
#include "foundation/ZEncryptComp.h"
#include "patient_card/RefUser.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/remote/DispCatalogue.h"
#include "platform/remote/IAppServer.h"
#include "queries_reports/TZID_QT_CustomInterval.h"
#include "queries_reports/TZQueryTmp.h"
#include <QCheckBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

// Stands in for the application server. Every Call records its dispatch id. The new-counter-key
// call pads the argument list to four and fills its reference arguments 1 to 3 with NewKey, Code
// and Text. GetRecords serves the packet stored under the provider name, or an empty array when
// there is none.
class TFakeServer : public IAppServer
{
public:
    QVariant Call(qint32 dispId, QVariantList &args) override
    {
        Calls.append(dispId);
        if (dispId == ZDisp::RefUser_NewCounterKey) {
            while (args.size() < 4)
                args.append(QVariant());
            args[1] = NewKey;
            args[2] = Code;
            args[3] = Text;
        }
        return QVariant();
    }
    QByteArray GetRecords(const QString &providerName, qint32, bool) override { return Packets.value(providerName); }

    QHash<QString, QByteArray> Packets;
    QList<qint32> Calls;
    qint32 NewKey = 7;
    // A non-zero code makes the form refuse the new row and show Text, as the 16385 case below
    // expects.
    qint32 Code = 0;
    QString Text;
};

// A value editor that plays the user.
class TScriptedEditor : public IZID_QT_Editor
{
public:
    // Records each supplementary word it is given and runs Fill only for an OK result, so a Cancel
    // leaves the criterion as it was.
    TModalResult ZActivate(TZID_QT &criterion, quint32 suppInfo) override
    {
        Words.append(suppInfo);
        if (Fill && Result == mrOk)
            Fill(criterion);
        return Result;
    }
    std::function<void(TZID_QT &)> Fill;
    TModalResult Result = mrOk;
    QList<quint32> Words;
};

// Columns of the template rows, in the order the test rows give them: {4, Шаблон, 3, 1, 3, data}
// is CD 4, ID 3, Tp 1 and IdNumber 3.
const QList<TPacketField> QltFields = {{"CD", ftSmallint}, {"Name", ftString, 50},   {"ID", ftString, 8},
                                       {"Tp", ftSmallint}, {"IdNumber", ftSmallint}, {"DataVL", ftBlob}};

class QLTTest : public ::testing::Test
{
protected:
    QLTTest()
    {
        // Two sections, A and B, holding the three items that the criteria below are bound to by
        // id through AddItem.
        TZVocNode *a = addNode(main, nullptr, 200, "Паспортная часть", "A", false);
        addNode(main, a, 1, "Фамилия", "A.1");
        addNode(main, a, 2, "Дата рождения", "A.2");
        TZVocNode *b = addNode(main, nullptr, 201, "Учет", "B", false);
        addNode(main, b, 3, "Дата взятия на учет", "B.1");
        main.MakeQuickItems();
        tmp.AddItem("A.1", &family);
        tmp.AddItem("A.2", &birth);
        tmp.AddItem("B.1", &reg);
        // The form works on this template and its tree. The list type is 1, the Tp the test rows
        // carry.
        form.SetQueryTmp(&tmp);
        form.SetTP_PatientsList(1);
    }

    // The stored string of a template with the given family text.
    QByteArray familyTemplate(const char *text)
    {
        // Reloads the query tree from the main one, sets the family criterion to the text in 8-bit
        // form, marks what is now chosen and serialises the whole template, so only A.1 is chosen
        // in the result.
        tmp.LoadZVocFromMainZVoc();
        family.Load(true, false, AnsiFromUnicode(QString::fromUtf8(text)));
        tmp.LoadCheckedObjects(false);
        return tmp.GetDataAsString();
    }

    std::unique_ptr<TZRefUser> templates(qint32 number, const QList<QVariantList> &rows)
    {
        TDataPacket packet;
        packet.Fields = QltFields;
        packet.Rows = rows;
        const TZRefUserEntry *entry = ZFindRefUserEntry(number);
        server.Packets[entry->ProviderName] = packet.Encode();
        // Each call gets its own dataset, which lives as long as the fixture. cds points at the
        // newest one, the dataset the returned reference edits.
        dataSets.push_back(std::make_unique<TZClientDataSet>());
        cds = dataSets.back().get();
        ZDeclareRefUserFields(cds, entry->DataSet);
        auto ref = ZCreateRefUser(*entry, cds, &server, 0);
        static_cast<TZRefUserExt &>(*ref).Load_ZSVoc_TpAndId(&types.svoc, nullptr);
        // Opening fetches the rows through the fake server's GetRecords.
        ref->Open(false);
        return ref;
    }

    TModalResult pressOk()
    {
        form.Root_BitBtn_Ok()->setFocus();
        form.Root_BitBtn_Ok()->click();
        return form.ModalResult();
    }

    void select(const char *id) { form.ZVocQLT->Voc().SetSelected(form.ZVocQLT->Voc().FindNodeID(id)); }

    // The ids of the ticked items in the form's tree, in the order CheckedObjects gives them.
    QStringList ticked() const
    {
        QStringList ids;
        for (const TZVocNode *n : form.ZVocQLT->Voc().CheckedObjects())
            ids.append(QString::fromLatin1(TZVocTree::GetNodeId(n)));
        return ids;
    }

    TZRecordingMessageSink sink;
    TFakeServer server;
    std::vector<std::unique_ptr<TZClientDataSet>> dataSets;
    TZClientDataSet *cds = nullptr;
    // Type vocabulary for the references: patient lists are 1 and formulas 2, and every test row
    // stores 1 in Tp.
    TSVocHolder types{{{"Список пациентов", "1", 1}, {"Формула", "2", 2}}};
    TScriptedEditor editor;
    TZCheckedVocTree main;
    TfrmQLT form;
    // Members are built in declaration order. form must exist before tmp, which takes its tree and
    // text box, and tmp before the criteria, which take &tmp. Reordering these lines would hand
    // out pointers to objects not yet built.
    TZQueryTmp tmp{&main, &form.ZVocQLT->Voc(), form.RichEdit_QLT, nullptr, 13};
    // Each criterion is edited through the scripted editor, so an activation never opens a dialog.
    TZID_QT_String family{&tmp, "A.Family", &editor, QString(), 6, true, false};
    TZID_QT_Interval_SDate_Long birth{&tmp, "A.BirthSDate", &editor, ZNullSDate};
    TZID_QT_Interval_SDate reg{&tmp, "B.RegSDate", &editor, ZNullSDate};
};

TEST_F(QLTTest, EditModeShowsTheRowAndSavesTheEditedTemplateIntoIt)
{
    const QByteArray stored = familyTemplate("ив");
    // A row with CD 4 and IdNumber 3 holding a template in which only the family is chosen.
    auto ref = templates(11, {{4, "Шаблон", "3", 1, 3, stored}});
    auto *ru = static_cast<TZRefUserExtWithData *>(ref.get());
    form.Load(mdEDIT, ru, 1, nullptr);
    EXPECT_EQ(form.windowTitle(), "ШАБЛОН ЗАПРОСА-СПИСКА (правка)");
    EXPECT_EQ(form.Edit_Name->text(), "Шаблон");
    EXPECT_EQ(form.Edit_ID->text(), "3");
    EXPECT_EQ(form.ZIdNumber(), 3);
    EXPECT_EQ(ticked(), QStringList{"A.1"});
    EXPECT_TRUE(form.RichEdit_QLT->toPlainText().contains("\"ив\""));
    EXPECT_FALSE(form.CheckBox_Choice->isVisibleTo(&form));

    // Space on the birth date opens its value editor; a value ticks the item.
    editor.Fill = [](TZID_QT &c) { static_cast<TZID_QT_Interval_SDate &>(c).Load(true, false, 100, 200); };
    select("A.2");
    // True when the editor was opened. The birth date's new value ticks A.2 next to A.1.
    EXPECT_TRUE(form.ZActivateSelected());
    EXPECT_EQ(editor.Words.size(), 1);
    EXPECT_EQ(ticked(), (QStringList{"A.1", "A.2"}));
    // The editor was left with Cancel: nothing changes.
    editor.Result = mrCancel;
    select("B.1");
    form.ZActivateSelected();
    EXPECT_EQ(ticked(), (QStringList{"A.1", "A.2"}));

    // Leading spaces are trimmed on save, so the stored name is Новый шаблон.
    form.Edit_Name->setText("  Новый шаблон");
    EXPECT_EQ(pressOk(), mrOk);
    EXPECT_EQ(cds->FieldByName("Name")->AsString(), "Новый шаблон");
    EXPECT_EQ(cds->FieldByName("DataVL")->AsBytes(), tmp.GetDataAsString());
    EXPECT_EQ(cds->FieldByName("Tp")->AsInteger(), 1);
    EXPECT_EQ(cds->FieldByName("IdNumber")->AsInteger(), 3);
    // The saved row's CD, 4.
    EXPECT_EQ(form.ZLastModifiedCD(), 4);
    // The reference editor sends the changes; the template editor never calls.
    EXPECT_TRUE(server.Calls.isEmpty());

    // Shown again, the saved row gives back both items.
    form.Load(mdEDIT, ru, 1, nullptr);
    // Both ticks, and the birth date's begin of 100, are read back from the saved DataVL.
    EXPECT_EQ(ticked(), (QStringList{"A.1", "A.2"}));
    EXPECT_EQ(birth.ZBegValue().toInt(), 100);
}

TEST_F(QLTTest, EmptyNameOrTemplateIsRefused)
{
    // The row's DataVL is empty, so nothing is ticked when it is loaded.
    auto ref = templates(11, {{4, "Шаблон", "3", 1, 3, QByteArray()}});
    auto *ru = static_cast<TZRefUserExtWithData *>(ref.get());
    const struct
    {
        const char *name;
        TZMode mode;
        const char *title;
        const char *text;
    } cases[] = {
        {"edit, nothing ticked", mdEDIT, "Шаблон", "Не выбран ни один пункт щаблона!"},
        {"add, nothing ticked", mdADD, "Шаблон", "Не выбран ни один пункт щаблона!"},
        {"edit, no name", mdEDIT, "", "Не заполнена графа \"Название\"!"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        sink.Clear();
        form.Load(c.mode, ru, 1, nullptr);
        // In the third case both the name and the ticks are missing, and the name's message is the
        // one shown, so the name is checked first.
        form.Edit_Name->setText(QString::fromUtf8(c.title));
        EXPECT_EQ(pressOk(), mrNone);
        ASSERT_EQ(sink.Shown().size(), 1);
        EXPECT_EQ(sink.Shown()[0].Title, "Ошибка");
        EXPECT_EQ(sink.Shown()[0].Text, QString::fromUtf8(c.text));
        if (c.mode == mdADD) {
            // After the refusal, a template being added has its tree back at the first node.
            EXPECT_EQ(form.ZVocQLT->Voc().Selected(), form.ZVocQLT->Voc().FirstNode());
        }
    }
    // No case adds a row, so the one loaded row remains.
    EXPECT_EQ(cds->RecordCount(), 1);
}

TEST_F(QLTTest, AddModeTakesANewKeyAndTheNextNumber)
{
    const struct
    {
        const char *name;
        qint32 reference;
        qint32 serverCode;
        qint32 key; // of the new row; 0: no row is added
        const char *message;
    } cases[] = {
        {"query-list templates: a key from the server", 11, 0, 7, ""},
        {"query-test templates: the first free code", 13, 0, 2, ""},
        {"the server refuses a key", 11, 16385, 0, "Нет свободных ключей"},
        {"a reference without keys", 15, 0, 0, "Некорректный вызов функции TfrmQLT.AddData!"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        sink.Clear();
        server.Calls.clear();
        server.Code = c.serverCode;
        // The refusal text is set only when the server refuses; otherwise the call leaves it
        // empty.
        server.Text = c.serverCode ? QString::fromUtf8(c.message) : QString();
        auto ref =
            templates(c.reference, {{1, "Первый", "1", 1, 1, QByteArray()}, {3, "Третий", "2", 1, 2, QByteArray()}});
        form.Load(mdADD, static_cast<TZRefUserExtWithData *>(ref.get()), 1, nullptr);
        // The caption is the reference's own caption with the add suffix.
        EXPECT_EQ(form.windowTitle(), ref->ID_RUCaption + " (новый)");
        EXPECT_TRUE(form.Edit_Name->text().isEmpty());
        editor.Fill = [](TZID_QT &c) { static_cast<TZID_QT_Interval_SDate &>(c).Load(true, false, 5, 5); };
        select("B.1");
        // Ticking B.1 keeps the template from being empty, so only the key decides each case.
        form.ZActivateSelected();
        form.Edit_Name->setText("Новый");
        const bool added = c.key != 0;
        EXPECT_EQ(pressOk(), added ? mrOk : mrNone);
        // Only reference 11 asks the server for a key; references 13 and 15 never call it.
        EXPECT_EQ(vec(server.Calls),
                  c.reference == 11 ? std::vector<qint32>{ZDisp::RefUser_NewCounterKey} : std::vector<qint32>{});
        EXPECT_EQ(cds->RecordCount(), added ? 3 : 2);
        if (!added) {
            ASSERT_EQ(sink.Shown().size(), 1);
            EXPECT_EQ(sink.Shown()[0].Text, QString::fromUtf8(c.message));
            continue;
        }
        EXPECT_TRUE(sink.Shown().isEmpty());
        // The key is 7 from the fake server for reference 11, and 2 as the first free code for
        // reference 13.
        EXPECT_EQ(cds->FieldByName("CD")->AsInteger(), c.key);
        EXPECT_EQ(cds->FieldByName("Name")->AsString(), "Новый");
        EXPECT_EQ(cds->FieldByName("IdNumber")->AsInteger(), 3);
        EXPECT_EQ(cds->FieldByName("ID")->AsString(), "3");
        EXPECT_EQ(cds->FieldByName("DataVL")->AsBytes(), tmp.GetDataAsString());
    }
}

TEST_F(QLTTest, ParameterModeChangesOnlyTheQueryListItem)
{
    const QByteArray stored = familyTemplate("ив");
    TZCheckedVocTree list;
    TZVocNode *item = addNode(list, nullptr, 1, "Шаблон 1", "1");
    // The first template carries the stored bytes. The second has none and serves the empty case
    // at the end.
    item->Data()->VL = stored;
    TZVocNode *empty = addNode(list, nullptr, 2, "Шаблон 2", "2");
    list.MakeQuickItems();
    list.AppendChecked(item);
    list.SetSelected(item);

    // With no reference, this mode works on the query list's selected item.
    form.Load(TfrmQLT::mdParams, nullptr, 1, &list);
    // The keys of the edit mode, search included.
    EXPECT_TRUE(form.Label_Status->text().endsWith(
        QStringLiteral("Esc - выход  Ctrl+Z - отмена  Spacebar - выбор/отмена выбора  Ctrl+F - поиск  F3 - "
                       "продолжить поиск")))
        << form.Label_Status->text().toStdString();
    EXPECT_EQ(form.Edit_Name->text(), "Шаблон 1");
    EXPECT_FALSE(form.Edit_Name->isEnabled());
    EXPECT_TRUE(form.ZIsChecked());
    EXPECT_TRUE(form.CheckBox_Choice->isEnabled());
    EXPECT_FALSE(form.Panel_Number->isVisibleTo(&form));
    // Only the template's own items remain to be filled in.
    EXPECT_EQ(form.ZVocQLT->Voc().Count(), 2);
    EXPECT_EQ(ticked(), QStringList{"A.1"});

    // The value changed: the template decides the choice.
    editor.Fill = [](TZID_QT &c) { static_cast<TZID_QT_String &>(c).Load(true, false, "ПЕ"); };
    select("A.1");
    EXPECT_TRUE(form.ZActivateSelected());
    EXPECT_EQ(TZID_QT_SuppInfo::FromInteger(editor.Words.last()).BoolValues & 0x0C, 0x08); // choice fixed
    EXPECT_TRUE(form.ZIsChecked());
    // An empty value takes the choice off the item. The template is then empty, so the choice box
    // is disabled and nothing is ticked.
    editor.Fill = [](TZID_QT &c) { static_cast<TZID_QT_String &>(c).Load(true, false, ""); };
    form.ZActivateSelected();
    EXPECT_FALSE(form.ZIsChecked());
    EXPECT_FALSE(form.CheckBox_Choice->isEnabled());
    EXPECT_TRUE(ticked().isEmpty());

    editor.Fill = [](TZID_QT &c) { static_cast<TZID_QT_String &>(c).Load(true, false, "ПЕ"); };
    form.ZActivateSelected();
    EXPECT_EQ(pressOk(), mrOk);
    // OK rewrites only the item's bytes in memory; its text is kept and the server is never
    // called.
    EXPECT_EQ(item->Data()->VL, tmp.GetDataAsString());
    EXPECT_NE(item->Data()->VL, stored);
    EXPECT_EQ(UnicodeFromAnsi(item->Data()->Text), "Шаблон 1");
    EXPECT_TRUE(server.Calls.isEmpty());

    // An empty template cannot be chosen.
    list.SetSelected(empty);
    // Loading the empty template offers no choice.
    form.Load(TfrmQLT::mdParams, nullptr, 1, &list);
    EXPECT_FALSE(form.CheckBox_Choice->isEnabled());
    EXPECT_FALSE(form.ZIsChecked());
}

TEST_F(QLTTest, SpaceOnTheTreeOpensTheValueEditorOnlyWhereItMay)
{
    auto ref = templates(11, {{4, "Шаблон", "3", 1, 3, familyTemplate("ив")}});
    auto *ru = static_cast<TZRefUserExtWithData *>(ref.get());
    editor.Fill = [](TZID_QT &c) { static_cast<TZID_QT_Interval_SDate &>(c).Load(true, false, 100, 200); };
    const struct
    {
        const char *name;
        TZMode mode;
        const char *item;
        int opened;
        QStringList ticked;
    } cases[] = {
        {"edit, an item with a criterion", mdEDIT, "A.2", 1, {"A.1", "A.2"}},
        {"view", mdVIEW, "A.2", 0, {"A.1"}},
        {"edit, a section", mdEDIT, "A", 0, {"A.1"}},
    };
    // The form is loaded anew for each case. The tick the first case adds is gone in the next,
    // because nothing was saved.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        editor.Words.clear();
        form.Load(c.mode, ru, 1, nullptr);
        select(c.item);
        // Space on the tree is the key path to the value editor, and the count of recorded words
        // shows whether the editor opened.
        QTest::keyClick(form.ZVocQLT, Qt::Key_Space);
        EXPECT_EQ(editor.Words.size(), c.opened);
        EXPECT_EQ(ticked(), c.ticked);
        if (c.mode == mdVIEW) {
            EXPECT_EQ(form.windowTitle(), "ЗАПРОС (просмотр)");
            EXPECT_FALSE(form.Edit_Name->isEnabled());
        }
    }
}

} // namespace
