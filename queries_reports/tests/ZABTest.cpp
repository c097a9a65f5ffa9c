// The analytic-block dialog without a server: which parameters each report
// takes, the rows by localisation, the checks before a run, the arguments
// of the computation and the region-only territory.
#include "queries_reports/ZAB.h"
#include "QueryFixtures.h"
#include "foundation/TZComboBox.h"
#include "foundation/TZVocabulary.h"
#include "foundation/ZDialogs.h"
#include "platform/core/TZVarArray.h"
#include "platform/remote/DispCatalogue.h"
#include "platform/remote/IAppServer.h"
#include "queries_reports/TZABCalc.h"
#include "queries_reports/TZQueryTmp.h"
#include "queries_reports/ZRepInfo.h"
#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Records the computations and answers each with a code and a text.
class TCalcServer : public IAppServer
{
public:
    // Keeps each dispatch id with a copy of the arguments as sent, then grows the list to 16 and
    // puts Code at 14 and Text at 15; the dialog shows that text and TZABCalc turns it into a
    // note.
    QVariant Call(qint32 dispId, QVariantList &args) override
    {
        Calls.append({dispId, args});
        args.resize(16);
        args[14] = Code;
        args[15] = Text;
        return {};
    }
    // Answers every record request with an empty result.
    QByteArray GetRecords(const QString &, qint32, bool) override { return {}; }

    QList<QPair<qint32, QVariantList>> Calls;
    qint32 Code = 0;
    QString Text;
};

class ABDialog : public ::testing::Test
{
protected:
    // The territory tree holds the whole region (code 0) over one district (code 1); one F7 tree
    // serves all three editions; the row-type box offers 1 for territories and 2 for
    // localisations.
    void SetUp() override
    {
        fillABParamTree(params);
        TZVocNode *region = addNode(terr, nullptr, 0, "весь регион", "0", true);
        addNode(terr, region, 1, "Центральный", "1");
        terr.MakeQuickItems();
        for (TZCheckedVocTree *tree : {&f7, &c97})
            fillTerritories(*tree);
        sources.ZVocTerr = &terr;
        sources.ZVocF7 = sources.ZVocF7_2012 = sources.ZVocF7_2016 = &f7;
        sources.ZVocC00_C97 = sources.ZVocD00_D09 = &c97;
        sources.ZVocSTVoc = &choice.voc;
        sources.SVoc_Age = &ages.svoc;
        sources.SVoc_Sex = sources.SVoc_AreaTp = sources.SVoc_Stage = &sexes.svoc;
        form = std::make_unique<TfrmAB>(&server, sources);
        form->ZComboBox_RowTp->AddItem(QStringLiteral("территории"), 1);
        form->ZComboBox_RowTp->AddItem(QStringLiteral("локализации"), 2);
    }

    // A fresh report info of kind AKind each time, kept in a member so later checks can read its
    // title; the form reloads in choice mode with the shared parameter tree.
    void Load(qint32 AKind)
    {
        info = std::make_unique<TZRepInfo_AB>(QStringLiteral("Регион"), AKind, QStringLiteral("Отчет"));
        form->Load(mdCHOICE, info.get(), 0, &params);
    }

    // Names of the parameters the loaded report kept, converted from the nodes' ANSI texts.
    QStringList NodeTexts() const
    {
        QStringList texts;
        for (const TZVocNode *node : form->ZVocAB->Voc().Nodes())
            texts << UnicodeFromAnsi(node->Data()->Text);
        return texts;
    }

    // Without ATerritory the territory stays empty, so Run stops at its first check; the
    // localisation is 1 and the period is 2024 to 2025.
    void Fill(bool ATerritory)
    {
        TZID_QT_List &list = *form->ZID_QT_List();
        if (ATerritory)
            list.ZID_QT_ZVocabulary_Terr()->LoadFromCodes({0, 1});
        list.ZID_QT_ZVocLoc()->LoadFromCodes({1});
        list.ZID_QT_Period()->Load(true, false, 2024, 2025);
    }

    TZRecordingMessageSink sink;
    TCalcServer server;
    TZCheckedVocTree params, terr, f7, c97;
    TSVocHolder ages{ageGroupLines()};
    TSVocHolder sexes{{{"мужчина", "1", 1}, {"женщина", "2", 2}}};
    TChoiceTree choice;
    TZID_QT_ListSources sources;
    std::unique_ptr<TZRepInfo_AB> info;
    std::unique_ptr<TfrmAB> form;
};

TEST_F(ABDialog, EachReportTakesItsParametersAndPeriodKind)
{
    const QStringList all{"Период", "Возраст", "Пол", "Житель", "Стадия", "Расчет на дату"};
    struct TCase
    {
        qint32 Kind;
        QStringList Missing;
        TZPeriodTp Period;
        bool SysPop, RowTpFixed;
    };
    const TCase cases[] = {
        {8, {"Стадия", "Расчет на дату"}, ptSDate, false, false},
        {11, {"Расчет на дату"}, ptSDate, false, false},
        {18, {}, ptSDate, false, false},
        {23, {"Возраст", "Расчет на дату"}, ptSeveralYears, true, false},
        {24, {"Пол", "Расчет на дату"}, ptSeveralYears, true, false},
        {28, {"Возраст", "Пол", "Расчет на дату"}, ptSeveralYears, true, true},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Kind);
        Load(c.Kind);
        const QStringList texts = NodeTexts();
        for (const QString &param : all)
            EXPECT_EQ(texts.contains(param), !c.Missing.contains(param)) << param.toStdString();
        EXPECT_EQ(form->ZPeriodTp(), c.Period);
        EXPECT_EQ(form->Panel_SysPopData->isVisibleTo(form.get()), c.SysPop);
        EXPECT_EQ(form->ZComboBox_RowTp->isEnabled(), !c.RowTpFixed);
        // A fixed row type is the localisation (2); otherwise the dialog opens by territory (1).
        EXPECT_EQ(form->RowTp(), c.RowTpFixed ? 2 : 1);
        EXPECT_EQ(form->ZVocLocTp(), 3);
    }
    // The renumbered tree keeps the IDs gapless: without C.2 the sex is C.2.
    Load(23);
    EXPECT_EQ(form->Node_Sex()->Data()->ID, QByteArray("C.2"));
}

TEST_F(ABDialog, RowsByLocalisationPutTheLocalisationFirstAndBack)
{
    Load(8);
    TZID_QT_List &list = *form->ZID_QT_List();
    const auto first = [&] { return TZCustomTmp::Criterion(form->Node_A_1()); };
    ASSERT_EQ(first(), list.ZID_QT_ZVocabulary_Terr());
    list.ZID_QT_ZVocabulary_Terr()->LoadFromCodes({0, 1});
    // Switching to localisation rows moves that criterion to node A.1 and renames the node.
    form->ZSetRowTp(2);
    EXPECT_EQ(first(), list.ZID_QT_ZVocLoc());
    EXPECT_EQ(UnicodeFromAnsi(form->Node_A_1()->Data()->Text), QStringLiteral("Локализация"));
    // A district under a chosen region is dropped: the region already holds it.
    EXPECT_EQ(vec(list.ZID_QT_ZVocabulary_Terr()->Codes()), std::vector<qint32>{0});
    form->ZSetRowTp(1);
    EXPECT_EQ(first(), list.ZID_QT_ZVocabulary_Terr());
    EXPECT_EQ(UnicodeFromAnsi(form->Node_A_1()->Data()->Text), QStringLiteral("Территория"));
}

TEST_F(ABDialog, ChecksTheParametersThenSendsThemInOrder)
{
    Load(20);
    Fill(false);
    // processEvents lets any queued handling of the click finish before the checks.
    form->BitBtn_Run->click();
    QCoreApplication::processEvents();
    ASSERT_EQ(sink.Shown().size(), 1);
    EXPECT_TRUE(sink.Shown()[0].Text.contains(QStringLiteral("Территория"))) << sink.Shown()[0].Text.toStdString();
    EXPECT_EQ(form->ZVocAB->Voc().Selected(), form->Node_A_1()) << "the empty parameter is selected";
    EXPECT_TRUE(server.Calls.isEmpty());

    // Sex is required for the age-sex tables.
    Load(23);
    Fill(true);
    form->BitBtn_Run->click();
    QCoreApplication::processEvents();
    ASSERT_EQ(sink.Shown().size(), 2);
    EXPECT_TRUE(sink.Shown()[1].Text.contains(QStringLiteral("Пол")));
    EXPECT_TRUE(server.Calls.isEmpty());

    Load(20);
    Fill(true);
    // The region code travels as the fourth argument.
    form->ZRegionCD = 50;
    // A non-zero code with a text is a refusal, and the dialog shows that text.
    server.Code = 7;
    server.Text = QStringLiteral("Отказ сервера");
    form->BitBtn_Run->click();
    QCoreApplication::processEvents();
    ASSERT_EQ(server.Calls.size(), 1);
    const QVariantList &args = server.Calls[0].second;
    EXPECT_EQ(server.Calls[0].first, ZDisp::Rep_AB_Calc);
    // Report 20 shows server columns 1 to 6.
    EXPECT_EQ((QVariantList{args[0], args[1], args[2], args[3]}), (QVariantList{20, 1, 6, 50}));
    QList<qint32> territories;
    // Both codes stay here, since rows remain by territory; a district is dropped only when
    // switching to localisation rows.
    ASSERT_TRUE(args[4].value<TZVarArray>().ToIntegers(territories));
    EXPECT_EQ(vec(territories), (std::vector<qint32>{0, 1}));
    EXPECT_EQ(args[6].toList(), (QVariantList{false, 2024, 2025}));
    EXPECT_EQ(args[12].toList(), (QVariantList{3, 0}));
    ASSERT_EQ(sink.Shown().size(), 3);
    EXPECT_EQ(sink.Shown()[2].Text, QStringLiteral("Отказ сервера"));
    // After the refusal the dialog and its Run button are enabled again, so another run is
    // possible.
    EXPECT_TRUE(form->isEnabled());
    EXPECT_TRUE(form->BitBtn_Run->isEnabled());
    // The title given as "Отчет" is upper-cased.
    EXPECT_EQ(info->Title(), QStringLiteral("ОТЧЕТ"));
}

// A done calculation's text (the rates left without population) is a
// warning beside the counted table; without a text there is no note.
TEST(ABCalc, ADoneCalculationsTextIsAWarningBesideTheTable)
{
    TCalcServer server;
    server.Text = QStringLiteral("Нет данных о численности населения за 2024 год по региону");
    // Thirteen null arguments; the fake pads them to 16 and fills the code and text slots.
    const TZValueResult<QVariant> done = TZABCalc(&server).Calc(QVariantList(13));
    EXPECT_TRUE(done.Ok);
    EXPECT_TRUE(done.HasValue());
    EXPECT_EQ(done.Notes, (QList<TZNote>{{TZNote::nkWarning, server.Text}}));
    server.Text.clear();
    // An empty text gives no note at all.
    EXPECT_TRUE(TZABCalc(&server).Calc(QVariantList(13)).Notes.isEmpty());
}

TEST_F(ABDialog, SystemPopulationKeepsTheWholeRegion)
{
    Load(24);
    TZID_QT_List &list = *form->ZID_QT_List();
    list.ZID_QT_ZVocabulary_Terr()->LoadFromCodes({1});
    // Ticking system population replaces the chosen district with the whole region (0) and checks
    // its node.
    form->CheckBox_SysPopData->click();
    EXPECT_TRUE(form->ZIsSysPopData());
    EXPECT_EQ(vec(list.ZID_QT_ZVocabulary_Terr()->Codes()), std::vector<qint32>{0});
    EXPECT_TRUE(form->ZVocAB->Voc().CheckedOfNode(form->Node_A_1()));

    form->ZVocAB->Voc().SetSelected(form->Node_A_1());
    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    // Space on the selected territory node would toggle it; instead the dialog refuses with a
    // message and leaves the codes as they were.
    QCoreApplication::sendEvent(form->ZVocAB, &space);
    ASSERT_EQ(sink.Shown().size(), 1);
    EXPECT_TRUE(sink.Shown()[0].Text.startsWith(QStringLiteral("Значение \"весь регион\" изменить нельзя,")));
    EXPECT_EQ(vec(list.ZID_QT_ZVocabulary_Terr()->Codes()), std::vector<qint32>{0});
}

// Right after it opens, with nothing chosen, the dialog closes by Esc,
// "Выход" and its close box without a question.
TEST_F(ABDialog, ClosesAnyWayWithoutAskingForParameters)
{
    const std::pair<const char *, std::function<void()>> ways[] = {
        {"Esc", [this] { QTest::keyClick(form->Edit_Name, Qt::Key_Escape); }},
        {"Выход", [this] { QTest::mouseClick(form->BitBtn_Exit, Qt::LeftButton); }},
        {"close box", [this] { form->close(); }},
    };
    // Each way reloads and shows the form and clears the sink, so only messages raised while
    // leaving count.
    for (const auto &[name, leave] : ways) {
        SCOPED_TRACE(name);
        Load(8);
        form->show();
        form->Edit_Name->setFocus();
        sink.Clear();
        leave();
        EXPECT_FALSE(form->isVisible());
        // The streamed text is evaluated only when the check fails, so [0] is read only when there
        // is a message.
        EXPECT_TRUE(sink.Shown().isEmpty()) << sink.Shown()[0].Text.toStdString();
    }
}

TEST_F(ABDialog, NameBoxIsColouredWhileFocused)
{
    Load(8);
    const QColor window = QApplication::palette().color(QPalette::Base);
    // FocusIn should turn the base colour cyan; FocusOut should restore the application palette's
    // base colour.
    for (const auto &[type, colour] : {std::pair{QEvent::FocusIn, QColor(Qt::cyan)}, {QEvent::FocusOut, window}}) {
        QFocusEvent event(type, Qt::TabFocusReason);
        QCoreApplication::sendEvent(form->Edit_Name, &event);
        EXPECT_EQ(form->Edit_Name->palette().color(QPalette::Base), colour) << int(type);
    }
}

} // namespace
