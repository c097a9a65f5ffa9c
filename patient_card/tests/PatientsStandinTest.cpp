// The patients list, the search and the identification editor against a
// real stand-in server with generated patients: searches by family-name
// prefix, card number and birth date; a new patient named like an existing
// one shows the duplicate list, "Есть" puts the existing patient into the
// list without a card, "Ok" registers the new one; the list's buttons for
// a read-only and an editing user; the card window maximised with the list
// and the identification editor.
#include "codec/TZRc6RApi.h"
#include "foundation/TZComboBox.h"
#include "foundation/ZDBGrid.h"
#include "foundation/ZMask.h"
#include "patient_card/FindExt.h"
#include "patient_card/ID_Check.h"
#include "patient_card/ID_Ext.h"
#include "patient_card/Patients.h"
#include "patient_card/TZRefUsers.h"
#include "patient_card/ZPatientInfo.h"
#include "patient_card/ZPatientsModule.h"
#include "patient_card/ZWorkingList.h"
#include "patient_card/_DM_FP_FB.h"
#include "patient_card/_DM_ID_FB.h"
#include "patient_card/_DM_PI_FB.h"
#include "platform/remote/DispCatalogue.h"
#include "platform/remote/FrameCodec.h"
#include "session/ZSysInfo.h"
#include "session/ZUserHist_FB.h"
#include "session/ZUserInfo.h"
#include "standin_server/VmSrDatabase.h"
#include "testing/ClientModel.h"
#include "testing/GridFit.h"
#include "testing/StandinSession.h"
#include "testing/TestWait.h"
#include "testing/WindowFit.h"
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QStatusBar>
#include <QTest>
#include <QToolButton>

namespace {

// Everything the patients' windows of one logged-in client work with; the
// session holds the client's system data and user while it lives.
struct TPatientsClient : TClientUser
{
    explicit TPatientsClient(TZSession &session) : TClientUser(session, session.AppServer), FSession(session)
    {
        session.SysInfo = &sysInfo;
        session.UserInfo = &user;
        module = std::make_unique<TZPatientsModule>(session, refUsers, services);
    }
    ~TPatientsClient()
    {
        FSession.SysInfo = nullptr;
        FSession.UserInfo = nullptr;
    }

    TZPatientsEnv Env() { return module->Env(); }
    QSet<qint32> Codes(TClientDataSet *cds) const
    {
        QSet<qint32> codes;
        for (int row = 1; row <= cds->RecordCount(); ++row)
            codes << cds->RecordValue(row, cds->FieldByName(QStringLiteral("CD"))).toInt();
        return codes;
    }

    TZSession &FSession;
    TZRefUsers refUsers;
    // The client's functions the windows call; none unless a test sets one.
    TZPatientsServices services;
    std::unique_ptr<TZPatientsModule> module;
};

using VmTest::WhenModal;

// Fills the editor with the family, name, patronymic and birth date of a
// stored patient, as a man.
void NameAs(TfrmID &editor, const QVariantList &existing)
{
    editor.Edit_Family->setText(existing.at(0).toString());
    editor.Edit_Name->setText(existing.at(1).toString());
    editor.Edit_Patronymic->setText(existing.at(2).toString());
    editor.ZMaskEditSDate_BirthDate->SetSDate(existing.at(3).toInt());
    editor.ZComboBox_Sex->setCurrentIndex(0);
}

class PatientsStandin : public StandinSession
{
protected:
    QStringList InitArgs() const override { return {QStringLiteral("--demo-patients"), QStringLiteral("60")}; }

    QSet<qint32> Stored(const QString &sql, const QVariantList &binds = {})
    {
        TVmSrDatabase db;
        db.Open(standin->DbFile());
        TVmSrQuery query(db.Handle(), sql);
        for (int i = 0; i < binds.size(); ++i)
            query.Bind(i + 1, binds.at(i));
        QSet<qint32> codes;
        while (query.Step())
            codes << query.Value(0).toInt();
        return codes;
    }
    QVariantList Row(const QString &sql)
    {
        TVmSrDatabase db;
        db.Open(standin->DbFile());
        TVmSrQuery query(db.Handle(), sql);
        QVariantList values;
        if (query.Step())
            for (int i = 0; i < query.ColumnCount(); ++i)
                values << query.Value(i);
        return values;
    }
};

} // namespace

TEST_F(PatientsStandin, SearchFindsByFamilyPrefixCardNumberAndBirthDate)
{
    // Ivanov's conditions and packets travel enciphered.
    LogIn(QStringLiteral("IVANOV"), QStringLiteral("ivanov-2026"));
    ASSERT_TRUE(Session().IsDataEncryption);
    TPatientsClient client(Session());
    client.module->WL->Load_WL(TZWorkingList::ltStart);
    const QVariantList first = Row("SELECT Family, MapNumber, BirthSDate FROM Id ORDER BY CD LIMIT 1");
    ZCommType::TZFindParams params;
    TfrmFindExt form(client.module->WL.get(), &client.module->dmFP, client.services, {client.sysInfo.DBCD()}, &params,
                     {});
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));

    const struct
    {
        std::function<void()> Type;
        QSet<qint32> Expected;
    } searches[] = {
        {[&] { form.Edit_Family->setText(first.at(0).toString().left(3)); },
         Stored("SELECT CD FROM Id WHERE Family LIKE ?", {first.at(0).toString().left(3) + "%"})},
        {[&] { form.Edit_MapNumber->setText(first.at(1).toString()); },
         Stored("SELECT CD FROM Id WHERE MapNumber = ?", {first.at(1)})},
        {[&] { form.ZMaskEditSDate_BirthDate->SetSDate(first.at(2).toInt()); },
         Stored("SELECT CD FROM Id WHERE BirthSDate = ?", {first.at(2)})},
    };
    for (const auto &search : searches) {
        for (QLineEdit *edit : {form.Edit_Family, form.Edit_MapNumber})
            edit->clear();
        form.ZMaskEditSDate_BirthDate->SetSDate(ZNullSDate);
        search.Type();
        form.BitBtn_Find->click();
        EXPECT_TRUE(sink.Shown().isEmpty());
        EXPECT_EQ(client.Codes(client.module->dmFP.CDS_FP), search.Expected);
        EXPECT_TRUE(form.BitBtn_Choice->isEnabled());
        // The names take the width the other columns leave.
        EXPECT_EQ(ZUnfilledWidth(*form.DBGrid_Find), 0);
    }

    // The chosen patient goes into the working list; the kind is remembered.
    const qint32 chosen = client.module->dmFP.CDS_FP->FieldByName(QStringLiteral("CD"))->AsInteger();
    form.DoChoice();
    EXPECT_EQ(client.Codes(client.module->dmPI.CDS_WL), QSet<qint32>{chosen});
    EXPECT_EQ(params.FindKindIndex, int(fkFIO));

    // Nothing found: a message, the result stays closed.
    TfrmFindExt again(client.module->WL.get(), &client.module->dmFP, client.services, {client.sysInfo.DBCD()}, &params,
                      {});
    again.Edit_ID->setText(QStringLiteral("' OR '1'='1"));
    again.ZComboBox_FindKind->setCurrentIndex(fkID);
    again.BitBtn_Find->click();
    ASSERT_EQ(sink.Shown().size(), 1);
    EXPECT_EQ(sink.Shown().first().Text, QStringLiteral("Пациенты не найдены"));
    EXPECT_FALSE(client.module->dmFP.CDS_FP->Active());
}

// The condition call and the read behind it travel together: a refusal of
// either raises the text the server gives that step alone, and the next
// search gets its own rows.
TEST_F(PatientsStandin, ARefusedSearchRaisesTheServersTextAndTheNextSearchGetsItsOwnRows)
{
    LogIn(QStringLiteral("IVANOV"), QStringLiteral("ivanov-2026"));
    TPatientsClient client(Session());
    T_dmFP &dmFP = client.module->dmFP;
    T_dmID &dmID = client.module->dmID;
    const QString family = Row("SELECT Family FROM Id ORDER BY CD LIMIT 1").at(0).toString();
    const QString byFamily = "((REPLACE(UPPER(A.Family),'Ё','Е') LIKE'" + family.left(3) + "%'))";
    const QSet<qint32> expected = Stored("SELECT CD FROM Id WHERE Family LIKE ?", {family.left(3) + "%"});
    const auto errorOf = [](const std::function<void()> &step) {
        try {
            step();
        } catch (const EAppServerError &e) {
            return e.Message();
        }
        return QString();
    };
    const auto argOf = [this](const QString &condition) {
        return QVariantList{ZConditionArg(&Session().Cipher, Session().IsDataEncryption, condition)};
    };

    // Refused by the call; refused by the read (a column of another table).
    const QString refused = QStringLiteral("(A.ID='1'); DELETE FROM Id");
    const QString unreadable = QStringLiteral("(PwdHash IS NOT NULL)");
    QVariantList args = argOf(refused);
    const QString callText = errorOf([&] { Session().AppServer->Call(ZDisp::FindPatient_Prepare, args); });
    args = argOf(unreadable);
    Session().AppServer->Call(ZDisp::FindPatient_Prepare, args);
    const QString readText = errorOf(
        [&] { Session().AppServer->GetRecords(QStringLiteral("Provider_FP"), -1, Session().IsDataEncryption); });
    ASSERT_FALSE(callText.isEmpty());
    ASSERT_FALSE(readText.isEmpty());

    EXPECT_TRUE(dmFP.Find(byFamily));
    for (const auto &[condition, text] : {std::pair{refused, callText}, std::pair{unreadable, readText}}) {
        EXPECT_EQ(errorOf([&] { dmFP.Find(condition); }), text);
        EXPECT_EQ(errorOf([&] { dmID.Prepare(condition); }), text);
        ASSERT_TRUE(dmFP.Find(byFamily));
        EXPECT_EQ(client.Codes(dmFP.CDS_FP), expected);
        ASSERT_TRUE(dmID.Prepare("((Family='" + family + "')) AND NOT (CD=0)"));
        EXPECT_EQ(client.Codes(dmID.CDS_ID_Check), Stored("SELECT CD FROM Id WHERE Family = ?", {family}));
    }
}

TEST_F(PatientsStandin, NewPatientLikeAnExistingOneShowsTheDuplicatesAndEstTakesIt)
{
    LogIn(QStringLiteral("ADMIN"), QStringLiteral("velmora-admin"));
    TPatientsClient client(Session());
    bool cardOpened = false;
    client.services.RegistrationCard = [&](TZMode) {
        cardOpened = true;
        return mrCancel;
    };
    const QVariantList existing = Row("SELECT Family, Name, Patronymic, BirthSDate, CD FROM Id ORDER BY CD LIMIT 1");
    TfrmPatients list(client.Env());
    list.Load();

    QString duplicateTitle;
    int duplicates = 0;
    WhenModal<TfrmID>([&](TfrmID &editor) {
        NameAs(editor, existing);
        WhenModal<TfrmId_Check>([&](TfrmId_Check &check) {
            duplicateTitle = check.windowTitle();
            duplicates = check.DBGrid_Check->model()->rowCount();
            EXPECT_TRUE(check.BitBtn_Take->isVisible());
            check.BitBtn_Take->click();
        });
        editor.Root_BitBtn_Ok()->click();
    });
    list.BitBtn_New->click();

    EXPECT_EQ(duplicateTitle, QStringLiteral("Проверьте! Нет ли регистрируемого пациента в следующем списке:"));
    EXPECT_GE(duplicates, 1);
    EXPECT_FALSE(cardOpened);
    EXPECT_TRUE(client.Codes(client.module->dmPI.CDS_WL).contains(existing.at(4).toInt()));
    // The duplicate list has no insurance number: the row gets none, not a
    // text of another column.
    ASSERT_TRUE(client.module->dmPI.CDS_WL->Locate(QStringLiteral("CD"), existing.at(4)));
    EXPECT_TRUE(client.module->dmPI.CDS_WL->FieldByName(QStringLiteral("InsuranceNum"))->IsNull());
    EXPECT_EQ(client.module->dmPI.CDS_WL->FieldByName(QStringLiteral("Family"))->AsString(), existing.at(0).toString());
    EXPECT_FALSE(client.module->dmID.CDS_ID_Check->Active());
    EXPECT_EQ(Stored("SELECT CD FROM Id").size(), 60);
}

TEST_F(PatientsStandin, ButtonsFollowTheUsersRightsAndTheList)
{
    const struct
    {
        QString Login, Password;
        bool CanChange;
    } users[] = {
        {QStringLiteral("SIDOROV"), QStringLiteral("sidorov-2026"), false},
        {QStringLiteral("ADMIN"), QStringLiteral("velmora-admin"), true},
    };
    for (const auto &u : users) {
        SCOPED_TRACE(u.Login.toStdString());
        LogIn(u.Login, u.Password);
        {
            TPatientsClient client(Session());
            TfrmPatients list(client.Env());
            list.Load();
            list.show();
            for (bool rows : {false, true}) {
                if (rows)
                    list.LoadWL(TZWorkingList::ltAll);
                const bool change = u.CanChange;
                const bool hasRows = rows && client.module->dmPI.CDS_WL->RecordCount() > 0;
                EXPECT_EQ(list.BitBtn_New->isEnabled(), change);
                EXPECT_EQ(list.BitBtn_Edit->isEnabled(), hasRows && change);
                EXPECT_EQ(list.BitBtn_Delete->isEnabled(), hasRows && change);
                EXPECT_EQ(list.BitBtn_ID->isEnabled(), hasRows && change);
                for (QWidget *w :
                     QList<QWidget *>{list.BitBtn_View, list.BitBtn_Extract, list.BitBtn_RK,
                                      list.ToolButton_RemoveFromWL, list.ToolButton_ClearWL, list.ToolButton_RefreshWL,
                                      list.ToolButton_PrintWL, list.DBGrid_Patients})
                    EXPECT_EQ(w->isEnabled(), hasRows);
                EXPECT_TRUE(list.BitBtn_Find->isEnabled());
                EXPECT_EQ(list.StatusText(0),
                          hasRows ? QStringLiteral("Выполнен запрос \"Загрузить всех\"") : QString());
            }
            // Clearing empties both panels.
            list.ToolButton_ClearWL->click();
            EXPECT_EQ(list.StatusText(0), QString());
            EXPECT_EQ(list.StatusText(1), QString());
            list.close();
        }
        ZDisconnectServer(Session());
    }
}

TEST_F(PatientsStandin, MaximisingTheListOrTheIdentificationEditorMaximisesTheCard)
{
    LogIn(QStringLiteral("IVANOV"), QStringLiteral("ivanov-2026"));
    TPatientsClient client(Session());
    QWidget card;
    client.services.CardWindow = &card;
    TfrmPatients list(client.Env());
    list.Load();
    list.Load(); // opened again: still one link
    // A patient open to every user.
    const QSet<qint32> open = Stored("SELECT CD FROM Id WHERE GAccess = 0 ORDER BY CD LIMIT 1");
    ASSERT_EQ(open.size(), 1);
    ASSERT_TRUE(client.module->WL->Load_WL_Codes(QString::number(*open.begin()), {}));

    bool maximisedByEditor = false;
    WhenModal<TfrmID>([&](TfrmID &editor) {
        editor.setWindowState(Qt::WindowMaximized);
        maximisedByEditor = card.isMaximized();
        editor.setWindowState(Qt::WindowNoState);
        editor.Root_BitBtn_Cancel()->click();
    });
    list.DoID();
    EXPECT_TRUE(maximisedByEditor);
    EXPECT_FALSE(card.isMaximized());

    // The editor is gone; the list's own link stays.
    const int links = card.children().size();
    list.setWindowState(Qt::WindowMaximized);
    EXPECT_TRUE(card.isMaximized());
    list.setWindowState(Qt::WindowNoState);
    EXPECT_FALSE(card.isMaximized());
    EXPECT_EQ(links, 1);

    // With the user's full-screen card the editor opens maximised.
    client.user.SetUUserOpt(client.user.UUserOpt() | (1 << uoFullScreenRK));
    bool openedMaximised = false;
    WhenModal<TfrmID>([&](TfrmID &editor) {
        // The window system's notices of the list's changes above come in
        // while the list is hidden behind the editor.
        QCoreApplication::processEvents();
        openedMaximised = editor.isMaximized() && card.isMaximized();
        editor.Root_BitBtn_Cancel()->click();
    });
    list.DoID();
    EXPECT_TRUE(openedMaximised);
}

// The names take all the width the other columns leave, at the first
// showing of the list and after its rows are loaded.
TEST_F(PatientsStandin, TheNameColumnFillsTheListsWidth)
{
    LogIn(QStringLiteral("IVANOV"), QStringLiteral("ivanov-2026"));
    TPatientsClient client(Session());
    TfrmPatients list(client.Env());
    list.Load();
    list.resize(900, 600);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    EXPECT_EQ(ZUnfilledWidth(*list.DBGrid_Patients), 0);
    const QSet<qint32> open = Stored("SELECT CD FROM Id WHERE GAccess = 0 ORDER BY CD LIMIT 3");
    QStringList codes;
    for (const qint32 code : open)
        codes << QString::number(code);
    ASSERT_TRUE(client.module->WL->Load_WL_Codes(codes.join(QLatin1Char(',')), {}));
    QCoreApplication::processEvents();
    EXPECT_EQ(ZUnfilledWidth(*list.DBGrid_Patients), 0);
    list.close();
}

// The duplicate list puts the closest match first, whatever order the
// server answers in: the same names (typed in small letters, Ё for Е) and
// birth date, then the same names, then the same birth date, then the rest
// as the server sent them.
TEST_F(PatientsStandin, TheDuplicateListPutsTheClosestMatchFirst)
{
    LogIn(QStringLiteral("ADMIN"), QStringLiteral("velmora-admin"));
    TPatientsClient client(Session());
    T_dmID &dmID = client.module->dmID;
    // Four patients, read back in the server's order.
    QStringList four;
    for (const qint32 cd : Stored(QStringLiteral("SELECT CD FROM Id ORDER BY CD LIMIT 4")))
        four << QString::number(cd);
    ASSERT_TRUE(dmID.Prepare(QStringLiteral("(CD IN (%1))").arg(four.join(QLatin1Char(',')))));
    TClientDataSet *cds = dmID.CDS_ID_Check;
    const auto column = [cds](const char *AName) {
        QVariantList values;
        for (cds->First(); !cds->Eof(); cds->Next())
            values << cds->FieldByName(QLatin1String(AName))->Value();
        return values;
    };
    const QVariantList codes = column("CD"), births = column("BirthSDate");
    ASSERT_EQ(codes.size(), 4);
    cds->First();
    cds->Next();
    cds->Next();
    const auto typed = [](const QString &AName) { return AName.toLower().replace(u'е', u'ё'); };
    const QString family = typed(cds->FieldByName(QStringLiteral("Family"))->AsString());
    const QString name = typed(cds->FieldByName(QStringLiteral("Name"))->AsString());
    const QString patronymic = typed(cds->FieldByName(QStringLiteral("Patronymic"))->AsString());
    ASSERT_NE(births[2], births[3]);
    const struct
    {
        qint32 Birth;
        QVariantList Order;
    } cases[] = {
        {births[2].toInt(), {codes[2], codes[0], codes[1], codes[3]}},
        {births[3].toInt(), {codes[2], codes[3], codes[0], codes[1]}},
    };
    for (const auto &c : cases) {
        dmID.OrderByMatch(family, name, patronymic, c.Birth);
        EXPECT_EQ(cds->FieldByName(QStringLiteral("CD"))->Value(), c.Order.value(0));
        EXPECT_EQ(column("CD"), c.Order);
    }
}

// The duplicate list shows whole names and gives them the width the other
// columns leave, also after its rows are loaded again.
TEST_F(PatientsStandin, TheDuplicateListShowsWholeNamesAcrossItsWidth)
{
    LogIn(QStringLiteral("IVANOV"), QStringLiteral("ivanov-2026"));
    TPatientsClient client(Session());
    T_dmID &dmID = client.module->dmID;
    ASSERT_TRUE(dmID.Prepare(QStringLiteral("(GAccess = 0)")));
    TfrmId_Check check(dmID.CDS_ID_Check);
    check.Load(mdADD);
    check.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&check));
    const QTableView &grid = *check.DBGrid_Check;
    ASSERT_GT(grid.model()->rowCount(), 1);
    EXPECT_EQ(ZCutCells(grid), QStringList());
    EXPECT_EQ(ZUnfilledWidth(grid), 0);
    ASSERT_TRUE(dmID.Prepare(QStringLiteral("(GAccess = 0) AND NOT (CD=0)")));
    QCoreApplication::processEvents();
    EXPECT_EQ(ZCutCells(grid), QStringList());
    EXPECT_EQ(ZUnfilledWidth(grid), 0);
    check.close();
}

// Without the user's full-screen card the new patient's editor opens at a
// size of its own that shows all its fields without scrolling.
TEST_F(PatientsStandin, TheNewPatientsEditorOpensAtASizeThatFitsItsFields)
{
    LogIn(QStringLiteral("ADMIN"), QStringLiteral("velmora-admin"));
    TPatientsClient client(Session());
    ASSERT_FALSE(client.user.UFullScreenRK());
    TfrmPatients list(client.Env());
    list.Load();
    bool maximised = true;
    QSize size, fields, room;
    QStringList problems;
    WhenModal<TfrmID>([&](TfrmID &editor) {
        QCoreApplication::processEvents();
        maximised = editor.isMaximized();
        size = editor.size();
        const auto *scroll = editor.findChild<QScrollArea *>();
        fields = scroll->widget()->minimumSizeHint();
        room = scroll->viewport()->size();
        problems = ZWindowFitProblems(&editor);
        editor.Root_BitBtn_Cancel()->click();
    });
    list.BitBtn_New->click();
    EXPECT_FALSE(maximised);
    EXPECT_EQ(problems, QStringList());
    EXPECT_LE(fields.width(), room.width()) << size.width();
    EXPECT_LE(fields.height(), room.height()) << size.height();
}

// A list's title longer than the status bar (a form cell's, with its year)
// wraps there and shows whole.
TEST_F(PatientsStandin, ALongListTitleShowsWholeInTheStatusBar)
{
    LogIn(QStringLiteral("ADMIN"), QStringLiteral("velmora-admin"));
    TPatientsClient client(Session());
    const QString title = QStringLiteral(
        "Пациенты, вошедшие в строку 01 столбца 4 таблицы 2100 формы №7, утв. в 2011 году за 2024 год районов 1, 2");
    client.services.CellList = [&](qint32, bool, bool, QString &ATitle) {
        ATitle = title;
        return true;
    };
    TfrmPatients list(client.Env());
    list.Load();
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    const QList<QAction *> cells = list.ToolButton_QL_System->menu()->actions();
    const auto form7 = std::find_if(cells.begin(), cells.end(), [](const QAction *a) {
        return a->text() == QStringLiteral("Графы формы №7, утвержденной в 2011 году");
    });
    ASSERT_NE(form7, cells.end());
    (*form7)->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(list.StatusText(0), title);
    const QList<QLabel *> panels = list.StatusBar->findChildren<QLabel *>();
    const auto panel =
        std::find_if(panels.begin(), panels.end(), [&](const QLabel *label) { return label->text() == title; });
    ASSERT_NE(panel, panels.end());
    EXPECT_FALSE(ZIsLabelCut(**panel)) << (*panel)->width() << "x" << (*panel)->height();
    list.close();
}

// The dialog of the patients without information is shown with the list
// hidden, as the other dialogs that fill the list from elsewhere; the list
// shows again afterwards.
TEST_F(PatientsStandin, TheDialogOfPatientsWithoutInformationShowsWithTheListHidden)
{
    LogIn(QStringLiteral("ADMIN"), QStringLiteral("velmora-admin"));
    TPatientsClient client(Session());
    const QWidget *shownList = nullptr;
    bool listShownWithDialog = true;
    client.services.NoObsList = [&](QString &) {
        listShownWithDialog = shownList->isVisible();
        return false;
    };
    TfrmPatients list(client.Env());
    shownList = &list;
    list.Load();
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    ASSERT_TRUE(list.ToolButton_NoObs->isEnabled());
    list.ToolButton_NoObs->click();
    EXPECT_FALSE(listShownWithDialog);
    EXPECT_TRUE(list.isVisible());
    list.close();
}
