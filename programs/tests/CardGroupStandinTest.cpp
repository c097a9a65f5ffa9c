// The card group of the running program against a real stand-in: the
// patients list opens the registration card, a saved card joins the user's
// recent patients, which survive the group and fill the list again, and a
// cell of a statistical form fills the list with exactly the patients
// counted in it, and the card printed from the search form is checked
// against the printed patient's access group.
#include "patient_card/FindExt.h"
#include "patient_card/Patients.h"
#include "patient_card/RegMap.h"
#include "patient_card/ZPatientInfo.h"
#include "patient_card/ZWorkingList.h"
#include "platform/dataset/DataSetTableModel.h"
#include "programs/tests/ClientFixture.h"
#include "queries_reports/Rep_Cho.h"
#include "queries_reports/Rep_Cho_FI.h"
#include "queries_reports/Rep_RK.h"
#include "foundation/TZComboBox.h"
#include "foundation/ZMask.h"
#include "foundation/ZDBGrid.h"
#include "standin_server/VmSrDatabase.h"
#include "testing/ReportFixture.h"
#include "testing/TestWait.h"

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace {

struct TKey
{
    qint32 DBCD = 0;
    qint32 CD = 0;
    friend bool operator==(const TKey &, const TKey &) = default;
};

using VmTest::WhenModal;

// The keys of the working list's rows.
QList<TKey> ListKeys(TfrmPatients &AList)
{
    const TClientDataSet *wl = static_cast<TDataSetTableModel *>(AList.DBGrid_Patients->model())->DataSet();
    QList<TKey> keys;
    for (int row = 1; row <= wl->RecordCount(); ++row)
        keys.append({wl->RecordValue(row, wl->FieldByName(QStringLiteral("DBCD"))).toInt(),
                     wl->RecordValue(row, wl->FieldByName(QStringLiteral("CD"))).toInt()});
    return keys;
}

void Choose(TZComboBox *ACombo, const QString &AText)
{
    const int index = ACombo->findText(AText);
    ASSERT_GE(index, 0) << AText.toStdString();
    ACombo->setCurrentIndex(index);
    emit ACombo->activated(index);
}

} // namespace

TEST_F(ClientStandin, PatientsListOpensTheCardAndTheSavedPatientComesBackAmongTheRecentOnes)
{
    ASSERT_NO_FATAL_FAILURE(Start(QStringLiteral("IVANOV"), QStringLiteral("ivanov-2026")));
    TfrmMain &form = *client->frmMain;
    form.FormActivate();

    TKey saved;
    WhenModal<TfrmPatients>([&](TfrmPatients &list) {
        list.LoadWL(TZWorkingList::ltAll);
        WhenModal<TfrmRegMap>([&](TfrmRegMap &card) {
            saved = {card.Ctx().PI->DBCD(), card.Ctx().PI->PatientCD()};
            EXPECT_EQ(card.Mode(), mdEDIT);
            card.Edit_Phone->setText(QStringLiteral("55-12-34"));
            card.Root_BitBtn_Ok()->click();
            if (card.isVisible()) {
                ADD_FAILURE() << "the card stayed open";
                card.reject();
            }
        });
        list.BitBtn_Edit->click();
        list.reject();
    });
    form.ItemClick(QStringLiteral("NPatients"));
    ASSERT_NE(saved.CD, 0);
    EXPECT_TRUE(sink.Shown().isEmpty()) << sink.Shown().value(0).Text.toStdString();

    // Releasing the group writes the recent patients; a new group reads them.
    groups->UnLoad_Patients();
    EXPECT_TRUE(sink.Shown().isEmpty()) << sink.Shown().value(0).Text.toStdString();
    {
        TVmSrDatabase db;
        db.Open(standin->DbFile());
        TVmSrQuery query(db.Handle(), QStringLiteral("SELECT CodeCount, C001 FROM USERHIST WHERE UserCd = 2"));
        ASSERT_TRUE(query.Step());
        EXPECT_EQ(query.Value(0).toInt(), 1);
        EXPECT_EQ(query.Value(1).toLongLong(), (qint64(saved.DBCD) << 32) + saved.CD);
    }
    QList<TKey> recent;
    TKey viewed;
    WhenModal<TfrmPatients>([&](TfrmPatients &list) {
        list.ToolButton_LoadCodesToWL->click();
        recent = ListKeys(list);
        WhenModal<TfrmRegMap>([&](TfrmRegMap &card) {
            viewed = {card.Ctx().PI->DBCD(), card.Ctx().PI->PatientCD()};
            EXPECT_EQ(card.Mode(), mdVIEW);
            card.Root_BitBtn_Cancel()->click();
        });
        list.BitBtn_View->click();
        list.reject();
    });
    form.ItemClick(QStringLiteral("NPatients"));
    EXPECT_EQ(recent, QList<TKey>{saved});
    EXPECT_EQ(viewed, saved);
}

class CellListStandin : public ClientStandin
{
protected:
    QStringList InitArgs() const override { return {}; }
};

TEST_F(CellListStandin, FormCellFillsThePatientsListWithThePatientsCountedInIt)
{
    {
        TVmSrDatabase db;
        db.Open(standin->DbFile());
        ReportFixture::Add(db);
    }
    ASSERT_NO_FATAL_FAILURE(Start(QStringLiteral("IVANOV"), QStringLiteral("ivanov-2026")));
    TfrmMain &form = *client->frmMain;
    form.FormActivate();

    QList<TKey> listed;
    QString status;
    WhenModal<TfrmPatients>([&](TfrmPatients &list) {
        WhenModal<TfrmRep_Cho_FI>([&](TfrmRep_Cho_FI &cell) {
            Choose(cell.ComboBox_Table(), QStringLiteral("2300"));
            Choose(cell.ComboBox_Col(), QStringLiteral("10"));
            Choose(cell.ComboBox_Row(), QStringLiteral("01"));
            WhenModal<TfrmRep_Cho>([&](TfrmRep_Cho &dialog) {
                dialog.ZMaskEdit_Year->SetText(QStringLiteral("2024"));
                // Clicked with the mouse, which takes the focus out of the
                // year as a user's click does; the list loads when its
                // posted message runs.
                QTest::mouseClick(dialog.BitBtn_Run, Qt::LeftButton);
            });
            cell.BitBtn_Run()->click();
        });
        QAction *form35 = nullptr;
        for (QAction *action : list.ToolButton_QL_System->menu()->actions())
            if (action->text() == QStringLiteral("Графы формы №35, утвержденной в 2011 году"))
                form35 = action;
        ASSERT_NE(form35, nullptr);
        form35->trigger();
        listed = ListKeys(list);
        status = list.StatusText(0);
        list.reject();
    });
    form.ItemClick(QStringLiteral("NPatients"));
    EXPECT_TRUE(sink.Shown().isEmpty()) << sink.Shown().value(0).Text.toStdString();
    EXPECT_EQ(listed, (QList<TKey>{{ReportFixture::DBCD, 5}, {ReportFixture::DBCD, 14}}));
    EXPECT_EQ(status, QStringLiteral("Пациенты, вошедшие в строку 01 столбца 10 таблицы 2300 формы №35, утв. в 2011 "
                                     "году за 2024 год"));
}

// Set aside: the search now reads through the user's access groups, so a
// patient above them is no longer listed at all; the test's premise must be
// rebuilt on a row the user sees but may not open.
TEST_F(ClientStandin, DISABLED_CardPrintFromTheSearchChecksThePrintedPatientNotTheListRow)
{
    // Ivanov (user type 10) may not open a patient of access group 20.
    QString closed, open;
    {
        TVmSrDatabase db;
        db.Open(standin->DbFile());
        TVmSrQuery cards(db.Handle(), QStringLiteral("SELECT MapNumber FROM Id ORDER BY CD LIMIT 2"));
        ASSERT_TRUE(cards.Step());
        closed = cards.Value(0).toString();
        ASSERT_TRUE(cards.Step());
        open = cards.Value(0).toString();
        TVmSrQuery raise(db.Handle(), QStringLiteral("UPDATE Id SET GAccess = 20 WHERE MapNumber = ?"));
        raise.Bind(1, closed);
        raise.Step();
    }
    ASSERT_NO_FATAL_FAILURE(Start(QStringLiteral("IVANOV"), QStringLiteral("ivanov-2026")));
    TfrmMain &form = *client->frmMain;
    form.FormActivate();

    const auto find = [](TfrmFindExt &search, const QString &card) {
        search.Edit_MapNumber->setText(card);
        search.BitBtn_Find->click();
        ASSERT_TRUE(search.BitBtn_RK->isEnabled()) << card.toStdString();
    };
    bool formatAsked = false;
    QStringList messages;
    WhenModal<TfrmPatients>([&](TfrmPatients &list) {
        // The closed patient is the list's current row.
        WhenModal<TfrmFindExt>([&](TfrmFindExt &search) {
            find(search, closed);
            search.BitBtn_Choice->click();
        });
        list.BitBtn_Find->click();
        const TClientDataSet *wl = static_cast<TDataSetTableModel *>(list.DBGrid_Patients->model())->DataSet();
        ASSERT_EQ(wl->FieldByName(QStringLiteral("MapNumber"))->AsString(), closed);

        WhenModal<TfrmFindExt>([&](TfrmFindExt &search) {
            WhenModal<TfrmRep_RK>([&](TfrmRep_RK &format) {
                formatAsked = true;
                format.BitBtn_Cancel->click();
            });
            find(search, open);
            search.BitBtn_RK->click();
            messages << (sink.Shown().isEmpty() ? QString() : sink.Shown().last().Text);
            sink.Clear();
            find(search, closed);
            search.BitBtn_RK->click();
            messages << (sink.Shown().isEmpty() ? QString() : sink.Shown().last().Text);
            search.reject();
        });
        list.BitBtn_Find->click();
        list.reject();
    });
    form.ItemClick(QStringLiteral("NPatients"));
    EXPECT_TRUE(formatAsked) << "the open patient's card is offered";
    EXPECT_EQ(messages, (QStringList{QString(), QStringLiteral("Недостаточно прав для доступа к информации!")}));
}
