// Analytic tables against a real stand-in server with demo patients: the
// cells of a table equal the counts made directly in SQLite, a stored
// slice comes back, the grid and the chart are exported, and the survival
// page shows the life table of the table's rows.
#include "OLAPStandin.h"
#include "olap/OLAP.h"
#include "olap/VPK_Params_Ext.h"
#include "olap/ZChartView.h"
#include "olap/ZOLAP_Func.h"
#include "olap/ZPivotModel.h"
#include "platform/core/AnsiText.h"
#include "platform/core/UserFolders.h"
#include "platform/dataset/ClientDataSet.h"
#include "testing/SmallDisk.h"
#include "testing/TestWait.h"
#include "testing/WorkbookReader.h"
#include <QAction>
#include <QApplication>
#include <QBarCategoryAxis>
#include <QChart>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QGroupBox>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QRadioButton>
#include <QTableView>
#include <QTest>
#include <QTimer>

namespace {

constexpr int AliveInfoCode = 122;
constexpr int TreatDaysCode = 123;
constexpr int RegionCode = 2;
constexpr int DeathYearCode = 19;
constexpr int DeathAgeGroupCode = 23;

// The diagnoses of a sex and a diagnosis year as SQLite counts them.
const QString DirectCount =
    QStringLiteral("SELECT COUNT(*) FROM Ds AS D JOIN Patient AS P ON P.DBCD = D.DBCD AND P.CD = D.PatientCD "
                   "WHERE P.Sex = ? AND IIF(D.DsSDate IS NULL OR D.DsSDate <= -32767, -1, "
                   "CAST(strftime('%Y', julianday('1960-04-15') + D.DsSDate) AS INTEGER)) = ?");

class OLAPStandin : public OLAPStandinBase
{
protected:
    int DemoPatients() const override { return 400; }
    void SetUp() override
    {
        OLAPStandinBase::SetUp();
        LogInAdmin();
        BindAnalyticData(cds, Session().AppServer);
        vocs.RegTpsInLife = {1, 2};
    }
    TZPivotLayout SexByYear(const TZOLAP_Table &table) const
    {
        TZPivotLayout layout = table.DefaultLayout();
        layout.RowFields = {"Z_Sex"};
        layout.ColumnFields = {"Z_DS_Year"};
        return layout;
    }

    TClientDataSet cds;
    TZOLAP_Vocs vocs;
};

} // namespace

TEST_F(OLAPStandin, TableCellsAreTheCountsOfSqliteAndTheSliceComesBack)
{
    TZOLAP_Table table(&cds, vocs);
    ASSERT_TRUE(
        LoadedRows(table.Load(AllPatients, FieldCodes({SexCode, DsYearCode, TopCode, AgeGroupCode}), rtDsCount)));
    table.Apply(SexByYear(table));
    const TZPivot &pivot = table.Pivot();
    int checked = 0;
    for (int sexNode : pivot.RowNodes().at(0).Children) {
        for (int yearNode : pivot.ColumnNodes().at(0).Children) {
            const QVariant sex = pivot.RowNodes().at(sexNode).Value;
            const QVariant year = pivot.ColumnNodes().at(yearNode).Value;
            EXPECT_EQ(pivot.Value(sexNode, yearNode, 0).toLongLong(), Stored(DirectCount, {sex, year}).toLongLong())
                << sex.toInt() << " " << year.toInt();
            ++checked;
        }
    }
    EXPECT_GT(checked, 4);
    EXPECT_EQ(pivot.Value(0, 0, 0).toLongLong(), Stored("SELECT COUNT(*) FROM Ds").toLongLong());

    // The stored slice over a table loaded again.
    const QByteArray stored = table.Get_Slice_As_String();
    TClientDataSet again;
    BindAnalyticData(again, Session().AppServer);
    TZOLAP_Table reloaded(&again, vocs);
    ASSERT_TRUE(
        LoadedRows(reloaded.Load(AllPatients, FieldCodes({SexCode, DsYearCode, TopCode, AgeGroupCode}), rtDsCount)));
    ASSERT_TRUE(reloaded.Load_Slice(stored));
    EXPECT_EQ(reloaded.Pivot().Layout(), table.Pivot().Layout());
    EXPECT_EQ(reloaded.Pivot().Value(0, 0, 0), pivot.Value(0, 0, 0));
}

// The query list's filter is 8-bit text; a Cyrillic literal in it must
// reach the server as the same letters.
TEST_F(OLAPStandin, CyrillicInTheFilterSelectsTheSamePatientsAsSqlite)
{
    const QByteArray filter =
        AnsiFromUnicode(QString::fromLatin1(AllPatients) + QStringLiteral("\r\nWHERE A.Family LIKE 'ИВАН%'"));
    TZOLAP_Table table(&cds, vocs);
    ASSERT_TRUE(LoadedRows(table.Load(filter, FieldCodes({SexCode}), rtDsCount)));
    const qint64 expected =
        Stored("SELECT COUNT(*) FROM Ds AS D JOIN Id AS A ON A.DBCD = D.DBCD AND A.CD = D.PatientCD "
               "WHERE A.Family LIKE 'ИВАН%'")
            .toLongLong();
    ASSERT_GT(expected, 0);
    EXPECT_LT(expected, Stored("SELECT COUNT(*) FROM Ds").toLongLong());
    EXPECT_EQ(table.Pivot().Value(0, 0, 0).toLongLong(), expected);
}

// The grid goes to the workbook its export names: a name typed without an
// extension takes ".xlsx". Its rows are labelled with the members' names,
// without the grid's expand signs and indentation.
TEST_F(OLAPStandin, GridAndChartAreExported)
{
    TfrmOLAP form(&cds, vocs, nullptr);
    ASSERT_TRUE(LoadedRows(form.Load(AllPatients, FieldCodes({SexCode, DsYearCode, TopCode}), rtDsCount)));
    form.MoveField("Z_DS_Year", "rows");
    form.MoveField("Z_Sex", "rows");
    TZPivotModel *model = form.GridModel();
    ASSERT_GT(model->rowCount(), 3);
    model->ToggleRow(0); // the first year collapsed, the others open
    QAction *exportAction = nullptr;
    for (QAction *action : form.findChildren<QAction *>())
        if (action->text() == QStringLiteral("Экспорт в Excel"))
            exportAction = action;
    ASSERT_NE(exportAction, nullptr);

    QString proposed;
    VmTest::WhenModal<QFileDialog>([&](QFileDialog &dialog) {
        proposed = dialog.selectedFiles().value(0);
        VmTest::TypeFileName(dialog, dir.filePath("f7"));
    });
    exportAction->trigger();
    EXPECT_EQ(proposed, QDir(ZDocumentsDir()).filePath("Аналитическая таблица.xlsx"));
    const QString book = dir.filePath("f7.xlsx");
    ASSERT_TRUE(QFileInfo::exists(book));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("f7")));

    const QMap<QString, QString> cells = XlsxCells(book, 1);
    const QList<TZPivotNode> &nodes = form.Table().Pivot().RowNodes();
    int nested = 0;
    for (int r = 0; r < model->rowCount(); ++r) {
        const int node = model->RowNode(r);
        const QString name = node > 0 ? nodes.at(node).Caption : QStringLiteral("Итого");
        nested += node > 0 && nodes.at(node).Depth > 1;
        EXPECT_EQ(cells.value("A" + QString::number(r + 2)), name)
            << model->headerData(r, Qt::Vertical).toString().toStdString();
    }
    EXPECT_GT(nested, 0) << "members of the second level";
    const QString lastRow = QString::number(model->rowCount() + 1);
    const int n = model->columnCount() + 1; // the data start in column B
    const QString lastColumn =
        n <= 26 ? QString(QChar('A' + n - 1)) : QString(QChar('A' + (n - 1) / 26 - 1)) + QChar('A' + (n - 1) % 26);
    EXPECT_EQ(cells.value(lastColumn + lastRow).toLongLong(), Stored("SELECT COUNT(*) FROM Ds").toLongLong());

    const QString picture = dir.filePath("chart.png");
    form.ExportChart(picture, QSize(640, 480));
    EXPECT_EQ(QImage(picture).size(), QSize(640, 480));
    EXPECT_FALSE(form.Chart()->series().isEmpty());
}

// A disk that refuses the write midway: the table's workbook, the chart's
// picture and its print into a file each tell the reason, and the file that
// stood under the name stays as it was, with nothing half-written beside it.
TEST_F(OLAPStandin, OnAFullDiskTheTablesFilesKeepWhatStoodThere)
{
    TfrmOLAP form(&cds, vocs, nullptr);
    ASSERT_TRUE(LoadedRows(form.Load(AllPatients, FieldCodes({SexCode, DsYearCode, TopCode}), rtDsCount)));
    form.MoveField("Z_DS_Year", "rows");
    TSmallDisk disk;
    const QStringList kept = {QStringLiteral("keep.pdf"), QStringLiteral("keep.png"), QStringLiteral("keep.xlsx")};
    for (const QString &name : kept)
        disk.Put(name, name.toUtf8());
    disk.Fill(1024);
    const QString workbookReason = QStringLiteral("Ошибка записи на диск: возможно, на нем нет места");
    const struct
    {
        QString Name, Failure, Reason;
        std::function<void(const QString &)> Write;
    } cases[] = {
        {kept[2], QStringLiteral("Не удалось записать файл "), workbookReason,
         [&](const QString &path) { form.ExportGrid(path); }},
        {kept[1], QStringLiteral("Не удалось сохранить рисунок "), disk.FullReason(),
         [&](const QString &path) { form.ExportChart(path, QSize(640, 480)); }},
        {kept[0], QStringLiteral("Не удалось напечатать диаграмму в файл "), disk.FullReason(),
         [&](const QString &path) {
             QPrinter printer;
             printer.setOutputFormat(QPrinter::PdfFormat);
             printer.setOutputFileName(path);
             form.PrintChartTo(printer);
         }},
    };
    for (const auto &c : cases) {
        const QString path = disk.Path(c.Name);
        QString told;
        try {
            c.Write(path);
        } catch (const Exception &e) {
            told = e.Message();
        }
        EXPECT_EQ(told, c.Failure + path + QStringLiteral("\r\n") + c.Reason);
        EXPECT_EQ(disk.Read(c.Name), c.Name.toUtf8());
    }
    EXPECT_EQ(disk.Files(), kept);
}

// Two row fields make long category labels ("2021 / мужской"): the
// picture shows them readable, turned upright where they do not fit side by
// side, never elided to "…".
TEST_F(OLAPStandin, ChartOfTwoRowFieldsShowsItsCategoryLabels)
{
    TfrmOLAP form(&cds, vocs, nullptr);
    ASSERT_TRUE(LoadedRows(form.Load(AllPatients, FieldCodes({SexCode, DsYearCode}), rtDsCount)));
    form.MoveField("Z_DS_Year", "rows");
    form.MoveField("Z_Sex", "rows");
    form.ExportChart(dir.filePath("chart.png"), QSize(960, 600));
    auto *axis = qobject_cast<QBarCategoryAxis *>(form.Chart()->axes(Qt::Horizontal).value(0));
    ASSERT_TRUE(axis);
    ASSERT_GT(axis->count(), 8);
    QStringList drawn;
    for (const QGraphicsItem *item : form.ChartView()->scene()->items())
        if (const auto *text = dynamic_cast<const QGraphicsTextItem *>(item); text && text->isVisible())
            drawn << text->toPlainText();
    for (const QString &label : axis->categories()) {
        EXPECT_TRUE(label.contains(QStringLiteral(" / "))) << label.toStdString();
        EXPECT_TRUE(drawn.contains(label))
            << label.toStdString() << " drawn as: " << drawn.join(QLatin1Char('|')).toStdString();
    }
}

TEST_F(OLAPStandin, SurvivalPageShowsTheLifeTableOfTheRows)
{
    TfrmOLAP form(&cds, vocs, nullptr);
    ASSERT_TRUE(LoadedRows(form.Load(AllPatients, FieldCodes({SexCode, AliveInfoCode, TreatDaysCode}), rtVPK)));
    ASSERT_TRUE(form.MeasureBox(5)->isEnabled());
    EXPECT_FALSE(form.MeasureBox(51)->isEnabled());
    form.TickMeasure(5);
    EXPECT_TRUE(form.MeasureBox(51)->isEnabled());
    // No column of the table cuts its caption.
    const auto *grid = form.findChild<QTableView *>();
    ASSERT_TRUE(grid);
    for (int column = 0; column < grid->model()->columnCount(); ++column)
        EXPECT_GE(grid->columnWidth(column), grid->horizontalHeader()->sectionSizeHint(column))
            << grid->model()->headerData(column, Qt::Horizontal).toString().toStdString();
    form.ReloadVPKTabSheet();

    QList<TZVPK_Row> rows;
    for (cds.First(); !cds.Eof(); cds.Next())
        rows.append({cds.FieldByName("AliveInfo")->AsInteger(), cds.FieldByName("TreatDays")->AsInteger()});
    const TZVPK_Result expected = ZVPK_Compute(rows, TZVPK_Params());
    ASSERT_TRUE(expected.Valid);
    const auto *curve = qobject_cast<QLineSeries *>(form.SurvivalChart()->series().value(0));
    ASSERT_NE(curve, nullptr);
    ASSERT_EQ(curve->count(), expected.SurvivalCurve.size());
    for (int i = 0; i < curve->count(); ++i) {
        EXPECT_EQ(curve->at(i).x(), expected.SurvivalCurve.at(i).Y) << i;
        EXPECT_DOUBLE_EQ(curve->at(i).y(), expected.SurvivalCurve.at(i).X) << i;
    }
    EXPECT_EQ(form.Edit_VPK1->text(), QLocale().toString(expected.Survival, 'f', 4));
    EXPECT_EQ(form.Edit_VPK1_SE->text(), QLocale().toString(expected.Error, 'f', 4));
}

// A table's measures take the year and the age group of its own rate. A
// survival table with "Возрастная группа" loaded into the window of an
// incidence table (the rate fields were set) offers no mean or median age:
// its rows hold no cases to age.
TEST_F(OLAPStandin, ASurvivalTableAfterARateTableOffersNoMeanOrMedianAge)
{
    TfrmOLAP form(&cds, vocs, nullptr);
    ASSERT_TRUE(LoadedRows(
        form.Load(AllPatients, FieldCodes({RegionCode, SexCode, DsYearCode, AgeGroupCode}), rtDsCount_StatRate)));
    for (int id : {miAverageAge, miMedianAge})
        EXPECT_TRUE(form.MeasureBox(id)->isEnabled()) << id;
    ASSERT_TRUE(
        LoadedRows(form.Load(AllPatients, FieldCodes({SexCode, AgeGroupCode, AliveInfoCode, TreatDaysCode}), rtVPK)));
    const TfcCubeField *ageGroup = form.Table().Cube().FieldByName(QStringLiteral("Z_AgeGroup"));
    ASSERT_TRUE(ageGroup);
    EXPECT_EQ(ageGroup->Caption, QStringLiteral("Возрастная группа"));
    for (int id : {miAverageAge, miMedianAge})
        EXPECT_FALSE(form.MeasureBox(id)->isEnabled()) << id;
    EXPECT_TRUE(form.MeasureBox(miSurvival)->isEnabled());
}

// The mortality table's count bears the caption of every rate type, with
// no note under the grid; survival leaves out a dead patient's tumour
// without a diagnosis date and a death dated before the diagnosis on a card
// registered in life, and says so. A tumour found ten days after the death
// on a posthumous card is a death on the day of its diagnosis, left out of
// nothing.
TEST_F(OLAPStandin, MortalityCountIsCaptionedAsDiagnosesAndSurvivalSaysWhichRowsWereLeftOut)
{
    TfrmOLAP form(&cds, vocs, nullptr);
    ASSERT_TRUE(LoadedRows(form.Load(AllPatients, FieldCodes({RegionCode, SexCode, DeathYearCode, DeathAgeGroupCode}),
                                     rtDsCount_StatRate_Death)));
    EXPECT_EQ(cds.FieldByName("Value_1")->DisplayLabel(), QStringLiteral("<Количество диагнозов>"));
    EXPECT_TRUE(form.Label_Notes->isHidden());

    {
        TVmSrDatabase db;
        db.Open(standin->DbFile());
        const QString dead = QStringLiteral("(SELECT CD FROM Patient WHERE DeathSDate > -32767 AND DsCount = 1 "
                                            "ORDER BY CD LIMIT 1 OFFSET %1)");
        TVmSrQuery(db.Handle(), QStringLiteral("UPDATE Ds SET DsSDate = -32767 WHERE PatientCD = ") + dead.arg(0))
            .Exec();
        for (const auto &[offset, regTp] : {std::pair{1, 1}, {2, 3}}) {
            const QString patient = dead.arg(offset);
            TVmSrQuery(db.Handle(),
                       QStringLiteral("UPDATE Ds SET DsSDate = (SELECT DeathSDate + 10 FROM Patient P WHERE P.CD = "
                                      "Ds.PatientCD) WHERE PatientCD = ")
                           + patient)
                .Exec();
            TVmSrQuery(db.Handle(),
                       QStringLiteral("UPDATE Patient SET RegTP = %1 WHERE CD = %2").arg(regTp).arg(patient))
                .Exec();
        }
    }
    ASSERT_TRUE(LoadedRows(form.Load(AllPatients, FieldCodes({SexCode, AliveInfoCode, TreatDaysCode}), rtVPK)));
    EXPECT_EQ(form.Label_Notes->text(), ZVPK_LeftOutNote(2));
    EXPECT_EQ(form.Label_VPK_Notes->text(), ZVPK_LeftOutNote(2));
}

// The hybrid method with the a-priori survival typed as a percentage (50):
// no survival can be computed from it, so the page shows none.
TEST_F(OLAPStandin, AprioriSurvivalOutsideZeroToOneLeavesTheSurvivalBlank)
{
    TfrmVPK_Params_Ext dialog;
    TfrmOLAP form(&cds, vocs, &dialog);
    ASSERT_TRUE(LoadedRows(form.Load(AllPatients, FieldCodes({SexCode, AliveInfoCode, TreatDaysCode}), rtVPK)));
    QTimer::singleShot(0, &dialog, [&dialog] {
        dialog.RB_Alg.at(3)->setChecked(true);
        dialog.ZCB_Leave->setCurrentIndex(3);
        dialog.ZCB_Correct->setCurrentIndex(1);
        dialog.Memo_APP->setText(QStringLiteral("50"));
        dialog.accept();
    });
    form.TickMeasure(5);
    ASSERT_TRUE(form.MeasureBox(51)->isEnabled());
    form.ReloadVPKTabSheet();
    EXPECT_TRUE(form.Edit_VPK1->text().isEmpty());
    EXPECT_TRUE(form.Edit_VPK1_SE->text().isEmpty());
    EXPECT_TRUE(form.Memo_VPK->toPlainText().isEmpty());
}

// The table's window takes the program with it when minimised.
TEST(TfrmOLAPTest, MinimisingTheTableMinimisesTheProgram)
{
    QWidget main;
    TClientDataSet cds;
    TZOLAP_Vocs vocs;
    TfrmOLAP form(&cds, vocs, nullptr, &main);
    main.show();
    form.show();
    form.showMinimized();
    EXPECT_TRUE(main.isMinimized());
}

namespace {

// The field list of an area by its box's caption.
QListWidget *AreaList(QWidget &form, const QString &caption)
{
    for (QGroupBox *box : form.findChildren<QGroupBox *>())
        if (box->title() == caption)
            return box->findChild<QListWidget *>();
    return nullptr;
}

// Drags the item of a field from one list onto another as the mouse does:
// the press grabs the mouse for the pressed list, so every later event
// reaches it at the point mapped into it.
void Drag(QListWidget *from, const QString &caption, QListWidget *to)
{
    const QList<QListWidgetItem *> items = from->findItems(caption, Qt::MatchExactly);
    ASSERT_EQ(items.size(), 1) << caption.toStdString();
    QWidget *source = from->viewport();
    const QPoint start = from->visualItemRect(items.first()).center();
    const QPoint end = source->mapFromGlobal(to->viewport()->mapToGlobal(to->viewport()->rect().center()));
    QTest::mousePress(source, Qt::LeftButton, {}, start);
    QTest::mouseMove(source, start + QPoint(QApplication::startDragDistance() + 1, 0));
    QTest::mouseMove(source, end);
    QTest::mouseRelease(source, Qt::LeftButton, {}, end);
}

QStringList Captions(const QListWidget *list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->text();
    return texts;
}

} // namespace

// Every move of a field between the areas, made with the mouse, lays the
// table out again; none loses a field or the window.
TEST_F(OLAPStandin, FieldsDraggedBetweenAreasLayTheTableOut)
{
    TfrmOLAP form(&cds, vocs, nullptr);
    ASSERT_TRUE(LoadedRows(form.Load(AllPatients, FieldCodes({SexCode, DsYearCode, TopCode}), rtDsCount)));
    form.resize(1200, 800);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));

    QListWidget *fields = AreaList(form, "Поля");
    QListWidget *page = AreaList(form, "Страница");
    QListWidget *rows = AreaList(form, "Строки");
    QListWidget *columns = AreaList(form, "Столбцы");
    ASSERT_TRUE(fields && page && rows && columns);
    ASSERT_GE(fields->count(), 3);
    const QString first = fields->item(0)->text();
    const QString second = fields->item(1)->text();
    const QString third = fields->item(2)->text();

    struct TStep
    {
        QListWidget *from;
        QString field;
        QListWidget *to;
    };
    const TStep steps[] = {
        {fields, first, rows},     {fields, second, rows}, {fields, third, columns},
        {columns, third, page},    {page, third, columns}, {rows, second, columns},
        {columns, second, fields}, {rows, first, fields},  {columns, third, rows},
    };
    for (const TStep &s : steps) {
        SCOPED_TRACE(s.field.toStdString() + " to "
                     + qobject_cast<QGroupBox *>(s.to->parentWidget())->title().toStdString());
        const int before = fields->count() + page->count() + rows->count() + columns->count();
        Drag(s.from, s.field, s.to);
        EXPECT_TRUE(Captions(s.to).contains(s.field));
        EXPECT_FALSE(Captions(s.from).contains(s.field));
        EXPECT_EQ(fields->count() + page->count() + rows->count() + columns->count(), before);
        EXPECT_TRUE(sink.Shown().isEmpty()) << sink.Shown()[0].Text.toStdString();
    }
    EXPECT_EQ(form.Table().Pivot().Layout().RowFields.size(), 1);
    EXPECT_EQ(form.GridModel()->rowCount() > 1, true);
    EXPECT_EQ(form.Table().Pivot().Value(0, 0, 0).toLongLong(), Stored("SELECT COUNT(*) FROM Ds").toLongLong());
}
