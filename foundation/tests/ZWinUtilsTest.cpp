/*
 * Tests the ZWinUtils helpers against real files, processes and widgets: joining and comparing
 * paths, making files with their folders, reading a byte array as a stream, running programs and
 * reporting why they did not start, summing panels, moving focus by keys, modal runs that hide the
 * parent, opening sizes and screen placement, the build's feature switches, and Ctrl-letter keys.
 * The widget tests build their forms on the spot and drive them with single-shot timers, so the
 * checks run inside the modal loops under test. Temporary folders hold every file a test writes.
 */
#include "foundation/ZWinUtils.h"
#include "codec/ZSystem.h"
#include <QApplication>
#include <QBuffer>
#include <QDialog>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScreen>
#include <QScrollArea>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>
#include <gtest/gtest.h>

TEST(ZWinUtils, JoinsPathsWithExactlyOneDelimiter)
{
    // Each row holds the two parts, whether a trailing delimiter is wanted, and the expected
    // result with a backslash as the delimiter. Delimiters on both sides of the joint collapse to
    // one. An empty first part adds no leading delimiter, so "" + "B" with a trailing delimiter
    // gives "B\". An empty result gets no trailing delimiter at all.
    const struct
    {
        const char *first;
        const char *second;
        bool trailing;
        const char *result;
    } cases[] = {
        {"C:\\A\\", "\\B", false, "C:\\A\\B"},
        {"C:\\A", "B", false, "C:\\A\\B"},
        {"C:\\A\\", "B", false, "C:\\A\\B"},
        {"C:\\A", "\\B", true, "C:\\A\\B\\"},
        {"", "B", true, "B\\"},
        {"A", "", false, "A"},
        {"", "", true, ""},
    };
    for (const auto &c : cases) {
        QString path;
        // The delimiter is passed explicitly here. The call below leaves it out, and its result
        // shows that the default is '/'.
        ZJoinPath(QString::fromLatin1(c.first), QString::fromLatin1(c.second), c.trailing, path, QLatin1Char('\\'));
        EXPECT_EQ(path, QString::fromLatin1(c.result)) << c.first << " + " << c.second;
    }
    QString path;
    ZJoinPath(QStringLiteral("/tmp/"), QStringLiteral("/x"), false, path);
    EXPECT_EQ(path, QStringLiteral("/tmp/x"));
    // The trailing delimiter and the last component are both dropped, and the result is written
    // over the same `path`.
    ZExtractParentDir(QStringLiteral("/opt/velmora/Bin/"), path);
    EXPECT_EQ(path, QStringLiteral("/opt/velmora"));
}

TEST(ZWinUtils, FilesPathsAndStreams)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("a/b/c.txt"));
    // The missing folders a and b are created on the way. With false, a failure comes back as a
    // result rather than a throw, as the blocked case below shows.
    EXPECT_TRUE(ZCreateFileWithDir(file, false));
    EXPECT_TRUE(QFile::exists(file));

    // Two empty paths count as the same, and an empty path never matches an existing file.
    EXPECT_TRUE(ZIsSamePath(QString(), QString()));
    EXPECT_FALSE(ZIsSamePath(QString(), file));
    EXPECT_TRUE(ZIsSamePath(file, dir.filePath(QStringLiteral("a/./b/../b/c.txt"))));
    // A path to nothing differs even from itself, so the comparison needs existing files, and "."
    // and ".." are resolved as in the line above.
    EXPECT_FALSE(ZIsSamePath(dir.filePath(QStringLiteral("none")), dir.filePath(QStringLiteral("none"))));

    // A child folder is found whatever the case it is spelt in; a file is no
    // folder, and no folder given means no lookup in the working folder.
    EXPECT_EQ(ZChildDirNameIgnoringCase(dir.path(), QStringLiteral("A")), QStringLiteral("a"));
    // The name matches only a file here, and since that is not a folder, the name comes back as it
    // was spelt.
    EXPECT_EQ(ZChildDirNameIgnoringCase(dir.filePath(QStringLiteral("a/b")), QStringLiteral("C.TXT")),
              QStringLiteral("C.TXT"));
    EXPECT_EQ(ZChildDirNameIgnoringCase(dir.path(), QStringLiteral("none")), QStringLiteral("none"));
    EXPECT_EQ(ZChildDirNameIgnoringCase(QString(), QStringLiteral("A")), QStringLiteral("A"));

    // A file standing where a folder must go.
    const QString blocked = dir.filePath(QStringLiteral("a/b/c.txt/d.txt"));
    // The result converts to false and carries exactly one note, whose text names the folder that
    // could not be made.
    const TZResult refused = ZCreateFileWithDir(blocked, false);
    EXPECT_FALSE(refused);
    ASSERT_EQ(refused.Notes.size(), 1);
    EXPECT_TRUE(refused.Notes.front().Text.startsWith(QStringLiteral("Ошибка при создании директории ")))
        << refused.Notes.front().Text.toStdString();
    // With true, the same failure is thrown as EZRuntimeError instead.
    EXPECT_THROW(ZCreateFileWithDir(blocked, true), EZRuntimeError);

    // A byte array held in a QVariant becomes a stream positioned at its start, and any other
    // variant gives nullptr.
    auto stream = ZVariantToMemoryStream(QByteArray("\x01\x02\x03", 3));
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->pos(), 0);
    EXPECT_EQ(stream->readAll(), QByteArray("\x01\x02\x03", 3));
    EXPECT_EQ(ZVariantToMemoryStream(QVariant(5)), nullptr);
}

TEST(ZWinUtils, RunsProgramsWithArgumentsUnchanged)
{
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("args.txt"));
    // The argument is long and holds a space and non-Latin letters, so any splitting, truncation
    // or re-encoding on the way to the program would change the file's text.
    const QString longArg = QString(300, QLatin1Char('x')) + QStringLiteral(" с пробелом");
    EXPECT_TRUE(
        ZRunProgram(QStringLiteral("/bin/sh"), {"-c", "printf '%s' \"$1\" > \"$2\"", "sh", longArg, out}, 0, true));
    QFile file(out);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(file.readAll()), longArg);
}

// The error names the program and, on the next line, why it did not start,
// whether it was waited for or not.
TEST(ZWinUtils, AProgramThatCannotStartIsReportedWithWhy)
{
    QTemporaryDir dir;
    // Writes the text into a new file of the temporary folder, sets its permissions and returns
    // its path.
    const auto script = [&](const QString &name, const QByteArray &text, QFile::Permissions permissions) {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        file.close();
        QFile::setPermissions(path, permissions);
        return path;
    };
    const QFile::Permissions readWrite = QFile::ReadOwner | QFile::WriteOwner;
    const QFile::Permissions runnable = readWrite | QFile::ExeOwner;
    const QString notAProgram =
        QStringLiteral("Файл не является программой или не найдена программа, которой он запускается.");
    // This script has no execute right. It is run directly in one case and named as the
    // interpreter of another script in the last case.
    const QString noRightInterpreter = script(QStringLiteral("no-right-interpreter"), "#!/bin/sh\n", readWrite);
    const struct
    {
        QString path;
        QString why;
    } cases[] = {
        {dir.filePath(QStringLiteral("no-such-program")), QStringLiteral("Файл не найден.")},
        {dir.path(), QStringLiteral("Файл не найден.")},
        {QStringLiteral("no-such-program-on-the-path"), QStringLiteral("Файл не найден.")},
        // Even root cannot run a file without any execute right.
        {noRightInterpreter, QStringLiteral("Нет права на запуск файла.")},
        {script(QStringLiteral("bad-interpreter.sh"), "#!/no/such/shell\n", runnable), notAProgram},
        {script(QStringLiteral("text.txt"), "not a program\n", runnable), notAProgram},
        {script(QStringLiteral("empty"), "", runnable), notAProgram},
        {script(QStringLiteral("interpreter-without-right.sh"), "#!" + noRightInterpreter.toUtf8() + "\n", runnable),
         QStringLiteral("Нет права на запуск файла или программы, которой он запускается.")},
    };
    // Each case is run both waited for and not, and both must give the same message.
    for (const auto &c : cases)
        for (const bool wait : {true, false}) {
            // The message begins with the program's path and a CRLF, and the reason follows on the
            // next line.
            const QString head = QStringLiteral("Ошибка при запуске приложения ") + c.path + QStringLiteral("\r\n");
            try {
                ZRunProgram(c.path, {}, 0, wait);
                // Reached only if the call returned instead of throwing.
                ADD_FAILURE() << c.path.toStdString();
            } catch (const EZRuntimeError &e) {
                EXPECT_EQ(e.Message().toStdString(), (head + c.why).toStdString()) << wait;
            }
        }
}

TEST(ZWinUtils, PanelsCountByTheirOwnVisibility)
{
    QWidget form;
    // The panels are 30, 50 and 70 high, and only b is hidden. The form is never shown, so
    // isVisible would be false for all three; the sums must follow each panel's own hidden flag.
    QWidget a(&form), b(&form), c(&form);
    a.resize(10, 30);
    b.resize(10, 50);
    c.resize(10, 70);
    b.hide();
    const QList<QWidget *> panels{&a, &b, &c};
    // true sums the values of the shown panels, 1 + 4 = 5, and false sums those of the hidden
    // ones, 2.
    EXPECT_EQ(ZSumValuesOfPanels({1, 2, 4}, panels, true), 5);
    EXPECT_EQ(ZSumValuesOfPanels({1, 2, 4}, panels, false), 2);
    // 1 sums the shown panels (30 + 70), 0 the hidden one (50) and -1 all of them (150).
    EXPECT_EQ(ZSumHeightsOfPanels(panels, 1), 100);
    EXPECT_EQ(ZSumHeightsOfPanels(panels, 0), 50);
    EXPECT_EQ(ZSumHeightsOfPanels(panels, -1), 150);
    // The property is set by its Qt name on every panel in the list.
    ZSetPanelsProp(panels, "enabled", false);
    EXPECT_FALSE(c.isEnabled());
    ZSetControlsVisible({&b}, true);
    EXPECT_FALSE(b.isHidden());
}

TEST(ZWinUtils, FocusMovesLikeTypedKeys)
{
    QWidget form;
    auto *layout = new QVBoxLayout(&form);
    auto *first = new QLineEdit;
    auto *pages = new QTabWidget;
    auto *page0 = new QWidget;
    auto *page1 = new QWidget;
    auto *onPage1 = new QLineEdit(page1);
    pages->addTab(page0, QStringLiteral("0"));
    pages->addTab(page1, QStringLiteral("1"));
    layout->addWidget(first);
    layout->addWidget(pages);
    // The form is shown and made active so that the synthesised key events reach its focus widget.
    form.show();
    QApplication::setActiveWindow(&form);
    first->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), first);

    // Tab leaves the first edit, and Shift+Tab brings the focus back to it.
    ZSendTab();
    EXPECT_NE(QApplication::focusWidget(), first);
    ZSendShiftTab();
    EXPECT_EQ(QApplication::focusWidget(), first);

    pages->setCurrentIndex(1);
    // With page 1 current, the focus goes to the control on that page rather than to the tab bar.
    ZTabIntoPageControl(pages);
    EXPECT_EQ(QApplication::focusWidget(), onPage1);
}

TEST(ZWinUtils, ModalFormHidesItsParentUntilItEnds)
{
    // The stub records whether its parent was hidden while it ran and can throw instead of
    // returning.
    struct TFailingDialog : QDialog
    {
        QWidget *Parent = nullptr;
        bool Throw = false;
        bool ParentHidden = false;
        int exec() override
        {
            ParentHidden = Parent->isHidden();
            if (Throw)
                throw EZRuntimeError(QStringLiteral("сбой"));
            return QDialog::Accepted;
        }
    };
    QWidget form;
    form.show();
    TFailingDialog dialog;
    dialog.Parent = &form;
    // The parent is hidden during the run and shown again once it returns.
    EXPECT_EQ(ZShowModalHidingParent(&form, &dialog), int(QDialog::Accepted));
    EXPECT_TRUE(dialog.ParentHidden);
    EXPECT_FALSE(form.isHidden());
    dialog.Throw = true;
    // A throw from the run still restores the parent.
    EXPECT_THROW(ZShowModalHidingParent(&form, &dialog), EZRuntimeError);
    EXPECT_FALSE(form.isHidden());

    // A form not shown yet stays hidden, so that its own modal run later
    // makes it modal.
    QWidget unshown;
    dialog.Throw = false;
    ZShowModalHidingParent(&unshown, &dialog);
    EXPECT_TRUE(unshown.isHidden());
}

// A modal dialog hidden behind its child goes on with its own modal run
// afterwards; QDialog's own loop would end at the hiding, so a dialog run
// that way stays shown instead.
TEST(ZWinUtils, ModalDialogHiddenBehindItsChildKeepsRunning)
{
    // The same scene is run under ZExecModal and under QDialog::exec.
    for (const bool ownLoop : {true, false}) {
        QDialog parent;
        bool hiddenDuringChild = false;
        bool stillRunningAfterChild = false;
        // The timer fires once the parent's loop is running, and opens the child from inside that
        // loop. The child's own timer records the parent's state and accepts the child.
        QTimer::singleShot(0, &parent, [&] {
            QDialog child;
            QTimer::singleShot(0, &child, [&] {
                hiddenDuringChild = parent.isHidden();
                child.accept();
            });
            EXPECT_EQ(ZShowModalHidingParent(&parent, &child), int(QDialog::Accepted));
            EXPECT_TRUE(parent.isVisible());
            // This timer can only fire and accept the parent if the parent's loop is still running
            // after the child ends.
            QTimer::singleShot(0, &parent, [&] {
                stillRunningAfterChild = true;
                parent.accept();
            });
        });
        const int result = ownLoop ? ZExecModal(&parent) : parent.exec();
        // Only the own loop hides the parent behind the child; under exec the parent stays shown.
        EXPECT_EQ(hiddenDuringChild, ownLoop);
        EXPECT_TRUE(stillRunningAfterChild);
        EXPECT_EQ(result, int(QDialog::Accepted));
    }
}

// Closing by any other hiding still ends the run, with the result set.
TEST(ZWinUtils, OwnModalLoopEndsWhenTheDialogIsHidden)
{
    QDialog dialog;
    // A plain hide ends the run with Rejected.
    QTimer::singleShot(0, &dialog, [&] { dialog.hide(); });
    EXPECT_EQ(ZExecModal(&dialog), int(QDialog::Rejected));
    // done sets the result that the run returns.
    QTimer::singleShot(0, &dialog, [&] { dialog.done(7); });
    EXPECT_EQ(ZExecModal(&dialog), 7);
    // No modal attribute is left on the dialog after the run.
    EXPECT_FALSE(dialog.testAttribute(Qt::WA_ShowModal));
}

// A dialog opens at the size its content needs, a scrolled page counted
// once, on a screen with room to spare.
TEST(ZWinUtils, ModalDialogOpensAtItsContentsSize)
{
    QDialog dialog;
    auto *scroll = new QScrollArea(&dialog);
    auto *page = new QWidget;
    auto *content = new QWidget(page);
    // The content is 300×250 inside a scrolled page, and the dialog starts smaller at 200×150.
    content->setFixedSize(300, 250);
    (new QVBoxLayout(page))->addWidget(content);
    scroll->setWidget(page);
    scroll->setWidgetResizable(true);
    (new QVBoxLayout(&dialog))->addWidget(scroll);
    dialog.resize(200, 150);
    const QSize screen = QGuiApplication::primaryScreen()->availableGeometry().size();
    // The screen must fit twice the content's height, so that a page counted twice could actually
    // grow the dialog that far.
    ASSERT_GT(screen.height(), 2 * 250 + 100) << "the screen leaves room to grow";
    QSize opened;
    QTimer::singleShot(0, &dialog, [&] {
        opened = dialog.size();
        dialog.accept();
    });
    ZExecModal(&dialog);
    EXPECT_GE(opened.width(), 300);
    EXPECT_GE(opened.height(), 250);
    // Less than 80 extra pixels leaves room for margins only, not for a second copy of the page.
    EXPECT_LT(opened.width(), 300 + 80) << "the page is counted once";
    EXPECT_LT(opened.height(), 250 + 80) << "the page is counted once";
}

// A place kept from a larger screen, or half off this one, is brought
// whole onto the screen; a place on it stays.
TEST(ZWinUtils, AWindowIsKeptWholeOnItsScreen)
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    struct TCase
    {
        const char *name;
        QRect kept;
    };
    const TCase cases[] = {
        {"taller than the screen", QRect(area.left() + 40, area.top() + 60, 400, area.height() + 300)},
        {"its bottom off the screen", QRect(area.left() + 40, area.bottom() - 100, 400, 300)},
        {"left of the screen", QRect(area.left() - 200, area.top() + 60, 400, 300)},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        window.setGeometry(c.kept);
        // Each kept place must end wholly inside the available area, with its width of 400
        // unchanged.
        ZKeepOnScreen(&window);
        EXPECT_TRUE(area.contains(window.geometry()));
        EXPECT_EQ(window.width(), 400);
    }
    QWidget inside;
    const QRect placed(area.left() + 50, area.top() + 80, 300, 200);
    inside.setGeometry(placed);
    ZKeepOnScreen(&inside);
    // A window already wholly on the screen is not moved.
    EXPECT_EQ(inside.geometry(), placed);
}

TEST(ZWinUtils, FeatureSwitchesOfThisBuild)
{
    // These are the fixed switch values of this build; ZIsQL_Ext is always the opposite of
    // ZIsFederalLevel.
    EXPECT_FALSE(ZIsFederalLevel);
    EXPECT_EQ(ZIsQL_Ext, !ZIsFederalLevel);
    EXPECT_TRUE(ZIsObsDoc && ZIsLocDBMenu && ZIsSysPopChoice && ZIsExtCD && ZIsClientFlag && ZIsAutoUpdateRight
                && ZIsF7_2016 && ZIsSuppInfoRK && ZIsIGX);
    EXPECT_FALSE(ZIsSysVocEdit || ZIsExpert || ZIsWebQueries || ZIsPatientsQueries || ZIsAreaClinic || ZIsOkrug
                 || ZIsRPG || ZIsDeathList || ZIsSysInfoSupp || ZIsZDoc || ZIsRepObsOrg || ZIsZAdd1);
}

TEST(ZWinUtils, CtrlLetterKeysMatchByThePhysicalKey)
{
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    // Each row holds the pressed key, its modifiers, the Latin key asked about and the expected
    // answer. Ctrl is required; Shift, Alt and Meta refuse a match, and the keypad modifier is
    // ignored.
    const struct
    {
        int key;
        Qt::KeyboardModifiers modifiers;
        int latinKey;
        bool result;
    } cases[] = {
        {Qt::Key_F, ctrl, Qt::Key_F, true},
        {0x0410, ctrl, Qt::Key_F, true},  // "А" on the F key
        {0x0424, ctrl, Qt::Key_A, true},  // "Ф" on the A key
        {0x042F, ctrl, Qt::Key_Z, true},  // "Я"
        {0x042B, ctrl, Qt::Key_S, true},  // "Ы"
        {0x0412, ctrl, Qt::Key_D, true},  // "В"
        {0x0419, ctrl, Qt::Key_Q, true},  // "Й", first of the table
        {0x0424, ctrl, Qt::Key_F, false}, // "Ф" is not on the F key
        {0x0410, ctrl, Qt::Key_A, false}, // nor "А" on the A key
        {Qt::Key_A, ctrl, Qt::Key_F, false},
        {Qt::Key_F, Qt::NoModifier, Qt::Key_F, false},
        {0x0410, Qt::NoModifier, Qt::Key_F, false},
        {Qt::Key_F, ctrl | Qt::ShiftModifier, Qt::Key_F, false},
        {0x0410, ctrl | Qt::AltModifier, Qt::Key_F, false},
        {Qt::Key_F, ctrl | Qt::MetaModifier, Qt::Key_F, false},
        {Qt::Key_F, ctrl | Qt::KeypadModifier, Qt::Key_F, true}, // not a shift key
        {Qt::Key_F3, ctrl, Qt::Key_F3, true},                    // outside A to Z only the key itself
        {0x0410, ctrl, Qt::Key_F3, false},
    };
    for (const auto &c : cases) {
        // The event is built directly and never sent, so only ZIsCtrlLetterKey's reading of the
        // key and modifiers is tested.
        const QKeyEvent event(QEvent::KeyPress, c.key, c.modifiers);
        EXPECT_EQ(ZIsCtrlLetterKey(&event, c.latinKey), c.result)
            << std::hex << c.key << " modifiers " << c.modifiers.toInt() << " for " << c.latinKey;
    }
}
