// Stored layouts of the analytic tables against a real stand-in server:
// a layout kept as a cross-table template comes back when the same field
// list is loaded in a new session; another user cannot replace it, and a
// damaged or unfitting layout leaves the table as the default shows it.
// The chart turns and shades its bars without changing their values; its
// command bar opens the chart editor and switches the mouse modes.
#include "OLAPStandin.h"
#include "StoredTemplates.h"
#include "olap/ChartEdit.h"
#include "olap/OLAP.h"
#include "olap/ZChartView.h"
#include "olap/ZOLAP_Func.h"
#include "olap/ZOLAP_SelInfo.h"
#include "olap/ZPivotModel.h"
#include "patient_card/ID_RU.h"
#include "platform/dataset/ClientDataSet.h"
#include "queries_reports/QT_Formulas.h"
#include "session/IVmServer6JDDisp.h"
#include "testing/TestWait.h"
#include <QAbstractBarSeries>
#include <QApplication>
#include <QBarSet>
#include <QChart>
#include <QCheckBox>
#include <QComboBox>
#include <QLegend>
#include <QLegendMarker>
#include <QLineEdit>
#include <QLineSeries>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QValueAxis>
#include <algorithm>
#include <cmath>

namespace {

constexpr int StageCode = 42;
constexpr int AreaCode = 73;
// The field-list template of the seed the layouts are kept under.
constexpr qint32 FieldListCD = 1;
// The user reference of the cross-table templates.
constexpr qint32 CrossTableRef = 19;

class OLAPLayoutStandin : public OLAPStandinBase
{
protected:
    int DemoPatients() const override { return 200; }

    // The field choice the table is loaded with, as the field-choice window
    // answers for it: a loaded field-list template and the chosen codes.
    struct TChoice
    {
        QList<int> Codes;
        TZOLAP_RateTp Rate = rtDsCount;
        TZOLAP_FS_SET Set() const
        {
            TZOLAP_FS_SET set;
            for (int code : Codes)
                set.Include(code);
            return set;
        }
    };

    // A session of its own: the analytic dataset and the cross-table
    // templates over the given connection.
    struct TSessionTable
    {
        TSessionTable(IAppServer *server, const TChoice &choice, TfrmID_RU *editor, qint32 fieldList = FieldListCD)
            : templates(server, CrossTableRef)
        {
            BindAnalyticData(cds, server);
            TZOLAP_LayoutStore store;
            store.Templates = templates.Ref();
            store.ItemEditor = editor;
            store.TmpCD = [fieldList] { return fieldList; };
            store.Compatible = [&choice](const QByteArray &dataVL) {
                return ZCheck_Compatable_SelInfo(dataVL, choice.Rate, choice.Codes);
            };
            store.Selection = [&choice] { return ZGet_SelInfo(choice.Rate, choice.Codes); };
            form.SetLayoutStore(store);
        }
        ::testing::AssertionResult Load(const TChoice &choice)
        {
            return LoadedRows(form.Load(AllPatients, choice.Set(), choice.Rate));
        }

        TStoredTemplates templates;
        TClientDataSet cds;
        TZOLAP_Vocs vocs;
        TfrmOLAP form{&cds, vocs, nullptr};
    };

    void Choose(const QList<int> &codes) { choice.Codes = codes; }
    // The table of the sexes by diagnosis year, its chart drawn.
    void DrawSexByYear(TSessionTable &table)
    {
        ASSERT_TRUE(table.Load(choice));
        table.form.MoveField("Z_Sex", "columns");
        table.form.MoveField("Z_DS_Year", "rows");
        table.form.ExportChart(dir.filePath("chart.png"), QSize(400, 300));
    }
    QVariant StoredLayout(const QString &column = QStringLiteral("SuppDataVL"))
    {
        return Stored(QStringLiteral("SELECT %1 FROM ZTMPS WHERE Tp = 4 AND SuppInfo = ?").arg(column), {FieldListCD});
    }

    TChoice choice;
    TfrmID_RU itemEditor{Session()};
};

// The command of the chart's bar with this hint.
QAction *ChartCommand(const TfrmOLAP &form, const QString &hint)
{
    for (QAction *action : form.findChildren<QAction *>())
        if (action->toolTip() == hint)
            return action;
    return nullptr;
}

// Whether a header of the grid shows the text.
bool GridShows(const TfrmOLAP &form, const QString &text)
{
    const QAbstractItemModel *model = form.GridModel();
    for (const auto &[orientation, count] :
         {std::pair{Qt::Horizontal, model->columnCount()}, std::pair{Qt::Vertical, model->rowCount()}})
        for (int section = 0; section < count; ++section)
            if (model->headerData(section, orientation).toString().contains(text))
                return true;
    return false;
}

// Takes the item of the example layouts' menu ("Примеры") by its captions.
void ChooseExample(const TfrmOLAP &form, const QString &group, const QString &item)
{
    for (const QToolButton *button : form.findChildren<QToolButton *>())
        if (button->text() == QStringLiteral("Примеры") && button->menu())
            for (const QAction *submenu : button->menu()->actions())
                if (submenu->text() == group && submenu->menu())
                    for (QAction *action : submenu->menu()->actions())
                        if (action->text() == item) {
                            action->trigger();
                            return;
                        }
    ADD_FAILURE() << "no example " << item.toStdString();
}

// Clicks a check box on its box.
void ClickBox(QCheckBox *box)
{
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
}

QValueAxis *ValueAxis(const QChart *chart)
{
    for (QAbstractAxis *axis : chart->axes())
        if (auto *values = qobject_cast<QValueAxis *>(axis))
            return values;
    return nullptr;
}

} // namespace

TEST_F(OLAPLayoutStandin, KeptLayoutReturnsInANewSessionAndIsGuardedAgainstOthersAndDamage)
{
    ASSERT_NO_FATAL_FAILURE(LogIn(QStringLiteral("ADMIN"), QStringLiteral("velmora-admin")));
    Choose({SexCode, DsYearCode, TopCode});
    QByteArray kept;
    {
        TSessionTable table(Session().AppServer, choice, &itemEditor);
        ASSERT_TRUE(table.Load(choice));
        EXPECT_TRUE(table.form.Table().Pivot().Layout().RowFields.isEmpty());
        table.form.MoveField("Z_Sex", "rows");
        table.form.MoveField("Z_DS_Year", "columns");
        kept = table.form.Get_Slice_As_String();

        TfrmQT_Formulas list(nullptr, &itemEditor);
        list.ShowEditor = [&](TZFRoot_ *editor) {
            itemEditor.Edit_Name->setText(QStringLiteral("Пол по годам"));
            editor->Root_BitBtn_Ok()->click();
            return int(editor->ModalResult());
        };
        table.form.LoadLayoutTemplates(list);
        ASSERT_TRUE(list.Button_Add->isEnabled());
        list.DoAdd();
    }
    EXPECT_EQ(StoredLayout().toByteArray(), kept);
    EXPECT_EQ(StoredLayout(QStringLiteral("Name")).toString(), QStringLiteral("Пол по годам"));
    EXPECT_EQ(StoredLayout(QStringLiteral("AddUserCd")).toInt(), 1); // written by the server
    const qint32 cd = StoredLayout(QStringLiteral("CD")).toInt();
    ASSERT_TRUE(sink.Shown().isEmpty()) << sink.Shown().first().Text.toStdString();

    // A new session with the same field list opens with the kept layout.
    ZDisconnectServer(Session());
    ASSERT_NO_FATAL_FAILURE(LogIn(QStringLiteral("ADMIN"), QStringLiteral("velmora-admin")));
    {
        TSessionTable table(Session().AppServer, choice, &itemEditor);
        ASSERT_TRUE(table.Load(choice));
        EXPECT_EQ(table.form.Table().Pivot().Layout().RowFields, QStringList{"Z_Sex"});
        EXPECT_EQ(table.form.Table().Pivot().Layout().ColumnFields, QStringList{"Z_DS_Year"});
        EXPECT_TRUE(sink.Shown().isEmpty());
    }

    // Another user reads it but cannot replace it.
    ZDisconnectServer(Session());
    ASSERT_NO_FATAL_FAILURE(LogIn(QStringLiteral("IVANOV"), QStringLiteral("ivanov-2026")));
    {
        TSessionTable table(Session().AppServer, choice, &itemEditor);
        const TZResult saved = table.templates.SaveLayout(cd, kept + " ");
        EXPECT_FALSE(saved);
        ASSERT_EQ(saved.Notes.size(), 1);
        EXPECT_TRUE(saved.Notes.front().Text.contains(QStringLiteral("другим пользователем")))
            << saved.Notes.front().Text.toStdString();
        EXPECT_EQ(StoredLayout().toByteArray(), kept);
        ASSERT_TRUE(table.Load(choice));
        EXPECT_EQ(table.form.Table().Pivot().Layout().RowFields, QStringList{"Z_Sex"});
    }

    // A damaged layout, or one made for other fields, leaves the default.
    Stored(QStringLiteral("UPDATE ZTMPS SET SuppDataVL = X'0B0C7B' WHERE CD = ?"), {cd});
    {
        TSessionTable table(Session().AppServer, choice, &itemEditor);
        ASSERT_TRUE(table.Load(choice));
        EXPECT_TRUE(table.form.Table().Pivot().Layout().RowFields.isEmpty());
        ASSERT_EQ(sink.Shown().size(), 1);
        EXPECT_TRUE(sink.Shown().first().Text.contains(QStringLiteral("повреждена")));
    }
    sink.Clear();
    Stored(QStringLiteral("UPDATE ZTMPS SET SuppDataVL = ? WHERE CD = ?"), {kept, cd});
    Choose({SexCode, TopCode});
    {
        TSessionTable table(Session().AppServer, choice, &itemEditor);
        ASSERT_TRUE(table.Load(choice));
        EXPECT_TRUE(table.form.Table().Pivot().Layout().RowFields.isEmpty());
        EXPECT_TRUE(sink.Shown().isEmpty());
    }
}

// The seed's field lists and its cross-table template hold what the
// program writes for them: the field lists' codes, and the layout the table
// writes for the districts in the rows and the stages in the columns; the
// table opens with each field list, and with the cross-table's layout for
// the field list it was kept under.
TEST_F(OLAPLayoutStandin, SeededFieldListsAndCrossTableAreWrittenByTheProgramAndLoad)
{
    ASSERT_NO_FATAL_FAILURE(LogIn(QStringLiteral("ADMIN"), QStringLiteral("velmora-admin")));
    const QList<int> stagesByDistrict{StageCode, AreaCode};
    const struct
    {
        qint32 CD;
        QList<int> Codes;
    } lists[] = {{1, {SexCode, AgeGroupCode}}, {2, stagesByDistrict}};
    for (const auto &list : lists) {
        SCOPED_TRACE(list.CD);
        const QByteArray stored =
            Stored(QStringLiteral("SELECT DataVL FROM ZTMPS WHERE Tp = 3 AND CD = ?"), {list.CD}).toByteArray();
        const QByteArray written = ZGet_SelInfo(rtDsCount, list.Codes);
        EXPECT_EQ(stored, written) << "written: X'" << written.toHex().toUpper().constData() << "'";
        TZOLAP_RateTp rate = rtNone;
        ASSERT_TRUE(ZRead_SelInfo(stored, rate, choice.Codes));
        EXPECT_EQ(rate, rtDsCount);
        TSessionTable table(Session().AppServer, choice, &itemEditor, 99);
        ASSERT_TRUE(table.Load(choice));
    }

    Choose(stagesByDistrict);
    QByteArray written;
    {
        TSessionTable table(Session().AppServer, choice, &itemEditor, 99);
        ASSERT_TRUE(table.Load(choice));
        table.form.MoveField("Z_Patient_AreaCD", "rows");
        table.form.MoveField("Z_Stage", "columns");
        written = table.form.Get_Slice_As_String();
    }
    const QString crossTable = QStringLiteral("SELECT %1 FROM ZTMPS WHERE Tp = 4 AND SuppInfo = 2");
    EXPECT_EQ(Stored(crossTable.arg("DataVL")).toByteArray(), ZGet_SelInfo(rtDsCount, stagesByDistrict));
    EXPECT_EQ(Stored(crossTable.arg("SuppDataVL")).toByteArray(), written)
        << "written: X'" << written.toHex().toUpper().constData() << "'";
    TSessionTable table(Session().AppServer, choice, &itemEditor, 2);
    ASSERT_TRUE(table.Load(choice));
    EXPECT_EQ(table.form.Table().Pivot().Layout().RowFields, QStringList{"Z_Patient_AreaCD"});
    EXPECT_EQ(table.form.Table().Pivot().Layout().ColumnFields, QStringList{"Z_Stage"});
    EXPECT_TRUE(sink.Shown().isEmpty()) << sink.Shown().value(0).Text.toStdString();
}

// A measure stays until the slice is replaced. "Стандартизованный",
// ticked by a click and kept with the layout as a cross-table template,
// goes with the example layout "По регионам", and its box is unticked and
// free again (it stayed ticked, disabled and in the grid); "Загрузить" of
// the templates brings the kept layout with its measure and unticks and
// frees the boxes as loading the table does (they stayed ticked and
// disabled); a click adds nothing twice.
TEST_F(OLAPLayoutStandin, ExampleAndStoredLayoutsReplaceTheMeasuresAndFreeTheirBoxes)
{
    ASSERT_NO_FATAL_FAILURE(LogIn(QStringLiteral("ADMIN"), QStringLiteral("velmora-admin")));
    constexpr int RegionCode = 2;
    Choose({RegionCode, SexCode, DsYearCode, AgeGroupCode, TopCode});
    choice.Rate = rtDsCount_StatRate;
    TSessionTable table(Session().AppServer, choice, &itemEditor);
    ASSERT_TRUE(table.Load(choice));
    TfrmOLAP &form = table.form;
    form.show();
    QCheckBox *standard = form.MeasureBox(miStandard);
    QCheckBox *error = form.MeasureBox(miStandardError);
    const QString caption = QStringLiteral("Стандартизованный");
    ASSERT_TRUE(standard->isEnabled());
    ClickBox(standard);
    ASSERT_TRUE(standard->isChecked());
    EXPECT_FALSE(standard->isEnabled());
    EXPECT_TRUE(error->isEnabled());
    EXPECT_TRUE(GridShows(form, caption));
    {
        TfrmQT_Formulas list(nullptr, &itemEditor);
        list.ShowEditor = [&](TZFRoot_ *editor) {
            itemEditor.Edit_Name->setText(QStringLiteral("Стандартизованный по полу"));
            editor->Root_BitBtn_Ok()->click();
            return int(editor->ModalResult());
        };
        form.LoadLayoutTemplates(list);
        QTest::mouseClick(list.Button_Add, Qt::LeftButton);
    }

    ChooseExample(form, QStringLiteral("Структура заболеваемости ЗНО по топографии"), QStringLiteral("По регионам"));
    EXPECT_EQ(form.Table().Pivot().Layout().RowFields, QStringList{"Z_P_Top"});
    EXPECT_TRUE(form.Table().Measures().isEmpty());
    EXPECT_FALSE(GridShows(form, caption));
    EXPECT_FALSE(standard->isChecked());
    EXPECT_TRUE(standard->isEnabled());
    EXPECT_FALSE(error->isEnabled());
    ClickBox(standard);
    ClickBox(error);
    EXPECT_EQ(form.Table().Measures(), (QList<int>{miStandard, miStandardError}));

    {
        TfrmQT_Formulas list(nullptr, &itemEditor);
        form.LoadLayoutTemplates(list);
        ASSERT_TRUE(table.templates.Locate(QStringLiteral("Стандартизованный по полу")));
        QTest::mouseClick(list.Button_Load, Qt::LeftButton);
        EXPECT_EQ(list.ModalResult(), mrOk);
    }
    EXPECT_TRUE(form.Table().Pivot().Layout().RowFields.isEmpty());
    EXPECT_EQ(form.Table().Measures(), QList<int>{miStandard});
    EXPECT_TRUE(GridShows(form, caption));
    EXPECT_FALSE(standard->isChecked());
    EXPECT_TRUE(standard->isEnabled());
    EXPECT_FALSE(error->isEnabled());
    ClickBox(standard);
    EXPECT_TRUE(standard->isChecked());
    EXPECT_EQ(form.Table().Measures(), QList<int>{miStandard});
}

// Depth draws every bar as a block with a top and a side face; turned, the
// faces recede to the other side. The values stay, and the drawing shows
// the faces.
TEST_F(OLAPLayoutStandin, ChartDrawsItsBarsAsBlocksInDepthAndTurnedWithoutChangingTheirValues)
{
    ASSERT_NO_FATAL_FAILURE(LogIn(QStringLiteral("ADMIN"), QStringLiteral("velmora-admin")));
    Choose({SexCode, DsYearCode});
    TSessionTable table(Session().AppServer, choice, nullptr);
    ASSERT_TRUE(table.Load(choice));

    // Two wide bars, one per sex, whose faces are large enough to be seen.
    table.form.MoveField("Z_Sex", "rows");
    table.form.MoveField("Z_DS_Year", "");
    const QString picture = dir.filePath("chart.png");
    table.form.ExportChart(picture, QSize(600, 400));
    const qint64 total = Stored(QStringLiteral("SELECT COUNT(*) FROM Ds")).toLongLong();
    // Counts are read off whole-number steps from 0.
    const QValueAxis *axis = ValueAxis(table.form.Chart());
    ASSERT_NE(axis, nullptr);
    EXPECT_EQ(axis->labelFormat(), QStringLiteral("%.0f"));
    EXPECT_EQ(axis->min(), 0);
    const double step = (axis->max() - axis->min()) / (axis->tickCount() - 1);
    EXPECT_EQ(step, std::floor(step));
    EXPECT_GE(step, 1);

    using TBlocks = TZChartView::TBlocks;
    const struct
    {
        bool Rotated;
        bool Depth;
        TBlocks Blocks;
    } cases[] = {
        {false, false, TBlocks::Flat},
        {false, true, TBlocks::Depth},
        {true, false, TBlocks::Turned},
        {true, true, TBlocks::Turned},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.Rotated) + " " + std::to_string(c.Depth));
        table.form.SetChartRotated(c.Rotated);
        table.form.SetChartDepth(c.Depth);
        ASSERT_EQ(table.form.Chart()->series().size(), 1);
        auto *bars = qobject_cast<QAbstractBarSeries *>(table.form.Chart()->series().first());
        ASSERT_NE(bars, nullptr);
        EXPECT_EQ(bars->type(), QAbstractSeries::SeriesTypeBar);
        double sum = 0;
        int count = 0;
        for (QBarSet *set : bars->barSets()) {
            count += set->count();
            for (int i = 0; i < set->count(); ++i)
                sum += set->at(i);
        }
        EXPECT_EQ(qint64(sum), total);

        table.form.ExportChart(picture, QSize(600, 400));
        const QList<TZChartView::TBlock> blocks = table.form.ChartView()->BlockFaces();
        EXPECT_EQ(table.form.ChartView()->Blocks(), c.Blocks);
        if (c.Blocks == TBlocks::Flat) {
            EXPECT_TRUE(blocks.isEmpty());
            continue;
        }
        ASSERT_EQ(blocks.size(), count);
        int seen = 0;
        for (const TZChartView::TBlock &block : blocks) {
            const QRectF front = block.Front.boundingRect();
            const QRectF side = block.Side.boundingRect();
            EXPECT_LT(block.Top.boundingRect().top(), front.top());
            if (c.Blocks == TBlocks::Depth)
                EXPECT_GT(side.right(), front.right());
            else
                EXPECT_LT(side.left(), front.left());
            seen += front.height() > 4 ? 1 : 0;
        }
        EXPECT_GT(seen, 0);
        // The top faces are painted in the lighter shade of their bar: the
        // middle of the largest block's top face shows it.
        const QImage image(picture);
        const auto largest = std::max_element(blocks.cbegin(), blocks.cend(), [](const auto &a, const auto &b) {
            return a.Front.boundingRect().height() < b.Front.boundingRect().height();
        });
        const QColor top = largest->Colour.lighter(140);
        const QPoint middle = largest->Top.boundingRect().center().toPoint();
        const QColor shown = image.pixelColor(table.form.ChartView()->mapFromScene(middle));
        EXPECT_LE(std::abs(shown.red() - top.red()) + std::abs(shown.green() - top.green())
                      + std::abs(shown.blue() - top.blue()),
                  24)
            << shown.name().toStdString() << " " << top.name().toStdString();
    }
}

TEST_F(OLAPLayoutStandin, ChartEditorAndMouseModesOfTheCommandBarChangeTheChart)
{
    ASSERT_NO_FATAL_FAILURE(LogInAdmin());
    Choose({SexCode, DsYearCode});
    TSessionTable table(Session().AppServer, choice, nullptr);
    ASSERT_NO_FATAL_FAILURE(DrawSexByYear(table));
    TfrmOLAP &form = table.form;
    const auto *bars = qobject_cast<QAbstractBarSeries *>(form.Chart()->series().value(0));
    ASSERT_NE(bars, nullptr);
    ASSERT_GE(bars->count(), 2);
    const QString first = bars->barSets().at(0)->label();
    const QString second = bars->barSets().at(1)->label();
    // The legend names every series beside the chart.
    const QList<QLegendMarker *> markers = form.Chart()->legend()->markers();
    ASSERT_EQ(markers.size(), bars->count());
    for (int i = 0; i < markers.size(); ++i) {
        EXPECT_FALSE(markers[i]->label().isEmpty());
        EXPECT_EQ(markers[i]->label(), bars->barSets().at(i)->label());
    }
    EXPECT_EQ(form.Chart()->legend()->alignment(), Qt::AlignRight);

    // The user draws lines, hides the first series, colours the second and
    // titles the chart.
    QAction *edit = ChartCommand(form, QStringLiteral("Редактировать"));
    ASSERT_NE(edit, nullptr);
    VmTest::WhenModal<TfrmChartEdit>([](TfrmChartEdit &editor) {
        editor.Combo_Kind->setCurrentIndex(1);
        editor.Edit_Title->setText(QStringLiteral("Заболеваемость по годам"));
        editor.List_Series->item(0)->setCheckState(Qt::Unchecked);
        editor.SetSeriesColour(1, Qt::darkGreen);
        editor.accept();
    });
    edit->trigger();
    const auto lines = [&form] {
        QMap<QString, QLineSeries *> byName;
        for (QAbstractSeries *s : form.Chart()->series())
            if (auto *line = qobject_cast<QLineSeries *>(s))
                byName.insert(line->name(), line);
        return byName;
    };
    ASSERT_EQ(lines().size(), form.Chart()->series().size());
    EXPECT_FALSE(lines().value(first)->isVisible());
    EXPECT_TRUE(lines().value(second)->isVisible());
    EXPECT_EQ(lines().value(second)->color(), QColor(Qt::darkGreen));
    EXPECT_EQ(form.Chart()->title(), QStringLiteral("Заболеваемость по годам"));

    // The style outlives a new layout of the table; an example layout sets
    // its own kind again.
    form.MoveField("Z_Sex", "columns");
    EXPECT_FALSE(lines().value(first)->isVisible());
    form.ApplyTmp("NStructSexAge_AgeGroup");
    bars = qobject_cast<QAbstractBarSeries *>(form.Chart()->series().value(0));
    ASSERT_NE(bars, nullptr);
    EXPECT_EQ(form.Chart()->title(), QStringLiteral("Заболеваемость по годам"));

    // Depth draws each bar in its own colour.
    form.SetChartDepth(true);
    bars = qobject_cast<QAbstractBarSeries *>(form.Chart()->series().value(0));
    ASSERT_NE(bars, nullptr);
    int green = 0;
    for (const QBarSet *set : bars->barSets())
        EXPECT_NE(set->label(), first);
    for (const TZChartView::TBlock &block : form.ChartView()->BlockFaces())
        green += block.Colour == QColor(Qt::darkGreen) ? 1 : 0;
    EXPECT_GT(green, 0);
    form.SetChartDepth(false);

    // Moving: dragging scrolls the value axis; the normal mode shows the
    // chart whole again.
    form.MoveField("Z_Sex", "columns");
    form.MoveField("Z_DS_Year", "rows");
    const QValueAxis *before = ValueAxis(form.Chart());
    ASSERT_NE(before, nullptr);
    const double min = before->min();
    const double max = before->max();
    form.show();
    QApplication::processEvents();
    ChartCommand(form, QStringLiteral("Переместить"))->trigger();
    ASSERT_EQ(form.ChartView()->MouseMode(), TZChartView::TMouseMode::Move);
    QWidget *viewport = form.ChartView()->viewport();
    const QPoint centre = viewport->rect().center();
    QTest::mousePress(viewport, Qt::LeftButton, {}, centre);
    QTest::mouseMove(viewport, centre + QPoint(0, 30));
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, centre + QPoint(0, 30));
    EXPECT_GT(ValueAxis(form.Chart())->min(), min);
    EXPECT_NEAR(ValueAxis(form.Chart())->max() - ValueAxis(form.Chart())->min(), max - min, 1e-6 * (max - min));
    ChartCommand(form, QStringLiteral("Маштабирование графика"))->trigger();
    EXPECT_EQ(form.ChartView()->MouseMode(), TZChartView::TMouseMode::Normal);
    EXPECT_EQ(ValueAxis(form.Chart())->min(), min);
    EXPECT_EQ(ValueAxis(form.Chart())->max(), max);
}

// The values of the chart's pop-up menu: each series as its share in per
// cent on a fixed or an automatic axis, and back to the counts.
TEST_F(OLAPLayoutStandin, ChartShowsSharesOfEachSeriesAndTheCountsAgain)
{
    ASSERT_NO_FATAL_FAILURE(LogInAdmin());
    Choose({SexCode, DsYearCode});
    TSessionTable table(Session().AppServer, choice, nullptr);
    ASSERT_NO_FATAL_FAILURE(DrawSexByYear(table));
    TfrmOLAP &form = table.form;
    const qint64 total = Stored(QStringLiteral("SELECT COUNT(*) FROM Ds")).toLongLong();
    const QString subtitle = QStringLiteral("(удельный вес в процентах)");

    using TValues = TfrmOLAP::TChartValues;
    for (const TValues values : {TValues::PercentOf100, TValues::PercentAuto, TValues::Values}) {
        SCOPED_TRACE(int(values));
        form.SetChartValues(values);
        const auto *bars = qobject_cast<QAbstractBarSeries *>(form.Chart()->series().value(0));
        ASSERT_NE(bars, nullptr);
        double sum = 0;
        for (const QBarSet *set : bars->barSets()) {
            double setSum = 0;
            for (int i = 0; i < set->count(); ++i)
                setSum += set->at(i);
            if (values != TValues::Values) {
                EXPECT_NEAR(setSum, 100, 1e-9) << set->label().toStdString();
            }
            sum += setSum;
        }
        EXPECT_EQ(form.Chart()->title().count(subtitle), values == TValues::Values ? 0 : 1);
        if (values == TValues::Values) {
            EXPECT_EQ(qint64(sum), total);
        }
        const QValueAxis *axis = ValueAxis(form.Chart());
        EXPECT_EQ(values == TValues::PercentOf100, axis->min() == 0 && axis->max() == 100);
    }
    form.MoveField("Z_Sex", "columns");
    EXPECT_EQ(form.Chart()->title().count(subtitle), 0);
}
