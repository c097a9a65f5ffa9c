// The report preview's load buttons, automation loads, progress panels and
// the MedStat territory dialog.
#include "reports_library/ZFR.h"
#include "codec/ZSystem.h"
#include "foundation/ZDialogs.h"
#include "reports_library/MedStatParams.h"
#include "reports_library/TZOfficeApp.h"
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Tests the report preview form TZfrxPreviewForm and the MedStat territory dialog. Init picks the
// load button's tooltip, icon and server type from the export type, and it adds a MedStat button
// only when a MedStat procedure is given. A click on the load button posts the load, so the
// automation procedure runs on a later event pass, with an override cursor and a status text that
// are both expected back as they were afterwards. Perform delivers ZFR_WM_* messages directly,
// which the failure and progress tests use. The helpers make solid-colour icons and compare them
// pixel by pixel, and TFakeConnector puts itself in as the office connector while it lives.
QIcon ColourIcon(Qt::GlobalColor colour)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(colour);
    return QIcon(pixmap);
}

// Built once and shared by every test, so the icon comparisons always see the same pixmaps. Index
// 0 is blue, 1 green and 2 red. The cases expect Word's button to take index 0, Excel's index 1
// and the MedStat button index 2.
const QList<QIcon> &ExportImages()
{
    static const QList<QIcon> images = {ColourIcon(Qt::blue), ColourIcon(Qt::green), ColourIcon(Qt::red)};
    return images;
}

// Both icons are rendered at 16x16 and their images compared, so two icons match only when every
// pixel matches.
bool SameIcon(const QIcon &a, const QIcon &b)
{
    return a.pixmap(16, 16).toImage() == b.pixmap(16, 16).toImage();
}

// The application a load goes to, remembering what was asked of it.
class TFakeConnector : public IZOfficeConnector
{
public:
    // The constructor installs this fake and keeps the connector it replaced, and the destructor
    // puts that one back. Connectors that are alive at the same time must therefore be destroyed
    // in reverse order of creation.
    TFakeConnector() { FPrevious = ZSetOfficeConnector(this); }
    ~TFakeConnector() override { ZSetOfficeConnector(FPrevious); }

    // Returns whatever CreateOleObject made last, or null before any create. This is how the first
    // load finds no running application and the second finds the first one's.
    TZOfficeApp *GetActiveObject(const QString &progId) override
    {
        Calls << "GetActiveObject " + progId;
        return Running.get();
    }
    TZOfficeApp *CreateOleObject(const QString &progId) override
    {
        Calls << "CreateOleObject " + progId;
        // Any earlier application is replaced. The fake owns the new one, so the pointer it hands
        // out stays valid until the next create or until the connector is destroyed.
        Running = std::make_unique<TZOfficeApp>(progId);
        return Running.get();
    }

    // Each request in order, as "<method> <progId>", compared whole by the load test.
    QStringList Calls;
    std::unique_ptr<TZOfficeApp> Running;

private:
    IZOfficeConnector *FPrevious = nullptr;
};

TEST(ZFR, InitShowsTheLoadButtonsOfTheExportType)
{
    // The state the preview is expected to be in after Init for one export type. image indexes
    // ExportImages, and -1 means the icon is not checked.
    struct TCase
    {
        TZExportType exportType;
        bool medStat;
        bool loadShown;
        const char *hint;
        TZServerType server;
        int image;
    };
    // etNone shows no load button, has an empty hint and gives stNoneServerType. The last row
    // repeats Excel with a MedStat procedure, to check the extra button.
    const TCase cases[] = {
        {etNone, false, false, "", stNoneServerType, -1},
        {etExcel, false, true, "Выгрузить в книгу XLSX", stExcel, 1},
        {etWord, false, true, "Выгрузить в документ ODT", stWord, 0},
        {etExcel, true, true, "Выгрузить в книгу XLSX", stExcel, 1},
    };
    for (const TCase &c : cases) {
        TZfrxPreviewForm preview;
        int medStatCalls = 0;
        // Counts its calls so the test can see that one click runs it exactly once. The notice it
        // returns is the text the preview should then show.
        const TZLoadToMiacProc medStat = [&] {
            ++medStatCalls;
            return TZResult::Notice(QStringLiteral("Данные загружены в таблицу MS.dbf"));
        };
        // An empty TZLoadToMiacProc stands for no MedStat load, and in that case no MedStat button
        // may exist.
        preview.Init(c.exportType, ExportImages(), {}, {}, c.medStat ? medStat : TZLoadToMiacProc());
        SCOPED_TRACE(c.hint);
        EXPECT_EQ(preview.IsLoadButtonShown(), c.loadShown);
        EXPECT_EQ(preview.LoadButton()->toolTip(), QString::fromUtf8(c.hint));
        EXPECT_EQ(preview.ServerType(), c.server);
        if (c.image >= 0) {
            EXPECT_TRUE(SameIcon(preview.LoadButton()->icon(), ExportImages()[c.image]));
        }
        ASSERT_EQ(preview.MedStatButton() != nullptr, c.medStat);
        if (!c.medStat)
            continue;
        EXPECT_EQ(preview.MedStatButton()->toolTip(), "Загрузить в Медстат");
        EXPECT_TRUE(SameIcon(preview.MedStatButton()->icon(), ExportImages()[2]));
        // The MedStat button must sit right after SpareAction. indexOf + 1 picks the next action,
        // and value() gives null past the end instead of failing.
        const QList<QAction *> actions = preview.ToolBar()->actions();
        EXPECT_EQ(preview.ToolBar()->widgetForAction(actions.value(actions.indexOf(preview.SpareAction()) + 1)),
                  preview.MedStatButton());
        // The sink exists before the click so it captures the message the preview shows about the
        // MedStat result.
        TZRecordingMessageSink sink;
        preview.MedStatButton()->click();
        EXPECT_EQ(medStatCalls, 1);
        ASSERT_EQ(sink.Shown().size(), 1) << "the preview tells what the load came to";
        EXPECT_EQ(sink.Shown()[0].Title, "ИНФОРМАЦИОННОЕ СООБЩЕНИЕ");
        EXPECT_EQ(sink.Shown()[0].Text, "Данные загружены в таблицу MS.dbf");
    }
}

TEST(ZFR, LoadButtonPostsTheLoadWhichFillsTheRunningOrANewApplication)
{
    // Created before the preview, so every load in this test goes to the fake.
    TFakeConnector connector;
    TZfrxPreviewForm preview;
    QStringList seen;
    // The Excel procedure records the application's ProgID and the text of status panel 0 while it
    // runs. It also checks that an override cursor is set at that moment.
    preview.Init(etExcel, ExportImages(), {},
                 [&](const QVariant &app) {
                     seen << ZOfficeAppOf(app)->ProgID() << preview.StatusPanel(0)->text();
                     EXPECT_TRUE(QApplication::overrideCursor());
                     return TZResult();
                 },
                 {});
    // Set before the load, so the test can check the preview restores it once the load ends.
    preview.StatusPanel(0)->setText("Страниц: 3");

    preview.LoadButton()->click();
    EXPECT_TRUE(seen.isEmpty()); // posted: the click returns first
    // The posted load runs only on this event pass. The first expected entry is the created
    // application's ProgID, and the second is the text the preview puts in panel 0 during the
    // load.
    QCoreApplication::processEvents();
    EXPECT_EQ(seen, QStringList({"Excel.Application", "Отчет выгружается в книгу XLSX"}));
    // The second load finds the application the first one created. So the connector sees only
    // GetActiveObject this time, as the expected Calls show.
    preview.LoadButton()->click();
    QCoreApplication::processEvents();

    EXPECT_EQ(connector.Calls, QStringList({"GetActiveObject Excel.Application", "CreateOleObject Excel.Application",
                                            "GetActiveObject Excel.Application"}));
    EXPECT_TRUE(connector.Running->Visible());
    EXPECT_EQ(preview.StatusPanel(0)->text(), "Страниц: 3");
    EXPECT_FALSE(QApplication::overrideCursor());
}

TEST(ZFR, FailedLoadsAreReportedAndLeaveStatusAndCursorAsTheyWere)
{
    struct TCase
    {
        // The ZFR_WM_* message sent through Perform. Its kind also chooses the export type given
        // to Init.
        quint32 message;
        const char *expected;
    };
    // A load runs whatever the desktop has installed: only its own failure is
    // reported, naming the kind of file it writes.
    const TCase cases[] = {
        {ZFR_WM_LOADTOEXCEL, "Ошибка при выгрузке отчета в книгу XLSX!\r\nЛист 2 не найден"},
        {ZFR_WM_LOADTOWORD, "Ошибка при выгрузке отчета в документ ODT!\r\nЛист 2 не найден"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.expected);
        TZRecordingMessageSink sink;
        TFakeConnector connector;
        TZfrxPreviewForm preview;
        // Both procedures throw the same Exception, so either message yields the load's own
        // prefix, then CR LF, then the exception's text.
        const TZAutomationProc failing = [&](const QVariant &) -> TZResult { throw Exception("Лист 2 не найден"); };
        preview.Init(c.message == ZFR_WM_LOADTOEXCEL ? etExcel : etWord, ExportImages(), failing, failing, {});
        preview.StatusPanel(0)->setText("Готово");

        // Perform reports the message as handled even though the load inside it failed.
        EXPECT_TRUE(preview.Perform(c.message));
        ASSERT_EQ(sink.Shown().size(), 1);
        EXPECT_EQ(sink.Shown()[0].Title, "СООБЩЕНИЕ ОБ ОШИБКЕ");
        EXPECT_EQ(sink.Shown()[0].Text, QString::fromUtf8(c.expected));
        EXPECT_EQ(preview.StatusPanel(0)->text(), "Готово");
        EXPECT_FALSE(QApplication::overrideCursor());
    }

    // A failure of another kind goes to the program's handler, never past the preview.
    TFakeConnector connector;
    QStringList handled;
    // The recording handler replaces the program's one only around Perform. The old handler is
    // restored right after, so later tests keep it.
    auto previous = ZSetExceptionHandler([&](const std::exception &e) { handled << ZExceptionMessage(e); });
    TZfrxPreviewForm preview;
    preview.Init(etExcel, ExportImages(), {},
                 [](const QVariant &) -> TZResult { throw std::runtime_error("bad_alloc"); }, {});
    preview.StatusPanel(0)->setText("Готово");
    EXPECT_NO_THROW(preview.Perform(ZFR_WM_LOADTOEXCEL));
    ZSetExceptionHandler(previous);
    EXPECT_EQ(handled.size(), 1);
    EXPECT_EQ(preview.StatusPanel(0)->text(), "Готово");
    EXPECT_FALSE(QApplication::overrideCursor());
}

TEST(ZFR, ProgressMessagesFillAndEmptyTheStatusPanels)
{
    TZfrxPreviewForm preview;
    preview.StatusPanel(0)->setText("Отчет выгружается в книгу XLSX");
    // The second parameter carries the progress value, and panel 1 shows it as plain text.
    EXPECT_TRUE(preview.Perform(ZFR_WM_PROGRESS, 0, 57));
    EXPECT_EQ(preview.StatusPanel(1)->text(), "57");
    // The end message empties both panels, including the load text put in panel 0 beforehand.
    EXPECT_TRUE(preview.Perform(ZFR_WM_PROGRESSEND));
    EXPECT_EQ(preview.StatusPanel(0)->text(), "");
    EXPECT_EQ(preview.StatusPanel(1)->text(), "");
    // A message number the preview does not handle makes Perform return false.
    EXPECT_FALSE(preview.Perform(0x0400 + 409));
}

TEST(MedStatParams, OkOnlyForAWholeNumberTerritoryCode)
{
    struct TCase
    {
        const char *text;
        bool accepted;
    };
    // Only whole digit strings pass, here four and six digits. An empty text, a letter and an
    // inner space all fail.
    const TCase cases[] = {{"1234", true}, {"123456", true}, {"", false}, {"12a", false}, {"12 3", false}};
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.text);
        TZRecordingMessageSink sink;
        TfrmMedStatParams dialog;
        // The rejected texts hold characters the key filter blocks, so they reach the edit through
        // Load rather than through keystrokes.
        dialog.Load(QString::fromUtf8(c.text)); // as typed or pasted
        dialog.show();
        // A bad code leaves the dialog open and shows one error message. A good code accepts and
        // closes it with no message at all.
        dialog.BitBtn_Ok->click();
        EXPECT_EQ(dialog.result() == QDialog::Accepted, c.accepted);
        EXPECT_EQ(dialog.isVisible(), !c.accepted);
        ASSERT_EQ(sink.Shown().size(), c.accepted ? 0 : 1);
        if (!c.accepted) {
            EXPECT_EQ(sink.Shown()[0].Text, "Неверный код территории!");
            EXPECT_EQ(sink.Shown()[0].Title, "СООБЩЕНИЕ ОБ ОШИБКЕ");
        }
    }
    // Cancel rejects without checking the code, so even the empty edit shows no message.
    TZRecordingMessageSink sink;
    TfrmMedStatParams dialog;
    dialog.show();
    dialog.BitBtn_Cancel->click();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_TRUE(sink.Shown().isEmpty());
}

// Types each character as the keyboard would, Cyrillic ones included.
void Type(QWidget *widget, const QString &text)
{
    for (const QChar c : text) {
        // Digits get their own key code, for example '7' gives Qt::Key_0 + 7, which is Qt::Key_7.
        // Every other character, Cyrillic included, gets Qt::Key_unknown and carries itself only
        // as the event's text.
        QKeyEvent press(QEvent::KeyPress, c.isDigit() ? Qt::Key_0 + c.digitValue() : Qt::Key_unknown, Qt::NoModifier,
                        c);
        QApplication::sendEvent(widget, &press);
        // The release repeats the press's key, so each press has a matching release.
        QKeyEvent release(QEvent::KeyRelease, press.key(), Qt::NoModifier, c);
        QApplication::sendEvent(widget, &release);
    }
}

TEST(MedStatParams, KeyFilterLetsOnlyDigitsAndBackspaceThroughAndEnterMovesOn)
{
    TfrmMedStatParams dialog;
    dialog.show();
    // The dialog is made active and the edit focused, so the key events arrive the way real typing
    // would.
    QApplication::setActiveWindow(&dialog);
    dialog.Edit_TerrCd->setFocus();
    // Space, the letters, '-' and '.' are dropped, leaving only the four digits in order.
    Type(dialog.Edit_TerrCd, "12 a-3.б4");
    EXPECT_EQ(dialog.Edit_TerrCd->text(), "1234");
    // Backspace must pass the filter and remove the last digit.
    QTest::keyClick(dialog.Edit_TerrCd, Qt::Key_Backspace);
    EXPECT_EQ(dialog.Edit_TerrCd->text(), "123");
    // "123" plus four typed digits would make seven characters, so the last typed '7' is refused.
    Type(dialog.Edit_TerrCd, "4567");
    EXPECT_EQ(dialog.Edit_TerrCd->text(), "123456"); // six at most

    // processEvents lets the focus change that Enter causes settle before focus is checked.
    QTest::keyClick(dialog.Edit_TerrCd, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_FALSE(dialog.Edit_TerrCd->hasFocus());
    EXPECT_TRUE(dialog.isVisible()); // Enter moves on, it never closes the dialog
}

} // namespace
