// The system settings editor: its field rules and questions against a small
// scripted server, and saving through a real stand-in server.
#include "codec/ZSystem.h"
#include "foundation/TZComboBox.h"
#include "foundation/ZMask.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/DataPacket.h"
#include "session/SysInfo.h"
#include "session/ZSysInfo.h"
#include "testing/StandinSession.h"
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

// Serves one row of system data and answers the save call with a set code.
class TSysInfoServer : public IAppServer
{
public:
    // These defaults describe a stored configuration: region 50, local registry 1, basic. Tests
    // change them before Open to script other stored states.
    qint16 RegionCD = 50;
    qint16 LocDBCD = 1;
    bool BasicLocDB = true;
    // SaveCode and SaveText are written into args[3] and args[4] of every call, as the outputs the
    // form reads back from the save.
    qint32 SaveCode = 0;
    QString SaveText;
    // Each save call's argument list. Index 0 holds the encoded delta, 1 the region and 2 a flag
    // the tests expect true only when a region is first set.
    QList<QVariantList> Saves;
    // Counts GetRecords calls, so tests can see the reads a save and its reload cause.
    int Reads = 0;

    QVariant Call(qint32 dispId, QVariantList &args) override
    {
        // Every call is handled as the save. Any other dispatch id fails the test but is still
        // recorded and answered.
        EXPECT_EQ(dispId, 307);
        Saves.append(args);
        args[3] = SaveCode;
        args[4] = SaveText;
        return QVariant();
    }
    QByteArray GetRecords(const QString &providerName, qint32, bool) override
    {
        EXPECT_EQ(providerName, "Provider_SysInfo");
        ++Reads;
        TDataPacket packet;
        packet.Fields = {{"RegionCD", ftSmallint},    {"OrgName", ftString, 64}, {"CurrYear", ftSmallint},
                         {"MapNumberTP", ftSmallint}, {"BoolValues", ftInteger}, {"SuppInfo", ftBlob},
                         {"DBCD", ftInteger},         {"LocDBCD", ftSmallint},   {"BasicLocDB", ftBoolean},
                         {"DBVERINFO", ftInteger}};
        // One row. DBCD is RegionCD moved into the top byte, e.g. 50 * 16777216 = 838860800.
        // BoolValues 6 has bit 0 clear and bits 1 and 2 set.
        packet.Rows = {{RegionCD, QStringLiteral("Диспансер"), 2026, 1, 6, QByteArray(), RegionCD * 16777216, LocDBCD,
                        BasicLocDB, 0}};
        return packet.Encode();
    }

    // The fields the last save changed, with their new values.
    QVariantMap LastChanges() const
    {
        // Only the first change record of the last save is read, so at least one save must have
        // been recorded.
        const TDeltaPacket delta = TDeltaPacket::Decode(Saves.last().at(0).toByteArray());
        QVariantMap changed;
        // A field is kept only where its Changed flag is set, paired with its Cur value.
        for (int i = 0; i < delta.Fields.size(); ++i)
            if (delta.Changes.at(0).Changed.at(i))
                changed.insert(delta.Fields.at(i).Name, delta.Changes.at(0).Cur.at(i));
        return changed;
    }
};

class SysInfoForm : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Points the install info variable at a file in this test's temporary directory.
        qputenv("VELMORA_INSTALL_INFO", dir.filePath("setup.ini").toUtf8());
        // The session and TZSysInfo both talk to the same scripted server.
        session.AppServer = &server;
    }
    void TearDown() override { qunsetenv("VELMORA_INSTALL_INFO"); }

    std::unique_ptr<TfrmSysInfo> Open(TZMode mode = mdEDIT)
    {
        // The dataset is closed so the new TZSysInfo's Load reads the server's current fields
        // again; each Open is one more GetRecords.
        cds.Close();
        info = std::make_unique<TZSysInfo>(&cds, &server, "Provider_SysInfo");
        info->Load();
        auto form = std::make_unique<TfrmSysInfo>(session, info.get(), nullptr);
        // Items are added before Load, with their codes as item objects, so Load can select the
        // stored codes.
        for (int code : {1, 50, 51})
            form->ZComboBox_Region->AddItem(QStringLiteral("Регион %1").arg(code), code);
        for (int code : {1, 2})
            form->ZComboBox_MapNumberTP->AddItem(QStringLiteral("Режим %1").arg(code), code);
        for (int code : {1, 2, 3})
            form->ZComboBox_LocDB->AddItem(QStringLiteral("Велмора %1").arg(code), code);
        form->Load(mode);
        return form;
    }

    QTemporaryDir dir;
    TZSession session;
    TSysInfoServer server;
    TClientDataSet cds;
    std::unique_ptr<TZSysInfo> info;
    TZRecordingMessageSink sink;
};

TEST_F(SysInfoForm, LoadsTheStoredRowAndLocksRegionAndLists)
{
    const auto form = Open();
    // The title's suffix follows the mode: edit here, view further down.
    EXPECT_EQ(form->windowTitle(), QStringLiteral("НАСТРОЙКИ\\СИСТЕМА (правка)"));
    EXPECT_EQ(form->ZComboBox_Region->ZItemObject(), 50);
    EXPECT_EQ(form->Edit_OrgName->text(), QStringLiteral("Диспансер"));
    EXPECT_EQ(form->ZMaskEdit_CurrYear->Text(), "2026");
    EXPECT_FALSE(form->CheckBox_CloseId->isChecked()); // bit 0 of 6
    EXPECT_TRUE(form->Edit_OrgName->isEnabled());
    // A stored region cannot be changed; the two lists are never open.
    EXPECT_FALSE(form->ZComboBox_Region->isEnabled());
    EXPECT_FALSE(form->ZComboBox_MapNumberTP->isEnabled());
    EXPECT_FALSE(form->ZComboBox_LocDB->isEnabled());

    // With region 0 stored, the region combo is left open for a first choice.
    server.RegionCD = 0;
    const auto fresh = Open();
    EXPECT_TRUE(fresh->ZComboBox_Region->isEnabled());
    const auto view = Open(mdVIEW);
    EXPECT_EQ(view->windowTitle(), QStringLiteral("НАСТРОЙКИ\\СИСТЕМА (просмотр)"));
    // View mode disables the editable fields.
    EXPECT_FALSE(view->Edit_OrgName->isEnabled());
}

TEST_F(SysInfoForm, ValidationStopsAtTheFirstBadField)
{
    struct Case
    {
        const char *name;
        int region;
        QString year;
        int mapNumber;
        QString message; // empty: passes
    };
    const QList<Case> cases = {
        {"no region", -1, "2026", 1, QStringLiteral("Не заполнена графа \"1. Регион\"!")},
        {"no year", 50, "", 1, QStringLiteral("Не заполнена графа \"2. Год\"!")},
        {"year 1949", 50, "1949", 1, QStringLiteral("Введен неверный год!")},
        {"year 2050", 50, "2050", 1, QStringLiteral("Введен неверный год!")},
        {"no card-number mode", 50, "2026", -1, QStringLiteral("Не заполнена графа \"4. Формирование номера карты\"!")},
        {"year 1950", 50, "1950", 1, QString()},
        {"year 2049", 50, "2049", 2, QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto form = Open();
        // Clears the boxes Open may have shown, so only ZValidate's are counted.
        sink.Clear();
        form->ZComboBox_Region->ZSetIndexFromCD(c.region);
        form->ZMaskEdit_CurrYear->setText(c.year);
        form->ZComboBox_MapNumberTP->ZSetIndexFromCD(c.mapNumber);
        // ZValidate returns true exactly when it showed nothing.
        EXPECT_EQ(form->ZValidate(), c.message.isEmpty());
        if (c.message.isEmpty()) {
            EXPECT_TRUE(sink.Shown().isEmpty());
        } else {
            ASSERT_EQ(sink.Shown().size(), 1);
            EXPECT_EQ(sink.Shown().at(0).Text, c.message);
        }
    }
}

TEST_F(SysInfoForm, FirstRegionAndFirstLocalRegistryAreConfirmed)
{
    server.RegionCD = 0;
    auto form = Open();
    form->ZComboBox_Region->ZSetIndexFromCD(51);
    // Script queues the answers to the next questions. IDNO makes validation fail after one
    // question; IDYES on the second pass lets it pass.
    sink.Script({IDNO});
    EXPECT_FALSE(form->ZValidate());
    ASSERT_EQ(sink.Shown().size(), 1);
    EXPECT_EQ(sink.Shown().at(0).Text, QStringLiteral("Внимание! Верно ли заполнена графа \"1. Регион\"?\n"
                                                      "Проверьте, так как после выхода из окна \"НАСТРОЙКИ\\СИСТЕМА\"\n"
                                                      "данные этой графы изменить будет нельзя!"));
    sink.Script({IDYES});
    EXPECT_TRUE(form->ZValidate());

    // Region 1 shows the local registry; none is stored yet.
    server.RegionCD = 1;
    // Region 1 shows the local registry combo, and LocDBCD -1 means none is stored, so choosing
    // one asks for confirmation.
    server.LocDBCD = -1;
    form = Open();
    EXPECT_TRUE(form->ZComboBox_LocDB->isVisibleTo(form.get()));
    form->ZComboBox_LocDB->ZSetIndexFromCD(2);
    // Cleared before scripting, so Shown holds only this run's question.
    sink.Clear();
    sink.Script({IDNO});
    EXPECT_FALSE(form->ZValidate());
    ASSERT_EQ(sink.Shown().size(), 1);
    EXPECT_TRUE(sink.Shown().at(0).Text.startsWith(
        QStringLiteral("Верно ли заполнена графа \"6. Локальная велмора\"?\nПроверьте")));
}

TEST_F(SysInfoForm, SaveSendsOnlyTheChangedFieldsAndReloads)
{
    auto form = Open();
    form->Edit_OrgName->setText(QStringLiteral("Новый диспансер"));
    form->CheckBox_CloseId->setChecked(true);
    form->Edit_F7_Address->setText(QStringLiteral("ул. Лесная, 1"));
    // Taken before the save, to count the reads it causes.
    const int readsBefore = server.Reads;
    form->ZSaveData();
    ASSERT_EQ(server.Saves.size(), 1);
    // Argument 1 is the region (50), and argument 2 is false because the region was already
    // stored.
    EXPECT_EQ(server.Saves.last().at(1), 50);
    EXPECT_EQ(server.Saves.last().at(2), false);
    const QVariantMap changed = server.LastChanges();
    EXPECT_EQ(changed.value("OrgName"), QStringLiteral("Новый диспансер"));
    // CheckBox_CloseId sets bit 0: 6 | 1 = 7.
    EXPECT_EQ(changed.value("BoolValues"), 7); // the other bits kept
    // The address edit is stored inside the SuppInfo blob, which the delta carries as changed.
    EXPECT_TRUE(changed.contains("SuppInfo"));
    // Untouched fields stay out of the delta.
    EXPECT_FALSE(changed.contains("LocDBCD") || changed.contains("BasicLocDB") || changed.contains("RegionCD"));
    EXPECT_EQ(server.Reads, readsBefore + 2); // the save's own read, then the reload
    // The dataset is closed after the reload.
    EXPECT_FALSE(cds.Active());

    // A local registry chosen anew: 1 is the basic one, any other is not.
    server.RegionCD = 1;
    // LocDBCD is stored as 2 and BasicLocDB is set opposite to the expected flag, so the delta
    // must carry both. Code 3 gives false and code 1 gives true.
    for (const auto &[code, basic] : {std::pair{3, false}, std::pair{1, true}}) {
        server.LocDBCD = 2;
        server.BasicLocDB = !basic;
        form = Open();
        form->ZComboBox_LocDB->ZSetIndexFromCD(code);
        form->ZSaveData();
        EXPECT_EQ(server.LastChanges().value("LocDBCD"), code);
        EXPECT_EQ(server.LastChanges().value("BasicLocDB"), basic);
    }

    // The first region: flagged, with the region in the top byte of DBCD.
    server.RegionCD = 0;
    form = Open();
    form->ZComboBox_Region->ZSetIndexFromCD(51);
    form->ZSaveData();
    EXPECT_EQ(server.Saves.last().at(1), 51);
    EXPECT_EQ(server.Saves.last().at(2), true);
    // 51 * 16777216 = 855638016, with region 51 in the top byte.
    EXPECT_EQ(server.LastChanges().value("DBCD"), 51 * 16777216);
    // The form reports the region as set during this session.
    EXPECT_TRUE(form->ZRegionSetNow());
}

TEST_F(SysInfoForm, RefusedSaveKeepsTheFormOpenWithItsInput)
{
    // Code 16385 comes with server text, which is shown unchanged. Code 3 comes without text, so a
    // general message with the code is shown.
    for (const auto &[code, text, shown] :
         {std::tuple{16385, QStringLiteral("Нет доступа"), QStringLiteral("Нет доступа")},
          std::tuple{3, QString(), QStringLiteral("Ошибка при сохранении системных данных (код 3)!")}}) {
        server.SaveCode = code;
        server.SaveText = text;
        const auto form = Open();
        form->Edit_OrgName->setText(QStringLiteral("Несохраненное"));
        try {
            form->ZSaveData();
            ADD_FAILURE() << "no error for code " << code;
        } catch (const EZRuntimeError_NoSave &e) {
            EXPECT_EQ(e.Message(), shown);
        }
        // After a refused save the dataset stays closed and the typed input stays in the edit.
        EXPECT_FALSE(cds.Active());
        EXPECT_EQ(form->Edit_OrgName->text(), QStringLiteral("Несохраненное"));

        // Through the OK button the editor stays open.
        form->show();
        // The OK button catches the refusal, so the form stays visible with ModalResult mrNone.
        form->Root_BitBtn_Ok()->click();
        EXPECT_TRUE(form->isVisible());
        EXPECT_EQ(form->ModalResult(), mrNone);
        form->hide();
    }
}

// After Ctrl+Alt+P, typed characters are swallowed up to the eighth if they match the code, else
// up to the ninth. Only a match in edit mode unlocks the card-number mode.
TEST_F(SysInfoForm, ServiceCodeUnlocksTheCardNumberModeAndIsSwallowed)
{
    struct Case
    {
        const char *name;
        TZMode mode;
        QString typed;
        bool unlocked;
        QString reachesEdit; // what the name field receives
    };
    const QList<Case> cases = {
        {"the code", mdEDIT, "velkarun", true, ""},
        {"the code, then more", mdEDIT, "velkarunXY", true, "XY"},
        {"another order", mdEDIT, "vlekarunABC", false, "BC"},
        {"nine other characters", mdEDIT, "123456789z", false, "z"},
        {"the code in view mode", mdVIEW, "velkarun", false, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto form = Open(c.mode);
        form->show();
        // Enabled even in view mode, so the keystrokes reach the edit.
        form->Edit_OrgName->setEnabled(true);
        form->Edit_OrgName->clear();
        form->Edit_OrgName->setFocus();
        QTest::keyClick(form->Edit_OrgName, Qt::Key_P, Qt::ControlModifier | Qt::AltModifier);
        QTest::keyClicks(form->Edit_OrgName, c.typed);
        EXPECT_EQ(form->ZComboBox_MapNumberTP->isEnabled(), c.unlocked);
        EXPECT_EQ(form->Edit_OrgName->text(), c.reachesEdit);
        form->hide();
    }
}

// ---- against the stand-in server

class SysInfoFormStandin : public StandinSession
{
protected:
    // Fills only the items the stored row needs, edits four fields and saves, either through OK or
    // directly.
    void EditAndSave(TZSysInfo &info, bool expectSaved)
    {
        TfrmSysInfo form(Session(), &info, nullptr);
        form.ZComboBox_Region->AddItem(QStringLiteral("Регион 50"), 50);
        form.ZComboBox_MapNumberTP->AddItem(QStringLiteral("Режим 1"), 1);
        // The local registries are left unloaded: the stored one must stay.
        form.Load(mdEDIT);
        form.Edit_OrgName->setText(QStringLiteral("Новое название"));
        form.ZMaskEdit_CurrYear->setText("2027");
        form.CheckBox_CloseId->setChecked(true);
        form.Edit_F7_KodOKPO->setText("7654321");
        if (expectSaved) {
            form.show();
            form.Root_BitBtn_Ok()->click();
            EXPECT_FALSE(form.isVisible());
            EXPECT_EQ(form.ModalResult(), mrOk);
        } else {
            // The handler checks the refusal text, then rethrows so EXPECT_THROW sees the
            // exception.
            EXPECT_THROW(
                {
                    try {
                        form.ZSaveData();
                    } catch (const EZRuntimeError_NoSave &e) {
                        EXPECT_EQ(e.Message(),
                                  QStringLiteral("Изменять системные настройки может только администратор!"));
                        throw;
                    }
                },
                EZRuntimeError_NoSave);
        }
    }
};

TEST_F(SysInfoFormStandin, AdministratorsSaveSurvivesAReload)
{
    // As administrator, the save goes through. A second dataset rereads the server's stored row.
    LogIn("ADMIN", "velmora-admin");
    TClientDataSet cds;
    TZSysInfo info(&cds, Session().AppServer, "Provider_SysInfo");
    info.Load();
    EditAndSave(info, true);
    EXPECT_TRUE(sink.Shown().isEmpty());
    EXPECT_EQ(info.OrgName(), QStringLiteral("Новое название")); // reloaded by the form

    TClientDataSet fresh;
    TZSysInfo reread(&fresh, Session().AppServer, "Provider_SysInfo");
    reread.Load();
    EXPECT_EQ(reread.OrgName(), QStringLiteral("Новое название"));
    EXPECT_EQ(reread.CurrYear(), 2027);
    EXPECT_TRUE(reread.CloseId());
    EXPECT_EQ(reread.F7_2016_KodOKPO(), "7654321");
    // The address was not edited, so the server's stored value stays.
    EXPECT_EQ(reread.F7_2016_Address(), QStringLiteral("г. Велмора, ул. Лесная, 12"));
    EXPECT_EQ(reread.RegionCD(), 50);
    // Region and DBCD are unchanged, with 50 in DBCD's top byte.
    EXPECT_EQ(reread.DBCD(), 50 * 16777216);
    EXPECT_TRUE(reread.IsBasicLocDB());
}

TEST_F(SysInfoFormStandin, ServerRefusesOtherUsers)
{
    // The server refuses the save for a non-administrator, and the reread shows the stored values
    // untouched.
    LogIn("IVANOV", "ivanov-2026");
    TClientDataSet cds;
    TZSysInfo info(&cds, Session().AppServer, "Provider_SysInfo");
    info.Load();
    EditAndSave(info, false);

    TClientDataSet fresh;
    TZSysInfo reread(&fresh, Session().AppServer, "Provider_SysInfo");
    reread.Load();
    EXPECT_EQ(reread.OrgName(), QStringLiteral("Областной онкологический диспансер"));
    EXPECT_EQ(reread.CurrYear(), 2026);
    EXPECT_FALSE(reread.CloseId());
}

} // namespace
