// What the treatment editors choose from, on the card model of a real
// stand-in: the reference combos and Ctrl+Ins on them (treatment places,
// surgeons, laboratories, and the hospitalisation's referring organisation
// and department), the complication choice of the two drug courses, the
// operation checked against the topography, and the result columns of the
// examination editor.
#include "codec/TZRc6RApi.h"
#include "codec/ZStringProc.h"
#include "foundation/TZComboBox.h"
#include "foundation/ZDBGrid.h"
#include "foundation/ZEncryptComp.h"
#include "patient_card/Chem.h"
#include "patient_card/Horm.h"
#include "patient_card/Hosp.h"
#include "patient_card/ID_RU.h"
#include "patient_card/IGX.h"
#include "patient_card/IGXRES.h"
#include "patient_card/Oper.h"
#include "patient_card/RU.h"
#include "patient_card/Ray.h"
#include "patient_card/RefUser.h"
#include "patient_card/TZRefUsers.h"
#include "patient_card/_DM_RU_FB.h"
#include "patient_card/tests/CardFixture.h"
#include "testing/TestWait.h"
#include <QHeaderView>
#include <QLineEdit>
#include <QScreen>
#include <QTest>
#include <QToolButton>

namespace {

// Shown by the topography descriptor when an operation's list marks the chosen topography as state
// 1; the table of choices below expects it only for the sectoral resection on the breast.
const QString RareText = QStringLiteral("Внимание! Маловероятное сочетание операции и топографии!");
// Shown when the operation's list marks the topography as state 2, or when the topography is
// missing from a list the operation has; an operation with no list gets neither message.
const QString ErrorText = QStringLiteral("Выбранная операция не соответствует топографии пациента!");

// The topographies of an operation with their states (0 allowed,
// 1 unlikely, 2 impossible) as its vocabulary item stores them.
QByteArray TopsOf(const QList<QPair<quint16, quint8>> &AElements)
{
    // Layout: a two-byte count, then three bytes for each element. Example: {{Stomach, 0},
    // {Breast, 2}} gives 2 + 2 × 3 = 8 bytes.
    QByteArray vl;
    ZAppendValueBytes(vl, quint32(AElements.size()), 2);
    for (const auto &[cd, state] : AElements) {
        ZAppendValueBytes(vl, cd, 2);
        // The state goes in as one raw byte after its two-byte topography code.
        vl += char(state);
    }
    return vl;
}

// Stands in for a reference window that added a row: the reference is
// read again with one row more and refills the combos bound to it.
class TAddingRefEditor : public IZRefUserEditor
{
public:
    // Messages sent to the editor are dropped; the test checks only which reference was opened and
    // what it holds afterwards.
    void ZTell(const TZResult &) override {}
    // Records each reference opened through it and keeps a pointer to it for ZShowModal, so
    // ZLoadRefUser has to come first.
    void ZLoadRefUser(TZRefUser &ARefUser, TZMode) override
    {
        FRef = &ARefUser;
        Opened.append(ARefUser.ID_RU());
    }
    // Acts as a user who added one row and pressed OK: the reference now has three rows, and mrOk
    // tells the combo to take the new list.
    int ZShowModal(QWidget *) override
    {
        Fill(*FRef, {QStringLiteral("Первая"), QStringLiteral("Вторая"), QStringLiteral("Добавленная")});
        return mrOk;
    }
    // Codes run 1..N in list order, so with three names the added row gets code 3, which the
    // Ctrl+Ins test looks up by code.
    static void Fill(TZRefUser &ARef, const QStringList &ANames)
    {
        QList<qint32> codes;
        for (int i = 1; i <= ANames.size(); ++i)
            codes.append(i);
        // The three steps run in this order because the bound combos only change at the last step,
        // once the rows and items are loaded.
        ARef.LoadFromStringList(ANames, codes, false, false);
        ARef.LoadItems(tvNone);
        ARef.LoadItemsToComboBoxs();
    }

    // One entry per ZLoadRefUser call; Shift+Ins must leave it empty, and Ctrl+Ins must add
    // exactly the combo's reference number.
    QList<qint32> Opened;

private:
    TZRefUser *FRef = nullptr;
};

} // namespace

class TreatmentChoicesStandin : public CardStandin
{
protected:
    // Logs in, builds the card client, points the session at the client's system and user info,
    // and loads the five references the treatment editors bind to, so every editor made from ctx
    // starts from the same data.
    void SetUp() override
    {
        CardStandin::SetUp();
        LogIn(QStringLiteral("IVANOV"), QStringLiteral("ivanov-2026"));
        client = std::make_unique<TCardClient>(Session(), trees, vocs);
        // Cleared again in TearDown, so the session keeps no pointer into this fixture's client.
        Session().SysInfo = &client->sysInfo;
        Session().UserInfo = &client->user;
        // The user's reference rows travel enciphered.
        for (TZClientDataSet *ds : {dm.CDS_RU, dm.CDS_RUExt, dm.CDS_ZArea, dm.CDS_ZRef, dm.CDS_QLT})
            ds->Load_ZEncrypt(&Session().Cipher, Session().IsDataEncryption);
        // Reference numbers: 5 treatment places, 6 surgeons, 7 referring organisations, 8
        // departments, 20 laboratories, as they are handed to ctx below.
        for (qint32 number : {5, 6, 7, 8, 20}) {
            const TZRefUserEntry *entry = ZFindRefUserEntry(number);
            refs[number] = ZCreateRefUser(*entry, dm.ZDataSet(entry->DataSet), Session().AppServer, 0);
            refs[number]->Load(false, QString(), -1);
            refs[number]->LoadItems(tvNone);
            // Registering each reference under its id lets editors and Ctrl+Ins find it through
            // refUsers.
            refUsers.SetRefUser(ZRefUserIDOf(number), refs[number].get());
        }
        ctx.Session = &Session();
        ctx.RefUsers = &refUsers;
        ctx.PI = client->pi.get();
        ctx.ZVocSick = &trees.Sick;
        ctx.ZVocOper = &trees.Oper;
        ctx.ZVocComp = &trees.Comp;
        ctx.ZVocPrep = &trees.Prep;
        // Reference 5 backs all four treatment-place combos, so filling it once refills every one
        // of them.
        ctx.RefMedOrg = refs[5].get();
        ctx.RefSurgDoc = refs[6].get();
        ctx.RefZLab = refs[20].get();
        ctx.RefSendOrg = refs[7].get();
        ctx.RefSection = refs[8].get();
    }
    // Detaches the session from the client before the base TearDown, while the client still
    // exists.
    void TearDown() override
    {
        Session().SysInfo = nullptr;
        Session().UserInfo = nullptr;
        CardStandin::TearDown();
    }

    // Created in SetUp after the login, because the client is built from the logged-in session.
    std::unique_ptr<TCardClient> client;
    // Declared before dm, because dm's initializer takes it and members are built in declaration
    // order.
    TZRefUsers refUsers;
    T_dmRU dm{Session(), refUsers};
    // Owns the loaded references; refUsers and ctx hold only raw pointers to them.
    std::map<qint32, std::unique_ptr<TZRefUser>> refs;
    TZCardContext ctx;
};

TEST_F(TreatmentChoicesStandin, CtrlInsOnAReferenceComboOpensItsReferenceAndKeepsTheChosenCode)
{
    // The lambda supplies the topography the operation editor checks against, fixed here to the
    // breast.
    TfrmOper oper(ctx, [] { return card::Breast; });
    TfrmRay ray(ctx);
    TfrmChem chem(ctx);
    TfrmHorm horm(ctx);
    TfrmIGX igx(ctx);
    TfrmHosp hosp(ctx);
    const struct
    {
        const char *Name;
        TZComboBox *Combo;
        qint32 Ref;
    } cases[] = {{"place of the operation", oper.ZComboBox_OperWhere, 5},
                 {"surgeon", oper.ZComboBox_OperWho, 6},
                 {"place of the radiation", ray.ZComboBox_RayWhere, 5},
                 {"place of the chemotherapy", chem.ZComboBox_Where, 5},
                 {"place of the hormone therapy", horm.ZComboBox_Where, 5},
                 {"laboratory of the examination", igx.ZCB_IGX_TestLab, 20},
                 {"laboratory of the result", igx.FrmRes()->ZCB_ResLab, 20},
                 {"referring organisation of the hospitalisation", hosp.ZComboBox_HospSendOrg, 7},
                 {"department of the hospitalisation", hosp.ZComboBox_HospSection, 8}};
    for (const auto &c : cases) {
        TAddingRefEditor editor;
        TZRefUser &ref = *refs[c.Ref];
        refUsers.SetEditor(&ref, &editor);
        TAddingRefEditor::Fill(ref, {QStringLiteral("Первая"), QStringLiteral("Вторая")});
        ASSERT_EQ(c.Combo->count(), 2) << c.Name;
        c.Combo->ZSetIndexFromCD(2);
        // An editor takes its keys while it is shown.
        c.Combo->window()->show();

        // Shift+Ins is the control case: it must not reach the reference.
        QTest::keyClick(c.Combo, Qt::Key_Insert, Qt::ShiftModifier);
        EXPECT_TRUE(editor.Opened.isEmpty()) << c.Name;
        QTest::keyClick(c.Combo, Qt::Key_Insert, Qt::ControlModifier);
        EXPECT_EQ(editor.Opened, QList<qint32>{c.Ref}) << c.Name;
        EXPECT_EQ(c.Combo->ZItemTextOfCD(3), QStringLiteral("Добавленная")) << c.Name;
        EXPECT_EQ(TZCardEditor::ComboCode(c.Combo), 2) << c.Name;
        c.Combo->window()->hide();
        refUsers.SetEditor(&ref, nullptr);
    }
    // Every combo of a reference follows it, not only the one the key was
    // pressed on.
    EXPECT_EQ(ray.ZComboBox_RayWhere->count(), 3);
}

TEST_F(TreatmentChoicesStandin, ASurgeonAddedInTheReferenceWindowIsOfferedByTheOperation)
{
    TZRefUser &surgeons = *refs[6];
    TfrmRefUser window(Session(), refUsers);
    refUsers.SetEditor(&surgeons, &window);
    TfrmOper oper(ctx, [] { return card::Breast; });
    TZComboBox *who = oper.ZComboBox_OperWho;
    const int before = who->count();
    ASSERT_GT(before, 0);
    who->setCurrentIndex(0);
    const qint32 chosen = TZCardEditor::ComboCode(who);

    // Adds the row through the item editor and accepts the window; a
    // window the steps leave open fails the test instead of hanging it.
    VmTest::WhenModal<TfrmRefUser>([&](TfrmRefUser &) {
        VmTest::WhenModal<QWidget>([&](QWidget &) {
            window.ItemEditor()->Edit_Name->setText(QStringLiteral("Новиков Петр Ильич"));
            window.ItemEditor()->Root_BitBtn_Ok()->click();
        });
        window.ToolButton_Add->click();
        window.BitBtn_Ok->click();
        // Closing with mrCancel ends the modal loop, so a window left open fails the test instead
        // of hanging it.
        if (window.isVisible()) {
            ADD_FAILURE() << "reference window left open";
            window.done(mrCancel);
        }
    });
    // The combo takes Ctrl+Ins only while its window is shown.
    oper.show();
    QTest::keyClick(who, Qt::Key_Insert, Qt::ControlModifier);
    oper.hide();

    ASSERT_EQ(who->count(), before + 1);
    // The added row must not move the choice made before Ctrl+Ins.
    EXPECT_EQ(TZCardEditor::ComboCode(who), chosen);
    EXPECT_TRUE(who->ItemTexts().join(QLatin1Char('|')).contains(QStringLiteral("Новиков Петр Ильич")));
    // Exactly one stored row shows the surgeon was saved once, not just added to the combo.
    EXPECT_EQ(
        Stored(QStringLiteral("SELECT COUNT(*) FROM SURGDOC WHERE Name = ?"), {QStringLiteral("Новиков Петр Ильич")})
            .toInt(),
        1);
}

TEST_F(TreatmentChoicesStandin, HormoneCourseChoosesItsComplicationPlainly)
{
    // Precondition for the chemotherapy case: a user with root controls visible makes that course
    // use the extended activation.
    ASSERT_TRUE(client->user.URootControlsVisible());
    TfrmChem chem(ctx);
    TfrmHorm horm(ctx);
    const struct
    {
        TZDrugCourseEditor *Course;
        bool UserRootControls;
    } cases[] = {{&chem, true}, {&horm, false}};
    for (const auto &c : cases) {
        // Cleared per case, so each case sees only the vocabulary calls its own button made.
        trees.Host.Calls.clear();
        // Item 2 is what the vocabulary returns when the button asks for a choice.
        Choose(trees, 2);
        c.Course->BitBtn_Comp()->click();
        EXPECT_EQ(c.Course->ZComp(), 2) << c.Course->windowTitle().toStdString();
        ASSERT_EQ(trees.Host.Calls.size(), 1);
        EXPECT_EQ(trees.Host.Calls[0].startsWith(QStringLiteral("activateExt")), c.UserRootControls)
            << trees.Host.Calls[0].toStdString();
    }
    // After the loop only the hormone case's call remains; it must be the plain activation in
    // radio-choice mode.
    EXPECT_EQ(trees.Host.Calls[0], QStringLiteral("activate %1").arg(int(vmRadioChoice)));
}

TEST_F(TreatmentChoicesStandin, OperationIsCheckedAgainstTheTopography)
{
    // Code 11 gets no topography list here, so it stands for an operation that is checked against
    // nothing.
    constexpr qint32 Prostatectomy = 13, Sectoral = 14, Gastrectomy = 15, NoList = 11;
    // Prostatectomy allows only the male-only topography; the sectoral resection marks the breast
    // unlikely; gastrectomy allows the stomach and marks the breast impossible.
    addItem(trees.Oper, nullptr, Prostatectomy, "Простатэктомия", "", true, TopsOf({{card::MaleOnly, 0}}));
    addItem(trees.Oper, nullptr, Sectoral, "Секторальная резекция", "", true, TopsOf({{card::Breast, 1}}));
    addItem(trees.Oper, nullptr, Gastrectomy, "Гастрэктомия", "", true,
            TopsOf({{card::Stomach, 0}, {card::Breast, 2}}));
    trees.Oper.MakeQuickItems();
    TZID_ExtTops descriptor(nullptr, &trees.Oper, &trees.Sick, nullptr, ErrorText, RareText);
    // The descriptor is local, so it is detached again before the card is unloaded.
    trees.Oper.SetZID(&descriptor);

    // The operation editor warns of an unlikely pair and refuses a wrong
    // one, and the chosen operation stands either way.
    qint32 top = 0;
    // top is captured by reference, so each case's assignment changes what the editor checks.
    TfrmOper oper(ctx, [&top] { return top; });
    const struct
    {
        qint32 Oper;
        qint32 Top;
        QString Message;
    } choices[] = {{NoList, card::Breast, {}},
                   {Sectoral, card::Breast, RareText},
                   {Gastrectomy, card::Stomach, {}},
                   {Gastrectomy, card::Breast, ErrorText},
                   {Prostatectomy, card::Breast, ErrorText},
                   {Prostatectomy, card::MaleOnly, {}}};
    for (const auto &c : choices) {
        top = c.Top;
        Choose(trees, c.Oper);
        // Cleared just before the choice, so only this choice's messages are counted.
        sink.Clear();
        oper.ChooseOper();
        EXPECT_EQ(oper.ZOper(), c.Oper) << c.Oper << '/' << c.Top;
        EXPECT_EQ(sink.Shown().isEmpty() ? QString() : sink.Shown().last().Text, c.Message) << c.Oper << '/' << c.Top;
        EXPECT_LE(sink.Shown().size(), 1);
        // Choosing does not keep the rare message off for later checks.
        EXPECT_FALSE(descriptor.RareMessageOff);
    }

    // A topography must fit every operation already entered; an unlikely
    // pair fits, silently.
    TZPatientInfo &pi = *client->pi;
    // Check_Top_Oper looks up operation topographies through these vocabularies, so they are set
    // before the check.
    pi.SetVocs(&trees.Sick, &trees.Oper);
    const TKey key = DemoPatient();
    ASSERT_TRUE(pi.Load(mdEDIT, key.DBCD, key.CD));
    // Traced: sectoral and gastrectomy on the breast fail on gastrectomy's state 2. Gastrectomy
    // and prostatectomy on the stomach fail because the stomach is not in prostatectomy's list.
    const struct
    {
        QList<qint32> Opers;
        qint32 Top;
        bool Fits;
    } lists[] = {{{}, card::Breast, true},
                 {{NoList, Sectoral}, card::Breast, true},
                 {{Sectoral, Gastrectomy}, card::Breast, false},
                 {{Gastrectomy}, card::Stomach, true},
                 {{Gastrectomy, Prostatectomy}, card::Stomach, false}};
    TClientDataSet *opers = pi.CDSI_Oper->CDS();
    // The empty filter lets the clearing loop see every operation row of the card, not just those
    // of one diagnosis.
    opers->SetFilter(QString());
    for (const auto &c : lists) {
        // The loop advances only through Delete, which it relies on to move the cursor to the next
        // row.
        for (opers->First(); !opers->Eof();)
            opers->Delete();
        // Pre-incremented, so the rows of a case get keys 901, 902 and so on.
        qint32 operCD = 900;
        for (qint32 code : c.Opers) {
            opers->Append();
            for (const auto &[name, value] :
                 {std::pair{"DBCD", key.DBCD}, std::pair{"PatientCD", key.CD}, std::pair{"OperCD", ++operCD},
                  std::pair{"DsCD", 1}, std::pair{"Oper", code}})
                opers->FieldByName(QLatin1String(name))->SetAsInteger(value);
            opers->Post();
        }
        sink.Clear();
        EXPECT_EQ(pi.Check_Top_Oper(qint16(c.Top)), c.Fits) << c.Top << ' ' << c.Opers.size();
        // The card-level check answers silently; only the editor shows the messages.
        EXPECT_TRUE(sink.Shown().isEmpty());
    }
    trees.Oper.SetZID(nullptr);
    EXPECT_TRUE(pi.UnLoad());
}

TEST_F(TreatmentChoicesStandin, ListGridsShowTheirColumnsInOrderWithTitles)
{
    // Made before a patient is open, as the card's editors are; the
    // columns stay as they are while the rows change.
    TfrmIGX igx(ctx);
    TfrmChem chem(ctx);
    const TKey key = DemoPatient();
    ASSERT_TRUE(client->pi->Load(mdEDIT, key.DBCD, key.CD));
    // A drug row with CourseTP 3, the chemotherapy course type, so the chemotherapy grid has a row
    // to lay out.
    client->pi->CDSI_Prep->CDS()->InsertRecord({key.DBCD, key.CD, 3, 900, 900, card::Cisplatin, 1.0, 1});
    // Hidden grids set their columns up when they show.
    igx.show();
    chem.show();
    const struct
    {
        TDBGrid *Grid;
        QStringList Titles;
    } cases[] = {{igx.DBGrid_IGXRes,
                  {QStringLiteral("№"), QStringLiteral("Вид исследования"), QStringLiteral("Результат"),
                   QStringLiteral("Клиническая значимость")}},
                 {chem.DBGrid_Prep, {QStringLiteral("Название"), QStringLiteral("Доза"), QStringLiteral("Ед. изм.")}}};
    for (const auto &c : cases) {
        QStringList shown;
        const QHeaderView *header = c.Grid->horizontalHeader();
        // Walks the header in visual order and maps each position to its logical column, so the
        // titles come out as the user sees them, with hidden columns skipped.
        for (int visual = 0; visual < header->count(); ++visual) {
            const int column = header->logicalIndex(visual);
            if (!c.Grid->isColumnHidden(column))
                shown.append(c.Grid->model()->headerData(column, Qt::Horizontal).toString());
        }
        EXPECT_EQ(shown, c.Titles);
    }
    EXPECT_TRUE(client->pi->UnLoad());
}

TEST_F(TreatmentChoicesStandin, ExaminationResultColumnsShareTheWidthGained)
{
    TfrmIGX igx(ctx);
    const int design = igx.minimumWidth();
    // The minimum height is capped by the screen, so on a screen lower than 600 it equals the
    // available height.
    EXPECT_EQ(igx.minimumHeight(), qMin(igx.screen()->availableGeometry().height(), 600));
    const TKey key = DemoPatient();
    ASSERT_TRUE(client->pi->Load(mdEDIT, key.DBCD, key.CD));
    igx.show();
    TDBGrid *grid = igx.DBGrid_IGXRes;
    TClientDataSet *results = client->pi->CDSI_IGXRES->CDS();
    auto widthOf = [&](const char *AName) {
        // Grid column indexes equal the result fields' indexes, so a field name picks its column.
        return grid->columnWidth(results->FieldByName(QLatin1String(AName))->Index());
    };
    // The result's column gains a quarter of the width; every column shows
    // its caption whole, and together they fill the grid with none out of
    // view (the kind column giving up what the last one needs).
    auto expectWidths = [&](int AGained) {
        EXPECT_EQ(widthOf("Z_ResNumber"), 24) << AGained;
        // Integer division: a gain of 103 gives 90 + 25 = 115, and a gain of 40 gives 100.
        EXPECT_EQ(widthOf("Z_ResBasic"), 90 + AGained / 4) << AGained;
        int total = 0;
        for (const char *name : {"Z_ResNumber", "Z_ResKind", "Z_ResBasic", "Z_ResSign"}) {
            total += widthOf(name);
            EXPECT_GE(widthOf(name), grid->horizontalHeader()->sectionSizeHint(results->FieldByName(name)->Index()))
                << name << " " << AGained;
        }
        // The columns must add up to exactly the viewport width, with no gap and no column
        // scrolled out of view.
        EXPECT_EQ(total, grid->viewport()->width()) << AGained;
    };
    for (int gained : {0, 40, 103}) {
        igx.resize(design + gained, igx.height());
        // Processes the resize before the widths are read.
        QCoreApplication::processEvents();
        expectWidths(gained);
    }
    // New rows keep the layout.
    results->InsertRecord({key.DBCD, key.CD, 1, 900, 900, 25, -1, 2, 30, -1, -1, QString()});
    expectWidths(103);
    igx.hide();
    EXPECT_TRUE(client->pi->UnLoad());
}
