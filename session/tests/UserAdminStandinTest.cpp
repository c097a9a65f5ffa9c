// Accounts, connected users and own options against a real stand-in server:
// an administrator and a second client working at the same time.
#include "codec/TZRc6RApi.h"
#include "codec/ZSystem.h"
#include "foundation/ZDataList.h"
#include "foundation/ZEncryptComp.h"
#include "platform/remote/TSocketConnection.h"
#include "session/IVmServer6JDDisp.h"
#include "session/NewWP.h"
#include "session/Options_FB.h"
#include "session/TZSessionServer.h"
#include "session/ZData_User.h"
#include "session/ZUserInfo.h"
#include "session/_DM_UI_FB.h"
#include "testing/StandinSession.h"
#include "testing/TestWait.h"
#include <QLineEdit>

namespace {

// Rights word given to every new account; tests also expect it back from the loaded user info.
constexpr qint32 NewAccountRights = 261500;
const QString FirstPassword = QStringLiteral("Nurse-pass-1");
const QString SecondPassword = QStringLiteral("Nurse-pass-2");

// A second client of the same server with its own connection and session;
// the test's session stays the administrator's.
struct TOtherClient
{
    // Each other client owns its own connection and session, separate from the administrator's.
    std::unique_ptr<TStandinClient> Client = std::make_unique<TStandinClient>();
    IAppServer *Server = nullptr;
    bool Encryption = false;
    qint16 UserCd = 0;

    // Only marks the socket as disconnected and drops the server pointer. The server finds out on
    // its own later, which is why the tests call WaitUntilGone.
    void Disconnect()
    {
        Client->Con.SocketConnection().SetConnected(false);
        Server = nullptr;
    }
};

class UserAdminStandin : public StandinSession
{
protected:
    void SetUp() override
    {
        StandinSession::SetUp();
        // Session() stays the administrator's for the whole test; other users log in through
        // TOtherClient.
        LogIn("ADMIN", "velmora-admin");
    }

    // Logs another client in; false when the server refused.
    bool LogInOther(TOtherClient &client, const QString &user, const QString &password)
    {
        // On refusal the client is disconnected, so it is not left holding a server.
        if (StandinSession::LogInOther(*client.Client, user, password) != lcOk) {
            client.Disconnect();
            return false;
        }
        TZSession &session = client.Client->Session;
        client.Server = client.Client->Server();
        session.AppServer = client.Server;
        // Encryption and user code are copied from the login because LoadUserInfo needs them.
        client.Encryption = session.IsDataEncryption;
        client.UserCd = qint16(session.WorkUserCD);
        return true;
    }

    // The account's rights as the client loads them at start.
    std::unique_ptr<TZUserInfo> LoadUserInfo(TOtherClient &client)
    {
        // The user info is built over this module's data sets. The module is kept in modules for
        // the rest of the test rather than being destroyed when the function returns.
        auto dm = std::make_unique<T_dmUI>(client.Client->Session.Cipher, client.Encryption);
        auto info = std::make_unique<TZUserInfo>(dm->CDS_Users(), "Provider_Users", dm->CDS_User(), "Provider_User",
                                                 dm->CDS_UserArea(), "Provider_UserArea", dm->CDS_UserOpt(),
                                                 "Provider_UserOpt", client.Server);
        // The area and admin flags are passed as false whatever the login reported.
        EXPECT_TRUE(info->Load(client.UserCd, false, false));
        modules.push_back(std::move(dm));
        return info;
    }

    // Status 0 means the list was filled. Items are cast to TZData_User_Ext because the callers
    // build the list with that class. The pointers belong to the list and hold only while it lives
    // and until its next fill.
    QList<std::pair<QString, TZData_User_Ext *>> Connected(TZDataList &list)
    {
        QString text;
        EXPECT_EQ(ZUsers_GetState(Session(), list, text), 0) << text.toStdString();
        QList<std::pair<QString, TZData_User_Ext *>> users;
        for (qsizetype i = 0; i < list.Count(); ++i) {
            auto *user = static_cast<TZData_User_Ext *>(list.Items(i));
            users.append({user->UserName(), user});
        }
        return users;
    }

    // The server notices a dropped connection on its own time: waits,
    // bounded, until the login is no longer listed.
    void WaitUntilGone(const QString &login)
    {
        // A new list for each poll, so every check sees the server's current state.
        const auto gone = [&] {
            TZDataList list(ZDataClass<TZData_User_Ext>());
            for (const auto &[name, user] : Connected(list))
                if (name == login)
                    return false;
            return true;
        };
        VmTest::WaitFor(gone, login + QStringLiteral(" gone from the connected users"));
    }

    TZUserAccount NewAccount() const
    {
        TZUserAccount account;
        account.UType = 10;
        account.USysOpt = NewAccountRights;
        // Areas {0} means all districts; the district test shows such a user is not held.
        account.Areas = {0};
        account.UFIO = QStringLiteral("ПЕТРОВА АННА");
        account.UName = QStringLiteral("NURSE");
        account.Password = FirstPassword;
        return account;
    }

    void ExpectNoPasswordShown()
    {
        // Checks both the server's output and every message shown for either password.
        const QByteArray output = standin->Output();
        for (const QString &password : {FirstPassword, SecondPassword}) {
            EXPECT_FALSE(output.contains(password.toUtf8()));
            for (const TZMessageRequest &box : sink.Shown())
                EXPECT_FALSE(box.Text.contains(password));
        }
    }

    std::vector<std::unique_ptr<T_dmUI>> modules;
};

TEST_F(UserAdminStandin, AdministratorCreatesChangesAndDeletesAnAccount)
{
    TZUserAccount account = NewAccount();
    QString text;
    qint16 newCd = 0;
    // The new code must be above SIDOROV's seed code 5.
    ASSERT_EQ(ZUser_Add(Session(), account, 50, 1, false, newCd, text), 0) << text.toStdString();
    EXPECT_GT(newCd, 5);
    account.UserCD = newCd;

    TOtherClient nurse;
    // The login is typed in lower case while the account name is NURSE, and the server still
    // accepts it.
    ASSERT_TRUE(LogInOther(nurse, "nurse", FirstPassword));
    EXPECT_EQ(nurse.UserCd, newCd);
    EXPECT_EQ(LoadUserInfo(nurse)->USysOpt(), NewAccountRights);

    // Not while the user works; the server says so.
    account.USysOpt = NewAccountRights | 1 << soReadOnly;
    account.Password.clear();
    // Both the save and the delete are refused with ZUser_Active while NURSE is connected.
    EXPECT_EQ(ZUser_Save(Session(), account, text), ZUser_Active);
    EXPECT_EQ(ZUser_Delete(Session(), newCd, account.UName, text), ZUser_Active);

    nurse.Disconnect();
    // The server has to drop the connection first; otherwise the next save would be refused as
    // active again.
    WaitUntilGone("NURSE");
    EXPECT_EQ(ZUser_Save(Session(), account, text), 0) << text.toStdString();

    // The old password still opens the account; the new rights load.
    TOtherClient again;
    ASSERT_TRUE(LogInOther(again, "NURSE", FirstPassword));
    auto info = LoadUserInfo(again);
    EXPECT_TRUE(info->UReadOnly());
    EXPECT_EQ(info->UFIO, QStringLiteral("ПЕТРОВА АННА"));
    again.Disconnect();
    WaitUntilGone("NURSE");

    // A login never changes, and the account list knows the code.
    TZUserAccount renamed = account;
    renamed.UName = QStringLiteral("OTHER");
    // Same code under another login: the server answers ZVmSr_Error.
    EXPECT_EQ(ZUser_Save(Session(), renamed, text), ZVmSr_Error);
    EXPECT_EQ(ZUser_Delete(Session(), newCd, account.UName, text), 0) << text.toStdString();
    TOtherClient gone;
    // After the delete the old login and password no longer get in.
    EXPECT_FALSE(LogInOther(gone, "NURSE", FirstPassword));
    ExpectNoPasswordShown();
}

// Whatever type and rights a packet sends, an outside system's user is
// stored as the editor makes him: a viewer, read only, editing no
// reference, with no report, query, "Пациенты" section, identification
// data, automatic update or federal-server right; an administrator never
// has the outside system's right, and other accounts keep what was sent.
TEST_F(UserAdminStandin, OutsideSystemAccountsAreStoredAsViewersWhateverThePacketSays)
{
    // Bits 20, 18 and 25, used under the test's own names. Stored values are compared as
    // "UType:USysOpt" strings.
    constexpr quint32 Outside = 1u << 20, Federal = 1u << 18, Bind = 1u << 25;
    // Builds a rights word with one bit set for each listed bit number.
    const auto bits = [](std::initializer_list<int> ABits) {
        quint32 word = 0;
        for (const int bit : ABits)
            word |= 1u << bit;
        return word;
    };
    struct TCase
    {
        const char *Login;
        qint16 UType;
        quint32 Sent;
        QString Stored;
    };
    const quint32 everything =
        NewAccountRights | bits({soCanEditRU, soRep_OLAP, soRep_QL_Ext, soAvtoUpdate, soCanOnlyAddToRU});
    // OUTSIDE keeps only read-only, encryption, 20, the two patient bits and 25, and is stored as
    // type 20. BOTH loses the Federal bit. CHIEF, type 30, loses the Outside bit. CLERK keeps what
    // was sent.
    const TCase added[] = {
        {"OUTSIDE", 10, everything | Outside | Bind,
         QStringLiteral("20:%1").arg(bits({soReadOnly, soEncryption, 20, soPatients, soPatients_ID, 25}))},
        {"BOTH", 20, bits({soCanEditRU, soRep_F7}) | Outside | Federal,
         QStringLiteral("20:%1").arg(bits({soReadOnly, 20, soPatients, soPatients_ID}))},
        {"CHIEF", 30, NewAccountRights | Outside, QStringLiteral("30:%1").arg(NewAccountRights)},
        {"CLERK", 10, everything, QStringLiteral("10:%1").arg(everything)},
    };
    QString text;
    qint16 clerkCd = 0;
    for (const TCase &c : added) {
        SCOPED_TRACE(c.Login);
        TZUserAccount account = NewAccount();
        account.UName = QString::fromLatin1(c.Login);
        account.UType = c.UType;
        account.USysOpt = qint32(c.Sent);
        // clerkCd is overwritten on each pass, so after the loop it holds the code of CLERK, the
        // last case.
        ASSERT_EQ(ZUser_Add(Session(), account, 50, 1, false, clerkCd, text), 0) << text.toStdString();
        // Reads the stored row from the server's database directly, not through a client call.
        EXPECT_EQ(standin
                      ->Stored(QStringLiteral("SELECT UType || ':' || USysOpt FROM USERINFO WHERE UName = ?"),
                               {account.UName})
                      .toString(),
                  c.Stored);
    }

    // A change that gives the clerk the right makes a viewer of him too.
    TZUserAccount clerk = NewAccount();
    clerk.UserCD = clerkCd;
    clerk.UName = QStringLiteral("CLERK");
    clerk.USysOpt = qint32(everything | Outside);
    clerk.Password.clear();
    ASSERT_EQ(ZUser_Save(Session(), clerk, text), 0) << text.toStdString();
    EXPECT_EQ(standin->Stored(QStringLiteral("SELECT UType || ':' || USysOpt FROM USERINFO WHERE CD = ?"), {clerkCd})
                  .toString(),
              QStringLiteral("20:%1").arg(bits({soReadOnly, soEncryption, 20, soPatients, soPatients_ID})));
}

TEST_F(UserAdminStandin, ServerRefusesAdministrationToOrdinaryUsers)
{
    TOtherClient ivanov;
    ASSERT_TRUE(LogInOther(ivanov, "IVANOV", "ivanov-2026"));
    QString text;
    qint16 newCd = 0;
    EXPECT_EQ(ZUser_Add(ivanov.Client->Session, NewAccount(), 50, 1, false, newCd, text), ZVmSr_Error);
    EXPECT_FALSE(text.isEmpty());

    TZUserAccount petrov = NewAccount();
    petrov.UserCD = 3;
    petrov.UName = QStringLiteral("PETROV");
    // -1 sets every rights bit.
    petrov.USysOpt = -1;
    EXPECT_EQ(ZUser_Save(ivanov.Client->Session, petrov, text), ZVmSr_Error);
    EXPECT_EQ(ZUser_Delete(ivanov.Client->Session, 3, QStringLiteral("PETROV"), text), ZVmSr_Error);
    EXPECT_EQ(ZUser_Close(ivanov.Server, -1, QString(), text), ZVmSr_Error);
    TZDataList list(ZDataClass<TZData_User_Ext>());
    EXPECT_EQ(ZUsers_GetState(ivanov.Client->Session, list, text), ZVmSr_Error);
    // Another account's districts are not his to read.
    TClientDataSet areas;
    areas.SetRemoteServer(ivanov.Server);
    areas.SetProviderName("Provider_UserArea");
    QList<qint32> codes;
    // Reading district rows of account 5, SIDOROV, must fail for IVANOV.
    EXPECT_FALSE(ZUserArea_Read(ivanov.Server, 5, &areas, codes));

    // Nothing changed: PETROV still logs in with his rights.
    TOtherClient petrovClient;
    ASSERT_TRUE(LogInOther(petrovClient, "PETROV", "qzv80461"));
    // 137100792 is PETROV's seed rights word, unchanged by the refused save.
    EXPECT_EQ(LoadUserInfo(petrovClient)->USysOpt(), 137100792);
}

TEST_F(UserAdminStandin, ConnectedUsersAreListedAndAClosedSessionEnds)
{
    TOtherClient ivanov;
    ASSERT_TRUE(LogInOther(ivanov, "IVANOV", "ivanov-2026"));
    TZDataList list(ZDataClass<TZData_User_Ext>());
    const auto users = Connected(list);
    // Only the administrator and IVANOV are connected. They are keyed by name because the order of
    // the list is not checked.
    ASSERT_EQ(users.size(), 2);
    QHash<QString, TZData_User_Ext *> byName;
    for (const auto &[name, user] : users)
        byName.insert(name, user);
    ASSERT_TRUE(byName.contains("ADMIN") && byName.contains("IVANOV"));
    EXPECT_EQ(byName["ADMIN"]->UserCd(), 1);
    EXPECT_EQ(byName["IVANOV"]->UserCd(), 2);
    EXPECT_EQ(byName["IVANOV"]->GetUserState(), usActive);
    // UserIndex, not the user code, is what ZUser_Close takes to choose a session.
    EXPECT_NE(byName["IVANOV"]->UserIndex(), byName["ADMIN"]->UserIndex());

    // The main administrator's session cannot be closed.
    QString text;
    EXPECT_NE(ZUser_Close(Session().AppServer, byName["ADMIN"]->UserIndex(), QString(), text), 0);
    // The close text is stored with the session and must come back in CloseMsg.
    ASSERT_EQ(ZUser_Close(Session().AppServer, byName["IVANOV"]->UserIndex(), QStringLiteral("Обновление"), text), 0);

    const auto after = Connected(list);
    for (const auto &[name, user] : after)
        if (name == "IVANOV") {
            EXPECT_EQ(user->GetUserState(), usClosed);
            EXPECT_TRUE(user->CloseMsg().contains(QStringLiteral("Обновление")));
        }
    // The closed session's next call answers 8.
    QVariantList args{qint32(2)};
    ivanov.Server->Call(ZDisp::CheckSession, args);
    EXPECT_EQ(ZDispOut(args, ZArg::CheckSession::Code).toInt(), 8);
    // Through the session's server, as the program calls: the end.
    TZSessionServer ended(*ivanov.Server, [] { return qint32(2); });
    EXPECT_THROW(ZUser_Close(&ended, -1, QString(), text), EZRuntimeError_VmSrTerminate);
}

// The login tells a user held to his districts from one with all of them,
// for the seed's accounts and for an account whose districts the
// administrator changes between two logins.
TEST_F(UserAdminStandin, TheLoginSaysWhetherTheUserIsHeldToHisDistricts)
{
    // Logs in, reads IsUserArea, then disconnects and waits until the login is gone, so the next
    // login of the same user starts with no live connection.
    const auto heldAtLogin = [&](const QString &user, const QString &password) {
        TOtherClient client;
        EXPECT_TRUE(LogInOther(client, user, password)) << user.toStdString();
        const bool held = client.Client->Session.IsUserArea;
        client.Disconnect();
        // Connected users are listed in upper case, so the wait compares against the upper-case
        // login.
        WaitUntilGone(user.toUpper());
        return held;
    };
    EXPECT_TRUE(heldAtLogin("SIDOROV", "sidorov-2026")) << "districts 3 and 7";
    EXPECT_FALSE(heldAtLogin("IVANOV", "ivanov-2026")) << "no district row";

    TZUserAccount account = NewAccount();
    QString text;
    qint16 newCd = 0;
    ASSERT_EQ(ZUser_Add(Session(), account, 50, 1, false, newCd, text), 0) << text.toStdString();
    account.UserCD = newCd;
    account.Password.clear();
    const struct
    {
        const char *Districts;
        QList<qint32> Areas;
        bool Held;
    } cases[] = {
        {"all districts", {0}, false}, {"one district", {3}, true},         {"two districts", {3, 7}, true},
        {"all again", {0}, false},     {"a 0 among others", {0, 3}, false}, {"none sent", {}, false},
    };
    for (const auto &c : cases) {
        account.Areas = c.Areas;
        // Each save has to succeed so that the following login sees the new districts.
        ASSERT_EQ(ZUser_Save(Session(), account, text), 0) << c.Districts << ": " << text.toStdString();
        EXPECT_EQ(heldAtLogin("NURSE", FirstPassword), c.Held) << c.Districts;
    }
}

TEST_F(UserAdminStandin, UserChangesOwnPasswordAndLogsInWithIt)
{
    TZUserAccount account = NewAccount();
    QString text;
    qint16 newCd = 0;
    ASSERT_EQ(ZUser_Add(Session(), account, 50, 1, false, newCd, text), 0) << text.toStdString();

    TOtherClient nurse;
    ASSERT_TRUE(LogInOther(nurse, "NURSE", FirstPassword));
    auto info = LoadUserInfo(nurse);
    TfrmNewPW newPW;
    // The options dialog gets the new-password form, which Load then fills from the dialog's
    // password field.
    TfrmOptions options(info.get(), nurse.Client->Session, &newPW);
    options.Load();
    newPW.Load(options.Edit_UPassword);
    newPW.Edit_Password->setText(SecondPassword);
    newPW.Edit_Confirm->setText(SecondPassword);
    ASSERT_TRUE(newPW.ZOk());
    // The test expects accepting the dialog, after ZOk passed, to store the second password on the
    // server without showing any message.
    options.done(QDialog::Accepted);
    EXPECT_TRUE(sink.Shown().isEmpty());
    nurse.Disconnect();
    WaitUntilGone("NURSE");

    TOtherClient old;
    // After the change the first password is refused and the second one is accepted.
    EXPECT_FALSE(LogInOther(old, "NURSE", FirstPassword));
    TOtherClient renewed;
    EXPECT_TRUE(LogInOther(renewed, "NURSE", SecondPassword));
    ExpectNoPasswordShown();
}

} // namespace
