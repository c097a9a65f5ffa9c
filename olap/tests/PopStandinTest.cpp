// The population forms against a real stand-in server: the list of years,
// adding and deleting a year, the year editor's views, group dialogs,
// clearing, layouts, totals and the save that a reload reads back.
#include "codec/ZSystem.h"
#include "foundation/TZComboBox.h"
#include "foundation/ZDBGrid.h"
#include "foundation/ZEncryptComp.h"
#include "foundation/ZHelp.h"
#include "foundation/ZMask.h"
#include "olap/Pop.h"
#include "olap/PopData.h"
#include "olap/PopGroup.h"
#include "olap/PopInall.h"
#include "olap/PopLay.h"
#include "olap/Year.h"
#include "platform/remote/DispCatalogue.h"
#include "session/ZHelpGuide.h"
#include "testing/GridFit.h"
#include "testing/InterceptServer.h"
#include "testing/StandinSession.h"
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <deque>

namespace {

// Sex codes, given to the forms by ZLoad_Sexes and used as the Sex of data rows.
constexpr qint32 Male = 1;
constexpr qint32 Female = 2;
// The registry's example year.
constexpr qint32 MaleCount2025 = 712175;
// Compared with the stored MCount and FCount, and with the region total shown for each sex.
constexpr qint32 FemaleCount2025 = 755844;

using TRows = QList<QVariantList>;

// Fixture that logs in and builds the population forms over the server. Each modal dialog is
// answered by the next lambda queued in answers.
class PopStandin : public StandinSession
{
protected:
    void SetUp() override
    {
        StandinSession::SetUp();
        // User and Password are virtual, so a derived fixture logs in as someone else.
        LogIn(User(), Password());
        Build(Session().AppServer);
    }
    void TearDown() override
    {
        // Forms are dropped before the data module they were built over.
        TearDownForms();
        dm.reset();
        StandinSession::TearDown();
    }
    virtual QString User() const { return QStringLiteral("ADMIN"); }
    virtual QString Password() const { return QStringLiteral("velmora-admin"); }

    // The population forms as the main form creates them, over the server.
    void Build(IAppServer *server)
    {
        // Old forms are dropped first, so Build can be called again over another server, as the
        // intercepting test does.
        TearDownForms();
        dm = std::make_unique<T_dmPop>();
        dm->ZBindProviders(server, &Session().Cipher, Session().IsDataEncryption);
        // The year editor is built over the module, the dialogs over the editor, and the list over
        // the module, the editor and the year dialog.
        popData = std::make_unique<TfrmPopData>(Session(), dm.get());
        group = std::make_unique<TfrmPopGroup>(popData.get());
        inall = std::make_unique<TfrmPopInall>(popData.get());
        layout = std::make_unique<TfrmPopLayout>(popData.get());
        year = std::make_unique<TfrmYear>(dm.get());
        pop = std::make_unique<TfrmPop>(dm.get(), popData.get(), year.get());
        popData->ZLoad_Sexes({{Male, "мужской"}, {Female, "женский"}}, Male, Female);
        popData->ZLoad_Areas({{1, "Центральный"}, {2, "Ленинский"}, {3, "Заречный"}, {7, "Северный"}, {8, "Лесной"}});
        popData->ZLoad_Dialogs(group.get(), inall.get(), layout.get());
        // Kind 1 is captioned as single years and kind 2 as five-year groups. Last groups 14 to 17
        // are captioned 70- to 85-, so group n starts at age 5n: 14 gives 70.
        layout->ZLoad_Items({{1, "1 год"}, {2, "5 лет"}}, {{14, "70-"}, {15, "75-"}, {16, "80-"}, {17, "85-"}});
        // Every modal form is answered by the next step of the test.
        const auto modal = [this](TZFRoot_ *form) {
            if (answers.empty()) {
                ADD_FAILURE() << "unexpected dialog " << form->windowTitle().toStdString();
                return mrCancel;
            }
            auto answer = answers.front();
            answers.pop_front();
            answer(form);
            return form->ModalResult();
        };
        pop->ZShowModal = modal;
        popData->ZShowModal = modal;
    }
    void TearDownForms()
    {
        // Dropped in reverse order of building.
        pop.reset();
        year.reset();
        layout.reset();
        inall.reset();
        group.reset();
        popData.reset();
    }

    // Walks the list dataset, leaving its cursor at the end; callers Locate a year again before
    // reading it.
    QList<qint32> Years()
    {
        QList<qint32> years;
        TClientDataSet *info = dm->CDS_PopInfo;
        for (info->First(); !info->Eof(); info->Next())
            years << info->FieldByName("Year_")->AsInteger();
        return years;
    }
    // A failed Locate records a failure, and the field is read from whatever record is current.
    qint32 PopInfo(qint32 y, const char *field)
    {
        EXPECT_TRUE(dm->CDS_PopInfo->Locate("Year_", y));
        return dm->CDS_PopInfo->FieldByName(field)->AsInteger();
    }
    // Each row is AreaCd, Sex, then G_0 to G_{ZPopSlotCount-1}, so two snapshots compare every
    // stored slot.
    TRows DataRows()
    {
        TRows rows;
        TClientDataSet *data = dm->CDS_PopData;
        for (data->First(); !data->Eof(); data->Next()) {
            QVariantList row;
            for (const char *name : {"AreaCd", "Sex"})
                row << data->FieldByName(name)->AsInteger();
            for (int a = 0; a < ZPopSlotCount; ++a)
                row << data->FieldByName(QStringLiteral("G_%1").arg(a))->AsInteger();
            rows << row;
        }
        return rows;
    }
    qint32 Slot(qint32 area, qint32 sex, int age)
    {
        EXPECT_TRUE(dm->CDS_PopData->Locate("AreaCd;Sex", QVariantList{area, sex}));
        return dm->CDS_PopData->FieldByName(QStringLiteral("G_%1").arg(age))->AsInteger();
    }
    // Opens the year in the editor (as the list does) and stands on a group.
    void OpenYear(TZMode mode, qint32 y)
    {
        pop->Load(mdEDIT);
        ASSERT_TRUE(dm->CDS_PopInfo->Locate("Year_", y));
        popData->Load(mode, y);
        ASSERT_TRUE(popData->ZIsLoad());
    }
    // Locates the group by CD in whichever view the editor shows now.
    void StandOnGroup(int cd) { ASSERT_TRUE(popData->ZCurrentView()->Locate("CD", cd)); }
    // What a page's grid shows: the titles of its shown columns, then each
    // row's cells as displayed.
    QList<QStringList> Shown(TZPopDataTp page) const
    {
        const TDBGrid *grid = popData->Grid(page);
        const QAbstractItemModel *model = grid->model();
        const QHeaderView *header = grid->horizontalHeader();
        QList<int> columns;
        for (int visual = 0; visual < header->count(); ++visual)
            if (!grid->isColumnHidden(header->logicalIndex(visual)))
                columns << header->logicalIndex(visual);
        QList<QStringList> shown{{}};
        for (int column : columns)
            shown[0] << model->headerData(column, Qt::Horizontal).toString();
        for (int row = 0; row < model->rowCount(); ++row) {
            QStringList cells;
            for (int column : columns)
                cells << model->data(model->index(row, column)).toString();
            shown << cells;
        }
        return shown;
    }
    // The stored population of a territory and sex over the ages given, summed
    // on the server's registry.
    QString StoredSum(qint32 area, qint32 sex, int from, int to)
    {
        QStringList columns;
        for (int a = from; a <= to; ++a)
            columns << QStringLiteral("G_%1").arg(a);
        return Stored(QStringLiteral("SELECT %1 FROM POPDATA WHERE Year_ = 2025 AND AreaCd = ? AND Sex = ?")
                          .arg(columns.join(QLatin1Char('+'))),
                      {area, sex})
            .toString();
    }
    // Empty when nothing was shown.
    QString LastText() const { return sink.Shown().isEmpty() ? QString() : sink.Shown().last().Text; }

    std::unique_ptr<T_dmPop> dm;
    std::unique_ptr<TfrmPopData> popData;
    std::unique_ptr<TfrmPopGroup> group;
    std::unique_ptr<TfrmPopInall> inall;
    std::unique_ptr<TfrmPopLayout> layout;
    std::unique_ptr<TfrmYear> year;
    std::unique_ptr<TfrmPop> pop;
    // Queued answers to modal dialogs, taken first in, first out.
    std::deque<std::function<void(TZFRoot_ *)>> answers;
};

} // namespace

TEST_F(PopStandin, AddLoadEditSaveReloadAndDeleteYears)
{
    pop->Load(mdEDIT);
    ASSERT_TRUE(pop->ZIsLoad());
    EXPECT_EQ(pop->windowTitle(), "НАСЕЛЕНИЕ (правка)");
    EXPECT_EQ(Years(), QList<qint32>{2025});
    EXPECT_EQ(PopInfo(2025, "MCount"), MaleCount2025);

    // A new year gets empty rows of both sexes for the region and every district.
    answers.push_back([this](TZFRoot_ *) {
        year->MaskEdit_Year()->SetText("2026");
        year->BitBtn_Ok()->click();
    });
    // The queued answer types 2026 and presses OK in the year dialog.
    pop->ZAddYear();
    EXPECT_EQ(Years(), (QList<qint32>{2025, 2026}));
    // The new year becomes the current record.
    EXPECT_EQ(dm->CDS_PopInfo->FieldByName("Year_")->AsInteger(), 2026);
    EXPECT_TRUE(sink.Shown().isEmpty()) << LastText().toStdString();

    // 2026: the 10-14 group of the region's men, typed year by year.
    ASSERT_TRUE(dm->CDS_PopInfo->Locate("Year_", 2026));
    popData->Load(mdEDIT, 2026);
    ASSERT_TRUE(popData->ZIsLoad());
    EXPECT_EQ(popData->windowTitle(), "НАСЕЛЕНИЕ ЗА 2026 ГОД (правка)");
    // Region 0 and five districts, each with both sexes: 6 × 2 = 12 rows.
    EXPECT_EQ(DataRows().size(), 12);
    // Group 2 is ages 10-14 of the region's men.
    StandOnGroup(2);
    answers.push_back([this](TZFRoot_ *) {
        // Ages 10 to 14 get 100 to 104, so the total is 510.
        for (int i = 0; i < 5; ++i)
            group->Memo(i)->setText(QString::number(100 + i));
        EXPECT_EQ(group->Memo_Inall()->text(), "510");
        group->Root_BitBtn_Ok()->click();
    });
    popData->show();
    // Return on the region grid opens the group dialog for the current group.
    QTest::keyClick(popData->Grid(pdtRegion), Qt::Key_Return);
    EXPECT_EQ(popData->TotalText(pdtRegion), "510");
    // Snapshot taken before saving, to compare after the reload.
    const TRows edited = DataRows();
    popData->Root_BitBtn_Ok()->click();
    EXPECT_TRUE(sink.Shown().isEmpty()) << LastText().toStdString();
    EXPECT_EQ(popData->ModalResult(), mrOk);

    // What a reload reads is what was saved.
    pop->ZReopen(2026);
    // Only men were typed, so the stored male count is 510 and the female count 0.
    EXPECT_EQ(PopInfo(2026, "MCount"), 510);
    EXPECT_EQ(PopInfo(2026, "FCount"), 0);
    EXPECT_EQ(PopInfo(2026, "UserCd"), Session().WorkUserCD);
    popData->Load(mdVIEW, 2026);
    EXPECT_EQ(DataRows(), edited);
    // Age 12 is the group's third year, typed as 100 + 2.
    EXPECT_EQ(Slot(0, Male, 12), 102);
    popData->Root_BitBtn_Cancel()->click();

    // Deleting asks first; the last year gone leaves nothing to delete or open.
    for (qint32 y : {2026, 2025}) {
        ASSERT_TRUE(dm->CDS_PopInfo->Locate("Year_", y));
        sink.Clear();
        pop->ZDeleteYear();
        ASSERT_EQ(sink.Shown().size(), 1);
        EXPECT_EQ(sink.Shown()[0].Text,
                  QStringLiteral("Вы уверены, что надо удалить данные\r\nо численности населения за %1 год?").arg(y));
    }
    EXPECT_TRUE(Years().isEmpty());
    // With no year left, Delete and Data are disabled and only Add stays enabled.
    EXPECT_TRUE(pop->ZPopYearIsEmpty());
    EXPECT_FALSE(pop->BitBtn_Delete()->isEnabled());
    EXPECT_FALSE(pop->BitBtn_Data()->isEnabled());
    EXPECT_TRUE(pop->BitBtn_Add()->isEnabled());
}

// The list's columns are laid out as it first shows and again after a
// year's data were saved and the list read again: the year column keeps
// its width and the columns fill the grid.
TEST_F(PopStandin, ListColumnsFillTheGridAtOpeningAndAfterTheDataAreSaved)
{
    pop->Load(mdEDIT);
    pop->resize(640, 400);
    pop->show();
    const auto expectLaidOut = [this](const char *when) {
        // The year column must be 84 wide, and the columns must leave no width unfilled.
        EXPECT_EQ(pop->Grid()->columnWidth(0), 84) << when;
        EXPECT_EQ(ZUnfilledWidth(*pop->Grid()), 0) << when;
    };
    expectLaidOut("at opening");
    // The editor is closed with OK without a change, so the list is read again.
    answers.push_back([](TZFRoot_ *form) { form->SetModalResult(mrOk); });
    pop->ZOpenData();
    expectLaidOut("after the data");
}

TEST_F(PopStandin, YearDialogRefusesMissingWrongAndPresentYears)
{
    pop->Load(mdEDIT);
    const struct
    {
        const char *Typed;
        const char *Message;
    } cases[] = {
        {"", "Не введен год!"},
        {"1949", "Введен неверный год!"},
        {"2050", "Введен неверный год!"},
        {"2025", "Введенный год уже существует!"},
    };
    for (const auto &c : cases) {
        sink.Clear();
        answers.push_back([this, &c](TZFRoot_ *) {
            year->MaskEdit_Year()->SetText(c.Typed);
            year->BitBtn_Ok()->click();
        });
        pop->ZAddYear();
        ASSERT_EQ(sink.Shown().size(), 1) << c.Typed;
        EXPECT_EQ(sink.Shown()[0].Text, c.Message) << c.Typed;
        EXPECT_EQ(year->ModalResult(), mrNone) << c.Typed;
    }
    EXPECT_EQ(Years(), QList<qint32>{2025});
    // Loading the year dialog in edit mode must throw with this message.
    try {
        year->Load(mdEDIT);
        FAIL();
    } catch (const EZRuntimeError &e) {
        EXPECT_EQ(e.Message(), "Ошибка в процедуре TfrmYear.Load! Неверное значение параметра AMode!");
    }
}

TEST_F(PopStandin, EditorViewsByLayoutTerritoryAndSex)
{
    OpenYear(mdEDIT, 2025);
    // The region by single years, 85 and over the last group: 18 rows with
    // their single years.
    TZClientDataSet *view = popData->ZCurrentView();
    // Groups 0-4 up to 80-84, plus 85- as group 17: 18 rows.
    EXPECT_EQ(view->RecordCount(), 18);
    StandOnGroup(17);
    EXPECT_EQ(view->FieldByName("Z_GName")->AsString(), "85-");
    // The open group has no single years, so G0 is empty while GInall holds slot 85.
    EXPECT_TRUE(view->FieldByName("G0")->IsNull());
    EXPECT_EQ(view->FieldByName("GInall")->AsInteger(), Slot(0, Male, 85));
    EXPECT_EQ(popData->TotalText(pdtRegion), QString::number(MaleCount2025));
    popData->ZSetSex(pdtRegion, Female);
    EXPECT_EQ(popData->TotalText(pdtRegion), QString::number(FemaleCount2025));
    EXPECT_TRUE(popData->Button_Edit()->isEnabled());

    // No district chosen: no total and nothing to edit.
    popData->ZShowPage(pdtArea);
    EXPECT_EQ(popData->TotalText(pdtArea), "");
    EXPECT_FALSE(popData->Button_Edit()->isEnabled());
    EXPECT_FALSE(popData->Button_Clear()->isEnabled());
    EXPECT_TRUE(popData->Button_Layout()->isEnabled());

    // A district by five-year groups: totals only.
    popData->ZSetArea(1);
    EXPECT_EQ(popData->PageTp(), pdtArea);
    view = popData->ZCurrentView();
    StandOnGroup(3);
    EXPECT_TRUE(view->FieldByName("G2")->IsNull());
    // In a five-year layout a group's total sits in its first slot: group 3 covers 15-19, so it is
    // slot 15.
    EXPECT_EQ(view->FieldByName("GInall")->AsInteger(), Slot(1, Male, 15));
    qint64 total = 0;
    for (int a = 0; a < ZPopSlotCount; ++a)
        total += Slot(1, Male, a);
    EXPECT_EQ(popData->TotalText(pdtArea), QString::number(total));
    // The five-year dialog in view mode shows empty single years and the total.
    StandOnGroup(3);
    // View mode shows the single years empty and only the stored total.
    answers.push_back([this](TZFRoot_ *form) {
        EXPECT_EQ(form, group.get());
        EXPECT_EQ(group->windowTitle(), "Возраст: 15-19 (просмотр)");
        EXPECT_EQ(group->Label(0)->text(), "15:");
        EXPECT_EQ(group->Memo(0)->text(), "");
        EXPECT_EQ(group->Memo_Inall()->text(), QString::number(Slot(1, Male, 15)));
        group->Root_BitBtn_Cancel()->click();
    });
    popData->ZEditGroup(true);
    // Groups of a five-year layout are edited by their total.
    StandOnGroup(17);
    // In a five-year layout even group 17 is edited by its total alone.
    answers.push_back([this](TZFRoot_ *form) {
        EXPECT_EQ(form, inall.get());
        EXPECT_EQ(inall->windowTitle(), "Возраст: 85- (правка)");
        inall->Memo_Inall()->setText("1300");
        inall->BitBtn_Ok()->click();
    });
    popData->ZEditGroup(false);
    EXPECT_EQ(Slot(1, Male, 85), 1300);
    EXPECT_TRUE(popData->ZModified);
}

// Each group under the layout with its total, the single years only by
// single years, and no field of the view's own: the region by single years,
// Центральный by five-year groups, 85 and over the last group in both.
TEST_F(PopStandin, GridsShowEachGroupAndItsStoredTotalByLayout)
{
    OpenYear(mdVIEW, 2025);
    popData->show();
    popData->ZSetArea(1);
    const QStringList singles = {"Группа", "+0", "+1", "+2", "+3", "+4", "Всего"};
    const QStringList groups = {"Группа", "Всего"};
    for (TZPopDataTp page : {pdtRegion, pdtArea}) {
        const qint32 area = page == pdtArea ? 1 : 0;
        // Tab 0 is the region and tab 1 the district.
        popData->PageControl()->setCurrentIndex(area == 0 ? 0 : 1);
        for (qint32 sex : {Male, Female}) {
            SCOPED_TRACE(QStringLiteral("area %1, sex %2").arg(area).arg(sex).toStdString());
            popData->SexBox(page)->ZSetIndexFromCD(sex);
            const QList<QStringList> shown = Shown(page);
            // One header row plus 18 groups.
            ASSERT_EQ(shown.size(), 1 + 18);
            // The open group sums slots 85 to 100, and the last closed group sums 80 to 84.
            const QString open = StoredSum(area, sex, 85, 100), last = StoredSum(area, sex, 80, 84);
            if (page == pdtRegion) {
                QStringList ages;
                for (int a = 80; a <= 84; ++a)
                    ages << StoredSum(area, sex, a, a);
                EXPECT_EQ(shown[0], singles);
                // shown[17] is the 17th data row, group 16 (80-84): its five single years, then
                // their sum.
                EXPECT_EQ(shown[17], QStringList{"80-84"} + ages + QStringList{last});
                EXPECT_EQ(shown[18], (QStringList{"85-", "", "", "", "", "", open}));
            } else {
                EXPECT_EQ(shown[0], groups);
                EXPECT_EQ(shown[17], (QStringList{"80-84", last}));
                EXPECT_EQ(shown[18], (QStringList{"85-", open}));
            }
            EXPECT_EQ(popData->TotalText(page), StoredSum(area, sex, 0, 100));
            // The shown columns fill the grid, every text whole.
            QCoreApplication::processEvents();
            EXPECT_EQ(ZUnfilledWidth(*popData->Grid(page)), 0);
            EXPECT_EQ(ZCutCells(*popData->Grid(page)), QStringList());
        }
    }
}

// The group views are the data module's and outlive the year editor, whose
// layout names their groups: without it they name none.
TEST_F(PopStandin, GroupViewsNameNoGroupOnceTheEditorIsGone)
{
    OpenYear(mdVIEW, 2025);
    // The region view belongs to the data module and stays after the forms go.
    TZClientDataSet *view = dm->CDS_PopTmp_Region;
    ASSERT_EQ(popData->ZCurrentView(), view);
    StandOnGroup(17);
    EXPECT_EQ(view->FieldByName("Z_GName")->AsString(), "85-");
    TearDownForms();
    ASSERT_TRUE(view->Active());
    // The filter is removed so CD 17 can be located once the editor no longer sets it.
    view->SetFiltered(false);
    ASSERT_TRUE(view->Locate("CD", 17));
    EXPECT_EQ(view->FieldByName("Z_GName")->AsString(), "");
}

TEST_F(PopStandin, ClearingNamesTheDataAndTotalsNeedTheRegionsRows)
{
    OpenYear(mdEDIT, 2025);
    // District 3 is chosen so the district page has data to clear.
    popData->ZSetArea(3);
    const struct
    {
        TZPopDataTp Page;
        qint32 Sex;
        const char *Name;
    } cases[] = {
        {pdtRegion, Male, "мужского населения региона"},
        {pdtRegion, Female, "женского населения региона"},
        {pdtArea, Male, "мужского населения района"},
        {pdtArea, Female, "женского населения района"},
    };
    for (const auto &c : cases) {
        popData->ZShowPage(c.Page);
        popData->ZSetSex(c.Page, c.Sex);
        sink.Clear();
        // Answering No leaves the data untouched, so each case only checks the question's wording.
        sink.Script({IDNO});
        popData->ZClearClick();
        ASSERT_EQ(sink.Shown().size(), 1);
        EXPECT_EQ(sink.Shown()[0].Text,
                  QStringLiteral("Вы уверены, что надо удалить данные \r\nо численности %1?").arg(c.Name));
    }
    EXPECT_FALSE(popData->ZModified);

    // Yes empties the district's women and keeps the region's totals.
    sink.Script({IDYES});
    popData->ZClearClick();
    EXPECT_EQ(popData->TotalText(pdtArea), "0");
    EXPECT_EQ(Slot(3, Female, 0), 0);
    EXPECT_TRUE(popData->ZModified);
    // The region's totals come from the region's rows, so clearing a district leaves FCount as
    // stored.
    EXPECT_EQ(PopInfo(2025, "FCount"), FemaleCount2025);

    // A sex that is neither is refused on both pages alike.
    for (TZPopDataTp page : {pdtRegion, pdtArea}) {
        popData->ZShowPage(page);
        // Sex 3 is neither code loaded, and clearing it must throw.
        popData->ZSetSex(page, 3);
        try {
            popData->ZClearClick();
            ADD_FAILURE();
        } catch (const EZRuntimeError &e) {
            EXPECT_EQ(e.Message(), "Ошибка в процедуре TfrmPopData.SpeedButton_ClearClick!");
        }
    }

    for (const auto &[sex, who] : {std::pair{Male, "мужского"}, std::pair{Female, "женского"}}) {
        ASSERT_TRUE(dm->CDS_PopData->Locate("AreaCd;Sex", QVariantList{0, sex}));
        // With the region row of a sex deleted, ZRegionCount for that sex must throw, naming it.
        dm->CDS_PopData->Delete();
        try {
            popData->ZRegionCount(sex);
            ADD_FAILURE();
        } catch (const EZRuntimeError &e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Некорректные данные в таблице POPDATA!\r\n"
                                                  "Не найдены данные численности %1 населения региона!")
                                       .arg(who));
        }
    }
}

TEST_F(PopStandin, GroupDialogsRecountAndRefuseEmptyFields)
{
    OpenYear(mdEDIT, 2025);
    StandOnGroup(3);
    // The age is kept to prove the stored value really changed.
    const qint32 age17 = Slot(0, Male, 17);
    answers.push_back([this](TZFRoot_ *) {
        EXPECT_EQ(group->windowTitle(), "Возраст: 15-19 (правка)");
        const qint32 before = group->Memo_Inall()->text().toInt();
        const qint32 second = group->Memo(2)->text().toInt();
        // Emptying a year takes its figure out of the shown total at once.
        group->Memo(2)->setText("");
        EXPECT_EQ(group->Memo_Inall()->text().toInt(), before - second);
        group->Root_BitBtn_Ok()->click();
        // OK is refused while a field is empty, and the dialog stays open.
        EXPECT_EQ(LastText(), "Введены не все данные!");
        EXPECT_EQ(group->ModalResult(), mrNone);
        group->Memo(2)->setText("7");
        group->Root_BitBtn_Ok()->click();
    });
    popData->ZEditGroup(false);
    EXPECT_EQ(group->ModalResult(), mrOk);
    // Group 3 starts at 15, so its third field is age 17.
    EXPECT_EQ(Slot(0, Male, 17), 7);
    EXPECT_EQ(popData->ZCurrentView()->FieldByName("G2")->AsInteger(), 7);
    EXPECT_NE(age17, 7);

    StandOnGroup(17);
    answers.push_back([this](TZFRoot_ *) {
        inall->Memo_Inall()->setText("");
        inall->BitBtn_Ok()->click();
        EXPECT_EQ(LastText(), "Введены не все данные!");
        EXPECT_EQ(inall->ModalResult(), mrNone);
        inall->BitBtn_Cancel()->click();
    });
    popData->ZEditGroup(false);
    EXPECT_EQ(inall->ModalResult(), mrCancel);
}

TEST_F(PopStandin, LayoutChangesFoldWithTheOldLastGroupAndSurviveAReload)
{
    OpenYear(mdEDIT, 2025);
    qint64 from70 = 0;
    // Ages 70 to 85 of the region's men, which a 70- last group must hold in slot 70.
    for (int a = 70; a <= 85; ++a)
        from70 += Slot(0, Male, a);
    const qint32 age10to14 =
        Slot(0, Male, 10) + Slot(0, Male, 11) + Slot(0, Male, 12) + Slot(0, Male, 13) + Slot(0, Male, 14);

    // Single years to five-year groups with 70 and over the last group: no
    // population is lost, so nothing is asked.
    answers.push_back([this](TZFRoot_ *) {
        EXPECT_EQ(layout->windowTitle(), "Разбивка (правка)");
        EXPECT_EQ(layout->ComboBox_Kind()->currentText(), "1 год");
        EXPECT_EQ(layout->ComboBox_LastGroup()->currentText(), "85-");
        layout->ComboBox_Kind()->ZSetIndexFromCD(2);
        // Kind 2 gives five-year groups, and 14 makes 70- the last group.
        layout->ComboBox_LastGroup()->ZSetIndexFromCD(14);
        layout->BitBtn_Ok()->click();
    });
    popData->ZLayoutClick();
    EXPECT_TRUE(sink.Shown().isEmpty()) << LastText().toStdString();
    EXPECT_EQ(Slot(0, Male, 70), from70);
    EXPECT_EQ(Slot(0, Male, 10), age10to14);
    EXPECT_EQ(Slot(0, Male, 11), 0);
    // Groups 0 to 14: 15 rows.
    EXPECT_EQ(popData->ZCurrentView()->RecordCount(), 15);
    EXPECT_EQ(Shown(pdtRegion).value(0), (QStringList{"Группа", "Всего"}));
    EXPECT_EQ(popData->TotalText(pdtRegion), QString::number(MaleCount2025));

    // Back to single years would empty everything: asked, and No changes nothing.
    answers.push_back([this](TZFRoot_ *) {
        layout->ComboBox_Kind()->ZSetIndexFromCD(1);
        // Scripted before OK, so the loss question gets No and the dialog stays open.
        sink.Script({IDNO});
        layout->BitBtn_Ok()->click();
        EXPECT_EQ(layout->ModalResult(), mrNone);
        layout->BitBtn_Cancel()->click();
    });
    popData->ZLayoutClick();
    EXPECT_EQ(Slot(0, Male, 70), from70);

    popData->Root_BitBtn_Ok()->click();
    EXPECT_EQ(popData->ModalResult(), mrOk);
    pop->ZReopen(2025);
    EXPECT_FALSE(dm->CDS_PopInfo->FieldByName("IsFullInfo_Region")->AsBoolean());
    EXPECT_EQ(PopInfo(2025, "LastGroup_Region"), 14);
    EXPECT_EQ(PopInfo(2025, "MCount"), MaleCount2025);
    EXPECT_EQ(PopInfo(2025, "FCount"), FemaleCount2025);
    popData->Load(mdVIEW, 2025);
    EXPECT_EQ(popData->ZCurrentView()->RecordCount(), 15);
    // Folded into groups, the single years above a group's first are zero.
    EXPECT_EQ(Slot(0, Female, 71), 0);
    // The view mode leaves only "Ok" to close.
    EXPECT_FALSE(popData->Button_Edit()->isEnabled());
    EXPECT_FALSE(popData->Button_Layout()->isEnabled());
}

TEST_F(PopStandin, SaveSendsOnlyChangesAndARefusalKeepsTheEditorOpen)
{
    // Wraps the real server so calls can be seen and answers rewritten; Build puts the forms over
    // it.
    TInterceptServer server(Session().AppServer);
    Build(&server);
    OpenYear(mdEDIT, 2025);
    popData->Root_BitBtn_Ok()->click();
    // Closing with OK and no change sends no call 301.
    EXPECT_FALSE(server.Calls.contains(301));
    // Cancel drops everything, also the totals a clearing wrote into the list.
    OpenYear(mdEDIT, 2025);
    sink.Script({IDYES});
    popData->ZClearClick();
    // The clearing wrote the region men's total of 0 into the list before anything was saved.
    EXPECT_EQ(PopInfo(2025, "MCount"), 0);
    popData->Root_BitBtn_Cancel()->click();
    EXPECT_EQ(popData->ModalResult(), mrCancel);
    EXPECT_FALSE(server.Calls.contains(301));
    // Cancel undoes the list's pending changes too.
    EXPECT_EQ(dm->CDS_PopInfo->ChangeCount(), 0);
    EXPECT_EQ(PopInfo(2025, "MCount"), MaleCount2025);

    server.Intercept = [](qint32 dispId, int, QVariantList &args) {
        if (dispId != ZDisp::PopData_Save)
            return false;
        // The save's answer is rewritten to carry 16385 and a refusal text. The editor shows the
        // text and stays open with the edit kept.
        args = {args.value(0), args.value(1), 16385, QStringLiteral("Данные заняты другим пользователем")};
        return true;
    };
    OpenYear(mdEDIT, 2025);
    // The open group's old figure, to work out the new total.
    const qint32 open85 = Slot(0, Male, 85);
    StandOnGroup(17);
    answers.push_back([this](TZFRoot_ *) {
        inall->Memo_Inall()->setText("6000");
        inall->BitBtn_Ok()->click();
    });
    popData->ZEditGroup(false);
    sink.Clear();
    popData->Root_BitBtn_Ok()->click();
    EXPECT_TRUE(server.Calls.contains(301));
    ASSERT_EQ(sink.Shown().size(), 1);
    EXPECT_EQ(sink.Shown()[0].Text, "Данные заняты другим пользователем");
    EXPECT_EQ(popData->ModalResult(), mrNone);
    EXPECT_EQ(Slot(0, Male, 85), 6000);

    // Once the server takes it, the editor closes.
    server.Intercept = nullptr;
    popData->Root_BitBtn_Ok()->click();
    EXPECT_EQ(popData->ModalResult(), mrOk);
    pop->ZReopen(2025);
    // The new total is the old total less the old 85- plus 6000.
    EXPECT_EQ(PopInfo(2025, "MCount"), MaleCount2025 - open85 + 6000);
}

// Figures of a group's single years typed as a clerk types them, "1000",
// Enter, "1100": each goes to its own age, the total counts both, and the
// year's save stores them so.
TEST_F(PopStandin, FiguresTypedWithEnterBetweenThemGoEachToItsAge)
{
    OpenYear(mdEDIT, 2025);
    // Group 1 is ages 5-9.
    StandOnGroup(1);
    // Ages 7 to 9 are not typed and keep their stored figures.
    const qint32 others = Slot(0, Male, 7) + Slot(0, Male, 8) + Slot(0, Male, 9);
    answers.push_back([&](TZFRoot_ *form) {
        form->show();
        QApplication::setActiveWindow(form);
        QCoreApplication::processEvents();
        EXPECT_EQ(form->windowTitle(), "Возраст: 5-9 (правка)");
        QTest::keyClicks(QApplication::focusWidget(), "1000");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCoreApplication::processEvents();
        QTest::keyClicks(QApplication::focusWidget(), "1100");
        EXPECT_EQ(group->Memo(0)->text(), "1000");
        EXPECT_EQ(group->Memo(1)->text(), "1100");
        // The total is 1000 + 1100 plus the untouched ages.
        EXPECT_EQ(group->Memo_Inall()->text(), QString::number(2100 + others));
        // Esc closes the dialog the way OK does, so the figures are kept.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    });
    popData->ZEditGroup(false);
    EXPECT_EQ(group->ModalResult(), mrOk);
    popData->Root_BitBtn_Ok()->click();
    EXPECT_EQ(popData->ModalResult(), mrOk);
    // The stored row must read 1000, 1100 and the untouched sum.
    EXPECT_EQ(Stored("SELECT G_5 || '/' || G_6 || '/' || (G_7 + G_8 + G_9) FROM POPDATA WHERE Year_ = 2025 "
                     "AND AreaCd = 0 AND Sex = ?",
                     {Male})
                  .toString(),
              QStringLiteral("1000/1100/%1").arg(others));
}

// The keys of the four dialogs, pressed into the control that has the
// focus as each dialog opens (with the frame's own bar or its own buttons):
// Enter moves on, Ctrl+Del empties the field where the dialog has one to
// empty, Esc closes as "Ok" does, Ctrl+Z as "Отмена", and F1 asks for no
// help.
TEST_F(PopStandin, DialogKeysMoveOnEmptyCloseAndAskNoHelp)
{
    TZHelpKey helpKey;
    // The help key filter is installed application-wide, and helpAsked records any topic the help
    // routine receives.
    qApp->installEventFilter(&helpKey);
    QList<qint32> helpAsked;
    // The previous routine is kept and put back at the end.
    const TZHelpRoutine previousHelp = ZSetHelpRoutine([&](qint32 topic) { helpAsked << topic; });
    OpenYear(mdEDIT, 2025);

    enum TDialog { dGroup, dInall, dLayout, dYear };
    const auto open = [this](TDialog d) {
        switch (d) {
        case dGroup:
            StandOnGroup(3);
            popData->ZEditGroup(false);
            break;
        case dInall:
            StandOnGroup(17);
            popData->ZEditGroup(false);
            break;
        case dLayout:
            popData->ZLayoutClick();
            break;
        case dYear:
            pop->ZAddYear();
            break;
        }
    };
    // The dialog is still visible, with no result set.
    const auto stays = [](TZFRoot_ &form) {
        EXPECT_TRUE(form.isVisible());
        EXPECT_EQ(form.ModalResult(), mrNone);
    };
    const auto focusOn = [stays](QWidget *next) {
        return [stays, next](TZFRoot_ &form) {
            stays(form);
            EXPECT_EQ(form.focusWidget(), next);
        };
    };
    const auto emptied = [stays](QLineEdit *field) {
        return [stays, field](TZFRoot_ &form) {
            stays(form);
            EXPECT_EQ(field->text(), "");
        };
    };
    const auto closed = [](TModalResult result) {
        return [result](TZFRoot_ &form) {
            EXPECT_FALSE(form.isVisible());
            EXPECT_EQ(form.ModalResult(), result);
        };
    };
    const struct
    {
        const char *Name;
        TDialog Dialog;
        int Key;
        Qt::KeyboardModifiers Modifiers;
        std::function<void(TZFRoot_ &)> Check;
    } cases[] = {
        {"single years: Enter", dGroup, Qt::Key_Return, Qt::NoModifier, focusOn(group->Memo(1))},
        {"single years: Ctrl+Del", dGroup, Qt::Key_Delete, Qt::ControlModifier, emptied(group->Memo(0))},
        {"single years: Esc", dGroup, Qt::Key_Escape, Qt::NoModifier, closed(mrOk)},
        {"single years: Ctrl+Z", dGroup, Qt::Key_Z, Qt::ControlModifier, closed(mrCancel)},
        {"single years: F1", dGroup, Qt::Key_F1, Qt::NoModifier, stays},
        {"total: Enter", dInall, Qt::Key_Enter, Qt::KeypadModifier, focusOn(inall->BitBtn_Ok())},
        {"total: Ctrl+Del", dInall, Qt::Key_Delete, Qt::ControlModifier, emptied(inall->Memo_Inall())},
        {"total: Esc", dInall, Qt::Key_Escape, Qt::NoModifier, closed(mrOk)},
        {"total: Ctrl+Z", dInall, Qt::Key_Z, Qt::ControlModifier, closed(mrCancel)},
        {"total: F1", dInall, Qt::Key_F1, Qt::NoModifier, stays},
        {"layout: Enter", dLayout, Qt::Key_Return, Qt::NoModifier, focusOn(layout->ComboBox_LastGroup())},
        {"layout: Ctrl+Del leaves the choice", dLayout, Qt::Key_Delete, Qt::ControlModifier,
         [this, stays](TZFRoot_ &form) {
             stays(form);
             EXPECT_EQ(layout->ComboBox_Kind()->currentText(), "1 год");
         }},
        {"layout: Esc", dLayout, Qt::Key_Escape, Qt::NoModifier, closed(mrOk)},
        {"layout: Ctrl+Z", dLayout, Qt::Key_Z, Qt::ControlModifier, closed(mrCancel)},
        {"layout: F1", dLayout, Qt::Key_F1, Qt::NoModifier, stays},
        {"new year: Enter", dYear, Qt::Key_Return, Qt::NoModifier, focusOn(year->BitBtn_Ok())},
        {"new year: Ctrl+Del", dYear, Qt::Key_Delete, Qt::ControlModifier,
         [this, stays](TZFRoot_ &form) {
             stays(form);
             EXPECT_TRUE(year->MaskEdit_Year()->IsEmpty());
         }},
        // Esc takes the way of "Ok", whose check keeps the dialog open.
        {"new year: Esc", dYear, Qt::Key_Escape, Qt::NoModifier,
         [this, stays](TZFRoot_ &form) {
             stays(form);
             EXPECT_EQ(LastText(), "Введенный год уже существует!");
         }},
        {"new year: Ctrl+Z", dYear, Qt::Key_Z, Qt::ControlModifier, closed(mrCancel)},
        {"new year: F1", dYear, Qt::Key_F1, Qt::NoModifier, stays},
    };
    // Each case queues its answer and then opens its dialog. The answer runs inside the modal
    // call, while c is still the current case.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        sink.Clear();
        answers.push_back([&](TZFRoot_ *form) {
            form->show();
            QApplication::setActiveWindow(form);
            if (c.Dialog == dYear)
                QTest::keyClicks(year->MaskEdit_Year(), "2025");
            QTest::keyClick(QApplication::focusWidget(), Qt::Key(c.Key), c.Modifiers);
            c.Check(*form);
            // A dialog left open is closed, so the next case opens it afresh.
            if (form->isVisible())
                form->CancelUnasked();
        });
        open(c.Dialog);
    }
    // F1 must not have reached the help routine in any dialog.
    EXPECT_TRUE(helpAsked.isEmpty()) << helpAsked.value(0);
    ZSetHelpRoutine(previousHelp);
    qApp->removeEventFilter(&helpKey);
}

namespace {

// A registry user without the right to edit references.
class PopStandinNoRight : public PopStandin
{
protected:
    // This login is expected to lack the right to change population data.
    QString User() const override { return QStringLiteral("PETROV"); }
    QString Password() const override { return QStringLiteral("qzv80461"); }
};

} // namespace

TEST_F(PopStandinNoRight, ServerRefusesChangesOfAUserWithoutTheRight)
{
    pop->Load(mdEDIT);
    answers.push_back([this](TZFRoot_ *) {
        year->MaskEdit_Year()->SetText("2026");
        year->BitBtn_Ok()->click();
        // The server refuses the new year, and the dialog stays open until Cancel.
        EXPECT_EQ(year->ModalResult(), mrNone);
        year->BitBtn_Cancel()->click();
    });
    pop->ZAddYear();
    EXPECT_EQ(LastText(), "Нет прав на изменение данных о численности населения");
    sink.Clear();
    pop->ZDeleteYear();
    EXPECT_EQ(LastText(), "Нет прав на изменение данных о численности населения");
    // Neither the add nor the delete changed the stored years.
    EXPECT_EQ(Years(), QList<qint32>{2025});
}
