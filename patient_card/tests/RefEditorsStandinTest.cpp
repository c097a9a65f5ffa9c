// The reference window and the district registries window against a real
// stand-in server: rows added and changed in the item editor reach the
// server in one call on OK and survive a reload, Cancel sends nothing,
// deleting needs the delete mode, and view mode changes nothing.
#include "codec/TZRc6RApi.h"
#include "foundation/ZDBGrid.h"
#include "foundation/ZEncryptComp.h"
#include "patient_card/ID_RU.h"
#include "patient_card/LocDB.h"
#include "patient_card/RU.h"
#include "patient_card/RefUser.h"
#include "patient_card/_DM_RU_FB.h"
#include "platform/core/AnsiText.h"
#include "platform/dataset/DataSetTableModel.h"
#include "platform/remote/DispCatalogue.h"
#include "testing/GridFit.h"
#include "testing/InterceptServer.h"
#include "testing/StandinSession.h"
#include "testing/TestWait.h"
#include <QCheckBox>
#include <QCoreApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <memory>

namespace {

// Acts on a modal editor once its loop runs; an editor the action leaves
// open fails the test and is closed.
class TModalDriver
{
public:
    // Registers a handler for the next modal QDialog through VmTest::WhenModal. The handler checks
    // that the dialog shown is the one expected, counts it, and runs the action. If the action
    // leaves the dialog visible, it records a failure and ends the dialog with mrAbort, so the
    // caller's modal loop returns instead of waiting forever.
    void WhenShown(QDialog *dialog, std::function<void()> action)
    {
        VmTest::WhenModal<QDialog>([this, dialog, action](QDialog &shown) {
            EXPECT_EQ(&shown, dialog);
            ++Shown;
            action();
            if (shown.isVisible()) {
                ADD_FAILURE() << "editor left open: " << shown.windowTitle().toStdString();
                shown.done(mrAbort);
            }
        });
    }
    // Counts the dialogs this driver acted on across the whole test. Tests compare it with the
    // editors they expect to open: 3 after a refused duplicate, an add and an edit, and 0 in view
    // mode, where no editor may open.
    int Shown = 0;
};

class RefEditorsStandin : public StandinSession
{
protected:
    QStringList InitArgs() const override { return {"--demo-patients", "20"}; }
    void SetUp() override
    {
        // Order matters here: the server must be up before the login, and the cipher is known only
        // after the login.
        StandinSession::SetUp();
        LogIn("IVANOV", "ivanov-2026"); // his packets travel enciphered
        ASSERT_TRUE(Session().IsDataEncryption);
        // Each dataset the tests read is given the session's cipher, so the enciphered packets
        // IVANOV receives can be decoded.
        for (TZClientDataSet *ds : {dm.CDS_RU, dm.CDS_RUExt, dm.CDS_ZArea, dm.CDS_ZRef, dm.CDS_QLT})
            ds->Load_ZEncrypt(&Session().Cipher, Session().IsDataEncryption);
        // The registries reference (number 12) is built over otherDm's datasets rather than dm's,
        // then loaded and registered in refUsers under DistrictRegistries, so windows that look it
        // up find it.
        registriesVoc = Make(12, Session().AppServer, otherDm.CDS_RU, otherDm.CDS_ZArea);
        registriesVoc->Load(false, QString(), -1);
        refUsers.SetRefUser(TZRefUserID::DistrictRegistries, registriesVoc.get());
    }

    std::unique_ptr<TZRefUser> Make(qint32 number, IAppServer *server, TZClientDataSet *ds = nullptr,
                                    TZClientDataSet *areas = nullptr)
    {
        // The entry is dereferenced as found, so the number must name a catalogue entry. When no
        // dataset is given, the one named by the entry in dm is used, and the areas default to
        // dm's.
        const TZRefUserEntry *entry = ZFindRefUserEntry(number);
        return ZCreateRefUser(*entry, ds ? ds : dm.ZDataSet(entry->DataSet), server, 0, 1,
                              areas ? areas : dm.CDS_ZArea);
    }
    // The names of a reference as the server has them now, by code.
    QMap<int, QString> Reread(qint32 number)
    {
        // Reads through a fresh T_dmRU on the session's own server, so rows cached or pending in
        // dm do not count and the reads never show up in a test's interceptor. Rows are keyed by
        // CD with values "Name|ID", e.g. code 4 maps to "Новиков Петр Ильич|НП-7".
        T_dmRU fresh(Session(), refUsers);
        auto ref =
            Make(number, Session().AppServer, fresh.ZDataSet(ZFindRefUserEntry(number)->DataSet), fresh.CDS_ZArea);
        ref->Open(false);
        QMap<int, QString> rows;
        for (ref->ZCDS()->First(); !ref->ZCDS()->Eof(); ref->ZCDS()->Next())
            rows.insert(ref->Field_CD()->AsInteger(),
                        ref->Field_Name()->AsString() + QLatin1Char('|') + ref->Field_ID()->AsString());
        ref->Close();
        return rows;
    }
    // Fills the item editor and presses its OK when it shows.
    void FillItem(TfrmID_RU *editor, const QString &name, const QString &code = QString())
    {
        driver.WhenShown(editor, [editor, name, code] {
            editor->Edit_Name->setText(name);
            // A null code leaves the code the editor offers untouched; an empty but non-null
            // string would clear it.
            if (!code.isNull())
                editor->Edit_ID->setText(code);
            editor->Root_BitBtn_Ok()->click();
        });
    }

    TZRefUsers refUsers;
    // The tests' own references live on dm, whose datasets SetUp has given the cipher.
    T_dmRU dm{Session(), refUsers};
    T_dmRU otherDm{Session(), refUsers};
    std::unique_ptr<TZRefUser> registriesVoc;
    TModalDriver driver;
};

// The interceptor wraps the real server and records each dispatch id in Calls, so the test can
// check which calls reach the server.
TEST_F(RefEditorsStandin, AddedAndChangedRowsGoInOneCallOnOkAndSurviveAReload)
{
    TInterceptServer server(Session().AppServer);
    auto surgeons = Make(6, &server);
    TfrmRefUser form(Session(), refUsers);
    form.ZLoadRefUser(*surgeons, mdEDIT);
    EXPECT_EQ(form.windowTitle(), "ХИРУРГИ (правка)");
    EXPECT_TRUE(form.ToolButton_Add->isEnabled());
    // Deleting stays off until the delete mode is turned on.
    EXPECT_FALSE(form.ToolButton_Delete->isEnabled());

    // A name that differs from an existing one only in letter case is a
    // duplicate: the editor stays open and the row is not added.
    driver.WhenShown(form.ItemEditor(), [&] {
        // The leading and trailing spaces and the lower case check that the duplicate test trims
        // the name and ignores letter case.
        form.ItemEditor()->Edit_Name->setText("  соколов андрей викторович ");
        form.ItemEditor()->Root_BitBtn_Ok()->click();
        EXPECT_TRUE(form.ItemEditor()->isVisible());
        form.ItemEditor()->Root_BitBtn_Cancel()->click();
    });
    // Ctrl+Insert on the grid opens the item editor as Add does; the driver action above answers
    // it.
    QTest::keyClick(form.VisibleGrid(), Qt::Key_Insert, Qt::ControlModifier);
    // The refusal is the only box shown, and it quotes the trimmed name. A ChangeCount of 0 shows
    // that nothing is pending.
    ASSERT_EQ(sink.Shown().size(), 1);
    EXPECT_EQ(sink.Shown().at(0).Text, "Строка \"соколов андрей викторович\" уже введена в справочник!");
    EXPECT_EQ(surgeons->ZCDS()->ChangeCount(), 0);

    // The spaces check that the name is stored trimmed; "НП-7" is a code the user typed in place
    // of the one offered.
    FillItem(form.ItemEditor(), "  Новиков Петр Ильич ", "НП-7");
    form.ToolButton_Add->click();
    // Makes row 1 current, so that Return on the grid edits it.
    ASSERT_TRUE(surgeons->ZCDS()->Locate("CD", 1));
    FillItem(form.ItemEditor(), "Соколов Андрей Викторович, зав. отделением");
    QTest::keyClick(form.VisibleGrid(), Qt::Key_Return);
    // Three editors in all: the refused duplicate, the add and the edit.
    EXPECT_EQ(driver.Shown, 3);

    // Calls is cleared so that only the calls made by OK are counted.
    server.Calls.clear();
    form.BitBtn_Ok->click();
    EXPECT_EQ(form.result(), mrOk);
    // Exactly one apply call carries both the added and the changed row.
    EXPECT_EQ(server.Calls, QList<qint32>{ZDisp::RefUser_Apply});
    EXPECT_FALSE(surgeons->ZCDS()->Active());
    // The new row took code 4; the reference ends with 4 rows, checked below.
    EXPECT_EQ(surgeons->GetItemCaption(4, false), "Новиков Петр Ильич");

    const QMap<int, QString> rows = Reread(6);
    EXPECT_EQ(rows.value(1), "Соколов Андрей Викторович, зав. отделением|1");
    // Stored trimmed, with the code the user typed.
    EXPECT_EQ(rows.value(4), "Новиков Петр Ильич|НП-7");
    EXPECT_EQ(rows.size(), 4);
}

// A name takes no more than the reference's column holds, so that what the
// user sees in the editor is what is stored.
TEST_F(RefEditorsStandin, ItemNameTakesWhatItsColumnHolds)
{
    auto surgeons = Make(6, Session().AppServer);
    TfrmRefUser form(Session(), refUsers);
    form.ZLoadRefUser(*surgeons, mdEDIT);
    // The width comes from the column's declared SQLite type: for a type such as "VARCHAR(60)",
    // the section after '(' is "60)", and chopped(1) leaves 60.
    const int column = Stored("SELECT type FROM pragma_table_info('SURGDOC') WHERE name = 'Name'")
                           .toString()
                           .section(QLatin1Char('('), 1)
                           .chopped(1)
                           .toInt();
    ASSERT_GT(column, 0);
    // The name is "Surgeon " plus as many 's' as the column holds, so it is 8 characters too long.
    const QString name = QStringLiteral("Surgeon ") + QString(column, QLatin1Char('s'));
    QString shown;
    driver.WhenShown(form.ItemEditor(), [&] {
        // The characters are typed one by one, so the edit's length limit cuts the text just as it
        // would for a user.
        QTest::keyClicks(form.ItemEditor()->Edit_Name, name);
        shown = form.ItemEditor()->Edit_Name->text();
        form.ItemEditor()->Root_BitBtn_Ok()->click();
    });
    form.ToolButton_Add->click();
    EXPECT_EQ(shown, name.left(column));
    form.BitBtn_Ok->click();
    // Some stored row must carry, before its '|', exactly the text the editor showed.
    const QStringList stored = Reread(6).values();
    EXPECT_TRUE(std::any_of(stored.begin(), stored.end(),
                            [&](const QString &row) { return row.section(QLatin1Char('|'), 0, 0) == shown; }));
}

TEST_F(RefEditorsStandin, CancelAndOkWithoutChangesSendNothing)
{
    TInterceptServer server(Session().AppServer);
    auto insurers = Make(1, &server);
    // A snapshot of the server's rows, to compare after both passes.
    const QMap<int, QString> before = Reread(1);
    // The first pass makes changes and cancels; the second presses OK with nothing changed. Both
    // must answer mrCancel and send no apply.
    for (const bool cancel : {true, false}) {
        TfrmRefUser form(Session(), refUsers);
        form.ZLoadRefUser(*insurers, mdEDIT);
        if (cancel) {
            FillItem(form.ItemEditor(), "Альфа-Страхование");
            form.ToolButton_Add->click();
            // Makes row 2 current, so that the Edit button changes it.
            ASSERT_TRUE(insurers->ZCDS()->Locate("CD", 2));
            FillItem(form.ItemEditor(), "Изменено");
            form.ToolButton_Edit->click();
            EXPECT_GT(insurers->ZCDS()->ChangeCount(), 0);
        }
        // Only apply calls matter here, so earlier calls from the load are left in Calls.
        server.Calls.removeAll(ZDisp::RefUser_Apply);
        (cancel ? form.BitBtn_Cancel : form.BitBtn_Ok)->click();
        EXPECT_EQ(form.result(), mrCancel);
        EXPECT_EQ(server.Calls.count(ZDisp::RefUser_Apply), 0);
        EXPECT_FALSE(insurers->ZCDS()->Active());
        EXPECT_EQ(insurers->ZCDS()->ChangeCount(), 0);
    }
    EXPECT_EQ(Reread(1), before);
}

// A refused apply is shown and keeps the window open on the stored rows:
// nothing is left pending, so the next Ok sends nothing.
TEST_F(RefEditorsStandin, RefusedApplyKeepsTheWindowOpenOnTheStoredRows)
{
    TInterceptServer server(Session().AppServer);
    // The apply's answer is replaced: its first two values are kept, the third becomes 3 and the
    // fourth an empty string. Returning true means the real server's answer is not used; the
    // window takes the result as a refused save.
    server.Intercept = [](qint32 dispId, int, QVariantList &args) {
        if (dispId != ZDisp::RefUser_Apply)
            return false;
        args = {args.at(0), args.at(1), 3, QString()};
        return true;
    };
    auto surgeons = Make(6, &server);
    TfrmRefUser form(Session(), refUsers);
    form.ZLoadRefUser(*surgeons, mdEDIT);
    FillItem(form.ItemEditor(), "Новиков Петр Ильич");
    form.ToolButton_Add->click();
    ASSERT_GT(surgeons->ZCDS()->ChangeCount(), 0);
    // Earlier boxes are dropped so that only the save's message is checked.
    sink.Clear();
    form.BitBtn_Ok->click();
    ASSERT_EQ(sink.Shown().size(), 1);
    EXPECT_EQ(sink.Shown().at(0).Text, "Ошибка при сохранении справочника");
    EXPECT_TRUE(surgeons->ZCDS()->Active());
    // After the refusal the window reloads the stored rows: the dataset is open, nothing is
    // pending, and the added row is gone, leaving 3.
    EXPECT_EQ(surgeons->ZCDS()->ChangeCount(), 0);
    EXPECT_EQ(surgeons->ZCDS()->RecordCount(), 3);
    server.Calls.clear();
    // The second OK must find nothing to send.
    form.BitBtn_Ok->click();
    EXPECT_FALSE(server.Calls.contains(ZDisp::RefUser_Apply));
    EXPECT_EQ(Reread(6).size(), 3);
}

TEST_F(RefEditorsStandin, DeletingNeedsTheDeleteModeAndRowsThatNoPatientUses)
{
    auto insurers = Make(1, Session().AppServer);
    {
        TfrmRefUser form(Session(), refUsers);
        form.ZLoadRefUser(*insurers, mdEDIT);
        FillItem(form.ItemEditor(), "Временная компания");
        form.ToolButton_Add->click();
        form.BitBtn_Ok->click();
        ASSERT_EQ(form.result(), mrOk);
    }
    TfrmRefUser form(Session(), refUsers);
    form.ZLoadRefUser(*insurers, mdEDIT);
    TZClientDataSet *cds = insurers->ZCDS();
    ASSERT_TRUE(cds->Locate("CD", 1));
    EXPECT_FALSE(form.ToolButton_Delete->isEnabled());
    // Without the delete mode, Ctrl+Delete is ignored as well.
    QTest::keyClick(form.VisibleGrid(), Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(cds->ChangeCount(), 0);

    sink.Clear();
    // Once the mode is on, the button stays checked and disabled, and a warning is shown, its text
    // opened by 28 spaces.
    form.ToolButton_DeleteOn->click();
    ASSERT_TRUE(form.ToolButton_Delete->isEnabled());
    EXPECT_FALSE(form.ToolButton_DeleteOn->isEnabled());
    EXPECT_TRUE(form.ToolButton_DeleteOn->isChecked());
    ASSERT_EQ(sink.Shown().size(), 1);
    EXPECT_EQ(sink.Shown().at(0).Text, QString(28, ' ')
                                           + "Внимание!\r\nПока включен режим удаления, другие "
                                             "пользователи\r\nне смогут редактировать данные пациентов!");

    // Patients' cards refer to the first insurer.
    sink.Clear();
    form.ToolButton_Delete->click();
    // Two boxes: the confirmation, then the refusal, because patients' cards refer to row 1.
    ASSERT_EQ(sink.Shown().size(), 2);
    EXPECT_EQ(sink.Shown().at(0).Text, "Вы уверены, что надо удалить строку справочника?");
    EXPECT_EQ(sink.Shown().at(1).Text, "Есть пациенты, в карте которых содержится ссылка \r\n"
                                       "на текущую строку справочника. Удаление невозможно!");
    EXPECT_EQ(cds->ChangeCount(), 0);

    // The next confirmation is answered No, so deleting the new row 4 with the button leaves
    // nothing pending. The later Ctrl+Delete gets no scripted answer and does delete it.
    sink.Script({IDNO});
    ASSERT_TRUE(cds->Locate("CD", 4));
    form.ToolButton_Delete->click();
    EXPECT_EQ(cds->ChangeCount(), 0);
    QTest::keyClick(form.VisibleGrid(), Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(cds->ChangeCount(), 1);
    form.BitBtn_Ok->click();
    EXPECT_EQ(form.result(), mrOk);
    EXPECT_FALSE(Reread(1).contains(4));
    // The server keeps the 3 rows it had before the company was added.
    EXPECT_EQ(Reread(1).size(), 3);
}

TEST_F(RefEditorsStandin, RefusedDeleteModeShowsWhyAndKeepsDeletingOff)
{
    // Each code is given as the answer to DeleteMode_On. An empty Text means no box is expected,
    // as for code 5.
    const struct
    {
        qint32 Code;
        QString Text; // empty: no box
    } refusals[] = {
        {3, "Ресурсы заняты другими пользователями"},
        {7, "Только один пользователь может включить режим удаления при редактировании справочника!\r\n"
            "Такой пользователь уже есть"},
        {6, "Режим удаления не может быть включен,\r\nпоскольку есть активные пользователи,\r\n"
            "которые редактируют данные пациентов"},
        {5, ""},
    };
    TInterceptServer server(Session().AppServer);
    IAppServer *real = Session().AppServer;
    // The interceptor becomes the session's server, so calls the window makes through the session
    // pass through it. The reference itself uses the real server, and the real one is restored at
    // the end.
    Session().AppServer = &server;
    auto surgeons = Make(6, real);
    for (const auto &refusal : refusals) {
        // Captures the current table row by reference; the row outlives each pass of the loop.
        server.Intercept = [&refusal](qint32 dispId, int, QVariantList &args) {
            if (dispId != ZDisp::DeleteMode_On)
                return false;
            args = {refusal.Code};
            return true;
        };
        TfrmRefUser form(Session(), refUsers);
        form.ZLoadRefUser(*surgeons, mdEDIT);
        sink.Clear();
        form.ToolButton_DeleteOn->click();
        EXPECT_EQ(sink.Shown().size(), refusal.Text.isEmpty() ? 0 : 1) << refusal.Code;
        if (!refusal.Text.isEmpty() && !sink.Shown().isEmpty()) {
            EXPECT_EQ(sink.Shown().at(0).Text, refusal.Text);
        }
        // Whatever the refusal, the mode is left off: unchecked, the button still usable, and
        // deleting disabled.
        EXPECT_FALSE(form.ToolButton_DeleteOn->isChecked());
        EXPECT_TRUE(form.ToolButton_DeleteOn->isEnabled());
        EXPECT_FALSE(form.ToolButton_Delete->isEnabled());
        form.BitBtn_Cancel->click();
    }
    Session().AppServer = real;
}

TEST_F(RefEditorsStandin, OnlyTheReferenceWindowEndsTheDeleteModeWhenItCloses)
{
    TInterceptServer server(Session().AppServer);
    IAppServer *real = Session().AppServer;
    Session().AppServer = &server;
    auto surgeons = Make(6, real);
    auto registries = Make(12, real);
    // DeleteModeOff is how many DeleteMode_Off calls closing the window must send. The reference
    // window in mdEDIT sends one even when the mode was never turned on; in mdEDIT_UNDELETE it
    // sends one only if the mode was turned on. View mode and the registries window send none.
    const struct
    {
        const char *Window;
        TZMode Mode;
        bool TurnOn;
        int DeleteModeOff;
    } cases[] = {
        {"reference", mdEDIT, false, 1},
        {"reference", mdEDIT, true, 1},
        // Turned on in this mode, it is ended as well: other users must not
        // stay locked out of patient data after the window is gone.
        {"reference", mdEDIT_UNDELETE, true, 1},
        {"reference", mdEDIT_UNDELETE, false, 0},
        {"reference", mdVIEW, false, 0},
        {"registries", mdEDIT, true, 0},
        {"registries", mdEDIT, false, 0},
    };
    for (const auto &c : cases) {
        server.Calls.clear();
        // Both window kinds are held as their QDialog base, so one close path serves each case.
        std::unique_ptr<QDialog> window;
        QToolButton *deleteOn = nullptr;
        QPushButton *cancel = nullptr;
        if (QByteArray(c.Window) == "reference") {
            auto *form = new TfrmRefUser(Session(), refUsers);
            window.reset(form);
            form->ZLoadRefUser(*surgeons, c.Mode);
            deleteOn = form->ToolButton_DeleteOn;
            cancel = form->BitBtn_Cancel;
        } else {
            auto *form = new TfrmLocDB(Session(), refUsers);
            window.reset(form);
            form->ZLoadRefUser(*registries, c.Mode);
            deleteOn = form->ToolButton_DeleteOn;
            cancel = form->BitBtn_Cancel;
        }
        if (c.TurnOn) {
            deleteOn->click();
            EXPECT_EQ(server.Calls.count(ZDisp::DeleteMode_On), 1) << c.Window << c.Mode;
        }
        // In view mode Cancel is disabled, so the window is rejected directly.
        cancel->isEnabled() ? cancel->click() : window->reject();
        EXPECT_EQ(server.Calls.count(ZDisp::DeleteMode_Off), c.DeleteModeOff) << c.Window << " " << c.Mode;
    }
    Session().AppServer = real;
    // The registries case turned the mode on and never ended it, so it is ended on the real server
    // here.
    ZDeleteMode_Off(real);
}

TEST_F(RefEditorsStandin, ViewModeChangesNothing)
{
    TInterceptServer server(Session().AppServer);
    auto surgeons = Make(6, &server);
    auto registries = Make(12, &server);
    {
        TfrmRefUser form(Session(), refUsers);
        form.ZLoadRefUser(*surgeons, mdVIEW);
        EXPECT_EQ(form.windowTitle(), "ХИРУРГИ (просмотр)");
        // Every editing button is disabled, and Cancel is too, as checked next.
        for (QToolButton *b : {form.ToolButton_Add, form.ToolButton_Edit, form.ToolButton_View, form.ToolButton_Delete,
                               form.ToolButton_DeleteOn})
            EXPECT_FALSE(b->isEnabled());
        EXPECT_FALSE(form.BitBtn_Cancel->isEnabled());
        // Each editing shortcut is pressed on the grid; the checks after both windows show that
        // none of them opened an editor, sent an apply or showed a box.
        for (const auto &[key, modifiers] :
             QList<QPair<int, Qt::KeyboardModifiers>>{{Qt::Key_Insert, Qt::ControlModifier},
                                                      {Qt::Key_Delete, Qt::ControlModifier},
                                                      {Qt::Key_Return, Qt::NoModifier},
                                                      {Qt::Key_L, Qt::ControlModifier},
                                                      {Qt::Key_H, Qt::ControlModifier}})
            QTest::keyClick(form.VisibleGrid(), Qt::Key(key), modifiers);
        form.BitBtn_Ok->click();
        // OK in view mode answers mrCancel, as there is nothing to apply.
        EXPECT_EQ(form.result(), mrCancel);
    }
    {
        TfrmLocDB form(Session(), refUsers);
        form.ZLoadRefUser(*registries, mdVIEW);
        for (QToolButton *b : {form.ToolButton_Add, form.ToolButton_Edit, form.ToolButton_Delete})
            EXPECT_FALSE(b->isEnabled());
        // The registries window hides the delete-mode button in view mode rather than disabling
        // it.
        EXPECT_FALSE(ZIsToolButtonShown(form.ToolButton_DeleteOn));
        QTest::keyClick(form.DBGrid_LocDB, Qt::Key_Insert, Qt::ControlModifier);
        QTest::keyClick(form.DBGrid_LocDB, Qt::Key_Return);
        form.BitBtn_Ok->click();
        EXPECT_EQ(form.result(), mrCancel);
    }
    EXPECT_EQ(driver.Shown, 0);
    EXPECT_EQ(server.Calls.count(ZDisp::RefUser_Apply), 0);
    EXPECT_TRUE(sink.Shown().isEmpty());
}

TEST_F(RefEditorsStandin, DistrictRegistries)
{
    TInterceptServer server(Session().AppServer);
    auto registries = Make(12, &server);
    // The cast relies on reference 12 being a TZRefUserLocDB, to reach its districts dataset.
    auto *locDB = static_cast<TZRefUserLocDB *>(registries.get());
    TfrmLocDB form(Session(), refUsers);
    form.ZLoadRefUser(*registries, mdEDIT);
    // This dataset follows the current registry and holds only its districts.
    TZClientDataSet *areas = locDB->ZClientDataSet_Area();

    // The districts of the current registry only.
    ASSERT_TRUE(registries->ZCDS()->Locate("CD", 2));
    EXPECT_EQ(areas->RecordCount(), 2);
    EXPECT_TRUE(form.DBGrid_Area->isEnabled());

    FillItem(form.ItemEditor(), "Южная районная велмора");
    form.ToolButton_Add->click();
    // The new registry takes the next code, 3, with a two-digit ID of "03", and no districts yet,
    // so the districts grid is disabled.
    EXPECT_EQ(registries->Field_CD()->AsInteger(), 3);
    EXPECT_EQ(registries->Field_ID()->AsString(), "03");
    EXPECT_EQ(areas->RecordCount(), 0);
    EXPECT_FALSE(form.DBGrid_Area->isEnabled());

    // The delete mode is needed for the refusals below. Registry 1 is the main one, and registry 2
    // has districts.
    form.ToolButton_DeleteOn->click();
    ASSERT_TRUE(form.ToolButton_Delete->isEnabled());
    const struct
    {
        int Code;
        QString Text;
    } refusals[] = {
        {1, "Главную районную велмору удалить нельзя!"},
        {2, "Районная велмора содержит районы. Удаление невозможно!"},
    };
    for (const auto &refusal : refusals) {
        sink.Clear();
        ASSERT_TRUE(registries->ZCDS()->Locate("CD", refusal.Code));
        form.ToolButton_Delete->click();
        ASSERT_EQ(sink.Shown().size(), 1);
        EXPECT_EQ(sink.Shown().at(0).Text, refusal.Text);
    }
    ASSERT_TRUE(registries->ZCDS()->Locate("CD", 2));
    FillItem(form.ItemEditor(), "Северная велмора");
    // Return on the grid edits registry 2, the current row.
    QTest::keyClick(form.DBGrid_LocDB, Qt::Key_Return);

    server.Calls.clear();
    form.BitBtn_Ok->click();
    EXPECT_EQ(form.result(), mrOk);
    // One apply carries both the added and the renamed registry.
    EXPECT_EQ(server.Calls, QList<qint32>{ZDisp::RefUser_Apply});
    EXPECT_EQ(registries->GetItemCaption(3, false), "Южная районная велмора");
    const QMap<int, QString> rows = Reread(12);
    EXPECT_EQ(rows.value(2), "Северная велмора|02");
    EXPECT_EQ(rows.value(3), "Южная районная велмора|03");
    // Ends the delete mode this test turned on, so that it does not outlive the test.
    ZDeleteMode_Off(Session().AppServer);
}

TEST_F(RefEditorsStandin, GridsShowTheCalculatedColumns)
{
    auto districts = Make(2, Session().AppServer);
    TfrmRefUser form(Session(), refUsers);
    form.ZLoadRefUser(*districts, mdEDIT);
    TDBGrid *grid = form.VisibleGrid();
    // The districts reference shows its rows in this grid.
    ASSERT_EQ(grid, form.DBGrid_RU_IsData);
    auto *model = qobject_cast<TDataSetTableModel *>(grid->model());
    ASSERT_NE(model, nullptr);
    QStringList shown;
    QStringList codes;
    // Columns are walked in visual order through logicalIndex, so the header list matches what the
    // user sees; hidden columns are skipped.
    for (int visual = 0; visual < model->columnCount(); ++visual) {
        const int column = grid->horizontalHeader()->logicalIndex(visual);
        if (grid->isColumnHidden(column))
            continue;
        shown << model->headerData(column, Qt::Horizontal).toString();
        // Z_LocDBCD is the calculated column. Its values are sorted below, because the order of
        // the rows is not what this test checks.
        if (model->ColumnField(column)->FieldName() == "Z_LocDBCD")
            for (int row = 0; row < model->rowCount(); ++row)
                codes << model->data(model->index(row, column)).toString();
    }
    EXPECT_EQ(shown, (QStringList{"Название района", "Код", "РР"}));
    codes.sort();
    // Five districts: three in registry 01 and two in registry 02.
    EXPECT_EQ(codes, (QStringList{"01", "01", "01", "02", "02"}));
    // Shown at its own size, the grid holds every column whole in view.
    form.show();
    QCoreApplication::processEvents();
    // Not below zero means the visible columns do not run past the grid's width.
    EXPECT_GE(ZUnfilledWidth(*grid), 0);
    for (int column = 0; column < model->columnCount(); ++column) {
        if (!grid->isColumnHidden(column)) {
            // Each visible column is at least as wide as its header asks for.
            EXPECT_GE(grid->columnWidth(column), grid->horizontalHeader()->sectionSizeHint(column)) << column;
        }
    }
    form.BitBtn_Cancel->click();
}

// District codes are numbers kept as text. The lists that show the codes
// in front and the window sorted by code both go by the numbers (2 before
// 13), and a code with a leading "0" beside its number.
TEST_F(RefEditorsStandin, DistrictsSortedByCodeGoByNumberInTheListsAndTheWindow)
{
    // The IDs of the first five districts by CD are rewritten. Sorted as text they would run "03",
    // "124", "13", "2", "20"; by number they run as byNumber.
    const QStringList stored = {"124", "13", "2", "20", "03"};
    for (int row = 0; row < stored.size(); ++row)
        Stored("UPDATE AREA SET ID = ? WHERE CD = (SELECT CD FROM AREA ORDER BY CD LIMIT 1 OFFSET ?)",
               {stored.at(row), row});
    // Exactly five districts exist, so every one of them is rewritten.
    ASSERT_EQ(Stored("SELECT COUNT(*) FROM AREA").toInt(), stored.size());
    const QStringList byNumber = {"2", "03", "13", "20", "124"};

    auto districts = Make(2, Session().AppServer);
    districts->Load(false, QString(), -1);
    districts->LoadItems(tvBegin);
    QStringList listed;
    for (int i = 0; i < districts->ItemCount(); ++i)
        listed << UnicodeFromAnsi(districts->Item(i)->ID);
    EXPECT_EQ(listed, byNumber);

    TfrmRefUser form(Session(), refUsers);
    form.ZLoadRefUser(*districts, mdVIEW);
    ASSERT_FALSE(form.CheckBox_SortID->isHidden());
    ASSERT_FALSE(form.CheckBox_SortID->isChecked());
    // The box sorts the window's rows by code.
    form.CheckBox_SortID->click();
    TDBGrid *grid = form.VisibleGrid();
    // The code column is found by the field's index, as the model's columns follow the fields'
    // order.
    const int codeColumn = districts->Field_ID()->Index();
    QStringList shown;
    for (int row = 0; row < grid->model()->rowCount(); ++row)
        shown << grid->model()->index(row, codeColumn).data().toString();
    EXPECT_EQ(shown, byNumber);
    form.BitBtn_Cancel->click();
}

// Shown at its own size, a reference window gives the name column its
// designed width, in which the longest name of the demo registry shows
// whole, and the code column the rest; widened by 100 pixels, it gives the
// name column three quarters of them.
TEST_F(RefEditorsStandin, NameColumnsShowTheNamesWholeAndTakeThreeQuartersOfAWiderWindow)
{
    const struct
    {
        const char *Name;
        qint32 Number;
        bool IsZRef;
        TZClientDataSet *DataSet;
        int NameWidth;
    } cases[] = {
        {"treating doctors", 1, true, dm.CDS_ZRef, 532},   {"surgeons", 6, false, nullptr, 532},
        {"treating institutions", 5, false, nullptr, 532}, {"districts", 2, false, nullptr, 486},
        {"supplementary drugs", 9, false, nullptr, 486},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        const TZRefUserEntry *entry = ZFindRefUserEntry(c.Number, c.IsZRef);
        auto ref = ZCreateRefUser(*entry, c.DataSet ? c.DataSet : dm.ZDataSet(entry->DataSet), Session().AppServer, 0,
                                  1, dm.CDS_ZArea);
        TfrmRefUser form(Session(), refUsers);
        form.ZLoadRefUser(*ref, mdVIEW);
        form.show();
        QCoreApplication::processEvents();
        TDBGrid *grid = form.VisibleGrid();
        const int nameColumn = ref->Field_Name()->Index();
        ASSERT_GT(grid->model()->rowCount(), 0);
        EXPECT_EQ(grid->columnWidth(nameColumn), c.NameWidth);
        // Only the cut cells reported for the name column are kept; the filter matches "/column: "
        // within each entry.
        const QString nameCells = QStringLiteral("/%1: ").arg(nameColumn);
        EXPECT_EQ(ZCutCells(*grid).filter(nameCells), QStringList());
        EXPECT_EQ(ZUnfilledWidth(*grid), 0);

        form.resize(form.width() + 100, form.height());
        QCoreApplication::processEvents();
        // Widened by 100 pixels, the name column gains 75 of them, three quarters, and the grid is
        // still filled exactly.
        EXPECT_EQ(grid->columnWidth(nameColumn), c.NameWidth + 75);
        EXPECT_EQ(ZUnfilledWidth(*grid), 0);
        form.BitBtn_Ok->click();
    }
}

TEST_F(RefEditorsStandin, TreatingDoctorsNamedInCardsStayAndOthersGoThroughTheirOwnApply)
{
    // Doctor 1 stays named in cards; doctor 3 is named in none.
    Stored("DELETE FROM ZData WHERE RefCD = 1 AND ZValue = 3");
    ASSERT_TRUE(Stored("SELECT 1 FROM ZData WHERE RefCD = 1 AND ZValue = 1").isValid());
    const TZRefUserEntry *entry = ZFindRefUserEntry(1, true);
    TInterceptServer server(Session().AppServer);
    // The doctors are created without an areas dataset; the interceptor records which apply their
    // OK sends.
    auto doctors = ZCreateRefUser(*entry, dm.CDS_ZRef, &server, 0, 1);
    TfrmRefUser form(Session(), refUsers);
    form.ZLoadRefUser(*doctors, mdEDIT);
    form.ToolButton_DeleteOn->click();
    ASSERT_TRUE(form.ToolButton_Delete->isEnabled());
    TZClientDataSet *cds = doctors->ZCDS();

    sink.Clear();
    ASSERT_TRUE(cds->Locate("CD", 1));
    form.ToolButton_Delete->click();
    // Two boxes: the confirmation, then the refusal, because cards name doctor 1.
    ASSERT_EQ(sink.Shown().size(), 2);
    EXPECT_EQ(sink.Shown().at(1).Text, "Лечащий врач указан в картах пациентов. Удаление невозможно!");
    EXPECT_EQ(cds->ChangeCount(), 0);

    ASSERT_TRUE(cds->Locate("CD", 3));
    form.ToolButton_Delete->click();
    EXPECT_EQ(cds->ChangeCount(), 1);
    server.Calls.clear();
    form.BitBtn_Ok->click();
    EXPECT_EQ(form.result(), mrOk);
    // Doctors are saved through RefUserZRef_Apply, never through RefUser_Apply.
    EXPECT_EQ(server.Calls.count(ZDisp::RefUserZRef_Apply), 1);
    EXPECT_EQ(server.Calls.count(ZDisp::RefUser_Apply), 0);
    EXPECT_EQ(doctors->ItemCount(), 2);
    // After the apply the item list is rebuilt without doctor 3, so its code maps to no index.
    EXPECT_EQ(doctors->CdToIndex(3), -1);
}

TEST_F(RefEditorsStandin, ShownModallyTheWindowHidesItsCallerAndAnswersOkAfterAnApply)
{
    auto sections = Make(8, Session().AppServer);
    QWidget caller;
    caller.show();
    TfrmRefUser form(Session(), refUsers);
    // The window is driven through its IZRefUserEditor interface, as a caller would drive it.
    IZRefUserEditor &editor = form;
    editor.ZLoadRefUser(*sections, mdEDIT);
    bool callerHidden = false;
    // Runs inside the window's modal loop. It notes that the caller was hidden, adds a section
    // through a nested FillItem, and presses OK, which ends the loop with mrOk.
    driver.WhenShown(&form, [&] {
        callerHidden = caller.isHidden();
        FillItem(form.ItemEditor(), "Отделение паллиативной помощи");
        form.ToolButton_Add->click();
        form.BitBtn_Ok->click();
    });
    EXPECT_EQ(editor.ZShowModal(&caller), mrOk);
    EXPECT_TRUE(callerHidden);
    // The caller shows again once the window closes.
    EXPECT_FALSE(caller.isHidden());
    // The reference had three sections; the added one makes four on the server.
    EXPECT_EQ(Reread(8).size(), 4);
}

// Enter on the item editor's "Ok" and "Отмена" moves on as from its fields:
// the editor stays open with what was typed, and a click on Ok adds the row.
TEST_F(RefEditorsStandin, EnterOnTheItemEditorsButtonsMovesOn)
{
    auto surgeons = Make(6, Session().AppServer);
    TfrmRefUser form(Session(), refUsers);
    form.ZLoadRefUser(*surgeons, mdEDIT);
    TfrmID_RU *editor = form.ItemEditor();
    const QString name = QStringLiteral("Новиков Петр Ильич");
    driver.WhenShown(editor, [editor, name] {
        editor->Edit_Name->setText(name);
        for (QPushButton *button : {editor->Root_BitBtn_Ok(), editor->Root_BitBtn_Cancel()}) {
            SCOPED_TRACE(button->text().toStdString());
            // Return on a focused button must not press it: the editor stays open, focus moves on,
            // and the typed name is kept.
            button->setFocus();
            QTest::keyClick(button, Qt::Key_Return);
            EXPECT_TRUE(editor->isVisible());
            EXPECT_NE(editor->focusWidget(), button);
            EXPECT_EQ(editor->Edit_Name->text(), name);
        }
        // Only this click adds the row, so the driver sees a single editor.
        editor->Root_BitBtn_Ok()->click();
    });
    form.ToolButton_Add->click();
    EXPECT_EQ(driver.Shown, 1);
    EXPECT_TRUE(surgeons->ZCDS()->Locate("Name", name));
    form.BitBtn_Cancel->click();
}

// A new district is offered the first free code in two digits and stored
// with it. With the codes up to 126 taken, the next one gets 127; a further
// "Добавление" is refused at once, as a district takes no code above 127,
// and the district added before stays pending and is stored on Ok.
TEST_F(RefEditorsStandin, NewDistrictsTakeTheFreeCodesUpTo127)
{
    const struct
    {
        QString Name;
        QString Offered;
        QStringList Refused;
    } cases[] = {
        // Codes 1, 2, 3, 7 and 8 are taken.
        {QStringLiteral("Морской"), QStringLiteral("04"), {}},
        {QStringLiteral("Портовый"), QStringLiteral("127"), {QStringLiteral("Свободные коды справочника закончились")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Offered.toStdString());
        if (c.Offered == "127")
            Stored("WITH RECURSIVE N(CD) AS (SELECT 1 UNION ALL SELECT CD + 1 FROM N WHERE CD < 126) "
                   "INSERT INTO AREA SELECT 838860800, CD, 'Район ' || CD, CAST(CD AS TEXT), 24000, 24000, 1, 1, 1 "
                   "FROM N WHERE CD NOT IN (SELECT CD FROM AREA)");
        // A fresh reference in each case, so it reads the rows this case inserted.
        auto districts = Make(2, Session().AppServer);
        TfrmRefUser form(Session(), refUsers);
        form.ZLoadRefUser(*districts, mdEDIT);
        TfrmID_RU *editor = form.ItemEditor();
        driver.WhenShown(editor, [&] {
            // The offered code is checked before anything is typed.
            EXPECT_EQ(editor->Edit_ID->text(), c.Offered);
            editor->Edit_Name->setText(c.Name);
            editor->Root_BitBtn_Ok()->click();
        });
        form.ToolButton_Add->click();
        sink.Clear();
        if (!c.Refused.isEmpty()) {
            // An editor that opens all the same is noted and cancelled.
            const auto opened = std::make_shared<bool>(false);
            QTimer::singleShot(0, editor, [editor, opened] {
                *opened = editor->isVisible();
                if (*opened)
                    editor->Root_BitBtn_Cancel()->click();
            });
            form.ToolButton_Add->click();
            QCoreApplication::processEvents();
            EXPECT_FALSE(*opened);
        }
        QStringList texts;
        for (const auto &box : sink.Shown())
            texts << box.Text;
        // Only the refusal, if any, was shown after the first Add.
        EXPECT_EQ(texts, c.Refused);
        // The district added first is still pending and is stored with the offered code on OK.
        EXPECT_TRUE(districts->ZCDS()->Locate("Name", c.Name));
        form.BitBtn_Ok->click();
        EXPECT_EQ(form.result(), mrOk);
        EXPECT_EQ(Stored("SELECT ID FROM AREA WHERE Name = ?", {c.Name}).toString(), c.Offered);
    }
}

TEST_F(RefEditorsStandin, DistrictRegistriesLimits)
{
    auto registries = Make(12, Session().AppServer);
    TfrmLocDB form(Session(), refUsers);
    form.ZLoadRefUser(*registries, mdEDIT);
    TZClientDataSet *cds = registries->ZCDS();
    // Registries up to 98, then to 99.
    for (int cd = 3; cd <= 98; ++cd)
        cds->InsertRecord({0, cd, QStringLiteral("Велмора %1").arg(cd), QStringLiteral("%1").arg(cd), 0, 0, 0, 0});
    ASSERT_EQ(cds->RecordCount(), 98);
    FillItem(form.ItemEditor(), "Девяносто девятый");
    form.ToolButton_Add->click();
    EXPECT_EQ(driver.Shown, 1);
    EXPECT_EQ(cds->RecordCount(), 99);
    sink.Clear();
    form.ToolButton_Add->click();
    // The 100th registry is refused with a box, and no editor opens.
    EXPECT_EQ(driver.Shown, 1);
    ASSERT_EQ(sink.Shown().size(), 1);
    EXPECT_EQ(sink.Shown().at(0).Text, "Возможно создание не более 99 локальных баз!");

    // 250 pending changes still take one more; past that nothing is changed.
    ASSERT_TRUE(cds->Locate("CD", 2));
    // Each Edit and Post of row 2 adds a pending change, until 250 are pending.
    while (cds->ChangeCount() < 250) {
        cds->Edit();
        registries->Field_Name()->SetAsString(QStringLiteral("Имя %1").arg(cds->ChangeCount()));
        cds->Post();
    }
    FillItem(form.ItemEditor(), "Северная велмора");
    form.ToolButton_Edit->click();
    // At 250 pending changes, one more edit is still taken; after it, editing is refused.
    EXPECT_EQ(driver.Shown, 2);
    ASSERT_GT(cds->ChangeCount(), 250);
    sink.Clear();
    form.ToolButton_Edit->click();
    EXPECT_EQ(driver.Shown, 2);
    ASSERT_EQ(sink.Shown().size(), 1);
    EXPECT_EQ(sink.Shown().at(0).Text, "Слишком много изменнений!\r\nДальнейшея правка справочника будет возможна\r\n"
                                       "только после сохранения текущих изменений!");
    // Cancel drops every pending change, so the server still holds its 2 registries.
    form.BitBtn_Cancel->click();
    EXPECT_EQ(Reread(12).size(), 2);
}

} // namespace
