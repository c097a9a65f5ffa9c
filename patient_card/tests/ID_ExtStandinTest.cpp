// The identification editor against a real stand-in: Ctrl+Insert turns
// "/yy" into the next automatic card number of that year, the sex and the
// birth date are checked against the topographies of the patient's
// diagnoses, the record button tells who added and changed the row, an
// unchanged row is saved back as it was stored, and the policy's issuer is
// chosen from the insurance companies.
#include "codec/TZRc6RApi.h"
#include "foundation/TZComboBox.h"
#include "foundation/ZMask.h"
#include "patient_card/ID_Ext.h"
#include "patient_card/RefUser.h"
#include "patient_card/TZRefUsers.h"
#include "patient_card/ZWorkingList.h"
#include "patient_card/_DM_ID_FB.h"
#include "patient_card/_DM_RU_FB.h"
#include "patient_card/tests/CardFixture.h"
#include "session/ZGlobProc.h"
#include <QLineEdit>
#include <QScrollArea>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace {

// A site of boys up to fourteen: male only, ages 0 to 14.
constexpr qint32 BoysOnly = 7700;

class IdEditor : public CardStandin
{
protected:
    void SetUp() override
    {
        CardStandin::SetUp();
        addItem(trees.Sick, nullptr, BoysOnly, "Нефробластома", "C64", true, QByteArray("\x02\x01\x00\x0e", 4));
        trees.Sick.MakeQuickItems();
        PrepareUser();
        LogIn(QStringLiteral("IVANOV"), QStringLiteral("ivanov-2026"));
        client = std::make_unique<TCardClient>(Session(), trees, vocs);
        wl = std::make_unique<TZWorkingList>(client->pi.get(), &client->user, Session().AppServer);
        dmID.Load(Session().AppServer, &Session().Cipher, Session().IsDataEncryption);
    }
    // Changes the user's stored rights before he logs in.
    virtual void PrepareUser() {}
    void TearDown() override
    {
        wl.reset();
        client.reset();
        CardStandin::TearDown();
    }
    // A boy of a family nobody else has, whose every diagnosis is of the
    // boys' site, in the list and opened for editing.
    TKey OpenBoy()
    {
        const TKey key = DemoPatient();
        TVmSrDatabase db;
        db.Open(standin->DbFile());
        for (const char *sql :
             {"UPDATE Ds SET Top = ?3 WHERE DBCD = ?1 AND PatientCD = ?2",
              "UPDATE Id SET Sex = 1, GAccess = 0, Family = 'НЕПОВТОРИМЫЙ' WHERE DBCD = ?1 AND CD = ?2",
              "UPDATE Patient SET Sex = 1 WHERE DBCD = ?1 AND CD = ?2"}) {
            TVmSrQuery query(db.Handle(), QString::fromUtf8(sql));
            query.Bind(1, key.DBCD).Bind(2, key.CD);
            if (QByteArray(sql).contains("?3"))
                query.Bind(3, BoysOnly);
            query.Exec();
        }
        wl->Load_WL_Codes(QString::number(key.CD), {});
        EXPECT_TRUE(client->pi->Load(mdEDIT, key.DBCD, key.CD));
        return key;
    }
    SDate FirstDsDate() const
    {
        return SDate(client->pi->CDSI_Ds->CDS()->FieldByName(QStringLiteral("DsSDate"))->AsInteger());
    }

    std::unique_ptr<TCardClient> client;
    std::unique_ptr<TZWorkingList> wl;
    T_dmID dmID;
};

// The same user, who may edit patients but is denied their identification
// data: the server sends him those columns as nulls.
class IdEditorWithoutIdentification : public IdEditor
{
protected:
    void PrepareUser() override
    {
        TVmSrDatabase db;
        db.Open(standin->DbFile());
        db.ExecScript(QStringLiteral("UPDATE USERINFO SET USysOpt = USysOpt | %1 WHERE UName = 'IVANOV'")
                          .arg(1 << soPatients_ID));
    }
};

} // namespace

TEST_F(IdEditor, CtrlInsertTurnsAYearIntoItsNextAutomaticCardNumber)
{
    const qint32 highest = Stored(QStringLiteral("SELECT COALESCE(MAX(MapNumberAuto & 16777215), 0) FROM Id "
                                                 "WHERE MapNumberAuto >> 24 = 16"))
                               .toInt();
    ASSERT_TRUE(client->pi->Load(mdADD, 0, 0));
    TfrmID form(client->pi.get(), wl.get(), &dmID);
    form.Load(mdADD);
    ASSERT_TRUE(form.Edit_MapNumber->isEnabled());
    struct TCase
    {
        QString Typed;
        QString Shown;
    };
    const TCase cases[] = {
        {"/16", QStringLiteral("%1/16").arg(highest + 1)},
        {"/16", QStringLiteral("%1/16").arg(highest + 2)}, // the server never hands a number out twice
        {"16", "16"},                                      // not a year alone: left as typed
        {"/1a", "/1a"},
        {"12/16", "12/16"},
    };
    for (const TCase &c : cases) {
        form.Edit_MapNumber->setText(c.Typed);
        QTest::keyClick(form.Edit_MapNumber, Qt::Key_Insert, Qt::ControlModifier);
        EXPECT_EQ(form.Edit_MapNumber->text(), c.Shown) << c.Typed.toStdString();
    }
    EXPECT_TRUE(sink.Shown().isEmpty());
    client->pi->UnLoad();
}

// Ok takes the number Ctrl+Insert has just given the card, new or stored,
// though it lies above the highest stored one; a typed number at or above
// that is refused, and so is a given one that another card took meanwhile.
TEST_F(IdEditor, OkTakesTheNumberCtrlInsertGaveAndRefusesTooLargeOrTakenOnes)
{
    enum TNumber { Given, GivenAndTakenByAnother, TypedHighest, TypedAboveGiven };
    const QString tooLarge = QStringLiteral("Неверно заполнена графа \"1. № регистрационной карты\". \r\n"
                                            "Введенный в авто-формате номер карты слишком большой!");
    const QString taken = QStringLiteral("Неверно заполнена графа \"2. № регистрационной карты\". \r\n"
                                         "Введенный в авто-формате номер карты уже существует!");
    const struct
    {
        const char *Name;
        bool StoredCard;
        TNumber Number;
        QString Refusal; // empty: Ok takes the number
    } cases[] = {
        {"new card, given", false, Given, {}},
        {"stored card, given", true, Given, {}},
        {"new card, typed above the given", false, TypedAboveGiven, tooLarge},
        {"stored card, typed the highest", true, TypedHighest, tooLarge},
        {"new card, given and stored by another card", false, GivenAndTakenByAnother, taken},
        {"stored card, given and stored by another card", true, GivenAndTakenByAnother, taken},
    };
    constexpr qint32 Year = 26;
    const QString highestOfYear = QStringLiteral("SELECT COALESCE(MAX(MapNumberAuto & 16777215), 0) FROM Id "
                                                 "WHERE MapNumberAuto >> 24 = %1")
                                      .arg(Year);
    const QString stored = QStringLiteral("SELECT MapNumber || ' ' || MapNumberAuto FROM Id WHERE DBCD = ? AND CD = ?");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        sink.Clear();
        const TKey key = c.StoredCard ? OpenBoy() : TKey{};
        if (!c.StoredCard) {
            ASSERT_TRUE(client->pi->Load(mdADD, 0, 0));
        }
        TfrmID form(client->pi.get(), wl.get(), &dmID);
        if (c.StoredCard) {
            form.Load(mdVIEW);
            form.DoEdit();
        } else {
            form.Load(mdADD);
            form.Edit_Family->setText(QStringLiteral("ЧЕТЫРНАДЦАТЫЙ"));
            form.Edit_Name->setText(QStringLiteral("ИГОРЬ"));
            form.Edit_Patronymic->setText(QStringLiteral("ПЕТРОВИЧ"));
            form.ZMaskEditSDate_BirthDate->SetSDate(SDate(20000));
            form.ZComboBox_Sex->ZSetIndexFromCD(1);
        }
        const qint32 highest = Stored(highestOfYear).toInt();
        form.Edit_MapNumber->setText(QStringLiteral("/%1").arg(Year));
        QTest::keyClick(form.Edit_MapNumber, Qt::Key_Insert, Qt::ControlModifier);
        const qint32 given = ZStrToMapNumberAuto(form.Edit_MapNumber->text()) & 0xFFFFFF;
        ASSERT_GT(given, highest) << form.Edit_MapNumber->text().toStdString();
        // What another card stores meanwhile, and what the clerk types.
        const QString storeOnAnother =
            QStringLiteral("UPDATE Id SET MapNumberAuto = ? WHERE CD = (SELECT MAX(CD) FROM Id)");
        if (c.Number == TypedAboveGiven)
            form.Edit_MapNumber->setText(QStringLiteral("%1/%2").arg(given + 1).arg(Year));
        if (c.Number == TypedHighest) {
            Stored(storeOnAnother, {(Year << 24) | (given + 5)});
            form.Edit_MapNumber->setText(QStringLiteral("%1/%2").arg(given + 5).arg(Year));
        }
        if (c.Number == GivenAndTakenByAnother)
            Stored(storeOnAnother, {(Year << 24) | given});
        const QString typed = form.Edit_MapNumber->text();
        form.Root_BitBtn_Ok()->click();
        if (c.Refusal.isEmpty()) {
            EXPECT_EQ(form.ModalResult(), mrOk);
            EXPECT_TRUE(sink.Shown().isEmpty()) << sink.Shown().value(0).Text.toStdString();
        } else {
            EXPECT_NE(form.ModalResult(), mrOk);
            ASSERT_EQ(sink.Shown().size(), 1);
            EXPECT_EQ(sink.Shown()[0].Text, c.Refusal);
            EXPECT_EQ(form.Edit_MapNumber->text(), typed);
        }
        if (c.StoredCard && c.Refusal.isEmpty()) {
            EXPECT_EQ(Stored(stored, {key.DBCD, key.CD}).toString(),
                      QStringLiteral("%1/%2 %3").arg(given).arg(Year).arg((Year << 24) | given));
        }
        // Another card's number of the year is freed for the next case.
        Stored(QStringLiteral("UPDATE Id SET MapNumberAuto = 0 WHERE CD = (SELECT MAX(CD) FROM Id) AND NOT (DBCD = ? "
                              "AND CD = ?)"),
               {key.DBCD, key.CD});
        client->pi->UnLoad();
    }
}

// The number fields show as many digits as they take: the policy's sixteen.
TEST_F(IdEditor, NumberFieldsShowAllTheirDigits)
{
    ASSERT_TRUE(client->pi->Load(mdADD, 0, 0));
    TfrmID form(client->pi.get(), wl.get(), &dmID);
    form.Load(mdADD);
    for (QLineEdit *edit : {form.Edit_MapNumber, form.Edit_ID, form.Edit_PolicyNumber}) {
        edit->setText(QString(edit->maxLength(), QLatin1Char('0')));
        QStyleOptionFrame option;
        option.initFrom(edit);
        option.lineWidth = edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit);
        const int room = edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit).width() - 2 * 2;
        EXPECT_GE(room, edit->fontMetrics().horizontalAdvance(edit->text())) << edit->maxLength();
    }
    client->pi->UnLoad();
}

// The new patient's form opens at the size its fields need, not grown by
// its scrolled page a second time.
TEST_F(IdEditor, TheNewPatientsFormOpensAtItsOwnSize)
{
    ASSERT_TRUE(client->pi->Load(mdADD, 0, 0));
    TfrmID form(client->pi.get(), wl.get(), &dmID);
    form.Load(mdADD);
    QSize opened, page;
    QTimer::singleShot(0, &form, [&] {
        opened = form.size();
        page = form.findChild<QScrollArea *>()->widget()->sizeHint();
        form.Root_BitBtn_Cancel()->click();
    });
    form.ShowModal();
    EXPECT_LT(opened.height(), page.height() + 150) << opened.width() << "x" << opened.height();
    client->pi->UnLoad();
}

TEST_F(IdEditor, SexAndBirthDateAreCheckedAgainstTheDiagnosesSites)
{
    OpenBoy();
    TfrmID form(client->pi.get(), wl.get(), &dmID);
    form.Load(mdVIEW);
    form.DoEdit();
    ASSERT_EQ(form.Mode(), mdEDIT);

    // A girl cannot have the boys' site: the sex goes back.
    form.ZComboBox_Sex->ZSetIndexFromCD(2);
    emit form.ZComboBox_Sex->activated(form.ZComboBox_Sex->currentIndex());
    EXPECT_EQ(form.ZComboBox_Sex->ZItemObject().value_or(-1), 1);
    EXPECT_EQ(form.ZSex(), 1);
    ASSERT_EQ(sink.Shown().size(), 1);
    EXPECT_EQ(sink.Shown()[0].Text, QStringLiteral("Выбранный пол не соответствует списку топографий!"));
    sink.Clear();

    // A birth date that makes him seventy at diagnosis is saved with the
    // warning; the patient row follows the identification.
    const SDate birth = SDate(FirstDsDate() - 70 * 365);
    form.ZMaskEditSDate_BirthDate->SetSDate(birth);
    form.Root_BitBtn_Ok()->click();
    EXPECT_EQ(form.ModalResult(), mrOk);
    ASSERT_EQ(sink.Shown().size(), 1);
    EXPECT_EQ(sink.Shown()[0].Text, QStringLiteral("В списке топографий пациента есть топография,\r\n"
                                                   "которая маловероятна для пациента такого возраста!"));
    const TKey key{client->pi->DBCD(), client->pi->PatientCD()};
    EXPECT_EQ(
        Stored(QStringLiteral("SELECT BirthSDate FROM Patient WHERE DBCD = ? AND CD = ?"), {key.DBCD, key.CD}).toInt(),
        birth);
    client->pi->UnLoad();
}

TEST_F(IdEditor, RecordButtonTellsWhoAddedAndChangedTheRow)
{
    const TKey key = OpenBoy();
    {
        TVmSrDatabase db;
        db.Open(standin->DbFile());
        db.ExecScript(QStringLiteral("UPDATE Id SET AddUserCD = 1, UserCD = 2 WHERE DBCD = %1 AND CD = %2")
                          .arg(key.DBCD)
                          .arg(key.CD));
    }
    client->pi->UnLoad();
    ASSERT_TRUE(client->pi->Load(mdVIEW, key.DBCD, key.CD));
    TfrmID form(client->pi.get(), wl.get(), &dmID);
    form.Load(mdVIEW);
    form.Root_SpdBtn_RecInfo()->click();
    ASSERT_EQ(sink.Shown().size(), 1);
    EXPECT_TRUE(sink.Shown()[0].Text.startsWith(QStringLiteral("Запись раздела \"Идентификационные данные\"")))
        << sink.Shown()[0].Text.toStdString();
    client->pi->UnLoad();
}

// Every column the editor shows comes back unchanged from an edit that
// changes nothing: empty texts and blank masks stay NULL, a policy company
// the list does not offer stays, and the passports and the insurance
// number are read back from their texts.
TEST_F(IdEditor, AnUnchangedRowIsSavedAsItWasStored)
{
    const struct
    {
        const char *Name;
        const char *Columns;
    } cases[] = {
        {"filled", "ID = '7701', PolicyNumber = 'П-17', PolicySDate = 9000, PolicyCompanyCD = 999, OldPasSer1 = 4, "
                   "OldPasSer2 = 'АБ', OldPasNum = 123, NewPasSer1 = '45', NewPasSer2 = '07', NewPasNum = 654321, "
                   "InsuranceNum = '11223344595', GAccess = 3"},
        {"empty", "ID = NULL, PolicyNumber = NULL, PolicySDate = -32767, PolicyCompanyCD = NULL, OldPasSer1 = NULL, "
                  "OldPasSer2 = NULL, OldPasNum = NULL, NewPasSer1 = NULL, NewPasSer2 = NULL, NewPasNum = NULL, "
                  "InsuranceNum = NULL, GAccess = 0"},
    };
    const QString row = QStringLiteral(
        "SELECT quote(ID) || ' ' || quote(MapNumber) || ' ' || quote(MapNumberAuto) || ' ' || quote(Family) || ' ' || "
        "quote(Name) || ' ' || quote(Patronymic) || ' ' || quote(BirthSDate) || ' ' || quote(Sex) || ' ' || "
        "quote(OldPasSer1) || ' ' || quote(OldPasSer2) || ' ' || quote(OldPasNum) || ' ' || quote(NewPasSer1) || ' ' "
        "|| quote(NewPasSer2) || ' ' || quote(NewPasNum) || ' ' || quote(GAccess) || ' ' || quote(RegInfo) || ' ' || "
        "quote(PolicySDate) || ' ' || quote(PolicyNumber) || ' ' || quote(PolicyCompanyCD) || ' ' || "
        "quote(InsuranceNum) FROM Id WHERE DBCD = ? AND CD = ?");
    const TKey key = OpenBoy();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        client->pi->UnLoad();
        {
            TVmSrDatabase db;
            db.Open(standin->DbFile());
            db.ExecScript(QStringLiteral("UPDATE Id SET %1 WHERE DBCD = %2 AND CD = %3")
                              .arg(QString::fromUtf8(c.Columns))
                              .arg(key.DBCD)
                              .arg(key.CD));
        }
        const QString stored = Stored(row, {key.DBCD, key.CD}).toString();
        ASSERT_TRUE(client->pi->Load(mdEDIT, key.DBCD, key.CD));
        TfrmID form(client->pi.get(), wl.get(), &dmID);
        form.Load(mdVIEW);
        form.DoEdit();
        form.Root_BitBtn_Ok()->click();
        EXPECT_EQ(form.ModalResult(), mrOk);
        EXPECT_TRUE(sink.Shown().isEmpty()) << sink.Shown().value(0).Text.toStdString();
        EXPECT_EQ(Stored(row, {key.DBCD, key.CD}).toString(), stored);
    }
    client->pi->UnLoad();
}

// The issuer of the policy is one of the insurance companies: the editor
// shows the stored one and saves the one chosen by keys.
TEST_F(IdEditor, ThePolicyIssuerIsChosenFromTheInsuranceCompanies)
{
    T_dmRU dm(Session(), client->refUsers);
    const TZRefUserEntry &entry = *ZFindRefUserEntry(1);
    auto companies = ZCreateRefUser(entry, dm.ZDataSet(entry.DataSet), Session().AppServer, 0);
    client->refUsers.SetRefUser(TZRefUserID::InsuranceCompanies, companies.get());
    client->refUsers.Load(Session());
    const QString company = QStringLiteral("SELECT Name FROM POLCOMP WHERE CD = ?");
    const QString issuer = QStringLiteral("SELECT PolicyCompanyCD FROM Id WHERE DBCD = ? AND CD = ?");
    const TKey key = OpenBoy();
    const qint32 stored = Stored(issuer, {key.DBCD, key.CD}).toInt();
    ASSERT_GT(stored, 0);
    TfrmID form(client->pi.get(), wl.get(), &dmID);
    form.Load(mdVIEW);
    ASSERT_GT(form.ZComboBox_PolicyCompany->count(), 1);
    EXPECT_TRUE(form.ZComboBox_PolicyCompany->currentText().contains(Stored(company, {stored}).toString()))
        << form.ZComboBox_PolicyCompany->currentText().toStdString();
    form.DoEdit();
    form.ZComboBox_PolicyCompany->setFocus();
    QTest::keyClick(form.ZComboBox_PolicyCompany,
                    form.ZComboBox_PolicyCompany->currentIndex() == 0 ? Qt::Key_Down : Qt::Key_Up);
    const QString chosen = form.ZComboBox_PolicyCompany->currentText();
    form.Root_BitBtn_Ok()->click();
    EXPECT_EQ(form.ModalResult(), mrOk);
    const qint32 saved = Stored(issuer, {key.DBCD, key.CD}).toInt();
    EXPECT_NE(saved, stored);
    EXPECT_TRUE(chosen.contains(Stored(company, {saved}).toString())) << chosen.toStdString();
    client->pi->UnLoad();
    client->refUsers.Clear();
}

// A user who never sees the identification data changes the sex and the
// birth date and saves the editor: no duplicate check over the names he
// cannot see stops him, and the stored card number, its automatic form and
// every other column hidden from him stay as they were.
TEST_F(IdEditorWithoutIdentification, SavingKeepsWhatTheUserCouldNotSee)
{
    const TKey key = DemoPatient();
    const char *const hidden[] = {"MapNumber",   "MapNumberAuto", "ID",          "Family",          "Name",
                                  "Patronymic",  "PolicyNumber",  "PolicySDate", "PolicyCompanyCD", "OldPasSer1",
                                  "OldPasSer2",  "OldPasNum",     "NewPasSer1",  "NewPasSer2",      "NewPasNum",
                                  "InsuranceNum"};
    {
        // A man with a site of either sex, and every hidden column filled.
        TVmSrDatabase db;
        db.Open(standin->DbFile());
        db.ExecScript(QStringLiteral("UPDATE Ds SET Top = %1 WHERE DBCD = %2 AND PatientCD = %3; "
                                     "UPDATE Patient SET Sex = 1 WHERE DBCD = %2 AND CD = %3; "
                                     "UPDATE Id SET Sex = 1, MapNumber = '12/16', MapNumberAuto = %4, ID = '7701', "
                                     "PolicyNumber = 'П-17', PolicySDate = 9000, PolicyCompanyCD = 2, OldPasSer1 = 4, "
                                     "OldPasSer2 = 'АБ', OldPasNum = 123, NewPasSer1 = '45', NewPasSer2 = '07', "
                                     "NewPasNum = 654321, InsuranceNum = '11223344595' WHERE DBCD = %2 AND CD = %3")
                          .arg(card::Stomach)
                          .arg(key.DBCD)
                          .arg(key.CD)
                          .arg(16 * 16777216 + 12));
    }
    const auto column = [&](const char *name) {
        return Stored(QStringLiteral("SELECT quote(%1) FROM Id WHERE DBCD = ? AND CD = ?").arg(QLatin1String(name)),
                      {key.DBCD, key.CD})
            .toString();
    };
    QStringList stored;
    for (const char *name : hidden)
        stored << column(name);

    wl->Load_WL_Codes(QString::number(key.CD), {});
    ASSERT_TRUE(client->pi->Load(mdEDIT, key.DBCD, key.CD));
    TfrmID form(client->pi.get(), wl.get(), &dmID);
    form.Load(mdVIEW);
    ASSERT_TRUE(form.Edit_MapNumber->text().isEmpty());
    form.DoEdit();
    form.ZComboBox_Sex->ZSetIndexFromCD(2);
    emit form.ZComboBox_Sex->activated(form.ZComboBox_Sex->currentIndex());
    const qint32 birth = form.ZMaskEditSDate_BirthDate->SDate() - 1;
    form.ZMaskEditSDate_BirthDate->SetSDate(birth);
    form.Root_BitBtn_Ok()->click();
    EXPECT_EQ(form.ModalResult(), mrOk);
    EXPECT_TRUE(sink.Shown().isEmpty()) << sink.Shown().value(0).Text.toStdString();
    EXPECT_EQ(column("Sex"), QStringLiteral("2"));
    EXPECT_EQ(column("BirthSDate"), QString::number(birth));
    for (int i = 0; i < std::ssize(hidden); ++i)
        EXPECT_EQ(column(hidden[i]), stored.at(i)) << hidden[i];
    client->pi->UnLoad();
}
