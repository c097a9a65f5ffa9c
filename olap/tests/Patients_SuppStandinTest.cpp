// The query list with field choice against a real stand-in server: the
// patients a query list selects come back with the chosen columns, the grid
// shows those and hides the counting key, the workbook written from it
// reads back, and a query that selects nobody says so; run from the
// query-list form, the fields chosen in the field tree are the columns.
#include "OLAPStandin.h"
#include "foundation/TZCheckedVocTree.h"
#include "foundation/TZVocabulary.h"
#include "foundation/ZDBGrid_Ext.h"
#include "olap/OLAP_FS.h"
#include "olap/Patients_Supp.h"
#include "olap/ZOLAP_FieldTree.h"
#include "olap/ZRunOLAP.h"
#include "patient_card/RefUser.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/DataSetTableModel.h"
#include "queries_reports/QLT.h"
#include "queries_reports/QT_Load.h"
#include "queries_reports/TZQueryListModel.h"
#include "session/ZGlobProc.h"
#include "testing/QueryTemplates.h"
#include "testing/WorkbookReader.h"
#include <QHeaderView>
#include <QLabel>
#include <QTest>
#include <QToolButton>
#include <set>

namespace {

class PatientsSuppStandin : public OLAPUserStandin
{
protected:
    void SetUp() override
    {
        OLAPUserStandin::SetUp();
        // The year is read once here, and both the template's condition and KeysWhere use it, so
        // the list and the direct query agree on which patients qualify.
        year = MiddleDiagnosisYear();
        // Three fields by code and caption: 5, 28 and 31. The first test expects them as the
        // columns Z_Sex, Z_DS_Year and Z_DsDate_Age, in this order.
        AddQueryItem(fields, nullptr, 5, "Пол", "5");
        AddQueryItem(fields, nullptr, 28, "Год установления диагноза", "28");
        AddQueryItem(fields, nullptr, 31, "Возраст установления диагноза", "31");
        // All three are checked in tree order. This order sets the order of the list's columns.
        ChooseEvery(fields);
    }

    // Every field of the tree chosen, in its order.
    static void ChooseEvery(TZCheckedVocTree &tree)
    {
        // Quick items are made before the walk. The walk then visits only the first node and its
        // siblings, checking each in turn.
        tree.MakeQuickItems();
        for (TZVocNode *node = tree.FirstNode(); node; node = node->NextSibling())
            tree.AppendChecked(node);
    }

    // The SQL of the field-choice query list over one template.
    QByteArray QuerySql(const QByteArray &stored)
    {
        // Builds the SQL in a fresh model over the fixture's templates. It loads the extended
        // query-list type, recounts over the one template given under the id "1", prepares, and
        // reads back the text.
        TZQueryListModel model(templates.tmp);
        model.Load_QT_Type(qtQueryListExt, false);
        const QList<TZQLTemplate> chosen{{QStringLiteral("1"), stored}};
        model.Recount(chosen);
        // A focus other than None means the preparation stopped on something. The failure is
        // recorded, but the text is still returned.
        EXPECT_EQ(model.ZPrepareQuery(chosen, false, true).Focus, TZQLFocus::None);
        // The Unicode SQL text is turned into the byte array that Load takes.
        return AnsiFromUnicode(model.SQL().SQLText());
    }

    // "region-code" of every patient the condition finds.
    std::set<QString> KeysWhere(const QString &condition)
    {
        TVmSrDatabase db;
        db.Open(standin->DbFile());
        TVmSrQuery query(db.Handle(),
                         QStringLiteral("SELECT (DBCD >> 24) || '-' || CD FROM Id AS A WHERE ") + condition);
        // A set drops order and duplicates, so a patient matched twice counts once.
        std::set<QString> keys;
        while (query.Step())
            keys.insert(query.Value(0).toString());
        return keys;
    }

    // The fixture owns the templates; QuerySql builds each model over their tmp.
    TTemplates templates;
    TZCheckedVocTree fields;
    int year = 0;
};

// One list of the year's digestive patients is checked against a direct query, then its grid,
// workbook, window and card print, and finally a query that finds nobody.
TEST_F(PatientsSuppStandin, ChosenColumnsOfTheSelectedPatientsShowAndExport)
{
    TfrmPatients_Supp list(Session(), &dm);
    QByteArray sql = QuerySql(templates.Digestive(year));
    ASSERT_TRUE(LoadedRows(list.Load(sql, fields, rtPatientCount)));
    // Load_Grid fills the grid from the rows Load put in the data module's dataset.
    list.Load_Grid();

    // The list keeps its rows in the data module's OLAP dataset, which the test reads directly.
    TClientDataSet *cds = dm.Get_CDS_OLAP();
    std::set<QString> found;
    // Records are numbered from 1 here. Value_2 holds each row's region-patient key.
    for (int row = 1; row <= cds->RecordCount(); ++row)
        found.insert(cds->RecordValue(row, cds->FieldByName(QStringLiteral("Value_2"))).toString());
    // Compared as sets, so neither row order nor duplicate rows matter.
    EXPECT_EQ(found, KeysWhere(TTemplates::DigestiveSql(year)));

    // The chosen fields are shown by their captions, the patients' key not.
    const auto *model = static_cast<TDataSetTableModel *>(list.DBGrid_Ext->model());
    QStringList shown;
    // Only visible columns are collected, by field name rather than caption, in model order.
    for (int column = 0; column < model->columnCount(); ++column)
        if (!list.DBGrid_Ext->isColumnHidden(column))
            shown << model->ColumnField(column)->FieldName();
    EXPECT_EQ(shown,
              (QStringList{QStringLiteral("Z_Sex"), QStringLiteral("Z_DS_Year"), QStringLiteral("Z_DsDate_Age")}));

    const QString book = dir.filePath(QStringLiteral("list.xlsx"));
    list.DBGrid_Ext->WriteWorkbook(book);
    // Sheet 1's cells by address, as text.
    const QMap<QString, QString> cells = XlsxCells(book, 1);
    QStringList titles;
    // "Пол" is looked for in A1 and B1 joined, so the test does not fix which of the first two
    // columns holds it.
    for (const QString &column : {QStringLiteral("A1"), QStringLiteral("B1")})
        titles << cells.value(column);
    EXPECT_TRUE(titles.join(' ').contains(QStringLiteral("Пол"))) << titles.join('|').toStdString();
    // With one title row, N records fill rows 2 to N+1. For 3 records, A4 must exist and A5 must
    // not.
    EXPECT_TRUE(cells.contains(QStringLiteral("A%1").arg(cds->RecordCount() + 1)));
    EXPECT_FALSE(cells.contains(QStringLiteral("A%1").arg(cds->RecordCount() + 2)));
    EXPECT_TRUE(cells.values().contains(QString::number(year)));
    // An age is a figure in the workbook, as the grid's count of years.
    const QMap<QString, TXlsxCell> typed = XlsxTypedCells(book, 1);
    // The third title must be the age caption, because the loop below reads column C as the ages.
    ASSERT_EQ(typed.value(QStringLiteral("C1")).Value, QStringLiteral("Возраст установления диагноза"));
    int ages = 0;
    // Data rows run from 2 to RecordCount+1, one per record.
    for (int row = 2; row <= cds->RecordCount() + 1; ++row) {
        const TXlsxCell age = typed.value(QStringLiteral("C%1").arg(row));
        bool figure = false;
        age.Value.toInt(&figure);
        // A cell must be stored as a number exactly when its text parses as an int.
        EXPECT_EQ(age.IsNumber, figure) << row << ' ' << age.Value.toStdString();
        ages += age.IsNumber;
    }
    // At least one age must be a number, so a column written wholly as text fails.
    EXPECT_GT(ages, 0);

    // The window shows its columns and says how many rows it holds; the
    // card button prints the card of the row the user clicked.
    list.show();
    EXPECT_GE(list.width(), 800);
    EXPECT_EQ(list.Label_Count->text(), QStringLiteral("Записей: %1").arg(cds->RecordCount()));
    QList<QPair<qint32, qint32>> printed;
    // PrintRK is replaced, so the button records the DBCD and CD it is asked to print instead of
    // printing them.
    list.PrintRK = [&](TZRK_Format &, qint32 ADBCD, qint32 ACD) { printed.append({ADBCD, ACD}); };
    // The last record as a zero-based model row.
    const int lastRow = cds->RecordCount() - 1;
    int column = 0;
    // The first shown column is searched for so that the click lands on a visible cell; column 0
    // may be hidden.
    while (list.DBGrid_Ext->isColumnHidden(column))
        ++column;
    QTest::mouseClick(list.DBGrid_Ext->viewport(), Qt::LeftButton, {},
                      list.DBGrid_Ext->visualRect(list.DBGrid_Ext->model()->index(lastRow, column)).center());
    QTest::mouseClick(list.ToolButton_RK, Qt::LeftButton);
    // The row's key "region-patient" names the patient printed.
    const QStringList key = cds->FieldByName(QStringLiteral("Value_2"))->AsString().split(QLatin1Char('-'));
    ASSERT_EQ(key.size(), 2);
    // The region part is shifted left by 24, undoing the key's DBCD >> 24. The key "1-90" must
    // therefore print DBCD 16777216 with CD 90.
    EXPECT_EQ(printed, (QList<QPair<qint32, qint32>>{{qint32(key[0].toUInt() << 24), key[1].toInt()}}));
    // RecNo counts from 1, so the zero-based lastRow shows as lastRow + 1.
    EXPECT_EQ(cds->RecNo(), lastRow + 1);
    list.hide();
    list.Unload();
    // Unload leaves the shared dataset closed.
    EXPECT_FALSE(cds->Active());

    // A query that selects nobody.
    QByteArray none = QuerySql(templates.Digestive(1901));
    const TZValueResult<TZOLAP_Rows> nobody = list.Load(none, fields, rtPatientCount);
    ASSERT_TRUE(nobody.HasValue());
    EXPECT_EQ(nobody.Value(), TZOLAP_Rows::NobodySelected);
    // An empty selection is a value, not a failure: it carries no notes.
    EXPECT_TRUE(nobody.Notes.isEmpty());
    list.Unload();
}

// Years and counts of years are figures in the workbook, as the year of
// birth is; a note where there is none ("не введено", "Живой") stays text.
TEST_F(PatientsSuppStandin, YearsAndCountsOfYearsAreFiguresInTheWorkbook)
{
    // A tree of its own with four year and count fields, all checked in the order added.
    TZCheckedVocTree chosen;
    AddQueryItem(chosen, nullptr, 3, "Год рождения", "3");
    AddQueryItem(chosen, nullptr, 8, "Год взятия на учет", "8");
    AddQueryItem(chosen, nullptr, 28, "Год установления диагноза", "28");
    AddQueryItem(chosen, nullptr, 57, "Количество лет жизни после установления диагноза", "57");
    ChooseEvery(chosen);
    TfrmPatients_Supp list(Session(), &dm);
    QByteArray sql = QuerySql(templates.Digestive(year));
    ASSERT_TRUE(LoadedRows(list.Load(sql, chosen, rtPatientCount)));
    list.Load_Grid();
    // Read before Unload, which closes the dataset.
    const int rows = dm.Get_CDS_OLAP()->RecordCount();
    const QString book = dir.filePath(QStringLiteral("years.xlsx"));
    list.DBGrid_Ext->WriteWorkbook(book);
    list.Unload();

    const QMap<QString, TXlsxCell> typed = XlsxTypedCells(book, 1);
    QStringList titles;
    // Columns A to D hold the four chosen fields in the tree's order.
    for (const char column : {'A', 'B', 'C', 'D'}) {
        const QString title = typed.value(QStringLiteral("%1%2").arg(column).arg(1)).Value;
        titles << title;
        int figures = 0;
        QStringList texts;
        // Data rows 2 to rows+1; each non-number's text is kept to check the notes.
        for (int row = 2; row <= rows + 1; ++row) {
            const TXlsxCell cell = typed.value(QStringLiteral("%1%2").arg(column).arg(row));
            bool whole = false;
            cell.Value.toInt(&whole);
            EXPECT_EQ(cell.IsNumber, whole) << title.toStdString() << ' ' << row << ' ' << cell.Value.toStdString();
            figures += cell.IsNumber;
            if (!cell.IsNumber)
                texts << cell.Value;
        }
        EXPECT_GT(figures, 0) << title.toStdString();
        // Column D is the count of years after diagnosis. Among its text cells "Живой" must
        // appear.
        if (column == 'D') {
            EXPECT_TRUE(texts.contains(QStringLiteral("Живой"))) << texts.join('|').toStdString();
        }
    }
    // Titles are the captions in the tree's order.
    EXPECT_EQ(titles, (QStringList{"Год рождения", "Год взятия на учет", "Год установления диагноза",
                                   "Количество лет жизни после установления диагноза"}));
}

// The list and the analytic tables share the data module's dataset: a
// table loaded and freed on it leaves the list computing its columns.
TEST_F(PatientsSuppStandin, ChosenColumnsAreFilledBeforeAndAfterAnAnalyticTable)
{
    TZOLAP_Run run(Session(), services, nullptr, &dm);
    // The field list gets codes 5 and 28 and the table gets 5. Each Choose must succeed, or the
    // test stops naming the kind and the code.
    const std::pair<quint8, QList<int>> choices[] = {{ZOLAP_QT_FieldList, {5, 28}}, {ZOLAP_QT_Table, {5}}};
    for (const auto &[kind, codes] : choices)
        for (int cd : codes)
            ASSERT_TRUE(run.FieldChoice(kind)->Choice().Choose(cd)) << int(kind) << " " << cd;
    // Per list shown: its rows, and the shown cells left empty.
    QList<QPair<int, QStringList>> lists;
    // No dialog is shown. For each list form, the visible cells with empty text are recorded as
    // "row:column" along with the row count, and every dialog is accepted.
    run.ShowModal = [&](QDialog *shown) {
        if (const auto *list = qobject_cast<TfrmPatients_Supp *>(shown)) {
            const QAbstractItemModel *model = list->DBGrid_Ext->model();
            QStringList empty;
            for (int row = 0; row < model->rowCount(); ++row)
                for (int column = 0; column < model->columnCount(); ++column)
                    if (!list->DBGrid_Ext->isColumnHidden(column)
                        && model->data(model->index(row, column)).toString().isEmpty())
                        empty << QStringLiteral("%1:%2").arg(row).arg(column);
            lists.append({model->rowCount(), empty});
        }
        return int(QDialog::Accepted);
    };
    const QByteArray sql = QuerySql(templates.Digestive(year));
    // List, table, list: the second list runs after the table has used and freed the shared
    // dataset.
    for (quint8 kind : {ZOLAP_QT_FieldList, ZOLAP_QT_Table, ZOLAP_QT_FieldList}) {
        const TZValueResult<TZFieldQueryRun> shown = run.Run(kind, sql);
        ASSERT_TRUE(shown.HasValue()) << int(kind) << " " << shown.Notes.front().Text.toStdString();
        ASSERT_EQ(shown.Value(), TZFieldQueryRun::Shown) << int(kind);
    }
    // Only the two lists are recorded; the table's dialog is not a TfrmPatients_Supp.
    ASSERT_EQ(lists.size(), 2);
    EXPECT_GT(lists[0].first, 0);
    EXPECT_EQ(lists[1].first, lists[0].first);
    // The streamed message, including empty.first(), is evaluated only when the check fails, which
    // happens only when the list is not empty.
    for (const auto &[count, empty] : lists)
        EXPECT_TRUE(empty.isEmpty()) << empty.size() << " of " << count << " rows' cells empty, first "
                                     << empty.first().toStdString();
}

// A field shown through its caption is one column: the registration
// number as the card writes it ("01-90"), not the stored key beside it,
// and the age at registration once.
TEST_F(PatientsSuppStandin, AFieldShownThroughItsCaptionIsOneColumn)
{
    TZOLAP_Run run(Session(), services, nullptr, &dm);
    TZOLAP_FieldChoice &choice = run.FieldChoice(ZOLAP_QT_FieldList)->Choice();
    // Codes 70 and 11 go to the field list, and each must be chosen.
    for (int cd : {70, 11})
        ASSERT_TRUE(choice.Choose(cd)) << cd;
    QStringList titles;
    QString number, expected;
    run.ShowModal = [&](QDialog *shown) {
        // Only the list form is expected here, so the dialog is cast without a check.
        const auto *list = static_cast<TfrmPatients_Supp *>(shown);
        const QAbstractItemModel *model = list->DBGrid_Ext->model();
        for (int column = 0; column < model->columnCount(); ++column) {
            if (list->DBGrid_Ext->isColumnHidden(column))
                continue;
            // simplified() collapses line breaks and runs of spaces in captions before comparing.
            titles << model->headerData(column, Qt::Horizontal).toString().simplified();
            if (titles.last() == QStringLiteral("Регистрационный номер"))
                number = model->data(model->index(0, column)).toString();
        }
        TClientDataSet *data = dm.Get_CDS_OLAP();
        data->First();
        // The expected text is made from the first record's Id_CD by ZRegNumberToStr.
        ZRegNumberToStr(data->FieldByName(QStringLiteral("Id_CD"))->AsInteger(), expected);
        return int(QDialog::Accepted);
    };
    const TZValueResult<TZFieldQueryRun> shown = run.Run(ZOLAP_QT_FieldList, QuerySql(templates.Digestive(year)));
    ASSERT_TRUE(shown.HasValue());
    ASSERT_EQ(shown.Value(), TZFieldQueryRun::Shown);
    // Sorted, so only which titles appear is compared, not their order; two titles mean each field
    // is one column.
    titles.sort();
    EXPECT_EQ(titles, (QStringList{QStringLiteral("Возраст взятия на учет"), QStringLiteral("Регистрационный номер")}));
    // A non-empty expectation keeps two empty strings from passing as equal.
    EXPECT_FALSE(expected.isEmpty());
    EXPECT_EQ(number, expected);
}

// The card print of a row is for those who may see patients: the right is
// stored inverted, bit 22 set denies it.
TEST_F(PatientsSuppStandin, TheCardPrintNeedsThePatientsRight)
{
    // The user's options are saved here and put back after the loop.
    const qint32 rights = user->user.USysOpt();
    for (const bool denied : {false, true}) {
        // Bit 22 is set or cleared. For example, rights 0 become 4194304 when denied.
        user->user.SetUSysOpt(denied ? rights | (1 << 22) : rights & ~(1 << 22));
        // A new form is built on each pass, so the button shows the state taken at construction
        // under the options just set.
        TfrmPatients_Supp list(Session(), &dm);
        EXPECT_EQ(list.ToolButton_RK->isEnabled(), !denied) << denied;
    }
    user->user.SetUSysOpt(rights);
}

TEST_F(PatientsSuppStandin, ATextTheServerRefusesIsAFailureWithItsReason)
{
    TfrmPatients_Supp list(Session(), &dm);
    // Two statements in one text. The row count at the end checks that the DELETE did not empty
    // Id.
    QByteArray sql = "SELECT DISTINCT A.DBCD, A.CD FROM Id AS A; DELETE FROM Id";
    const TZValueResult<TZOLAP_Rows> loaded = list.Load(sql, fields, rtPatientCount);
    // Unloaded before the checks, so a failed assertion does not leave the dataset open.
    list.Unload();
    EXPECT_FALSE(loaded.HasValue());
    ASSERT_EQ(loaded.Notes.size(), 1);
    EXPECT_EQ(loaded.Notes.front().Kind, TZNote::nkInfo);
    const QString error = loaded.Notes.front().Text;
    // The head must match character for character, line break included.
    const QString head = QStringLiteral("Произошла ошибка при расчете запроса-списка (с выборои полей)!\r\n");
    ASSERT_TRUE(error.startsWith(head)) << error.toStdString();
    // The server's own reason, not the later read of a text never prepared.
    EXPECT_FALSE(error.mid(head.size()).trimmed().isEmpty());
    EXPECT_FALSE(error.contains(QStringLiteral("не подготовлен"))) << error.toStdString();
    EXPECT_GT(Stored(QStringLiteral("SELECT COUNT(*) FROM Id")).toInt(), 0);
}

TEST_F(PatientsSuppStandin, QueryListFormShowsTheChosenColumnsOfTheRowsSqliteFinds)
{
    // Stores the digestive template under its caption, for the form to list.
    StoreQueryListTemplate(QStringLiteral("Органы пищеварения"), templates.Digestive(year));
    const TZRefUserEntry &entry = *ZFindRefUserEntry(11);
    TZClientDataSet cds;
    ZDeclareRefUserFields(&cds, entry.DataSet);
    // Builds the reference for entry 11 over a local dataset and loads it. It then serves as the
    // form's template source for every type.
    auto ref = ZCreateRefUser(entry, &cds, Session().AppServer, 0);
    ref->Load(false, entry.Filter, -1);

    TfrmQLT editor;
    editor.SetQueryTmp(&templates.tmp);
    TfrmQT_Load form(Session(), templates.tmp, &editor);
    form.Targets.Templates = [&](quint8) { return static_cast<TZRefUserExtWithData *>(ref.get()); };
    // The template dialog is answered OK after the editor is marked checked.
    form.ShowModalHiding = [&](QDialog *) {
        editor.SetZIsChecked(true);
        return int(mrOk);
    };
    TZOLAP_Run run(Session(), services, &form, &dm);
    // The run takes the form's targets, so the form's Execute reaches the run.
    run.Bind(form.Targets);
    form.Load_QT_Type(qtQueryListExt);
    // Selects item 2 of the form's template list and chooses it.
    form.ZVocListQT->Voc().SetSelected(2);
    form.ZChooseSelected();

    // Without a field choice the run stops and says why.
    form.Execute();
    // Exactly one message, the refusal, without any list being shown.
    ASSERT_EQ(sink.Shown().size(), 1);
    EXPECT_EQ(sink.Shown().first().Text,
              QStringLiteral("Не выбраны поля для формирования запроса-списка (с выбором полей)!"));

    TfrmOLAP_FS &fields = *run.FieldChoice(qtQueryListExt);
    EXPECT_EQ(fields.ZVoc_Src->Voc().ZTag, qtQueryListExt);
    // Chosen as 28 then 5, yet the titles below come as "Пол" then "Год": the tree's order
    // decides, not the order of choosing.
    for (int cd : {28, 5})
        ASSERT_TRUE(fields.Choice().Choose(cd)) << cd;
    fields.accept();

    QStringList titles;
    QMultiMap<QString, QPair<int, int>> rows;
    // Records the titles of the shown columns in visual order and, for every record, its key with
    // sex and diagnosis year. A multimap keeps one entry per row, even several for one patient.
    run.ShowModal = [&](QDialog *shown) {
        const auto *list = static_cast<TfrmPatients_Supp *>(shown);
        const QAbstractItemModel *model = list->DBGrid_Ext->model();
        const QHeaderView *header = list->DBGrid_Ext->horizontalHeader();
        for (int visual = 0; visual < header->count(); ++visual)
            if (!list->DBGrid_Ext->isColumnHidden(header->logicalIndex(visual)))
                titles << model->headerData(header->logicalIndex(visual), Qt::Horizontal).toString().simplified();
        TClientDataSet *data = dm.Get_CDS_OLAP();
        for (data->First(); !data->Eof(); data->Next())
            rows.insert(data->FieldByName("Value_2")->AsString(),
                        {data->FieldByName("Sex")->AsInteger(), data->FieldByName("DS_Year")->AsInteger()});
        return int(QDialog::Accepted);
    };
    sink.Clear();
    form.Execute();
    // The streamed message is evaluated only on failure, that is, when a message was shown.
    EXPECT_TRUE(sink.Shown().isEmpty()) << sink.Shown().first().Text.toStdString();
    // The columns are the chosen fields in the tree's order.
    EXPECT_EQ(titles, fields.Choice().ChosenCaptions());
    EXPECT_EQ(titles, (QStringList{"Пол", "Год установления диагноза"}));

    // One row per diagnosis the template finds, as SQLite finds them.
    QMultiMap<QString, QPair<int, int>> direct;
    TVmSrDatabase db;
    db.Open(standin->DbFile());
    // The same selection is made straight in SQLite: patients joined to their diagnoses within the
    // year's first and last day. Every row's year is the fixture year.
    TVmSrQuery query(db.Handle(), QStringLiteral("SELECT (A.DBCD >> 24) || '-' || A.CD, P.Sex FROM Id AS A "
                                                 "JOIN Patient AS P ON P.DBCD = A.DBCD AND P.CD = A.CD "
                                                 "JOIN Ds AS C ON C.DBCD = A.DBCD AND C.PatientCD = A.CD "
                                                 "WHERE C.Top BETWEEN 1600 AND 2099 AND C.DsSDate BETWEEN %1 AND %2")
                                      .arg(DayOf(year, 1, 1))
                                      .arg(DayOf(year, 12, 31)));
    while (query.Step())
        direct.insert(query.Value(0).toString(), {query.Value(1).toInt(), year});
    // A non-empty expectation keeps two empty maps from passing as equal.
    ASSERT_FALSE(direct.isEmpty());
    EXPECT_EQ(rows, direct);

    // What the form says of each way a run can end.
    const struct
    {
        const char *name;
        TZValueResult<TZFieldQueryRun> run;
        QStringList shown;
    } ends[] = {
        {"shown", TZFieldQueryRun::Shown, {}},
        {"nobody selected",
         TZFieldQueryRun::NobodySelected,
         {QStringLiteral("Получена пустая выборка по данному запросу")}},
        {"failed",
         TZResult::Refused(QStringLiteral("Сервер недоступен"), TZNote::nkInfo),
         {QStringLiteral("Сервер недоступен")}},
    };
    for (const auto &end : ends) {
        // The run is replaced by a lambda that returns the case's end. The reference to the table
        // element stays valid for the whole loop.
        form.Targets.RunFieldQuery = [&end](quint8, const QString &, const TZSelectionDates &) { return end.run; };
        sink.Clear();
        form.Execute();
        QStringList shown;
        for (const auto &message : sink.Shown())
            shown << message.Text;
        // A shown list prints nothing, nobody selected prints the empty-sample text, and a failure
        // prints its reason as it stands.
        EXPECT_EQ(shown, end.shown) << end.name;
    }
}

} // namespace
