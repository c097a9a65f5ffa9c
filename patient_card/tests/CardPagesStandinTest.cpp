// The registration card against a real stand-in: a card moved to another
// district in edit mode is saved under its new code and replaces its row in
// the working list; the status bar names the patient; the pages' initials
// with Ctrl (on either layout) open the pages and Page Down scrolls the
// first one; a diagnosis keeps its additional TNM categories and its set of
// distant metastases; the treating doctor comes from the doctors' tree and
// lives in the card's supplementary values; the observation page's grids
// show their texts whole.
#include "codec/TZRc6RApi.h"
#include "foundation/TZComboBox.h"
#include "foundation/ZEncryptComp.h"
#include "foundation/ZMask.h"
#include "patient_card/Ds.h"
#include "patient_card/RefUser.h"
#include "patient_card/TZRefUsers.h"
#include "patient_card/ZWorkingList.h"
#include "patient_card/_DM_RU_FB.h"
#include "patient_card/tests/CardFixture.h"
#include "platform/core/AnsiText.h"
#include "testing/GridFit.h"
#include <QKeyEvent>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>

TEST_F(CardStandin, CardMovedToAnotherDistrictIsSavedUnderItsNewCode)
{
    LogIn(QStringLiteral("ADMIN"), QStringLiteral("velmora-admin"));
    const TKey key = DemoPatient();
    const qint32 area = Stored(QStringLiteral("SELECT AreaCD FROM Patient WHERE CD = ?"), {key.CD}).toInt();
    // For any non-negative district the result differs from the current one and stays within 1..5:
    // district 3 becomes 4, and district 5 becomes 1.
    const qint32 newArea = area % 5 + 1;
    TCardClient client(Session(), trees, vocs);
    // The working list is loaded with only this patient's code, so it holds exactly one row, which
    // the save has to replace rather than add to.
    TZWorkingList wl(client.pi.get(), &client.user, Session().AppServer);
    ASSERT_TRUE(wl.Load_WL_Codes(QString::number(key.CD), {}));
    TZCardContext ctx = client.regMap->Ctx();
    // Pointing the card's context at the list lets the save update its row; without it, the row
    // count and code checked at the end would not follow the move.
    ctx.WL = &wl;
    TfrmRegMap card(ctx);
    // WhenModal sets up the body to run against the card once ZShowRegMap below opens it, so it
    // has to come before that blocking call.
    WhenModal([&] {
        // A district of this registry: its combo is the one open for a change.
        EXPECT_TRUE(card.ZComboBox_Area_Supp->isEnabled());
        // ZSetIndexFromCD selects the combo item whose code is newArea; pressing Ok then saves the
        // card in edit mode.
        card.ZComboBox_Area_Supp->ZSetIndexFromCD(newArea);
        card.Root_BitBtn_Ok()->click();
    });
    // This is an ASSERT because a failed save leaves no new code to look for below.
    ASSERT_TRUE(ZShowRegMap(card, mdEDIT, key.DBCD, key.CD));
    // sink gathers the messages shown to the user. value(0) gives an empty default when none were
    // shown, so the failure text can be built either way.
    EXPECT_TRUE(sink.Shown().isEmpty()) << sink.Shown().value(0).Text.toStdString();

    // The newest code of the registry, with the new district in its top byte.
    const qint32 moved = Stored(QStringLiteral("SELECT CD FROM Id ORDER BY (CD & 16777215) DESC LIMIT 1")).toInt();
    ASSERT_NE(moved, key.CD);
    // The cast to unsigned stops the shift from dragging in the sign: a top byte of 200 makes the
    // qint32 negative, but quint32 >> 24 still yields 200.
    EXPECT_EQ(quint32(moved) >> 24, quint32(newArea));
    EXPECT_EQ(Stored(QStringLiteral("SELECT AreaCD FROM Patient WHERE CD = ?"), {moved}).toInt(), newArea);
    // Both tables must have lost the old code, which shows the rows were moved and not copied.
    for (const char *table : {"Id", "Patient"})
        EXPECT_EQ(
            Stored(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE CD = ?").arg(QLatin1String(table)), {key.CD}).toInt(),
            0)
            << table;
    // Diagnoses follow the patient: none are left under the old code, and at least one exists
    // under the new one.
    EXPECT_EQ(Stored(QStringLiteral("SELECT COUNT(*) FROM Ds WHERE PatientCD = ?"), {key.CD}).toInt(), 0);
    EXPECT_GT(Stored(QStringLiteral("SELECT COUNT(*) FROM Ds WHERE PatientCD = ?"), {moved}).toInt(), 0);
    TClientDataSet *rows = client.dm.CDS_WL;
    // Record numbers are 1-based here, as with SetRecNo below. The single row now carries the
    // moved code instead of the old one.
    ASSERT_EQ(rows->RecordCount(), 1);
    EXPECT_EQ(rows->RecordValue(1, rows->FieldByName(QStringLiteral("CD"))).toInt(), moved);

    // The card is free again under its new code for another editor.
    TStandinClient other;
    // A second session under another user checks that the saved card can be opened for editing
    // again.
    ASSERT_EQ(LogInOther(other, QStringLiteral("PETROV"), QStringLiteral("qzv80461")), lcOk);
    TCardClient second(other.Server(), Session(), trees, vocs);
    // Loading in mdEDIT under the new code succeeds only if the first session no longer holds the
    // card; UnLoad then lets it go.
    EXPECT_TRUE(second.pi->Load(mdEDIT, key.DBCD, moved));
    second.pi->UnLoad();
}

TEST_F(CardStandin, StatusBarNamesThePatientAndCtrlWithAPageInitialOpensThePage)
{
    LogIn(QStringLiteral("IVANOV"), QStringLiteral("ivanov-2026"));
    const TKey key = DemoPatient();
    // The SQL || joins family, name and patronymic with single spaces, the form the status bar is
    // expected to show.
    const QString name =
        Stored(QStringLiteral("SELECT Family || ' ' || Name || ' ' || Patronymic FROM Id WHERE CD = ?"), {key.CD})
            .toString();
    TCardClient client(Session(), trees, vocs);
    TfrmRegMap &card = *client.regMap;
    WhenModal([&] {
        EXPECT_EQ(card.StatusBar->currentMessage(), name);
        struct TCase
        {
            int Key;
            QWidget *Page;
        };
        // Д, Г and П sit on the same physical keys as L, U and G in the Russian layout, so each
        // pair must reach the same page. Key_Y is checked on the Latin layout only.
        const TCase cases[] = {
            {Qt::Key_L, card.TabSheet_Ds},
            {Qt::Key_Y, card.TabSheet_Observetion},
            {Qt::Key_U, card.TabSheet_Hosp},
            {Qt::Key_G, card.PageControl_Patient->widget(0)},
            {0x0414 /* Д */, card.TabSheet_Ds},
            {0x0413 /* Г */, card.TabSheet_Hosp},
            {0x041F /* П */, card.PageControl_Patient->widget(0)},
        };
        for (const TCase &c : cases) {
            QKeyEvent key(QEvent::KeyPress, c.Key, Qt::ControlModifier);
            // The event goes to the Cancel button rather than the page control, so the shortcut
            // has to work from a child that does not own the pages.
            QApplication::sendEvent(card.Root_BitBtn_Cancel(), &key);
            EXPECT_EQ(card.PageControl_Patient->currentWidget(), c.Page) << c.Key;
        }
        // Page Down on the first page scrolls it by its height less a line.
        auto *scroll = static_cast<QScrollArea *>(card.PageControl_Patient->widget(0));
        QScrollBar *bar = scroll->verticalScrollBar();
        bar->setValue(0);
        QTest::keyClick(card.Root_BitBtn_Cancel(), Qt::Key_PageDown);
        // With a viewport 400 high and a maximum of 1000, the bar lands at 388; if the maximum
        // were 300, it stops at 300.
        EXPECT_EQ(bar->value(), qMin(bar->maximum(), scroll->viewport()->height() - 12));
        QTest::keyClick(card.Root_BitBtn_Cancel(), Qt::Key_PageUp);
        // Page Up from that position goes back to the top.
        EXPECT_EQ(bar->value(), 0);
        card.Root_BitBtn_Cancel()->click();
    });
    // View mode: the result is ignored, since nothing is saved.
    ZShowRegMap(card, mdVIEW, key.DBCD, key.CD);
}

TEST_F(CardStandin, DiagnosisKeepsItsAdditionalTNMCategories)
{
    // The categories' lists, registered for the card as the program does.
    std::list<TZSVoc> lists;
    for (const auto &[id, count] :
         {std::pair{"02/09_G", 5}, std::pair{"02/09_L", 3}, std::pair{"02/09_V", 4}, std::pair{"02/09_Pn", 3}}) {
        QList<TZVocItemDataAsRec> records;
        // Each list gets codes 0..count-1, with text "id code" and value code. The codes chosen
        // later (G 4, L 2, V 3, Pn 1) all lie inside their lists: G has 0..4, L 0..2, V 0..3 and
        // Pn 0..2.
        for (int cd = 0; cd < count; ++cd) {
            TZVocItemDataAsRec rec;
            rec.Load(quint16(cd), QStringLiteral("%1 %2").arg(QLatin1String(id)).arg(cd), QString::number(cd));
            records << rec;
        }
        TZSVoc &svoc = lists.emplace_back(false, siSpace, false, zstNone, false);
        svoc.LoadFromArrOfVocItemDataAsRec(records);
        svoc.LoadItems(tvNone);
        Session().SetSVoc(id, &svoc);
    }
    LogIn(QStringLiteral("IVANOV"), QStringLiteral("ivanov-2026"));
    const TKey key = DemoPatient();
    // dsCD is filled inside the dialog so that the queries after the card closes can find the new
    // diagnosis.
    qint32 dsCD = 0;
    {
        TCardClient client(Session(), trees, vocs);
        TfrmRegMap &card = *client.regMap;
        WhenModal([&] {
            // The inner body is registered before card.OpenDs opens the diagnosis form. It runs
            // there, and the card's own Ok is pressed after the form closes.
            WhenModal([&] {
                TfrmDs &ds = *card.FrmDs();
                // This reads the code of the new diagnosis record the form is editing.
                dsCD = client.pi->CDSI_Ds->CDS()->FieldByName(QStringLiteral("DsCD"))->AsInteger();
                ds.ZMaskEditSDate_Ds->SetSDate(client.pi->NowSDate());
                // Choose sets what the tree dialog will return; ChooseTop then opens it to take
                // that topography.
                Choose(trees, card::Breast);
                ds.ChooseTop();
                ds.ZComboBox_Plural->ZSetIndexFromCD(0);
                ds.ZComboBox_TNM_T->ZSetIndexFromCD(2);
                ds.ZComboBox_TNM_N->ZSetIndexFromCD(0);
                ds.ZComboBox_TNM_M->ZSetIndexFromCD(0);
                // The stage is derived from T, N and M, so it has to follow the three combos being
                // set.
                ds.ApplyStageFromTNM();
                ds.ZCB_TNM_G->ZSetIndexFromCD(4);
                ds.ZCB_TNM_L->ZSetIndexFromCD(2);
                ds.ZCB_TNM_V->ZSetIndexFromCD(3);
                ds.ZCB_TNM_Pn->ZSetIndexFromCD(1);
                ds.Root_BitBtn_Ok()->click();
            });
            card.OpenDs(mdADD);
            card.Root_BitBtn_Ok()->click();
        });
        ASSERT_TRUE(ZShowRegMap(card, mdEDIT, key.DBCD, key.CD));
        EXPECT_TRUE(sink.Shown().isEmpty()) << sink.Shown().value(0).Text.toStdString();
    }
    // The SQL || concatenates the four stored codes, giving "4231" for the choices made above.
    EXPECT_EQ(
        Stored(QStringLiteral("SELECT TNM_G || TNM_L || TNM_V || TNM_Pn FROM Ds WHERE PatientCD = ? AND DsCD = ?"),
               {key.CD, dsCD})
            .toString(),
        QStringLiteral("4231"));

    // Read back, the combos show what was stored.
    TCardClient again(Session(), trees, vocs);
    TfrmRegMap &card = *again.regMap;
    QList<qint32> shown;
    WhenModal([&] {
        // Locate makes dsCD the current diagnosis, so OpenDs shows that one.
        ASSERT_TRUE(again.pi->CDSI_Ds->CDS()->Locate(QStringLiteral("DsCD"), dsCD));
        WhenModal([&] {
            TfrmDs &ds = *card.FrmDs();
            for (TZComboBox *combo : {ds.ZCB_TNM_G, ds.ZCB_TNM_L, ds.ZCB_TNM_V, ds.ZCB_TNM_Pn})
                shown << combo->ZItemObject().value_or(-1);
            ds.Root_BitBtn_Cancel()->click();
        });
        card.OpenDs(mdVIEW);
        card.Root_BitBtn_Cancel()->click();
    });
    ZShowRegMap(card, mdVIEW, key.DBCD, key.CD);
    // The comparison runs only after ZShowRegMap returns, because shown is filled inside the
    // dialog.
    EXPECT_EQ(shown, (QList<qint32>{4, 2, 3, 1}));
}

TEST_F(CardStandin, DiagnosisKeepsItsDistantMetastasesAsASetOfItems)
{
    LogIn(QStringLiteral("IVANOV"), QStringLiteral("ivanov-2026"));
    const TKey key = DemoPatient();
    const QString chosenText = QStringLiteral("печень, прочие");
    qint32 dsCD = 0;
    {
        TCardClient client(Session(), trees, vocs);
        TfrmRegMap &card = *client.regMap;
        WhenModal([&] {
            WhenModal([&] {
                TfrmDs &ds = *card.FrmDs();
                dsCD = client.pi->CDSI_Ds->CDS()->FieldByName(QStringLiteral("DsCD"))->AsInteger();
                ds.ZMaskEditSDate_Ds->SetSDate(client.pi->NowSDate());
                Choose(trees, card::Breast);
                ds.ChooseTop();
                ds.ZComboBox_Plural->ZSetIndexFromCD(0);
                ASSERT_TRUE(ds.BitBtn_LocMet()->isEnabled());
                // The tree dialog will return items 2 and 15 as the ticked set.
                trees.NextItems = {2, 15};
                ds.BitBtn_LocMet()->click();
                // A new diagnosis opens the choice with nothing ticked.
                EXPECT_EQ(trees.TickedOnOpen, QList<quint16>{});
                // One bit is kept per item: item 2 gives 0x4 and item 15 gives 0x8000, together
                // 0x8004, the value read back from the database below.
                EXPECT_EQ(ds.ZLocMet(), (1u << 2) | (1u << 15)); // the top bit of the word too
                EXPECT_EQ(ds.Label_LocMet->text(), chosenText);
                // A cancelled choice keeps the set.
                trees.STHost.Result = mrCancel;
                trees.NextItems = {1};
                ds.BitBtn_LocMet()->click();
                trees.STHost.Result = mrOk;
                EXPECT_EQ(ds.ZLocMet(), (1u << 2) | (1u << 15));
                ds.Root_BitBtn_Ok()->click();
            });
            card.OpenDs(mdADD);
            card.Root_BitBtn_Ok()->click();
        });
        ASSERT_TRUE(ZShowRegMap(card, mdEDIT, key.DBCD, key.CD));
        EXPECT_TRUE(sink.Shown().isEmpty()) << sink.Shown().value(0).Text.toStdString();
    }
    // Masking with 65535 compares only the low 16 bits, where items 0..15 live.
    EXPECT_EQ(Stored(QStringLiteral("SELECT LocMet & 65535 FROM Ds WHERE PatientCD = ? AND DsCD = ?"), {key.CD, dsCD})
                  .toInt(),
              0x8004);

    // Read back: shown in view mode; in edit mode the choice opens with the
    // stored items ticked, and a benign topography empties the set.
    TCardClient again(Session(), trees, vocs);
    TfrmRegMap &card = *again.regMap;
    // The helper locates the diagnosis, opens it in AMode, runs the checks, then cancels the form
    // and then the card, so nothing is saved.
    const auto openDs = [&](TZMode AMode, const std::function<void(TfrmDs &)> &AInDs) {
        WhenModal([&] {
            ASSERT_TRUE(again.pi->CDSI_Ds->CDS()->Locate(QStringLiteral("DsCD"), dsCD));
            WhenModal([&] {
                AInDs(*card.FrmDs());
                card.FrmDs()->Root_BitBtn_Cancel()->click();
            });
            card.OpenDs(AMode);
            card.Root_BitBtn_Cancel()->click();
        });
        ZShowRegMap(card, AMode, key.DBCD, key.CD);
    };
    openDs(mdVIEW, [&](TfrmDs &ds) {
        EXPECT_EQ(ds.Label_LocMet->text(), chosenText);
        EXPECT_FALSE(ds.BitBtn_LocMet()->isEnabled());
    });
    openDs(mdEDIT, [&](TfrmDs &ds) {
        trees.NextItems = {3};
        ds.BitBtn_LocMet()->click();
        // In edit mode the stored items 2 and 15 are ticked on open. The new choice replaces the
        // set rather than adding to it: 1 << 3 = 8.
        EXPECT_EQ(trees.TickedOnOpen, (QList<quint16>{2, 15}));
        EXPECT_EQ(ds.ZLocMet(), 1u << 3);
        // Choosing a benign topography clears both the set and its label.
        Choose(trees, card::Benign);
        ds.ChooseTop();
        EXPECT_EQ(ds.ZLocMet(), 0);
        EXPECT_TRUE(ds.Label_LocMet->text().isEmpty());
    });
    // Since both dialogs were cancelled, the stored set is still 0x8004.
    EXPECT_EQ(Stored(QStringLiteral("SELECT LocMet & 65535 FROM Ds WHERE PatientCD = ? AND DsCD = ?"), {key.CD, dsCD})
                  .toInt(),
              0x8004);
}

TEST_F(CardStandin, TreatingDoctorComesFromTheDoctorsTreeAndIsKeptWithTheCard)
{
    LogIn(QStringLiteral("IVANOV"), QStringLiteral("ivanov-2026"));
    const TKey key = DemoPatient();
    // The doctors' reference of the session with the card's tree bound to it.
    TZRefUsers refUsers;
    // The order matters: the dataset is loaded and decrypted with the session cipher, the
    // reference is built over it and bound to its id, the tree is bound, and only then does Load
    // fill the tree.
    T_dmRU dm(Session(), refUsers);
    dm.CDS_ZRef->Load_ZEncrypt(&Session().Cipher, Session().IsDataEncryption);
    auto doctors = ZCreateRefUser(*ZFindRefUserEntry(1, true), dm.CDS_ZRef, Session().AppServer, 0, 1);
    refUsers.SetRefUser(TZRefUserID::TreatingDoctors, doctors.get());
    refUsers.SetTree(TZRefUserID::TreatingDoctors, &trees.ObsDoc, tvBegin);
    refUsers.Load(Session());
    constexpr qint32 Doctor = 2;
    // The tree holds one node per item of the reference.
    ASSERT_EQ(trees.ObsDoc.Count(), doctors->ItemCount());
    ASSERT_EQ(trees.ObsDoc.GetNodeTextOfCD_(Doctor), QStringLiteral("2. Захаров Павел Андреевич"));

    // This picks the one ZData row of the card with zero DsCD, TreatCD and PrepCD and with RefCD
    // 1, the number passed to ZFindRefUserEntry above.
    const QString storedDoctor = QStringLiteral(
        "SELECT ZValue FROM ZData WHERE CD = ? AND DsCD = 0 AND TreatCD = 0 AND PrepCD = 0 AND RefCD = 1");
    // In view mode ZShowRegMap may report no save, so only edit mode requires true.
    const auto withCard = [&](TZMode AMode, const std::function<void(TfrmRegMap &)> &AInCard) {
        TCardClient client(Session(), trees, vocs);
        TfrmRegMap &card = *client.regMap;
        WhenModal([&] {
            AInCard(card);
            card.Root_BitBtn_Ok()->click();
        });
        const bool saved = ZShowRegMap(card, AMode, key.DBCD, key.CD);
        EXPECT_TRUE(saved || AMode == mdVIEW);
        EXPECT_TRUE(sink.Shown().isEmpty()) << sink.Shown().value(0).Text.toStdString();
    };
    withCard(mdEDIT, [&](TfrmRegMap &card) {
        // The tree dialog will return doctor 2, the button opens it, and Code then holds the
        // choice.
        Choose(trees, Doctor);
        card.ObsDoc.Button->click();
        EXPECT_EQ(card.ObsDoc.Code, Doctor);
    });
    EXPECT_EQ(Stored(storedDoctor, {key.CD}).toInt(), Doctor);

    // A renamed doctor reaches the tree with the reference's reload.
    Stored(QStringLiteral("UPDATE ZREF SET Name = 'Захаров Петр Андреевич' WHERE RefCD = 1 AND CD = ?"), {Doctor});
    refUsers.Reload(*doctors, tvBegin);
    withCard(mdVIEW, [&](TfrmRegMap &card) {
        EXPECT_EQ(card.ObsDoc.Label->text(), QStringLiteral("2. Захаров Петр Андреевич"));
        EXPECT_FALSE(card.ObsDoc.Button->isEnabled());
    });

    // No doctor chosen: the supplementary row goes.
    withCard(mdEDIT, [&](TfrmRegMap &card) {
        // Choosing 0 means no doctor. The row is then removed, so the query returns an invalid
        // QVariant rather than 0.
        Choose(trees, 0);
        card.ObsDoc.Button->click();
        EXPECT_TRUE(card.ObsDoc.Label->text().isEmpty());
    });
    EXPECT_FALSE(Stored(storedDoctor, {key.CD}).isValid());
}

TEST_F(CardStandin, IdentitySummaryNamesThePolicysInsuranceCompany)
{
    LogIn(QStringLiteral("ADMIN"), QStringLiteral("velmora-admin"));
    const TKey key = DemoPatient();
    const QString company = Stored(QStringLiteral("SELECT c.Name FROM Id i JOIN POLCOMP c ON c.CD = i.PolicyCompanyCD "
                                                  "WHERE i.CD = ?"),
                                   {key.CD})
                                .toString();
    ASSERT_FALSE(company.isEmpty());
    TCardClient client(Session(), trees, vocs);
    // The companies reference is registered on the client's refUsers before the card is shown, so
    // the summary can name the issuer.
    T_dmRU dm(Session(), client.refUsers);
    const TZRefUserEntry &entry = *ZFindRefUserEntry(1);
    auto companies = ZCreateRefUser(entry, dm.ZDataSet(entry.DataSet), Session().AppServer, 0);
    client.refUsers.SetRefUser(TZRefUserID::InsuranceCompanies, companies.get());
    client.refUsers.Load(Session());
    // Opened twice: the second load writes the same lines, not more.
    QStringList lines, again;
    // The card is opened twice, filling lines and then again. Equal lists show that a second load
    // rewrites the summary instead of appending to it.
    for (QStringList *read : {&lines, &again}) {
        WhenModal([&] {
            *read = client.regMap->RichEdit_Id->toPlainText().split(QLatin1Char('\n'));
            client.regMap->Root_BitBtn_Ok()->click();
        });
        ZShowRegMap(*client.regMap, mdVIEW, key.DBCD, key.CD);
    }
    EXPECT_EQ(again, lines);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines.first().startsWith(QStringLiteral(" Регистрационный номер: ")));
    // The issuer follows the policy line.
    const qsizetype policy = lines.indexOf(QRegularExpression(QStringLiteral("^ Страховой полис: № .*когда выдан .*")));
    // On failure, the whole summary is printed joined with |.
    ASSERT_GE(policy, 0) << lines.join(QLatin1Char('|')).toStdString();
    // This keeps at() from reading past the end when the policy line comes last.
    ASSERT_LT(policy + 1, lines.size());
    EXPECT_TRUE(lines.at(policy + 1).startsWith(QStringLiteral(" кем выдан ")));
    EXPECT_TRUE(lines.at(policy + 1).endsWith(company)) << lines.at(policy + 1).toStdString();
}

// At each load the data controls follow the mode, except those the card's
// own rules keep off: the region and the identity summary always, the
// removal reason and the death fields for a living patient on the register.
TEST_F(CardStandin, LoadEnablesTheDataControlsByModeAndTheCardsRules)
{
    LogIn(QStringLiteral("ADMIN"), QStringLiteral("velmora-admin"));
    const TKey key = DemoPatient();
    TCardClient client(Session(), trees, vocs);
    TfrmRegMap &card = *client.regMap;
    // Edit, view, then edit again, so that a view load's disabling must not carry over into the
    // next edit load.
    for (const TZMode mode : {mdEDIT, mdVIEW, mdEDIT}) {
        // Failures are tagged with the mode's number.
        SCOPED_TRACE(int(mode));
        WhenModal([&] {
            const bool editable = mode == mdEDIT;
            EXPECT_EQ(card.ZComboBox_Ethnic->isEnabled(), editable);
            EXPECT_EQ(card.ZComboBox_ClinicalGroup->isEnabled(), editable);
            // The initializer_list is typed so that the widgets' differing pointer types convert
            // to QWidget *.
            for (QWidget *off :
                 std::initializer_list<QWidget *>{card.ZComboBox_Region, card.RichEdit_Id, card.ZComboBox_UnRegTp,
                                                  card.DeathCause.Button, card.ZComboBox_Autopsy})
                EXPECT_FALSE(off->isEnabled()) << off->metaObject()->className();
            card.Root_BitBtn_Cancel()->click();
        });
        ZShowRegMap(card, mode, key.DBCD, key.CD);
    }
}

// The observations and the tumour states show their texts whole, the last
// column filling the grid, for every observation the user steps to.
TEST_F(CardStandin, ObservationPageGridsShowTheirTextsWhole)
{
    LogIn(QStringLiteral("IVANOV"), QStringLiteral("ivanov-2026"));
    const TKey key = DemoPatient();
    // The patient's sites under long names.
    const QStringList tops =
        Stored(QStringLiteral("SELECT group_concat(DISTINCT Top) FROM Ds WHERE PatientCD = ?"), {key.CD})
            .toString()
            .split(QLatin1Char(','));
    const QByteArray name =
        AnsiFromUnicode(QStringLiteral("Злокачественное новообразование, выходящее за пределы одной локализации"));
    for (const QString &top : tops)
        addItem(trees.Sick, nullptr, quint16(top.toInt()), name.constData(), "C", true);
    trees.Sick.MakeQuickItems();
    TCardClient client(Session(), trees, vocs);
    TfrmRegMap &card = *client.regMap;
    int states = 0;
    WhenModal([&] {
        card.PageControl_Patient->setCurrentWidget(card.TabSheet_Observetion);
        TClientDataSet *obs = client.pi->CDSI_Obs->CDS();
        // Rows are 1-based. processEvents lets the dependent state grid refresh before the grids
        // are measured.
        for (int row = 1; row <= obs->RecordCount(); ++row) {
            obs->SetRecNo(row);
            QCoreApplication::processEvents();
            for (const QTableView *grid : {card.DBGrid_Obs, card.DBGrid_ObsDs}) {
                // An empty list from ZCutCells means no cell text is cut, and a zero unfilled
                // width means the last column reaches the grid's edge.
                EXPECT_EQ(ZCutCells(*grid), QStringList()) << row;
                EXPECT_EQ(ZUnfilledWidth(*grid), 0) << row;
            }
            // States are summed so the final check proves the state grid was measured at least
            // once with rows in it.
            states += card.DBGrid_ObsDs->model()->rowCount();
        }
        card.Root_BitBtn_Cancel()->click();
    });
    ZShowRegMap(card, mdVIEW, key.DBCD, key.CD);
    EXPECT_GT(states, 0);
}
