// Stored layouts of the analytic tables against a real stand-in server:
// a layout kept as a cross-table template comes back when the same field
// list is loaded in a new session; another user cannot replace it, and a
// damaged or unfitting layout leaves the table as the default shows it.
// The chart turns and shades its bars without changing their values.
#include "CrossTableTemplates.h"
#include "olap/OLAP.h"
#include "olap/ZOLAP_SelInfo.h"
#include "patient_card/ID_RU.h"
#include "platform/dataset/ClientDataSet.h"
#include "queries_reports/QT_Formulas.h"
#include "session/IVmServer6JDDisp.h"
#include "testing/StandinSession.h"

#include <QAbstractBarSeries>
#include <QBarSet>
#include <QChart>
#include <QLineEdit>
#include <QPushButton>

namespace {

constexpr int SexCode = 5;
constexpr int DsYearCode = 28;
constexpr int TopCode = 33;
// The field-list template of the seed the layouts are kept under.
constexpr qint32 FieldListCD = 1;

const QByteArray AllPatients = "SELECT DISTINCT A.DBCD, A.CD FROM Id AS A\r\n"
                               "JOIN Patient AS B ON (A.DBCD=B.DBCD)AND(A.CD=B.CD)";

class OLAPLayoutStandin : public StandinSession
{
protected:
    QStringList InitArgs() const override { return {QStringLiteral("--demo-patients"), QStringLiteral("200")}; }

    // The field choice the table is loaded with, as the field-choice window
    // answers for it: a loaded field-list template and the chosen codes.
    struct TChoice
    {
        QList<int> Codes;
        TZOLAP_FS_SET Set() const
        {
            TZOLAP_FS_SET set;
            for (int code : Codes)
                set.Include(code);
            return set;
        }
    };

    // A session of its own: the analytic dataset and the cross-table
    // templates over the current connection.
    struct TSessionTable
    {
        explicit TSessionTable(const TChoice &choice, TfrmID_RU *editor) : templates(ZAppServer)
        {
            cds.SetProviderName(QStringLiteral("DSP_OLAP"));
            cds.SetRemoteServer(ZAppServer);
            TZOLAP_LayoutStore store;
            store.Templates = templates.Ref();
            store.ItemEditor = editor;
            store.TmpCD = [] { return FieldListCD; };
            store.Compatible = [&choice](const QByteArray &dataVL) {
                return ZCheck_Compatable_SelInfo(dataVL, rtDsCount, choice.Codes);
            };
            store.Selection = [&choice] { return ZGet_SelInfo(rtDsCount, choice.Codes); };
            form.SetLayoutStore(store);
        }
        qint32 Load(const TChoice &choice)
        {
            qint32 result = -1;
            QString error;
            form.Load(AllPatients, choice.Set(), rtDsCount, result, error);
            EXPECT_TRUE(error.isEmpty()) << error.toStdString();
            return result;
        }

        TCrossTableTemplates templates;
        TClientDataSet cds;
        TfrmOLAP form{&cds, nullptr};
    };

    void Choose(const QList<int> &codes) { choice.Codes = codes; }
    QVariant StoredLayout(const QString &column = QStringLiteral("SuppDataVL"))
    {
        return Stored(QStringLiteral("SELECT %1 FROM ZTMPS WHERE Tp = 4 AND SuppInfo = ?").arg(column), {FieldListCD});
    }

    TChoice choice;
    TfrmID_RU itemEditor;
};

} // namespace

TEST_F(OLAPLayoutStandin, KeptLayoutReturnsInANewSessionAndIsGuardedAgainstOthersAndDamage)
{
    ASSERT_NO_FATAL_FAILURE(LogIn(QStringLiteral("ADMIN"), QStringLiteral("velmora-admin")));
    Choose({SexCode, DsYearCode, TopCode});
    QByteArray kept;
    {
        TSessionTable table(choice, &itemEditor);
        ASSERT_EQ(table.Load(choice), ZOLAP_Ready);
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
    ZDisconnectServer();
    ASSERT_NO_FATAL_FAILURE(LogIn(QStringLiteral("ADMIN"), QStringLiteral("velmora-admin")));
    {
        TSessionTable table(choice, &itemEditor);
        ASSERT_EQ(table.Load(choice), ZOLAP_Ready);
        EXPECT_EQ(table.form.Table().Pivot().Layout().RowFields, QStringList{"Z_Sex"});
        EXPECT_EQ(table.form.Table().Pivot().Layout().ColumnFields, QStringList{"Z_DS_Year"});
        EXPECT_TRUE(sink.Shown().isEmpty());
    }

    // Another user reads it but cannot replace it.
    ZDisconnectServer();
    ASSERT_NO_FATAL_FAILURE(LogIn(QStringLiteral("IVANOV"), QStringLiteral("ivanov-2026")));
    {
        TSessionTable table(choice, &itemEditor);
        QString text;
        EXPECT_NE(table.templates.SaveLayout(cd, kept + " ", text), ZVmSr_Ok);
        EXPECT_TRUE(text.contains(QStringLiteral("другим пользователем"))) << text.toStdString();
        EXPECT_EQ(StoredLayout().toByteArray(), kept);
        ASSERT_EQ(table.Load(choice), ZOLAP_Ready);
        EXPECT_EQ(table.form.Table().Pivot().Layout().RowFields, QStringList{"Z_Sex"});
    }

    // A damaged layout, or one made for other fields, leaves the default.
    Stored(QStringLiteral("UPDATE ZTMPS SET SuppDataVL = X'0B0C7B' WHERE CD = ?"), {cd});
    {
        TSessionTable table(choice, &itemEditor);
        ASSERT_EQ(table.Load(choice), ZOLAP_Ready);
        EXPECT_TRUE(table.form.Table().Pivot().Layout().RowFields.isEmpty());
        ASSERT_EQ(sink.Shown().size(), 1);
        EXPECT_TRUE(sink.Shown().first().Text.contains(QStringLiteral("повреждена")));
    }
    sink.Clear();
    Stored(QStringLiteral("UPDATE ZTMPS SET SuppDataVL = ? WHERE CD = ?"), {kept, cd});
    Choose({SexCode, TopCode});
    {
        TSessionTable table(choice, &itemEditor);
        ASSERT_EQ(table.Load(choice), ZOLAP_Ready);
        EXPECT_TRUE(table.form.Table().Pivot().Layout().RowFields.isEmpty());
        EXPECT_TRUE(sink.Shown().isEmpty());
    }
}

TEST_F(OLAPLayoutStandin, ChartTurnsAndShadesItsBarsWithoutChangingTheirValues)
{
    ASSERT_NO_FATAL_FAILURE(LogIn(QStringLiteral("ADMIN"), QStringLiteral("velmora-admin")));
    Choose({SexCode, DsYearCode});
    TSessionTable table(choice, nullptr);
    ASSERT_EQ(table.Load(choice), ZOLAP_Ready);

    table.form.MoveField("Z_Sex", "columns");
    table.form.MoveField("Z_DS_Year", "rows");
    ASSERT_TRUE(table.form.ExportChart(dir.filePath("chart.png"), QSize(400, 300)));
    const qint64 total = Stored(QStringLiteral("SELECT COUNT(*) FROM Ds")).toLongLong();

    const struct
    {
        bool Rotated;
        bool Depth;
        QAbstractSeries::SeriesType Type;
    } cases[] = {
        {false, false, QAbstractSeries::SeriesTypeBar},
        {true, false, QAbstractSeries::SeriesTypeHorizontalBar},
        {true, true, QAbstractSeries::SeriesTypeHorizontalBar},
        {false, true, QAbstractSeries::SeriesTypeBar},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.Rotated) + " " + std::to_string(c.Depth));
        table.form.SetChartRotated(c.Rotated);
        table.form.SetChartDepth(c.Depth);
        ASSERT_EQ(table.form.Chart()->series().size(), 1);
        auto *bars = qobject_cast<QAbstractBarSeries *>(table.form.Chart()->series().first());
        ASSERT_NE(bars, nullptr);
        EXPECT_EQ(bars->type(), c.Type);
        double sum = 0;
        for (QBarSet *set : bars->barSets()) {
            EXPECT_EQ(set->brush().style() == Qt::LinearGradientPattern, c.Depth);
            for (int i = 0; i < set->count(); ++i)
                sum += set->at(i);
        }
        EXPECT_EQ(qint64(sum), total);
    }
}
