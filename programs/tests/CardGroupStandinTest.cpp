// The card group of the running program against a real stand-in: the
// patients list opens the registration card, a saved card joins the user's
// recent patients, which survive the group and fill the list again (and are
// written, the group kept, when a release is asked while the list is open), and a
// cell of a statistical form fills the list with exactly the patients
// counted in it, and the card printed from the search form is checked
// against the printed patient's access group.
#include "foundation/TZComboBox.h"
#include "foundation/ZDBGrid.h"
#include "foundation/ZMask.h"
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
#include "standin_server/VmSrDatabase.h"
#include "testing/ReportFixture.h"
#include "testing/TestWait.h"
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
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
    form.ItemClick(TZMenuItem::NPatients);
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
    form.ItemClick(TZMenuItem::NPatients);
    EXPECT_EQ(recent, QList<TKey>{saved});
    EXPECT_EQ(viewed, saved);
}

// The program closing, or a menu command, asks for the release while the
// patients list is open on the group: the recent patients are written, the
// group stays for the list and is released once the list is closed.
TEST_F(ClientStandin, ReleaseAskedWhileThePatientsListIsOpenSavesTheRecentPatientsAndKeepsTheGroup)
{
    ASSERT_NO_FATAL_FAILURE(Start(QStringLiteral("IVANOV"), QStringLiteral("ivanov-2026")));
    TfrmMain &form = *client->frmMain;
    form.FormActivate();
    const auto recentCount = [this] {
        TVmSrDatabase db;
        db.Open(standin->DbFile());
        TVmSrQuery query(db.Handle(), QStringLiteral("SELECT CodeCount FROM USERHIST WHERE UserCd = 2"));
        return query.Step() ? query.Value(0).toInt() : 0;
    };

    int keptRows = 0;
    WhenModal<TfrmPatients>([&](TfrmPatients &list) {
        list.LoadWL(TZWorkingList::ltAll);
        WhenModal<TfrmRegMap>([&](TfrmRegMap &card) {
            card.Edit_Phone->setText(QStringLiteral("55-12-34"));
            card.Root_BitBtn_Ok()->click();
        });
        list.BitBtn_Edit->click();
        EXPECT_TRUE(groups->UnLoad_Patients().Ok);
        EXPECT_TRUE(ZIsFormGroupLoaded(client->Session, fgPatients));
        EXPECT_EQ(recentCount(), 1);
        keptRows = ListKeys(list).size();
        list.reject();
    });
    form.ItemClick(TZMenuItem::NPatients);
    EXPECT_GT(keptRows, 0);
    EXPECT_TRUE(sink.Shown().isEmpty()) << sink.Shown().value(0).Text.toStdString();

    groups->UnLoad_Patients();
    EXPECT_FALSE(ZIsFormGroupLoaded(client->Session, fgPatients));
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
            // Stage I of the tumours of the period.
            Choose(cell.ComboBox_Table(), QStringLiteral("2200"));
            Choose(cell.ComboBox_Col(), QStringLiteral("6"));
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
    form.ItemClick(TZMenuItem::NPatients);
    EXPECT_TRUE(sink.Shown().isEmpty()) << sink.Shown().value(0).Text.toStdString();
    EXPECT_EQ(
        listed,
        (QList<TKey>{
            {ReportFixture::DBCD, 2}, {ReportFixture::DBCD, 6}, {ReportFixture::DBCD, 15}, {ReportFixture::DBCD, 16}}));
    EXPECT_EQ(status, QStringLiteral("Пациенты, вошедшие в строку 01 столбца 6 таблицы 2200 формы №35, утв. в 2011 "
                                     "году за 2024 год"));
}

// The list stands on one patient while the search prints another: the
// card printed is the search's patient, checked on its own. Ivanov (user
// type 10) sees both; the searched one is raised to access group 20 after
// the search listed it, so that only a check of that patient refuses: the
// server answers him as a patient no longer stored.
TEST_F(ClientStandin, CardPrintFromTheSearchChecksThePrintedPatientNotTheListRow)
{
    QString listed, searched;
    {
        TVmSrDatabase db;
        db.Open(standin->DbFile());
        TVmSrQuery cards(db.Handle(),
                         QStringLiteral("SELECT MapNumber FROM Id WHERE COALESCE(GAccess, 0) <= 10 "
                                        "GROUP BY MapNumber HAVING COUNT(*) = 1 ORDER BY MIN(CD) LIMIT 2"));
        ASSERT_TRUE(cards.Step());
        listed = cards.Value(0).toString();
        ASSERT_TRUE(cards.Step());
        searched = cards.Value(0).toString();
    }
    const auto raiseSearched = [&] {
        TVmSrDatabase db;
        db.Open(standin->DbFile());
        TVmSrQuery raise(db.Handle(), QStringLiteral("UPDATE Id SET GAccess = 20 WHERE MapNumber = ?"));
        raise.Bind(1, searched);
        raise.Exec();
    };
    ASSERT_NO_FATAL_FAILURE(Start(QStringLiteral("IVANOV"), QStringLiteral("ivanov-2026")));
    TfrmMain &form = *client->frmMain;
    form.FormActivate();

    // Finds one card; false (and a failure) when the search offers no print.
    const auto find = [](TfrmFindExt &search, const QString &card) {
        search.Edit_MapNumber->setText(card);
        search.BitBtn_Find->click();
        EXPECT_TRUE(search.BitBtn_RK->isEnabled()) << card.toStdString();
        return search.BitBtn_RK->isEnabled();
    };
    int formatsAsked = 0;
    bool refused = false;
    QString listRow;
    WhenModal<TfrmPatients>([&](TfrmPatients &list) {
        WhenModal<TfrmFindExt>([&](TfrmFindExt &search) {
            if (find(search, listed))
                search.BitBtn_Choice->click();
            else
                search.reject();
        });
        list.BitBtn_Find->click();
        const TClientDataSet *wl = static_cast<TDataSetTableModel *>(list.DBGrid_Patients->model())->DataSet();
        listRow = wl->Active() ? wl->FieldByName(QStringLiteral("MapNumber"))->AsString() : QString();

        WhenModal<TfrmFindExt>([&](TfrmFindExt &search) {
            if (find(search, searched)) {
                WhenModal<TfrmRep_RK>([&](TfrmRep_RK &format) {
                    ++formatsAsked;
                    format.BitBtn_Cancel->click();
                });
                search.BitBtn_RK->click();
                raiseSearched();
                const qsizetype from = sink.Shown().size();
                // A print of the wrong patient would ask for the format again:
                // answered and counted rather than left open.
                QTimer guard;
                QObject::connect(&guard, &QTimer::timeout, [&] {
                    if (QWidget *format = VmTest::ActiveModal(TfrmRep_RK::staticMetaObject)) {
                        ++formatsAsked;
                        static_cast<QDialog *>(format)->reject();
                    }
                });
                guard.start(50);
                search.BitBtn_RK->click();
                guard.stop();
                refused =
                    VmTest::WaitForMessage(
                        sink,
                        QStringLiteral("Пациент не найден в базе данных! Возможно он был удален другим пользователем."),
                        from)
                        .has_value();
            }
            search.reject();
        });
        list.BitBtn_Find->click();
        list.reject();
    });
    form.ItemClick(TZMenuItem::NPatients);
    EXPECT_EQ(listRow, listed);
    EXPECT_EQ(formatsAsked, 1) << "the searched patient's card is offered while he may be seen";
    EXPECT_TRUE(refused) << "the searched patient is checked once raised, whatever the list's row";
}
