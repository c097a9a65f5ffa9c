// The query list with field choice against a real stand-in server: the
// patients a query list selects come back with the chosen columns, the grid
// shows those and hides the counting key, the workbook written from it
// reads back, and a query that selects nobody says so.
#include "foundation/TZCheckedVocTree.h"
#include "foundation/ZDBGrid_Ext.h"
#include "olap/Patients_Supp.h"
#include "olap/ZOLAP.h"
#include "olap/_DM_OLAP.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/DataSetTableModel.h"
#include "queries_reports/TZQueryListModel.h"
#include "testing/QueryTemplates.h"
#include "testing/StandinSession.h"
#include "testing/WorkbookReader.h"
#include <set>

namespace {

class PatientsSuppStandin : public StandinSession
{
protected:
    QStringList InitArgs() const override { return {QStringLiteral("--demo-patients"), QStringLiteral("300")}; }

    void SetUp() override
    {
        StandinSession::SetUp();
        LogIn(QStringLiteral("ADMIN"), QStringLiteral("velmora-admin"));
        year = ZSDateToDate(SDate(Stored(QStringLiteral("SELECT DsSDate FROM Ds ORDER BY DsSDate LIMIT 1 OFFSET "
                                                        "(SELECT COUNT(*) / 2 FROM Ds)"))
                                      .toInt()))
                   .year();
        AddQueryItem(fields, nullptr, 5, "Пол", "5");
        AddQueryItem(fields, nullptr, 28, "Год установления диагноза", "28");
        fields.MakeQuickItems();
        for (TZVocNode *node = fields.FirstNode(); node; node = node->NextSibling())
            fields.AppendChecked(node);
    }

    // The SQL of the field-choice query list over one template.
    QByteArray QuerySql(const QByteArray &stored)
    {
        TZQueryListModel model(templates.tmp);
        model.Load_QT_Type(qtQueryListExt, false);
        const QList<TZQLTemplate> chosen{{QStringLiteral("1"), stored}};
        model.Recount(chosen);
        EXPECT_EQ(model.ZPrepareQuery(chosen, false, true), TZQLFocus::None);
        return AnsiFromUnicode(model.SQL().SQLText());
    }

    // "region-code" of every patient the condition finds.
    std::set<QString> KeysWhere(const QString &condition)
    {
        TVmSrDatabase db;
        db.Open(standin->DbFile());
        TVmSrQuery query(db.Handle(), QStringLiteral("SELECT (DBCD >> 24) || '-' || CD FROM Id AS A WHERE ") + condition);
        std::set<QString> keys;
        while (query.Step())
            keys.insert(query.Value(0).toString());
        return keys;
    }

    TTemplates templates;
    TZCheckedVocTree fields;
    T_dmOLAP dm;
    int year = 0;
};

TEST_F(PatientsSuppStandin, ChosenColumnsOfTheSelectedPatientsShowAndExport)
{
    TfrmPatients_Supp list(ZAppServer, &dm);
    QByteArray sql = QuerySql(templates.Digestive(year));
    qint32 result = -1;
    QString error;
    list.Load(sql, fields, rtPatientCount, result, error);
    ASSERT_EQ(result, 0) << error.toStdString();
    list.Load_Grid();

    TClientDataSet *cds = dm.Get_CDS_OLAP();
    std::set<QString> found;
    for (int row = 1; row <= cds->RecordCount(); ++row)
        found.insert(cds->RecordValue(row, cds->FieldByName(QStringLiteral("Value_2"))).toString());
    EXPECT_EQ(found, KeysWhere(TTemplates::DigestiveSql(year)));

    // The chosen fields are shown by their captions, the patients' key not.
    const auto *model = static_cast<TDataSetTableModel *>(list.DBGrid_Ext->model());
    QStringList shown;
    for (int column = 0; column < model->columnCount(); ++column)
        if (!list.DBGrid_Ext->isColumnHidden(column))
            shown << model->ColumnField(column)->FieldName();
    EXPECT_EQ(shown, (QStringList{QStringLiteral("Z_Sex"), QStringLiteral("Z_DS_Year")}));

    const QString book = dir.filePath(QStringLiteral("list.xlsx"));
    list.DBGrid_Ext->WriteWorkbook(book);
    const QMap<QString, QString> cells = XlsxCells(book, 1);
    QStringList titles;
    for (const QString &column : {QStringLiteral("A1"), QStringLiteral("B1")})
        titles << cells.value(column);
    EXPECT_TRUE(titles.join(' ').contains(QStringLiteral("Пол"))) << titles.join('|').toStdString();
    EXPECT_TRUE(cells.contains(QStringLiteral("A%1").arg(cds->RecordCount() + 1)));
    EXPECT_FALSE(cells.contains(QStringLiteral("A%1").arg(cds->RecordCount() + 2)));
    EXPECT_TRUE(cells.values().contains(QString::number(year)));
    list.Unload();
    EXPECT_FALSE(cds->Active());

    // A query that selects nobody.
    QByteArray none = QuerySql(templates.Digestive(1901));
    list.Load(none, fields, rtPatientCount, result, error);
    EXPECT_EQ(result, 8) << error.toStdString();
    list.Unload();
}

} // namespace
