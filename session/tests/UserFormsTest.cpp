// The users forms offscreen over a scripted server: connected-user records
// and their states, the password dialog, the account editor's rules, the
// accounts list, the own options and the connected-users window.
#include "codec/TZRc6RApi.h"
#include "codec/TZRsaApi.h"
#include "foundation/TZCheckedVocTree.h"
#include "foundation/TZComboBox.h"
#include "foundation/ZDBGrid.h"
#include "foundation/ZDialogs.h"
#include "foundation/ZEncryptComp.h"
#include "platform/core/TZVarArray.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/remote/DispSignatures.h"
#include "platform/remote/IAppServer.h"
#include "session/Admin_FB.h"
#include "session/NewWP.h"
#include "session/Options_FB.h"
#include "session/T_dmCON.h"
#include "session/UserState.h"
#include "session/User_FB.h"
#include "session/ZData_User.h"
#include "session/ZUserInfo.h"
#include "testing/GridFit.h"
#include "testing/VocTestHelpers.h"
#include "testing/WindowFit.h"
#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Line break pair used by two-line messages; the expected texts below join their halves with it.
const QString CRLF = QStringLiteral("\r\n");
// One second as a fraction of a day, since the record times are day counts: 3600 * Second is one
// hour, which is why a record made by Record shows a total time of 1:00:00.
constexpr double Second = 1.0 / 86400.0;

// A scripted server and the session that reaches it.
class TScriptServer : public IAppServer
{
public:
    using THandler = std::function<void(QVariantList &args)>;
    // The session's server pointer is set to this object, so every form built on Session reaches
    // Call and GetRecords here; it also gets the process-wide key pair from Keys.
    TScriptServer()
    {
        Session.AppServer = this;
        Session.RsaKeys = Keys();
    }
    // Appends each dispatch id to Calls before anything else, so the order is kept even when a
    // handler throws. Arguments are brought to the declared signature and must report no problems.
    // Then the scripted handler, if there is one, edits args in place to set out-arguments. Only
    // GetKeyPrefix returns a value; every other call returns an empty QVariant.
    QVariant Call(qint32 dispId, QVariantList &args) override
    {
        Calls.append(dispId);
        // As the transport does: declared types, out-arguments appended.
        if (const TZDispSignature *sig = ZFindDispSignature(dispId)) {
            EXPECT_TRUE(ZPrepareDispArgs(*sig, args).isEmpty()) << dispId;
        }
        if (Handlers.contains(dispId))
            Handlers[dispId](args);
        return dispId == ZDisp::GetKeyPrefix ? Prefix() : QVariant();
    }
    // The process makes one key pair, so that secrets can be enciphered.
    static const TZRsaApi &Keys()
    {
        // A function-local static, so the key pair is started once for the whole process and
        // shared by every session, however many servers are built.
        static const TZRsaApi keys = [] {
            TZRsaApi made;
            made.Start();
            return made;
        }();
        return keys;
    }
    // A one-time prefix as the server sends it.
    static QVariant Prefix()
    {
        // The prefix is the string's UTF-16 bytes, two per character, then Base64: "PREFIX" goes
        // out as 12 bytes before encoding.
        const QString prefix = QStringLiteral("PREFIX");
        return QByteArray(reinterpret_cast<const char *>(prefix.utf16()), prefix.size() * 2).toBase64();
    }
    // Marks each records fetch with -1 in Calls, which is how the expected call lists show where a
    // dataset opened. An unknown provider name gets a default-constructed packet from
    // QHash::value.
    QByteArray GetRecords(const QString &providerName, qint32, bool) override
    {
        Calls.append(-1);
        return Packets.value(providerName).Encode();
    }
    // Dispatch ids in call order, with -1 for each records fetch.
    QList<qint32> Calls;
    // Per dispatch id, the code that fills out-arguments or throws; ids without a handler get
    // nothing set.
    QHash<qint32, THandler> Handlers;
    // Packets by provider name, served by GetRecords.
    QHash<QString, TDataPacket> Packets;
    TZSession Session;
};

// Builds a record on the heap with the start time one hour before the server time and no close
// message; the caller owns it until StreamOf takes it.
TZData_User_Ext *Record(const QString &name, qint16 cd, qint32 index, double server, double timer, bool using_ = true,
                        bool closed = false)
{
    auto *user = new TZData_User_Ext;
    user->Load(name, cd, index, server, server - 3600 * Second, timer, using_, closed, QString());
    return user;
}

// Each record passes to the list through unique_ptr, so the list deletes it and the caller's
// pointers must not be used or deleted afterwards.
QByteArray StreamOf(const QList<TZData_User_Ext *> &users)
{
    TZDataList list(ZDataClass<TZData_User_Ext>());
    for (TZData_User_Ext *user : users)
        list.Add(std::unique_ptr<TZData>(user));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    list.SaveToStream(buffer);
    return bytes;
}

TEST(ConnectedUserRecord, StreamsItsNineValuesAndReadsThemBack)
{
    TZData_User_Ext user;
    // Not using and closed at once, so the text gets both marks checked below.
    user.Load("IVANOV", 2, 70000, 46000.5, 46000.25, 46000.49, false, true, QStringLiteral("Обновление"));
    const QByteArray bytes = StreamOf({Record("A", 1, 1, 46000, 46000), Record("B", 2, 2, 46000, 46000)});
    // QBuffer takes a non-const pointer; opened read-only, it leaves bytes unchanged.
    QBuffer in(const_cast<QByteArray *>(&bytes));
    in.open(QIODevice::ReadOnly);
    TZDataList list(ZDataClass<TZData_User_Ext>());
    list.LoadFromStream(in);
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(static_cast<TZData_User_Ext *>(list.Items(1))->UserName(), "B");

    QByteArray one;
    QBuffer out(&one);
    out.open(QIODevice::WriteOnly);
    TZTypedWriter writer(out);
    user.SaveToStream(writer);
    // Closing and reopening read-only rewinds the buffer, so the reader starts at the first byte
    // written.
    out.close();
    out.open(QIODevice::ReadOnly);
    TZTypedReader reader(out);
    TZData_User_Ext back;
    back.LoadFromStream(reader);
    EXPECT_EQ(back.UserName(), "IVANOV");
    EXPECT_EQ(back.UserCd(), 2);
    EXPECT_EQ(back.UserIndex(), 70000);
    EXPECT_EQ(back.ServerTime(), 46000.5);
    EXPECT_EQ(back.StartTime(), 46000.25);
    EXPECT_EQ(back.TimerTime(), 46000.49);
    EXPECT_FALSE(back.IsUsing());
    EXPECT_TRUE(back.IsClose());
    EXPECT_EQ(back.CloseMsg(), QStringLiteral("Обновление"));
    EXPECT_TRUE(back.GetDataAsText().endsWith(QStringLiteral(" (перезапущен!) (закрыт!)")));

    // A truncated stream raises and leaves the list empty.
    QByteArray cut = bytes.left(bytes.size() - 3);
    QBuffer broken(&cut);
    broken.open(QIODevice::ReadOnly);
    EXPECT_THROW(list.LoadFromStream(broken), std::exception);
    EXPECT_EQ(list.Count(), 0);
}

TEST(ConnectedUserRecord, StateCodesInTheirOrder)
{
    const double server = 46000.5;
    // One millisecond in day units.
    const double ms = Second / 1000;
    // The cases follow precedence. A zero code gives no data even when closed and not using. A
    // record not using is restarted even when closed. A using, closed record is closed. Only an
    // open, using record is judged by its timer: active within 375000 ms of the server time on
    // either side, and without connection one millisecond beyond.
    struct Case
    {
        qint16 Cd;
        double Timer;
        bool Using, Closed;
        qint16 State;
    } cases[] = {
        {0, server, false, true, usNoData},
        {2, server, false, true, usRestarted},
        {2, server, true, true, usClosed},
        {2, server - 375000 * ms, true, false, usActive},
        {2, server - 375001 * ms, true, false, usNoConnection},
        {2, server + 375001 * ms, true, false, usNoConnection},
        {2, server + 375000 * ms, true, false, usActive},
    };
    for (const Case &c : cases) {
        // The unique_ptr deletes each record, since nothing else takes it.
        std::unique_ptr<TZData_User_Ext> user(Record("U", c.Cd, 1, server, c.Timer, c.Using, c.Closed));
        // The message gives the code and the timer offset in milliseconds, so a failing case names
        // itself.
        EXPECT_EQ(user->GetUserState(), c.State) << c.Cd << " " << (c.Timer - server) / ms;
    }
    EXPECT_EQ(ZUserStateText(usNoConnection), QStringLiteral("нет связи"));
    // A code outside the listed states gets the no-data text.
    EXPECT_EQ(ZUserStateText(9), QStringLiteral("нет данных"));
}

TEST(NewPasswordDialog, RefusesEmptyOrDifferentEntriesAndHandsOverAConfirmedOne)
{
    // Messages shown during the test collect here in order; Script supplies the answers to
    // questions.
    TZRecordingMessageSink sink;
    QLineEdit receiver;
    // Hidden, so that a successful hand-over can be seen making it visible again.
    receiver.setVisible(false);
    TfrmNewPW dialog;
    dialog.Load(&receiver);
    struct Case
    {
        QString First, Second, Message;
    } cases[] = {
        {"", "x", "Не введен пароль!"},
        {"x", "", "Не введено подтверждение пароля!"},
        {"abc", "abd", "Пароль не совпадает с подверждением пароля!"},
    };
    // Each refusal shows exactly one message and leaves the receiving edit untouched.
    for (const Case &c : cases) {
        sink.Clear();
        dialog.Edit_Password->setText(c.First);
        dialog.Edit_Confirm->setText(c.Second);
        EXPECT_FALSE(dialog.ZOk());
        ASSERT_EQ(sink.Shown().size(), 1);
        EXPECT_EQ(sink.Shown()[0].Text, c.Message);
        EXPECT_TRUE(receiver.text().isEmpty());
    }
    // The last case was a mismatch, after which the password edit is cleared.
    EXPECT_TRUE(dialog.Edit_Password->text().isEmpty()); // cleared after a mismatch
    dialog.Edit_Password->setText("s3cret");
    dialog.Edit_Confirm->setText("s3cret");
    EXPECT_TRUE(dialog.ZOk());
    EXPECT_EQ(receiver.text(), "s3cret");
    EXPECT_FALSE(receiver.isHidden());

    // Without a receiving edit the password is handed over as a value only.
    dialog.Load(nullptr);
    // A fresh Load clears the previous value.
    EXPECT_TRUE(dialog.Password().isEmpty());
    dialog.Edit_Password->setText("n3w");
    dialog.Edit_Confirm->setText("n3w");
    EXPECT_TRUE(dialog.ZOk());
    EXPECT_EQ(dialog.Password(), "n3w");
    // The earlier receiver keeps what it was given.
    EXPECT_EQ(receiver.text(), "s3cret");
}

TEST(UserEditorKeys, FullNameTakesCyrillicCapitalsAndLoginLatinCapitals)
{
    struct Case
    {
        QChar In;
        bool Empty;
        bool Fio;
        bool Ok;
        QChar Out;
    } cases[] = {
        {QChar(u'а'), true, true, true, QChar(u'А')},
        {QChar(u'ё'), false, true, true, QChar(u'Ё')},
        {' ', true, true, false, ' '},
        {' ', false, true, true, ' '},
        {'-', true, true, true, '-'},
        {'A', false, true, false, 'A'},
        {'1', false, true, false, '1'},
        {'a', true, false, true, 'A'},
        {'7', true, false, true, '7'},
        {'_', true, false, true, '_'},
        {' ', false, false, false, ' '},
        {QChar(u'ж'), false, false, false, QChar(u'ж')},
        {'-', false, false, false, '-'},
    };
    for (const Case &c : cases) {
        QChar key = c.In;
        // The Empty flag only matters for the full-name filter, where it refuses a leading space
        // but lets a hyphen through. The login filter takes the key alone. An accepted key may be
        // rewritten in place, as 'а' to 'А' or 'a' to 'A'.
        const bool ok = c.Fio ? ZFilterFIOKey(key, c.Empty) : ZFilterLoginKey(key);
        EXPECT_EQ(ok, c.Ok) << QString(c.In).toStdString();
        // Out is checked only for accepted keys.
        if (ok) {
            EXPECT_EQ(key, c.Out);
        }
    }
}

class UserEditor : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The accounts set holds one account, code 6, of type 10; the user-area packet gives it
        // district 3, which the edit tests read back.
        users.AddField("CD", ftSmallint);
        users.AddField("UType", ftSmallint);
        users.AddField("USysOpt", ftInteger);
        users.AddField("UFIO", ftString, 38);
        users.AddField("UName", ftString, 31);
        users.CreateDataSet();
        users.InsertRecord({6, 10, 0x3FD7C, QStringLiteral("ПЕТРОВА"), "NURSE"});
        area.SetRemoteServer(&server);
        area.SetProviderName("Provider_UserArea");
        server.Packets["Provider_UserArea"] = {{{"UserCd", ftSmallint}, {"AreaCd", ftSmallint}}, {{6, 3}}};
        // The current user is an administrator, type 30, with code 1, so it is not the edited
        // account.
        current.UType = 30;
        current.CD = 1;
        // The districts vocabulary as the users' function loads it.
        TZVocNode *all = addItem(districts, nullptr, 0, "");
        for (const auto &[node, text] : {std::pair{all, "все районы"},
                                         {addItem(districts, all, 3, ""), "Заречный"},
                                         {addItem(districts, all, 7, ""), "Северный"}})
            node->Data()->Text = AnsiFromUnicode(QString::fromUtf8(text));
        districts.MakeQuickItems();
        districts.SetZVocMode(vmFullChoiceNoChildren);
        districts.SetFormOwner(&host);
        // Both type combos list the same three types, so index 0 is 10, index 1 is 20 and index 2
        // is 30 in the tests.
        for (TZComboBox *types : {editor.ZComboBox_UType, editor.ZComboBox_UType_Short}) {
            types->AddItem("Пользователь", 10);
            types->AddItem("Просмотр", 20);
            types->AddItem("Администратор", 30);
        }
    }

    // Declared before the sets, the info and the editor, which take its address or session, so it
    // is built first and destroyed last.
    TScriptServer server;
    TClientDataSet users, area, cdsA, cdsB, cdsC, cdsD;
    TZUserInfo current{&cdsA, "a", &cdsB, "b", &cdsC, "c", &cdsD, "d", &server};
    TZRecordingMessageSink sink;
    TZCheckedVocTree districts;
    TFakeVocHost host;
    // Declared last, so everything it is given already exists when it is built.
    TfrmUser editor{server.Session, &users, &area, &districts, &current, 50, nullptr};
};

TEST_F(UserEditor, FitsTheScreenWithItsRightsScrollingInEveryMode)
{
    // Each mode is loaded and shown in turn; SCOPED_TRACE names the mode on failure.
    for (const TZMode mode : {mdADD, mdEDIT, mdVIEW}) {
        SCOPED_TRACE(int(mode));
        editor.Load(mode);
        editor.show();
        EXPECT_TRUE(ZWindowFitProblems(&editor).isEmpty()) << ZWindowFitProblems(&editor).join("; ").toStdString();
        // The rights below the fold are reached by scrolling, in view mode too.
        auto *scroll = editor.findChild<QScrollArea *>();
        ASSERT_NE(scroll, nullptr);
        EXPECT_TRUE(scroll->isEnabled());
        // The content is taller than the viewport, so the rights can only be reached by scrolling.
        EXPECT_GT(scroll->widget()->height(), scroll->viewport()->height());
        editor.hide();
    }
}

TEST_F(UserEditor, NewAccountStartsWithDefaultRightsAndIsValidatedInOrder)
{
    editor.Load(mdADD);
    EXPECT_EQ(editor.windowTitle(), QStringLiteral("ПОЛЬЗОВАТЕЛЬ (новый)"));
    // Index 0 is the ordinary user type, 10.
    editor.ZComboBox_UType->setCurrentIndex(0);
    EXPECT_EQ(editor.PackRights(), TfrmUser::NewAccountRights);
    EXPECT_TRUE(editor.Edit_UserName->isEnabled());

    // Clearing the type and districts leaves every required field empty.
    editor.ZComboBox_UType->setCurrentIndex(-1);
    editor.SetAreas({});
    const QString head = QStringLiteral("Не заполнена графа ");
    // Each step fills the field that the matching expected message names.
    const QList<std::function<void()>> steps = {
        [&] { editor.Edit_UFIO->setText(QStringLiteral("ИВАНОВА")); },
        [&] { editor.Edit_UserName->setText("NURSE2"); },
        [&] { editor.ZComboBox_UType->setCurrentIndex(0); },
        [&] { editor.Edit_Password->setText("pw"); },
        [&] { editor.SetAreas({0}); },
    };
    const QStringList expected = {head + "\"Фамилия, Имя, Отчество\"!", head + "\"Имя пользователя (логин)\"!",
                                  head + "\"Тип\"!", head + "\"Пароль\"!",
                                  head + "\"Районы (доступные)\"!" + CRLF
                                      + "Если пользователю доступны все районы, то выберите \"все районы\""};
    // Validation stops at the first empty field and shows one message. The loop then fills that
    // field, so the five messages must come in exactly this order.
    for (int i = 0; i < expected.size(); ++i) {
        sink.Clear();
        EXPECT_FALSE(editor.ZValidate());
        ASSERT_EQ(sink.Shown().size(), 1);
        EXPECT_EQ(sink.Shown()[0].Text, expected[i]);
        steps[i]();
    }
    // All five fields filled, validation passes.
    EXPECT_TRUE(editor.ZValidate());
}

// A required field found empty while the rights are scrolled into view:
// the check brings the field into sight with the focus.
TEST_F(UserEditor, AnEmptyRequiredFieldIsScrolledIntoViewWithTheFocus)
{
    editor.Load(mdADD);
    editor.show();
    // Made active so that the validation's focus change lands on the editor.
    QApplication::setActiveWindow(&editor);
    auto *scroll = editor.findChild<QScrollArea *>();
    ASSERT_NE(scroll, nullptr);
    // The rows scroll; a field is in view when the viewport shows its height.
    const auto inView = [scroll](const QWidget *field) {
        const int top = field->mapTo(scroll->viewport(), QPoint()).y();
        return top >= 0 && top + field->height() <= scroll->viewport()->height();
    };
    // With the full name filled, the login is the first empty field.
    editor.Edit_UFIO->setText(QStringLiteral("ИВАНОВА"));
    // Scrolling to the end moves the login out of the viewport, as the assert confirms.
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    ASSERT_FALSE(inView(editor.Edit_UserName));

    EXPECT_FALSE(editor.ZValidate());
    ASSERT_EQ(sink.Shown().size(), 1);
    EXPECT_EQ(sink.Shown()[0].Text, QStringLiteral("Не заполнена графа \"Имя пользователя (логин)\"!"));
    EXPECT_EQ(editor.focusWidget(), editor.Edit_UserName);
    EXPECT_TRUE(inView(editor.Edit_UserName));
}

TEST_F(UserEditor, RightsFollowTypeReadOnlyOutsideRightsAndDistricts)
{
    editor.Load(mdADD);
    editor.ZComboBox_UType->setCurrentIndex(0);
    QCheckBox *readOnly = editor.RightBox(soReadOnly);
    QCheckBox *editRU = editor.RightBox(soCanEditRU);
    QCheckBox *onlyAdd = editor.RightBox(soCanOnlyAddToRU);
    QCheckBox *patients = editor.RightBox(soPatients);
    // Checking edit, then only-add, then taking edit away clears only-add with it.
    editRU->setChecked(true);
    onlyAdd->setChecked(true);
    editRU->setChecked(false);
    EXPECT_FALSE(onlyAdd->isChecked());
    // Read-only locks the edit box; clearing it unlocks the box again.
    readOnly->setChecked(true);
    EXPECT_FALSE(editRU->isEnabled());
    readOnly->setChecked(false);
    EXPECT_TRUE(editRU->isEnabled());
    // For an ordinary user this right shows checked and cannot be changed.
    EXPECT_TRUE(patients->isChecked());
    EXPECT_FALSE(patients->isEnabled());

    editor.ZComboBox_UType->setCurrentIndex(1); // viewer
    // A viewer is forced read-only.
    EXPECT_TRUE(readOnly->isChecked());
    EXPECT_FALSE(readOnly->isEnabled());
    EXPECT_FALSE(patients->isChecked());
    // The box shows unchecked, but its bit is set in the packed rights.
    EXPECT_TRUE(editor.PackRights() & (1 << soPatients)); // stored inverted

    editor.ZComboBox_UType->setCurrentIndex(0);
    editor.RightBox(soRep_OLAP)->setChecked(true);
    // Named districts rather than all of them take away the OLAP right and lock its box; choosing
    // all districts (0) unlocks it.
    editor.SetAreas({3, 7});
    EXPECT_FALSE(editor.RightBox(soRep_OLAP)->isChecked());
    EXPECT_FALSE(editor.RightBox(soRep_OLAP)->isEnabled());
    editor.SetAreas({0});
    EXPECT_TRUE(editor.RightBox(soRep_OLAP)->isEnabled());

    // Checking this right switches the type to 20 and forces read-only.
    editor.RightBox(20)->setChecked(true); // user of an outside system
    EXPECT_EQ(editor.SelectedUType(), 20);
    EXPECT_TRUE(readOnly->isChecked());
    EXPECT_FALSE(editor.RightBox(soRep_F7)->isChecked());
    EXPECT_FALSE(editor.RightBox(soRep_F7)->isEnabled());
    EXPECT_FALSE(editor.ZComboBox_UType->isEnabled());
    EXPECT_TRUE(editor.RightBox(soEncryption)->isEnabled());
}

// Either right makes a viewer of an ordinary account that had every right:
// every box's state after it, and while it is on only the traffic
// encryption and the right itself may change. Taken off again, the type's
// rules hold: a viewer is read only.
TEST_F(UserEditor, OutsideSystemAndFederalRightsLeaveOnlyEncryptionAndThemselvesChangeable)
{
    constexpr int Federal = 18, Outside = 20;
    struct TCase
    {
        int Right;
        QSet<int> Checked;
    };
    // The rights kept besides the new ones: binding the login to its
    // computer and the warnings; the federal account keeps adding to
    // references.
    const TCase cases[] = {
        {Outside, {soReadOnly, soEncryption, Outside, 25, soIsWarnings}},
        {Federal, {soCanEditRU, soEncryption, Federal, 25, soCanOnlyAddToRU, soIsWarnings}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Right);
        editor.Load(mdADD);
        editor.ZComboBox_UType->setCurrentIndex(0);
        // Every listed right is set first, so the expected sets show which of them survive.
        for (const int bit : {int(soCanEditRU), int(soCanOnlyAddToRU), int(soRep_OLAP), int(soRep_QL_Ext),
                              int(soAvtoUpdate), 25, int(soIsWarnings)})
            editor.RightBox(bit)->setChecked(true);
        editor.RightBox(c.Right)->setChecked(true);
        // Both rights select type 20 and lock the type combo.
        EXPECT_EQ(editor.SelectedUType(), 20);
        EXPECT_FALSE(editor.ZComboBox_UType->isEnabled());
        // Every right box is compared: checked only when in the case's set, enabled only for
        // encryption and the right itself.
        for (const TZUserRightBox &box : ZUserRightBoxes()) {
            QCheckBox *shown = editor.RightBox(box.Bit);
            EXPECT_EQ(shown->isChecked(), c.Checked.contains(box.Bit)) << box.Caption;
            EXPECT_EQ(shown->isEnabled(), box.Bit == soEncryption || box.Bit == c.Right) << box.Caption;
        }

        editor.RightBox(c.Right)->setChecked(false);
        EXPECT_TRUE(editor.ZComboBox_UType->isEnabled());
        EXPECT_TRUE(editor.RightBox(soRep_F7)->isEnabled());
        EXPECT_TRUE(editor.RightBox(Outside)->isEnabled());
        // The type stays 20, a viewer, so read-only is forced on and the edit right forced off.
        EXPECT_TRUE(editor.RightBox(soReadOnly)->isChecked());
        EXPECT_FALSE(editor.RightBox(soReadOnly)->isEnabled());
        EXPECT_FALSE(editor.RightBox(soCanEditRU)->isChecked());
        EXPECT_FALSE(editor.RightBox(soCanEditRU)->isEnabled());
    }
}

TEST_F(UserEditor, TakingOverAnExistingLoginIsAskedAndNoKeepsEverything)
{
    editor.Load(mdADD);
    editor.Edit_UFIO->setText(QStringLiteral("ИВАНОВА"));
    editor.Edit_UserName->setText("NURSE2");
    editor.ZComboBox_UType->setCurrentIndex(0);
    editor.Edit_Password->setText("pw");
    // The replace flag of each add call, in order.
    QList<bool> replaceFlags;
    // Reads the replace flag from argument 8 and answers in argument 10: the first call of a run
    // gets 16388, any later one 16385.
    server.Handlers[ZDisp::User_Add] = [&](QVariantList &args) {
        replaceFlags.append(args[8].toBool());
        args[10] = replaceFlags.size() == 1 ? 16388 : 16385;
    };
    // The question is answered No.
    sink.Script({IDNO});
    EXPECT_FALSE(editor.ZInsertNew());
    // A single add: No stops before any retry.
    EXPECT_EQ(replaceFlags, QList<bool>{false});
    ASSERT_EQ(sink.Shown().size(), 1);
    EXPECT_TRUE(sink.Shown()[0].Text.startsWith(QStringLiteral("Пользователь с логином NURSE2 ")));
    // The entered data stay in the form and no row is added.
    EXPECT_EQ(editor.Edit_UFIO->text(), QStringLiteral("ИВАНОВА"));
    EXPECT_EQ(users.RecordCount(), 1);

    // Yes repeats with the replace flag and a new prefix; a refusal without
    // a text has the default one.
    sink.Clear();
    // With the flags cleared, the first answer is 16388 again, so the question comes up again.
    sink.Script({IDYES});
    server.Calls.clear();
    replaceFlags.clear();
    EXPECT_FALSE(editor.ZInsertNew());
    EXPECT_EQ(replaceFlags, (QList<bool>{false, true}));
    // A prefix is fetched before each add, so the retry does not reuse the first one.
    EXPECT_EQ(server.Calls,
              (QList<qint32>{ZDisp::GetKeyPrefix, ZDisp::User_Add, ZDisp::GetKeyPrefix, ZDisp::User_Add}));
    ASSERT_EQ(sink.Shown().size(), 2);
    // The second answer carries no text, so the default message is shown.
    EXPECT_EQ(sink.Shown()[1].Text,
              QStringLiteral("Непредвиденная ошибка ") + CRLF + "при создании нового пользователя!");
    EXPECT_EQ(users.RecordCount(), 1);
}

TEST_F(UserEditor, RefusedSaveKeepsTheEditorOpenAndTheRowAsItWas)
{
    editor.Load(mdEDIT);
    editor.Edit_UFIO->setText(QStringLiteral("СИДОРОВА"));
    // Both codes are refused; each shows one message and the row keeps the old name.
    for (const qint32 code : {4, 3}) {
        // Argument 7 carries the save's result code.
        server.Handlers[ZDisp::User_Save] = [code](QVariantList &args) { args[7] = code; };
        sink.Clear();
        EXPECT_FALSE(editor.ZCanClose());
        ASSERT_EQ(sink.Shown().size(), 1);
        EXPECT_EQ(users.FieldByName("UFIO")->AsString(), QStringLiteral("ПЕТРОВА"));
    }
    // The sink was cleared on each pass, so this is the message for code 3.
    EXPECT_EQ(sink.Shown()[0].Text, QStringLiteral("Непредвиденная ошибка при сохранении пользователя!"));
    // Code 0 accepts: the editor may close and the row takes the new name.
    server.Handlers[ZDisp::User_Save] = [](QVariantList &args) { args[7] = 0; };
    EXPECT_TRUE(editor.ZCanClose());
    EXPECT_EQ(users.FieldByName("UFIO")->AsString(), QStringLiteral("СИДОРОВА"));
}

TEST_F(UserEditor, EditLoadsDistrictsAndAFailedReadChoosesNone)
{
    editor.Load(mdEDIT);
    EXPECT_EQ(editor.windowTitle(), QStringLiteral("ПОЛЬЗОВАТЕЛЬ (правка)"));
    // In edit mode the login cannot be changed.
    EXPECT_FALSE(editor.Edit_UserName->isEnabled());
    EXPECT_EQ(editor.Areas(), QList<qint32>{3});
    // The districts are read inside a Begin/End bracket, with one records fetch between them.
    EXPECT_EQ(server.Calls, (QList<qint32>{ZDisp::UserArea_Begin, -1, ZDisp::UserArea_End}));

    // No rows for the account mean no district restriction, held as code 0.
    server.Packets["Provider_UserArea"] = {{{"UserCd", ftSmallint}, {"AreaCd", ftSmallint}}, {}};
    editor.Load(mdEDIT);
    EXPECT_EQ(editor.Areas(), QList<qint32>{0}); // none: every district

    // A throwing Begin leaves no districts and shows one message.
    server.Handlers[ZDisp::UserArea_Begin] = [](QVariantList &) { throw EZRuntimeError("нет доступа"); };
    sink.Clear();
    editor.Load(mdEDIT);
    EXPECT_TRUE(editor.Areas().isEmpty());
    ASSERT_EQ(sink.Shown().size(), 1);
}

// "Районы (доступные):" shows the districts vocabulary in its window with
// the account's districts checked; Ok takes what is checked there, names it
// in the memo and saves it, Cancel keeps what the account had, and nothing
// checked is refused on Ok of the editor.
TEST_F(UserEditor, DistrictsButtonChoosesTheAccountsDistrictsInTheVocabulary)
{
    // The districts argument of each save, as the server received it.
    QList<QVariant> saved;
    server.Handlers[ZDisp::User_Save] = [&](QVariantList &args) {
        saved.append(ZDispOut(args, ZArg::User_Save::Areas));
        args[ZArg::User_Save::Code.Index] = 0;
    };
    // Turns the saved variant array into codes; a null value gives an empty list.
    const auto codesOf = [](const QVariant &value) {
        QList<qint32> codes;
        if (!value.isNull())
            value.value<TZVarArray>().ToIntegers(codes);
        return codes;
    };
    struct TCase
    {
        const char *Name;
        QList<qint32> Check; // what the user leaves checked in the window
        TModalResult Result;
        QList<qint32> Areas;
        QString Memo;
    };
    // Cases run in order on one editor, each starting from the districts the one before left; the
    // cancelled case keeps {3, 7} from the case before it.
    const TCase cases[] = {
        {"another district", {7}, mrOk, {7}, QStringLiteral("Северный")},
        {"two, by name", {7, 3}, mrOk, {3, 7}, QStringLiteral("Заречный, Северный")},
        {"cancelled", {3}, mrCancel, {3, 7}, QStringLiteral("Заречный, Северный")},
        {"all districts", {0}, mrOk, {0}, QStringLiteral("все районы")},
        {"back to one", {3}, mrOk, {3}, QStringLiteral("Заречный")},
    };
    editor.Load(mdEDIT);
    EXPECT_EQ(editor.Memo_UserArea->toPlainText(), QStringLiteral("Заречный"));
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        // The districts before the click, which the window must show checked when it opens.
        const QList<qint32> before = editor.Areas();
        QList<qint32> checkedOnOpen;
        host.Calls.clear();
        host.Result = c.Result;
        // Runs when the window opens: records what it shows checked, then clears it and checks the
        // case's codes, as the user would.
        host.OnActivate = [&](TZVocTree &) {
            districts.LoadCheckedObjectsToList(checkedOnOpen, zstCD);
            districts.ClearChecked();
            for (const qint32 code : c.Check)
                districts.CheckNode(districts.GetNodeOfCd(code));
        };
        editor.BitBtn_UserArea->click();
        // The expected call carries the word the button passes, formatted as eight zero-padded hex
        // digits.
        const quint32 word =
            TZID_QT_SuppInfo::GetSuppInfo(true, false, false, false, true, vmFullChoiceNoChildren, true);
        EXPECT_EQ(host.Calls, QStringList{QStringLiteral("activateExt %1").arg(word, 8, 16, QLatin1Char('0'))});
        QList<qint32> expectedOnOpen = before;
        std::sort(expectedOnOpen.begin(), expectedOnOpen.end());
        // The codes come back in ascending order, so the earlier districts are sorted before
        // comparing.
        EXPECT_EQ(checkedOnOpen, expectedOnOpen);
        // Checking 7 then 3 still gives {3, 7}: the districts are kept in code order.
        EXPECT_EQ(editor.Areas(), c.Areas);
        EXPECT_EQ(editor.Memo_UserArea->toPlainText(), c.Memo);
        // OLAP is open only with all districts.
        EXPECT_EQ(editor.RightBox(soRep_OLAP)->isEnabled(), c.Areas == QList<qint32>{0});
    }
    // Only the closing save reaches the server, with the last choice, {3}.
    EXPECT_TRUE(editor.ZCanClose());
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(codesOf(saved[0]), QList<qint32>{3});

    // The window cleared: the editor says what is missing and stays open.
    editor.show();
    host.Result = mrOk;
    // Unchecks everything in the window.
    host.OnActivate = [&](TZVocTree &) { districts.ClearAll(); };
    editor.BitBtn_UserArea->click();
    EXPECT_TRUE(editor.Memo_UserArea->toPlainText().isEmpty());
    sink.Clear();
    EXPECT_FALSE(editor.ZCanClose());
    ASSERT_EQ(sink.Shown().size(), 1);
    EXPECT_EQ(sink.Shown()[0].Text, QStringLiteral("Не заполнена графа \"Районы (доступные)\"!") + CRLF
                                        + "Если пользователю доступны все районы, то выберите \"все районы\"");
    // The focus goes to the districts button, where the choice is made.
    EXPECT_EQ(editor.focusWidget(), editor.BitBtn_UserArea);
    // Refused before saving, so no second save.
    EXPECT_EQ(saved.size(), 1);
}

// Saving one's own account hands the new rights to the current user and
// tells the main form; another account's save does not.
TEST_F(UserEditor, SavingOwnAccountAppliesItsRightsAtOnce)
{
    // Every save is accepted with code 0.
    server.Handlers[ZDisp::User_Save] = [](QVariantList &args) { args[ZArg::User_Save::Code.Index] = 0; };
    int told = 0;
    // Counts the notices to the main form.
    editor.OnOwnAccountSaved = [&] { ++told; };
    // The current user is code 1 and the edited account is 6, so this save is not the user's own.
    editor.Load(mdEDIT);
    EXPECT_TRUE(editor.ZCanClose());
    EXPECT_EQ(told, 0);

    // Now the current user is the edited account.
    current.CD = 6;
    current.UPassword = QStringLiteral("old");
    editor.Load(mdEDIT);
    editor.RightBox(soReadOnly)->setChecked(true);
    EXPECT_TRUE(editor.ZCanClose());
    EXPECT_EQ(told, 1);
    EXPECT_TRUE(current.UReadOnly());
    // The held password is cleared, and the new rights are applied.
    EXPECT_TRUE(current.UPassword.isEmpty());
}

// The accounts list over a scripted server holding these accounts
// (code, type, rights, full name, login), opened for editing by an administrator.
struct TAccountsList
{
    // Serves the given rows as the users provider, makes the current user an administrator and
    // opens the list in edit mode. typeCaption, when given, is handed to the list to caption type
    // codes.
    TAccountsList(const QList<QVariantList> &accounts, std::function<QString(qint32)> typeCaption = {})
    {
        server.Packets["Provider_Users"] = {{{"CD", ftSmallint},
                                             {"UType", ftSmallint},
                                             {"USysOpt", ftInteger},
                                             {"UFIO", ftString, 38},
                                             {"UName", ftString, 31}},
                                            accounts};
        users.SetRemoteServer(&server);
        users.SetProviderName("Provider_Users");
        current.UType = 30;
        // Built in the constructor body, after every member it is given.
        admin = std::make_unique<TfrmAdmin>(server.Session, &users, &current, 50, &editor, std::move(typeCaption));
        admin->Load(mdEDIT);
    }

    TScriptServer server;
    TClientDataSet users, a, b, c, d;
    TZUserInfo current{&a, "a", &b, "b", &c, "c", &d, "d", &server};
    TfrmUser editor{server.Session, &users, &d, nullptr, &current, 50, nullptr};
    std::unique_ptr<TfrmAdmin> admin;
};

TEST(AccountsList, TypeColumnShowsAClosedAccountAsClosed)
{
    TAccountsList list(
        {{1, 30, 0, QStringLiteral("АДМИН"), "ADMIN"},
         {4, 10, qint32(1u << soIsDisabled), QStringLiteral("ЗАКРЫТ"), "BLOCKED"}},
        [](qint32 type) { return type == 30 ? QStringLiteral("Администратор") : QStringLiteral("Пользователь"); });
    TClientDataSet &users = list.users;
    ASSERT_TRUE(users.Locate("UName", "BLOCKED"));
    // A closed account's caption gets ", закрыт" after it; both captions start with a space.
    EXPECT_EQ(users.FieldByName("Z_UType")->AsString(), QStringLiteral(" Пользователь, закрыт"));
    ASSERT_TRUE(users.Locate("UName", "ADMIN"));
    EXPECT_EQ(users.FieldByName("Z_UType")->AsString(), QStringLiteral(" Администратор"));
    // No type cell is cut off in the grid.
    EXPECT_EQ(ZCutCells(*list.admin->DBGrid_Users), QStringList()) << "the types show whole";
}

// The frame's Cancel is the list's "Выход", under "Новый" and as wide,
// whatever the window's size; there is no "Ok".
TEST(AccountsList, ExitButtonStandsUnderNewAndReadsExit)
{
    TAccountsList list({{1, 30, 0, QStringLiteral("АДМИН"), "ADMIN"}});
    TfrmAdmin &admin = *list.admin;
    admin.show();
    // Two sizes; after each resize, processEvents lets the layout settle before positions are
    // read.
    for (const QSize size : {QSize(740, 530), QSize(1000, 640)}) {
        SCOPED_TRACE(size.width());
        admin.resize(size);
        QCoreApplication::processEvents();
        const QPushButton *exit = admin.Root_BitBtn_Cancel();
        EXPECT_EQ(exit->text(), QStringLiteral("Выход"));
        EXPECT_FALSE(admin.Root_BitBtn_Ok()->isVisible());
        // Same left edge and width as New at both sizes.
        EXPECT_EQ(exit->mapTo(&admin, QPoint(0, 0)).x(), admin.BitBtn_New->mapTo(&admin, QPoint(0, 0)).x());
        EXPECT_EQ(exit->width(), admin.BitBtn_New->width());
    }
}

TEST(AccountsList, DeleteRefusesAdministratorsAndKeepsRowsTheServerKept)
{
    TZRecordingMessageSink sink;
    TAccountsList list({{1, 30, 0, QStringLiteral("АДМИН"), "ADMIN"}, {2, 10, 0, QStringLiteral("ИВАНОВ"), "IVANOV"}});
    TClientDataSet &users = list.users;
    TScriptServer &server = list.server;
    TfrmAdmin &admin = *list.admin;
    // Rows are ordered by login.
    EXPECT_EQ(users.IndexFieldNames(), "UName");
    ASSERT_TRUE(users.Locate("UName", "ADMIN"));
    // Deleting the administrator is refused with one message and no question.
    admin.ZDelete();
    ASSERT_EQ(sink.Shown().size(), 1);
    EXPECT_EQ(sink.Shown()[0].Text, QStringLiteral("Пользователя \"администратор\" удалить нельзя"));

    ASSERT_TRUE(users.Locate("UName", "IVANOV"));
    sink.Clear();
    // Answering No ends the delete.
    sink.Script({IDNO});
    admin.ZDelete();
    EXPECT_EQ(sink.Shown().size(), 1); // the question alone
    EXPECT_FALSE(server.Calls.contains(18));

    struct Case
    {
        qint32 Code;
        QString Text;
    } refusals[] = {{1, "Ресурсы заняты другими пользователями"},
                    {4, "Нельзя удалить активного пользователя!"},
                    {7, "Непредвиденная ошибка при удалении пользователя!"}};
    // With no scripted answer, the question lets the delete go on, so each refusal code shows the
    // question, then its own message, and both rows stay.
    for (const Case &c : refusals) {
        // Argument 2 carries the delete's result code. c is captured by reference, which holds
        // because the handler runs within the same pass.
        server.Handlers[ZDisp::User_Delete] = [&](QVariantList &args) { args[2] = c.Code; };
        sink.Clear();
        admin.ZDelete();
        ASSERT_EQ(sink.Shown().size(), 2);
        EXPECT_EQ(sink.Shown()[1].Text, c.Text);
        EXPECT_EQ(users.RecordCount(), 2);
    }
    // Code 0 removes the row.
    server.Handlers[ZDisp::User_Delete] = [](QVariantList &args) { args[2] = 0; };
    admin.ZDelete();
    EXPECT_EQ(users.RecordCount(), 1);
}

class OwnOptions : public ::testing::Test
{
protected:
    void SetUp() override
    {
        opt.SetRemoteServer(&server);
        opt.SetProviderName("Provider_UserOpt");
        // The stored row (region 50, mode 1, options 1) matches info, so a Load followed by no
        // change has nothing to save.
        server.Packets["Provider_UserOpt"] = {
            {{"CD", ftSmallint}, {"URegion", ftSmallint}, {"UDefaultMode", ftSmallint}, {"UUserOpt", ftInteger}},
            {{2, 50, 1, 1}}};
        info.UType = 10;
        info.URegion = 50;
        info.UDefaultMode = 1;
        info.SetUUserOpt(1);
        // Region codes 50 and 51, so the stored region 50 selects the first.
        options.ZComboBox_URegion->AddItem(QStringLiteral("Велморская обл."), 50);
        options.ZComboBox_URegion->AddItem(QStringLiteral("Северная обл."), 51);
        // Count the two notices the options form sends.
        options.OnVisibleCodesChanged = [this] { ++codeReloads; };
        options.OnRootControlsVisibleChanged = [this](bool) { ++barChanges; };
        // Keeps the decoded delta of the last save and answers 0, accepted.
        server.Handlers[ZDisp::UserOpt_Save] = [this](QVariantList &args) {
            saved = TDeltaPacket::Decode(args[0].toByteArray());
            args[2] = 0;
        };
        options.Load();
    }

    TScriptServer server;
    TZClientDataSet opt;
    TClientDataSet a, b, c;
    TZUserInfo info{&a, "a", &b, "b", &c, "c", &opt, "Provider_UserOpt", &server};
    TfrmNewPW newPW;
    // Declared after info and newPW, which it takes by address.
    TfrmOptions options{&info, server.Session, &newPW};
    TDeltaPacket saved;
    int codeReloads = 0;
    int barChanges = 0;
    TZRecordingMessageSink sink;
};

TEST_F(OwnOptions, UnchangedOkAndCancelCallNothing)
{
    EXPECT_TRUE(options.ZComboBox_UDefaultMode->isEnabled());
    info.UType = 20; // a viewer sees his mode but cannot change it
    options.Load();
    EXPECT_FALSE(options.ZComboBox_UDefaultMode->isEnabled());
    // Mode 1 shows as "Правка".
    EXPECT_EQ(options.ZComboBox_UDefaultMode->currentText(), QStringLiteral("Правка"));
    // Accepting with nothing changed makes no server call.
    options.done(QDialog::Accepted);
    EXPECT_TRUE(server.Calls.isEmpty());

    options.Edit_UPassword->setText("new-one");
    options.CheckBox_UFullScreenRK->setChecked(true);
    // Rejecting discards the edits without a call and empties the password edit.
    options.done(QDialog::Rejected);
    EXPECT_TRUE(server.Calls.isEmpty());
    EXPECT_TRUE(options.Edit_UPassword->text().isEmpty());
}

TEST_F(OwnOptions, FullScreenAloneIsSavedWithoutReloadsAndTheBracketIsClosed)
{
    options.CheckBox_UFullScreenRK->setChecked(true);
    options.done(QDialog::Accepted);
    // The save runs inside a UserData bracket with one records fetch, and End follows the save.
    EXPECT_EQ(server.Calls, (QList<qint32>{ZDisp::UserData_Begin, -1, ZDisp::UserOpt_Save, ZDisp::UserData_End}));
    EXPECT_TRUE(info.UFullScreenRK());
    // The option word 1 gains bit 4 for full screen: 1 | 4 = 5.
    EXPECT_EQ(info.UUserOpt(), 1 | 4);
    EXPECT_EQ(codeReloads, 0);
    EXPECT_EQ(barChanges, 0);
    // One changed row in the delta.
    ASSERT_EQ(saved.Changes.size(), 1);
}

TEST_F(OwnOptions, ClearedRegionIsStoredAsMinusOneAndRefusalsAreShown)
{
    options.CheckBox_UVisibleCodes->setChecked(false);
    // Argument 2 is the save's result; 5 is refused.
    server.Handlers[ZDisp::UserOpt_Save] = [](QVariantList &args) { args[2] = 5; };
    options.done(QDialog::Accepted);
    EXPECT_EQ(server.Calls.last(), 16);
    ASSERT_EQ(sink.Shown().size(), 1); // not saved: said so
    // Refused: the region and the counters are unchanged.
    EXPECT_EQ(info.URegion, 50);
    EXPECT_EQ(codeReloads, 0);

    // The handler is restored to accept.
    server.Handlers[ZDisp::UserOpt_Save] = [this](QVariantList &args) {
        saved = TDeltaPacket::Decode(args[0].toByteArray());
        args[2] = 0;
    };
    // Reloaded from the row, since the refused save left info unchanged.
    options.Load();
    // No region selected.
    options.ZComboBox_URegion->setCurrentIndex(-1);
    options.CheckBox_UVisibleCodes->setChecked(false);
    options.done(QDialog::Accepted);
    // A cleared region is stored as -1.
    EXPECT_EQ(info.URegion, -1);
    // This time the visible-codes change is saved and reloads the codes once.
    EXPECT_EQ(codeReloads, 1);
}

class ConnectedUsersWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fixed key, so the window can decrypt what the handler encrypts.
        server.Session.Cipher.SetKeyAsStr(QString(100, QChar(u'k')));
        server.Handlers[ZDisp::Users_GetState] = [this](QVariantList &args) {
            // A refusal puts 16385 in argument 3 and leaves the list arguments unset.
            if (refuse) {
                args[3] = 16385;
                return;
            }
            // StreamOf takes ownership, so users is cleared right after and must be refilled
            // before each further refresh.
            QByteArray list = StreamOf(users);
            users.clear();
            // Restarting before encrypting and again after leaves the cipher at its start, where
            // the window's decryption begins.
            server.Session.Cipher.Restart();
            server.Session.Cipher.Encrypt(list);
            server.Session.Cipher.Restart();
            args[1] = list;
            // The size of the encrypted bytes.
            args[2] = qint32(list.size());
            args[3] = 0;
        };
        // The input box returns a fixed text, so no dialog waits for input.
        window.InputBox = [](const QString &, const QString &) { return QStringLiteral("Перезапуск"); };
    }

    // The server time for every record, in days.
    const double now = 46000.5;
    QList<TZData_User_Ext *> users;
    bool refuse = false;
    TScriptServer server;
    TZRecordingMessageSink sink;
    // Declared last, on the server's session.
    TfrmUserState window{server.Session};
};

TEST_F(ConnectedUsersWindow, ListsUsersAndEnablesClosingOnlyForActiveOrdinaryOnes)
{
    // ADMIN has code 1, IVANOV an index above the signed 16-bit range, and PETROV is not using.
    users = {Record("ADMIN", 1, 1, now, now), Record("IVANOV", 2, 40000, now, now),
             Record("PETROV", 3, 3, now, now, false)};
    window.Load();
    TClientDataSet *cds = window.CDS_UserState();
    ASSERT_EQ(cds->RecordCount(), 3);
    EXPECT_EQ(cds->IndexFieldNames(), "UserName");
    EXPECT_TRUE(window.SpeedButton_CloseAll->isEnabled());
    ASSERT_TRUE(cds->Locate("UserName", "ADMIN"));
    // The account with code 1 cannot be closed.
    EXPECT_FALSE(window.SpeedButton_CloseUser->isEnabled());
    ASSERT_TRUE(cds->Locate("UserName", "PETROV"));
    // A restarted user cannot be closed.
    EXPECT_FALSE(window.SpeedButton_CloseUser->isEnabled());
    EXPECT_EQ(cds->FieldByName("Z_UserState")->AsString(), QStringLiteral("перезапущен"));
    ASSERT_TRUE(cds->Locate("UserName", "IVANOV"));
    EXPECT_TRUE(window.SpeedButton_CloseUser->isEnabled());
    // 40000 is above 32767.
    EXPECT_EQ(cds->FieldByName("UserIndex")->AsInteger(), 40000); // not cut to 16 bits
    // The start time is an hour before the server time.
    EXPECT_EQ(cds->FieldByName("Z_TotalTime")->AsString(), QStringLiteral("1:00:00"));

    qint32 closedIndex = 0;
    // Records the index sent, then refuses with its own text in argument 3.
    server.Handlers[ZDisp::User_Close] = [&](QVariantList &args) {
        closedIndex = args[0].toInt();
        args[2] = 16385;
        args[3] = QStringLiteral("Сеанс уже закрыт");
    };
    // The refresh after the close will list only ADMIN.
    users = {Record("ADMIN", 1, 1, now, now)};
    sink.Script({IDYES});
    // The question comes first, answered Yes, then the server's text.
    window.ZCloseUser();
    EXPECT_EQ(closedIndex, 40000);
    ASSERT_EQ(sink.Shown().size(), 2);
    EXPECT_EQ(sink.Shown()[0].Text, QStringLiteral("Вы уверены, что пользователя ") + CRLF + "IVANOV надо закрыть?");
    EXPECT_EQ(sink.Shown()[1].Text, QStringLiteral("Сеанс уже закрыт"));
    // Refreshed all the same: the only active user is the main administrator.
    EXPECT_EQ(cds->RecordCount(), 1);
    EXPECT_FALSE(window.SpeedButton_CloseAll->isEnabled());
}

// Opened, refreshed and widened, the window keeps its columns at their
// designed widths, the login column taking the growth and the state column
// the rest of the grid: no column is cut off and no scroll bar shows.
TEST_F(ConnectedUsersWindow, ColumnsKeepTheirWidthsAndFillTheGridWhenOpenedRefreshedAndWidened)
{
    // Designed widths of the first five columns, in pixels.
    const QList<int> designed = {146, 46, 62, 72, 82};
    // Reads the widths after pending events are processed; growth is what column 0 should have
    // gained over its design.
    const auto expectLaidOut = [&](int growth) {
        QCoreApplication::processEvents();
        const TDBGrid &grid = *window.DBGrid_UserState;
        QList<int> widths;
        for (int column = 0; column < designed.size(); ++column)
            widths << grid.columnWidth(column);
        QList<int> expected = designed;
        expected[0] += growth;
        EXPECT_EQ(widths, expected);
        // The sixth column takes the rest of the grid and keeps at least 112.
        EXPECT_GE(grid.columnWidth(5), 112);
        EXPECT_EQ(ZUnfilledWidth(grid), 0);
        EXPECT_FALSE(grid.horizontalScrollBar()->isVisible());
        EXPECT_EQ(ZCutCells(grid), QStringList());
    };
    // Refills users, which each refresh empties.
    const auto someUsers = [&] {
        users = {Record("ADMIN", 1, 1, now, now), Record("IVANOV", 2, 40000, now, now),
                 Record("PETROV", 3, 3, now, now, false)};
    };
    someUsers();
    window.Load();
    window.show();
    {
        SCOPED_TRACE("opened");
        expectLaidOut(0);
    }
    someUsers();
    // Renew refreshes from the server.
    window.BitBtn_Renew->click();
    {
        SCOPED_TRACE("refreshed");
        expectLaidOut(0);
    }
    // 100 pixels wider; column 0 is expected to take all of it.
    window.resize(window.width() + 100, window.height());
    {
        SCOPED_TRACE("widened");
        expectLaidOut(100);
    }
    window.hide();
}

TEST_F(ConnectedUsersWindow, ServerErrorLeavesTheListEmptyWithTheDefaultText)
{
    refuse = true;
    window.Load();
    EXPECT_EQ(window.CDS_UserState()->RecordCount(), 0);
    // With no list, the grid is disabled.
    EXPECT_FALSE(window.DBGrid_UserState->isEnabled());
    EXPECT_FALSE(window.SpeedButton_CloseAll->isEnabled());
    ASSERT_EQ(sink.Shown().size(), 1);
    // 16385 without a text gives the default message.
    EXPECT_EQ(sink.Shown()[0].Text, QStringLiteral("Необработанная ошибка на сервере!"));
}

} // namespace
