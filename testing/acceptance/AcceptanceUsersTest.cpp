// The administrator's accounts: a clerk bound to one district by the
// districts button of his account and freed again with "все районы"; the
// seed's clerk of two districts saved as stored; the administrator's own
// rights changed and the main menu following at once.
#include "programs/client/ZClient.h"
#include "session/Main.h"
#include "testing/acceptance/CardRoads.h"
#include <QAction>
#include <QStyle>
#include <QStyleOptionButton>

namespace {

// Title of the accounts list window; WaitWindow matches it on opening and WaitClosed on closing.
const QString kAdmin = QStringLiteral("АДМИНИСТРАТОР");
// Title of the account editor; each of its Ok presses is confirmed by WaitClosed on this title.
const QString kUser = QStringLiteral("ПОЛЬЗОВАТЕЛЬ");
// Caption of the districts field; FieldText reads the field by it, and Press uses it to open the
// districts window.
const QString kAreas = QStringLiteral("Районы (доступные):");

class AcceptanceUsers : public CardRoads
{
protected:
    // Ten demo patients instead of the base's 150, because no test here searches or loads
    // patients.
    int DemoPatients() const override { return 10; }

    QPointer<QWidget> OpenAccounts()
    {
        OpenMenu({QStringLiteral("Администратор"), QStringLiteral("Пользователи")});
        return WaitWindow(kAdmin);
    }

    // The account of the login opened by "Правка" of the accounts list.
    QPointer<QWidget> EditAccount(QWidget *accounts, const QString &login)
    {
        // The first grid of the accounts window is taken as the accounts list.
        const QPointer<QAbstractItemView> grid = Grids(accounts).value(0);
        const TGridText rows = ReadGrid(grid);
        const int column = rows.Column(QStringLiteral("Логин"));
        // The first row whose "Логин" cell equals the login exactly; the column is looked up by
        // header, so column order does not matter.
        const auto row = std::find_if(rows.Rows.begin(), rows.Rows.end(),
                                      [&](const QStringList &cells) { return cells.value(column) == login; });
        if (row == rows.Rows.end()) {
            ADD_FAILURE() << "no account " << login.toStdString();
            return {};
        }
        // The row index is the iterator's distance from the first row, for example 2 for the third
        // account; a click in column 0 selects it before "Правка".
        ClickCell(grid, int(row - rows.Rows.begin()), 0);
        Press(accounts, QStringLiteral("Правка"));
        return WaitWindow(kUser);
    }

    // The districts window opened by the button, the item with this text
    // (a district or the root "все районы") ticked by a click and Space,
    // and taken by Ok.
    void TickArea(QWidget *editor, const QString &text)
    {
        // The modal window already open is remembered, so the wait below accepts only a new modal
        // window and not the editor itself.
        const QPointer<QWidget> before = ModalWindow();
        Press(editor, kAreas);
        ASSERT_TRUE(
            WaitFor([&] { return ModalWindow() && ModalWindow() != before; }, QStringLiteral("the districts window")));
        const QPointer<QWidget> voc = ModalWindow();
        const QPointer<QAbstractItemView> tree = Grids(voc).value(0);
        // FindInTree searches breadth-first, so both the root "все районы" and a district nested
        // under it are found by exact text.
        const QPersistentModelIndex item =
            FindInTree(tree, [&](const QModelIndex &index) { return index.data().toString() == text; });
        ASSERT_TRUE(item.isValid()) << "no " << text.toStdString() << " in the districts window";
        // The click only selects the item; Space toggles its tick.
        ClickItem(tree, item, false);
        Key(Qt::Key_Space);
        Press(voc, QStringLiteral("Ok"));
        // The window may be deleted or only hidden after Ok, so either counts as closed.
        WaitFor([&] { return voc.isNull() || !voc->isVisible(); }, QStringLiteral("the districts window to close"));
    }

    QList<QVariantList> AreasOf(const QString &login)
    {
        // Ordered by AreaCd, so comparisons with literal lists such as {3},{7} do not depend on
        // storage order.
        return Sql("SELECT AreaCd FROM USERAREA WHERE UserCd = (SELECT CD FROM USERINFO WHERE UName = ?) "
                   "ORDER BY AreaCd",
                   {login});
    }
};

} // namespace

TEST_F(AcceptanceUsers, TheAdministratorBindsAClerkToADistrictAndFreesHimAgain)
{
    const QString clerk = QStringLiteral("IVANOV");
    // The clerk starts with no USERAREA rows, which the editor shows as "все районы".
    ASSERT_TRUE(AreasOf(clerk).isEmpty());
    // The district's code is read from AREA, so the expected stored row needs no fixed number.
    const qint64 district = SqlValue("SELECT CD FROM AREA WHERE Name = 'Заречный'").toLongLong();
    // Results are collected inside RunLoggedIn and checked after it returns; an ASSERT inside the
    // lambda leaves only the lambda.
    QString bound, reopened, freed;
    QList<QVariantList> stored;
    RunLoggedIn([&] {
        const QPointer<QWidget> accounts = OpenAccounts();
        ASSERT_TRUE(accounts);
        QPointer<QWidget> editor = EditAccount(accounts, clerk);
        ASSERT_TRUE(editor);
        EXPECT_EQ(FieldText(editor, kAreas), QStringLiteral("все районы"));
        TickArea(editor, QStringLiteral("Заречный"));
        bound = FieldText(editor, kAreas);
        Press(editor, QStringLiteral("Ok"));
        ASSERT_TRUE(WaitClosed(kUser));
        // Read right after the editor closed, while the session still runs, so the save happened
        // on Ok.
        stored = AreasOf(clerk);

        // Reopening shows whether the editor reads the binding back from storage.
        editor = EditAccount(accounts, clerk);
        ASSERT_TRUE(editor);
        reopened = FieldText(editor, kAreas);
        // Ticking the root frees the clerk from his single district.
        TickArea(editor, QStringLiteral("все районы"));
        freed = FieldText(editor, kAreas);
        Press(editor, QStringLiteral("Ok"));
        ASSERT_TRUE(WaitClosed(kUser));
        CloseBox(accounts);
        WaitClosed(kAdmin);
    });
    EXPECT_EQ(bound, QStringLiteral("Заречный"));
    EXPECT_EQ(stored, (QList<QVariantList>{{district}}));
    EXPECT_EQ(reopened, QStringLiteral("Заречный"));
    EXPECT_EQ(freed, QStringLiteral("все районы"));
    // Freeing removes every USERAREA row of the clerk.
    EXPECT_TRUE(AreasOf(clerk).isEmpty()) << "no rows: every district";
}

TEST_F(AcceptanceUsers, TheAdministratorsOwnRightsReachTheMainMenuAtOnce)
{
    // Reads the main window's NRep_F7 action on the GUI thread; a missing action counts as
    // disabled.
    const auto formNo7Enabled = [this] {
        return Gui([this] {
            const QAction *item = Client().frmMain->findChild<QAction *>(QStringLiteral("NRep_F7"));
            return item && item->isEnabled();
        });
    };
    bool before = false, after = true;
    RunLoggedIn([&] {
        before = formNo7Enabled();
        const QPointer<QWidget> accounts = OpenAccounts();
        ASSERT_TRUE(accounts);
        // The administrator edits his own account, so the right he removes is one his running
        // session holds.
        const QPointer<QWidget> editor = EditAccount(accounts, QStringLiteral("ADMIN"));
        ASSERT_TRUE(editor);
        const QPointer<QAbstractButton> box = Button(editor, QStringLiteral("Форма №7:"));
        ASSERT_TRUE(box);
        // On its tick box: the row is wider than what a click takes.
        const QPoint tick = Gui([&] {
            QStyleOptionButton option;
            // initFrom gives the style the box's size and state, so the indicator's rectangle is
            // in the box's own coordinates.
            option.initFrom(box);
            return box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box).center();
        });
        Click(box, tick);
        // The tick must be gone after the click; a click off the indicator would leave it set.
        EXPECT_FALSE(Gui([&] { return box->isChecked(); }));
        Press(editor, QStringLiteral("Ok"));
        ASSERT_TRUE(WaitClosed(kUser));
        CloseBox(accounts);
        WaitClosed(kAdmin);
        // Read after the windows closed and without a new login, so a disabled item shows the menu
        // followed the change at once.
        after = formNo7Enabled();
    });
    EXPECT_TRUE(before);
    EXPECT_FALSE(after);
    // The stored USysOpt, masked with 8, must also read zero, so the change reached the database
    // and not only the menu.
    EXPECT_EQ(SqlValue("SELECT USysOpt & 8 FROM USERINFO WHERE UName = 'ADMIN'").toInt(), 0);
}

// The seed's read-only clerk of two districts without identification data
// is an account the editor shows as stored: Ok keeps his type and rights,
// and so does a district added.
TEST_F(AcceptanceUsers, TheSeedsClerkOfTwoDistrictsIsSavedAsStored)
{
    const QString clerk = QStringLiteral("SIDOROV");
    // Re-reads the clerk's type and rights on each call, so each snapshot is compared with the one
    // taken before login.
    const auto account = [&] { return Sql("SELECT UType, USysOpt FROM USERINFO WHERE UName = ?", {clerk}); };
    const QList<QVariantList> stored = account();
    // The seed binds the clerk to districts 3 and 7.
    ASSERT_EQ(AreasOf(clerk), (QList<QVariantList>{{3}, {7}}));
    QList<QVariantList> afterOk, areasAfterOk, afterArea;
    RunLoggedIn([&] {
        const QPointer<QWidget> accounts = OpenAccounts();
        ASSERT_TRUE(accounts);
        QPointer<QWidget> editor = EditAccount(accounts, clerk);
        ASSERT_TRUE(editor);
        // Ok with nothing changed must keep type, rights and districts as stored.
        Press(editor, QStringLiteral("Ok"));
        ASSERT_TRUE(WaitClosed(kUser));
        afterOk = account();
        areasAfterOk = AreasOf(clerk);

        editor = EditAccount(accounts, clerk);
        ASSERT_TRUE(editor);
        TickArea(editor, QStringLiteral("Ленинский"));
        Press(editor, QStringLiteral("Ok"));
        ASSERT_TRUE(WaitClosed(kUser));
        afterArea = account();
        CloseBox(accounts);
        WaitClosed(kAdmin);
    });
    EXPECT_EQ(afterOk, stored);
    EXPECT_EQ(areasAfterOk, (QList<QVariantList>{{3}, {7}}));
    EXPECT_EQ(afterArea, stored);
    // Adding "Ленинский" is expected to store code 2 beside 3 and 7, which sorts first; the old
    // bindings stay.
    EXPECT_EQ(AreasOf(clerk), (QList<QVariantList>{{2}, {3}, {7}}));
}
