// Query lists against a real stand-in server with generated patients: the
// counts of templates and formulas agree with the same conditions counted
// straight in SQLite, the query-list form counts and loads the working
// list from the stored templates, and hostile SQL is refused or stopped
// while the server goes on answering other clients.
#include "foundation/CommDX.h"
#include "foundation/TZVocabulary.h"
#include "foundation/ZDataSetFields.h"
#include "foundation/ZEditModes.h"
#include "patient_card/ID_RU.h"
#include "patient_card/RefUser.h"
#include "platform/remote/DispSignatures.h"
#include "queries_reports/QLT.h"
#include "queries_reports/QT_Formulas.h"
#include "queries_reports/QT_Load.h"
#include "testing/QueryTemplates.h"
#include "testing/StandinSession.h"
#include "testing/TestWait.h"
#include "testing/WorkingListClient.h"
#include <QCheckBox>
#include <QDeadlineTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <atomic>
#include <thread>

namespace {

class QueryListStandin : public StandinSession
{
protected:
    // The database is built with 400 generated patients, so every count below is compared over
    // real rows.
    QStringList InitArgs() const override { return {QStringLiteral("--demo-patients"), QStringLiteral("400")}; }
    // Queries get 2 seconds on the server; the last test expects its endless query to come back
    // with a time-exceeded text.
    QStringList ServerArgs() const override { return {QStringLiteral("--query-seconds"), QStringLiteral("2")}; }

    void SetUp() override
    {
        StandinSession::SetUp();
        LogIn(QStringLiteral("ADMIN"), QStringLiteral("velmora-admin"));
        // Picks the diagnosis date halfway through the sorted Ds rows (with 400 rows, the one at
        // offset 200) and keeps its year for the digestive template, so that year falls among the
        // stored diagnoses.
        year = ZSDateToDate(SDate(Stored(QStringLiteral("SELECT DsSDate FROM Ds ORDER BY DsSDate LIMIT 1 OFFSET "
                                                        "(SELECT COUNT(*) / 2 FROM Ds)"))
                                      .toInt()))
                   .year();
        // The IDs "2" and "3" match the CD values StoreTemplates gives these templates and the
        // numbers the formulas use, as in "2 and not 3".
        digestive = {QStringLiteral("2"), templates.Digestive(year)};
        elderly = {QStringLiteral("3"), templates.BornBefore1950()};
    }

    QString DigestiveSql() const { return TTemplates::DigestiveSql(year); }
    QString ElderlySql() const { return TTemplates::ElderlySql(); }
    // The patient table is aliased as A, so the conditions from TTemplates must refer to A.
    qint64 CountWhere(const QString &condition)
    {
        return Stored(QStringLiteral("SELECT COUNT(*) FROM Id AS A WHERE ") + condition).toLongLong();
    }
    // Reads the database file directly. The order by family, name and patronymic, then DBCD and
    // CD, is the order the working-list comparisons expect client.Keys() to come back in.
    QList<TKey> KeysWhere(const QString &condition)
    {
        TVmSrDatabase db;
        db.Open(standin->DbFile());
        TVmSrQuery query(db.Handle(), QStringLiteral("SELECT DBCD, CD FROM Id AS A WHERE %1 "
                                                     "ORDER BY Family, Name, Patronymic, DBCD, CD")
                                          .arg(condition));
        QList<TKey> keys;
        while (query.Step())
            keys.append({query.Value(0).toInt(), query.Value(1).toInt()});
        return keys;
    }

    // QL_Count over a raw text: count, code, text.
    std::tuple<qint32, qint32, QString> RawCount(IAppServer *server, const QString &sql)
    {
        // The same list carries the text in and the outputs back; ZDispOut reads Count, Code and
        // Text from their argument slots.
        QVariantList args{sql};
        server->Call(ZDisp::QL_Count, args);
        return {ZDispOut(args, ZArg::QL_Count::Count).toInt(), ZDispOut(args, ZArg::QL_Count::Code).toInt(),
                ZDispOut(args, ZArg::QL_Count::Text).toString()};
    }

    // The stored query-list templates as the server keeps them.
    void StoreTemplates()
    {
        TVmSrDatabase db;
        db.Open(standin->DbFile());
        // Every stored query except CD 1 is removed, so the rows below are the only templates the
        // reference list loads.
        TVmSrQuery(db.Handle(), QStringLiteral("DELETE FROM QUERIES WHERE CD > 1")).Exec();
        // The fourth value is fixed at 1. The statement is reset after each row so it can be bound
        // and run again.
        TVmSrQuery insert(db.Handle(), QStringLiteral("INSERT INTO QUERIES VALUES (?, ?, ?, 1, ?, ?)"));
        const struct
        {
            qint32 CD;
            const char *Name;
            const TZQLTemplate &Tmp;
        } rows[] = {{2, "Органы пищеварения", digestive}, {3, "Рожденные до 1950 года", elderly}};
        for (const auto &row : rows) {
            insert.Bind(1, row.CD).Bind(2, QString::fromUtf8(row.Name)).Bind(3, row.Tmp.ID);
            insert.Bind(4, row.CD).Bind(5, row.Tmp.DataVL);
            insert.Exec();
            insert.Reset();
        }
    }

    TTemplates templates;
    int year = 0;
    TZQLTemplate digestive;
    TZQLTemplate elderly;
};

// Each case pairs a choice on the model with the same condition written straight in SQL: qcAny
// becomes OR, qcAll AND, and a formula its boolean form.
TEST_F(QueryListStandin, CountsAgreeWithTheConditionsCountedInSQLite)
{
    const QString t1 = DigestiveSql();
    const QString t2 = ElderlySql();
    const struct
    {
        QList<TZQLTemplate> Chosen;
        int ChoiceTp;
        QString Formula;
        QString Direct;
    } cases[] = {
        {{digestive}, qcOne, QString(), t1},
        {{elderly}, qcOne, QString(), t2},
        {{elderly}, qcFormula, QString(), QStringLiteral("NOT (%1)").arg(t2)},
        {{digestive, elderly}, qcAny, QString(), QStringLiteral("(%1) OR (%2)").arg(t1, t2)},
        {{digestive, elderly}, qcAll, QString(), QStringLiteral("(%1) AND (%2)").arg(t1, t2)},
        {{digestive, elderly},
         qcFormula,
         QStringLiteral("2 and not 3"),
         QStringLiteral("(%1) AND NOT (%2)").arg(t1, t2)},
        {{digestive, elderly},
         qcFormula,
         QStringLiteral("not (2 or 3)"),
         QStringLiteral("NOT ((%1) OR (%2))").arg(t1, t2)},
    };
    // Both conditions must match someone, so no case passes by comparing zero with zero.
    EXPECT_GT(CountWhere(t1), 0);
    EXPECT_GT(CountWhere(t2), 0);
    for (const auto &c : cases) {
        SCOPED_TRACE((c.Chosen.size() == 1 ? c.Chosen.first().ID : c.Formula).toStdString() + " / "
                     + std::to_string(c.ChoiceTp));
        // A fresh model for each case keeps one case's choice type and memo text from carrying
        // over to the next.
        TZQueryListModel model(templates.tmp);
        model.Load_QT_Type(qtQueryList, false);
        model.Recount(c.Chosen);
        model.SetChoiceTp(c.ChoiceTp, c.Chosen);
        // With no formula, whatever SetChoiceTp left in MemoText stays; the third case expects
        // that to count the negation of the elderly condition.
        if (!c.Formula.isEmpty())
            model.MemoText = c.Formula;
        // A focus other than None means preparation stopped at an input, so the case is aborted.
        ASSERT_EQ(model.ZPrepareQuery(c.Chosen, true, false).Focus, TZQLFocus::None);
        model.ZCalcQuery(Session().AppServer);
        EXPECT_EQ(model.ZResult(), 0) << model.ZErrorMessage().toStdString();
        // The server's count must equal SQLite's count of the same condition over the same file.
        EXPECT_EQ(model.ZCalcResult(), CountWhere(c.Direct));
    }
    // No case may have shown any message.
    EXPECT_TRUE(sink.Shown().isEmpty());
}

TEST_F(QueryListStandin, FormCountsAndLoadsTheWorkingListFromStoredTemplates)
{
    // The templates must be stored before reference list 11 is loaded, or the form would find
    // none.
    StoreTemplates();
    const TZRefUserEntry &entry = *ZFindRefUserEntry(11);
    TZClientDataSet cds;
    ZDeclareRefUserFields(&cds, entry.DataSet);
    auto ref = ZCreateRefUser(entry, &cds, Session().AppServer, 0);
    ref->Load(false, entry.Filter, -1);
    TWLClient client(Session(), Session().AppServer);

    TfrmQLT editor;
    editor.SetQueryTmp(&templates.tmp);
    TfrmQT_Load form(Session(), templates.tmp, &editor);
    // Both targets are resolved through lambdas each time the form needs them; the kind passed to
    // Templates is ignored.
    form.Targets.Templates = [&](quint8) { return static_cast<TZRefUserExtWithData *>(ref.get()); };
    form.Targets.WorkingList = [&] { return client.wl.get(); };
    // The template editor plays a user who ticks "Выбрать" and presses OK.
    form.ShowModalHiding = [&](QDialog *) {
        editor.SetZIsChecked(true);
        return int(mrOk);
    };
    form.Load_QT_Type(qtQueryList);
    // Selects a code in the form's template list and chooses it the way the user would.
    const auto choose = [&](qint32 cd) {
        form.ZVocListQT->Voc().SetSelected(cd);
        form.ZChooseSelected();
    };

    // The form shows what its check refuses and stays open.
    form.Execute();
    ASSERT_EQ(sink.Shown().size(), 1);
    EXPECT_EQ(sink.Shown().first().Text, QStringLiteral("Не введен текст запроса!"));
    EXPECT_EQ(sink.Shown().first().DlgType, mtError);
    // A result of 0 means the dialog was neither accepted nor rejected.
    EXPECT_EQ(form.result(), 0);
    sink.Clear();

    choose(2);
    // One chosen template gives qcOne; choosing a second one below switches the model to qcAny.
    EXPECT_EQ(form.Model().ChoiceTp(), qcOne);
    form.Edit_Name->setText(QStringLiteral("Органы пищеварения"));
    form.CheckBox_OnlyCalc->setChecked(true);
    form.Execute();
    ASSERT_EQ(sink.Shown().size(), 1);
    // With OnlyCalc ticked, the count is only shown in a message, and it must equal the direct
    // count.
    EXPECT_EQ(sink.Shown().first().Text,
              QStringLiteral("Количество найденных пациентов - %1").arg(CountWhere(DigestiveSql())));
    EXPECT_EQ(form.result(), 0); // a count keeps the form open

    form.CheckBox_OnlyCalc->setChecked(false);
    form.Execute();
    // With OnlyCalc unticked, Execute accepts the form and loads the working list. Its keys must
    // match the direct query, in the same order.
    EXPECT_EQ(form.result(), int(QDialog::Accepted));
    EXPECT_TRUE(form.ZIsResult());
    EXPECT_EQ(client.Keys(), KeysWhere(DigestiveSql()));

    choose(3);
    EXPECT_EQ(form.Model().ChoiceTp(), qcAny);
    // click() rather than setChecked() runs the form's handler, which enables the formula memo.
    form.CheckBox_Formula->click();
    EXPECT_TRUE(form.Memo_QT_Choice_Formula->isEnabled());
    form.Memo_QT_Choice_Formula->setPlainText(QStringLiteral("2 and not 3"));
    form.Execute();
    const QList<TKey> expected = KeysWhere(QStringLiteral("(%1) AND NOT (%2)").arg(DigestiveSql(), ElderlySql()));
    // A non-empty expectation keeps the check below from passing on two empty lists.
    ASSERT_FALSE(expected.isEmpty());
    EXPECT_EQ(client.Keys(), expected);
    // The last message shown reports the size of the list just loaded.
    EXPECT_EQ(sink.Shown().last().Text, QStringLiteral("Количество найденных пациентов - %1").arg(expected.size()));

    // The formula is kept under a name, the form cleared, and the formula
    // brought back runs alike.
    const TZRefUserEntry &formulasEntry = *ZFindRefUserEntry(15);
    TZClientDataSet formulasCds;
    ZDeclareRefUserFields(&formulasCds, formulasEntry.DataSet);
    auto formulas = ZCreateRefUser(formulasEntry, &formulasCds, Session().AppServer, 0);
    formulas->Load(false, formulasEntry.Filter, -1);
    auto *formulaRef = static_cast<TZRefUserExtWithData *>(formulas.get());
    TfrmID_RU itemEditor{Session()};
    {
        // ShowEditor fills in the item editor's name and presses its OK, standing in for the modal
        // editor.
        TfrmQT_Formulas list(&form, &itemEditor);
        list.ShowEditor = [&](TZFRoot_ *editor) {
            itemEditor.Edit_Name->setText(QStringLiteral("Пищеварение без пожилых"));
            editor->Root_BitBtn_Ok()->click();
            return int(editor->ModalResult());
        };
        // In edit mode for qtQueryList, the list offers the form's current formula as the text to
        // store.
        list.Load(mdEDIT, qtQueryList, formulaRef);
        EXPECT_EQ(list.CurrentText(), QStringLiteral("2 and not 3"));
        ASSERT_TRUE(list.Button_Add->isEnabled());
        // DoAdd saves the formula under the name, and OK on the list closes it. The query below
        // reads QUERIES directly and needs exactly one matching row of Tp 2.
        list.DoAdd();
        list.Root_BitBtn_Ok()->click();
    }
    EXPECT_EQ(Stored(QStringLiteral("SELECT COUNT(*) FROM QUERIES WHERE Tp = 2 AND Name = ?"),
                     {QStringLiteral("Пищеварение без пожилых")}),
              1);
    // Clearing resets the choice to qcNone, so the formula mode checked after DoLoad must come
    // from the stored row.
    form.Clear();
    EXPECT_EQ(form.Model().ChoiceTp(), qcNone);
    {
        TfrmQT_Formulas list(&form, &itemEditor);
        list.Load(mdEDIT, qtQueryList, formulaRef);
        // Locate puts the data set on the saved row, which DoLoad then applies to the form.
        ASSERT_TRUE(formulaRef->ZCDS()->Locate(QStringLiteral("Name"), QStringLiteral("Пищеварение без пожилых")));
        list.DoLoad();
        EXPECT_EQ(list.ModalResult(), mrOk);
    }
    EXPECT_EQ(form.Model().ChoiceTp(), qcFormula);
    EXPECT_EQ(form.Memo_QT_Choice_Formula->toPlainText(), QStringLiteral("2 and not 3"));
    // The label lists the template numbers from the formula first, then their names in guillemets.
    const QString chosen = form.Label_QT_Choice_Count->text();
    // The numbers the formula takes, the names after them.
    EXPECT_TRUE(chosen.startsWith(QStringLiteral("2, 3 («")) && chosen.contains(QStringLiteral("», «")))
        << chosen.toStdString();
    // Unloading the working list means the keys compared next come only from this Execute.
    client.wl->UnLoad_WL();
    form.Execute();
    EXPECT_EQ(client.Keys(), expected);
}

TEST_F(QueryListStandin, HostileTextsAreRefusedAndALongOneStopsWhileOthersAreServed)
{
    // The condition "1" counts every patient; the same count after the loop shows none of the
    // texts changed the table.
    const qint64 patients = CountWhere(QStringLiteral("1"));
    const QString hostile[] = {
        QStringLiteral("DELETE FROM Id"),
        QStringLiteral("SELECT DBCD, CD FROM Id; DELETE FROM Id"),
        QStringLiteral("ATTACH DATABASE 'copy.sqlite' AS C"),
        QStringLiteral("SELECT CD, UName FROM USERINFO"),
        QStringLiteral("PRAGMA query_only = OFF"),
        QStringLiteral("SELECT load_extension('x')"),
        QStringLiteral("WITH X AS (SELECT 1) INSERT INTO Id (CD) SELECT 1 FROM X"),
    };
    // Each text must be refused by QL_Count with code 16385 and a non-empty message, and
    // WL_PrepareSQL must throw for it.
    for (const QString &sql : hostile) {
        SCOPED_TRACE(sql.toStdString());
        const auto [count, code, text] = RawCount(Session().AppServer, sql);
        EXPECT_EQ(code, 16385);
        EXPECT_FALSE(text.isEmpty());
        QVariantList args{sql};
        EXPECT_ANY_THROW(Session().AppServer->Call(ZDisp::WL_PrepareSQL, args));
    }
    EXPECT_EQ(CountWhere(QStringLiteral("1")), patients);

    // Another client runs a query without end; this one is answered meanwhile.
    std::atomic<bool> started = false;
    std::atomic<bool> finished = false;
    qint32 longCode = 0;
    QString longText;
    // The second client logs in on its own thread. started is set once it is logged in, and
    // finished once its count returns.
    std::thread other([&] {
        TStandinClient client;
        EXPECT_EQ(LogInOther(client, QStringLiteral("IVANOV"), QStringLiteral("ivanov-2026")), 0);
        started = true;
        // A four-way cross join of Id has n to the fourth power rows; 400 patients give 25.6
        // billion, far more than the server's query seconds allow.
        std::tie(std::ignore, longCode, longText) =
            RawCount(client.Server(), QStringLiteral("SELECT A.DBCD, A.CD FROM Id AS A, Id AS B, Id AS C, Id AS D"));
        finished = true;
    });
    // Answers keep coming while the long query runs, not after it ends.
    EXPECT_TRUE(VmTest::WaitFor([&] { return started.load(); }, QStringLiteral("the other client's login")));
    int answeredMeanwhile = 0;
    const QDeadlineTimer deadline(60000);
    // The loop polls until the other query finishes, bounded by 60 seconds. Each answer must be a
    // full, error-free count of the patients.
    while (!finished && !deadline.hasExpired()) {
        const auto [count, code, text] = RawCount(Session().AppServer, QStringLiteral("SELECT DBCD, CD FROM Id"));
        EXPECT_EQ(code, 0) << text.toStdString();
        EXPECT_EQ(count, patients);
        // Only answers that arrive while the long query is still running are counted.
        answeredMeanwhile += finished ? 0 : 1;
    }
    // At least three answers during the long query show the server kept serving this client.
    EXPECT_GE(answeredMeanwhile, 3);
    other.join();
    // The long query ends with the same code as the refused texts, and its text reports the time
    // being exceeded.
    EXPECT_EQ(longCode, 16385);
    EXPECT_TRUE(longText.contains(QStringLiteral("превышено время"))) << longText.toStdString();
}

} // namespace
