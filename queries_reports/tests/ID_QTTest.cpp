// The value editor over real criteria: the panel and size of each kind,
// what each kind writes back, the input checks and their messages, Cancel,
// and one showing through a criterion's activation.
#include "queries_reports/ID_QT.h"
#include "foundation/CommDX.h"
#include "foundation/ZDialogs.h"
#include "foundation/ZEditModes.h"
#include "foundation/ZMask.h"
#include "platform/core/AnsiText.h"
#include "queries_reports/TZID_QT_CustomInterval.h"
#include "testing/TestWait.h"
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

using TMake = std::function<std::unique_ptr<TZID_QT>(IZID_QT_Editor *)>;

// The catalogue's shapes of every kind.
const TMake sdate = [](IZID_QT_Editor *f) {
    // Every factory takes the editor that will show the criterion; the tests pass the fixture's
    // form, so Prepare and activation reach the same TfrmID_QT. The first argument is nullptr
    // here, so these criteria belong to no query template, unlike those in QLTTest.
    return std::make_unique<TZID_QT_Interval_SDate>(nullptr, "C.DsSDate", f, ZNullSDate);
};
const TMake sdateLong = [](IZID_QT_Editor *f) {
    return std::make_unique<TZID_QT_Interval_SDate_Long>(nullptr, "A.BirthSDate", f, ZNullSDate);
};
const TMake until = [](IZID_QT_Editor *f) {
    return std::make_unique<TZID_QT_SDate_Until>(nullptr, "C.DsSDate", f, ZNullSDate);
};
const TMake dose = [](IZID_QT_Editor *f) {
    return std::make_unique<TZID_QT_Interval_Float>(nullptr, "E.RayDsDose", f, 0, 2, 1, QStringLiteral("Гр"));
};
const TMake count = [](IZID_QT_Editor *f) {
    return std::make_unique<TZID_QT_Interval_Number>(nullptr, "B.DsCount", f, -1, 2);
};
const TMake patientCd = [](IZID_QT_Editor *f) {
    return std::make_unique<TZID_QT_Interval_Number_Ignore_First_Byte>(nullptr, "A.CD", f, -2147483647, 10);
};
const TMake age = [](IZID_QT_Editor *f) {
    return std::make_unique<TZID_QT_Interval_Age>(nullptr, "C.DsSDate", f, 0, 3, "A.BirthSDate");
};
const TMake age1 = [](IZID_QT_Editor *f) {
    return std::make_unique<TZID_QT_Interval_Age_1>(nullptr, "B.DeathSDate", f, 0, 2, "C.DsSDate");
};
const TMake stay = [](IZID_QT_Editor *f) {
    return std::make_unique<TZID_QT_Interval_Duration>(nullptr, "K.EndSDate", f, 0, 3, "K.BegSDate");
};
const TMake card = [](IZID_QT_Editor *f) {
    return std::make_unique<TZID_QT_Interval_MapNumberAuto>(nullptr, "A.MapNumberAuto", f, 0);
};
const TMake yesNo = [](IZID_QT_Editor *f) { return std::make_unique<TZID_QT_Boolean>(nullptr, "C.Main", f, -1); };
const TMake family = [](IZID_QT_Editor *f) {
    return std::make_unique<TZID_QT_String>(nullptr, "A.Family", f, QString(), 6, true, false);
};
const TMake street = [](IZID_QT_Editor *f) {
    return std::make_unique<TZID_QT_Street_And_House>(nullptr, "A.SuppInfo", f, QString(), 30, 5, false, true);
};
const TMake year = [](IZID_QT_Editor *f) { return std::make_unique<TZID_QT_Year>(nullptr, "B.Year", f, -1); };
const TMake years = [](IZID_QT_Editor *f) { return std::make_unique<TZID_QT_Interval_Year>(nullptr, "B.Year", f, -1); };

// Builds the supplementary word that Prepare takes from the three flags the tests vary: whether
// the criterion is already chosen, whether the user may change the choice, and whether the
// no-value box is offered. The other two GetSuppInfo arguments stay fixed at false and true.
quint32 Word(bool checked, bool allowChecked, bool allowNotValue)
{
    return TZID_QT_SuppInfo::GetSuppInfo(checked, false, allowChecked, allowNotValue, true);
}

// Presses OK as a click does: the focus moves to the button first.
TModalResult PressOk(TfrmID_QT &form)
{
    // ModalResult is read straight after the click. It is mrOk when the checks passed and the
    // criterion was written, and mrNone when a check refused the close.
    form.Root_BitBtn_Ok()->setFocus();
    form.Root_BitBtn_Ok()->click();
    return form.ModalResult();
}

// Criteria are compared by their serialised bytes as spaced lower-case hex, the form the expected
// strings in the tables use.
QString Hex(const TZID_QT &c)
{
    return QString::fromLatin1(c.GetDataAsString().toHex(' '));
}

class ID_QTTest : public ::testing::Test
{
protected:
    // Each test starts from a form loaded for editing. One form then serves every criterion of a
    // test in turn, so each case calls Prepare again instead of building a new editor.
    void SetUp() override { form.Load(mdEDIT); }

    // Collects the messages the form would show, so the tests can read each one's title and text.
    // It is cleared before each case that checks a message.
    TZRecordingMessageSink sink;
    TfrmID_QT form;
};

TEST_F(ID_QTTest, EachKindShowsItsPanelAtItsSize)
{
    const struct
    {
        const char *name;
        TMake make;
        TZID_QT_Type kind;
        // A pointer to the panel member, dereferenced on the fixture's form as form.*c.panel, so
        // one table entry names the panel without needing an instance.
        QWidget *TfrmID_QT::*panel;
        bool allowNotValue;
        // Expected form height. The same date interval is 174 without the no-value box and 196
        // with it, so the box adds 22. The one-line kinds are 148.
        int height;
    } cases[] = {
        {"date interval", sdate, idtqSDate, &TfrmID_QT::Panel_Interval_SDate, false, 174},
        {"date interval, no date allowed", sdate, idtqSDate, &TfrmID_QT::Panel_Interval_SDate, true, 196},
        {"long dates", sdateLong, idtqSDateLong, &TfrmID_QT::Panel_Interval_SDate_Long, false, 174},
        {"date limit", until, idtqSDateUntil, &TfrmID_QT::Panel_SDate_Until, false, 148},
        {"decimals", dose, idtqFloat, &TfrmID_QT::Panel_Interval_Float, false, 174},
        {"numbers", count, idtqNumber, &TfrmID_QT::Panel_Interval_Float, false, 174},
        {"low 24 bits", patientCd, idtqNumber, &TfrmID_QT::Panel_Interval_Float, false, 174},
        {"age", age, idtqAge, &TfrmID_QT::Panel_Interval_Float, false, 174},
        {"age from diagnosis", age1, idtqAge_1, &TfrmID_QT::Panel_Interval_Float, false, 174},
        {"duration", stay, idtqDuration, &TfrmID_QT::Panel_Interval_Float, false, 174},
        {"card numbers", card, idtqMapNumberAuto, &TfrmID_QT::Panel_Interval_MapNumberAuto, false, 196},
        {"yes/no", yesNo, idtqBoolean, &TfrmID_QT::Panel_Boolean, false, 148},
        {"text", family, idtqString, &TfrmID_QT::Panel_String, false, 148},
        {"street and house", street, idtqStreet_And_House, &TfrmID_QT::Panel_Street_And_House, false, 196},
        {"year", year, idtqYear, &TfrmID_QT::Panel_Year, false, 148},
        {"span of years", years, idtqSeveralYears, &TfrmID_QT::Panel_Interval_Year, false, 174},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto criterion = c.make(&form);
        form.Prepare(*criterion, Word(false, true, c.allowNotValue));
        EXPECT_EQ(form.ZID_QT_Type(), c.kind);
        EXPECT_EQ(form.CurrentPanel(), form.*c.panel);
        int shown = 0;
        // Only direct children of the data group box count as panels. isVisibleTo answers relative
        // to the form, which is never shown in this test, so a panel hidden by Prepare counts 0
        // even though nothing is on screen.
        for (QWidget *panel : form.GroupBox_Data->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
            shown += panel->isVisibleTo(&form) ? 1 : 0;
        EXPECT_EQ(shown, 1);
        EXPECT_EQ(form.height(), c.height);
        EXPECT_EQ(form.CheckBox_NotValue->isVisibleTo(&form), c.allowNotValue);
        EXPECT_EQ(form.windowTitle(), "Введите данные");
    }
    // A fixed choice hides "Выбрать" and offers "Очистить".
    auto criterion = year(&form);
    // Chosen and not changeable: the fixed-choice word, which swaps the choice check box for the
    // clear button.
    form.Prepare(*criterion, Word(true, false, false));
    EXPECT_FALSE(form.CheckBox_Choice->isVisibleTo(&form));
    EXPECT_TRUE(form.Button_Clear->isVisibleTo(&form));
}

TEST_F(ID_QTTest, OkWritesTheTypedValuesIntoTheCriterion)
{
    const struct
    {
        const char *name;
        TMake make;
        std::function<void(TfrmID_QT &)> type;
        const char *stored; // the criterion's stored part afterwards
    } cases[] = {
        {"date interval", sdate,
         [](TfrmID_QT &f) {
             f.MaskEdit_SDate_Beg->SetText("01.01.00");
             f.MaskEdit_SDate_End->SetText("31.12.00");
         },
         "01 00 a9 38 16 3a 00"},
        {"no date entered", sdate, [](TfrmID_QT &f) { f.CheckBox_NotValue->setChecked(true); }, "01 01 01 80 01 80 01"},
        {"long dates, open end", sdateLong, [](TfrmID_QT &f) { f.MaskEdit_SDateLong_Beg->SetText("15.04.1960"); },
         "01 00 00 00 01 80 00"},
        {"date limit", until, [](TfrmID_QT &f) { f.MaskEdit_SDate_Until->SetText("16.04.60"); }, "01 00 01 00 00"},
        {"decimals", dose,
         [](TfrmID_QT &f) {
             f.Memo_Beg->setText("1,5");
             // An empty end memo gives an interval open at its end.
             f.Memo_End->setText("");
         },
         "01 00 00 00 00 00 00 00 00 c0 ff 3f 00 00 00 00 00 00 00 00 00 00"},
        {"numbers, equal bounds", count,
         [](TfrmID_QT &f) {
             f.Memo_Beg->setText("5");
             f.Memo_End->setText("5");
         },
         "01 00 05 00 00 00 05 00 00 00"},
        {"patient codes, open begin", patientCd, [](TfrmID_QT &f) { f.Memo_End->setText("2147483647"); },
         "01 00 01 00 00 80 ff ff ff 7f"},
        {"card numbers", card,
         [](TfrmID_QT &f) {
             f.Memo_Map_Beg->setText("12");
             f.Edit_Map_Year->setText("17");
         },
         "01 00 02 31 37 02 31 32 00"},
        {"yes", yesNo, [](TfrmID_QT &f) { f.RadioButton_Yes->setChecked(true); }, "01 00 01 00"},
        {"no", yesNo, [](TfrmID_QT &f) { f.RadioButton_No->setChecked(true); }, "01 00 00 00"},
        {"text as 8-bit text", family, [](TfrmID_QT &f) { f.Edit_String->setText("ив"); }, "01 00 02 e8 e2"},
        {"street and house", street,
         [](TfrmID_QT &f) {
             f.Edit_Street->setText("Мира");
             f.Edit_House->setText("7");
         },
         "01 00 04 cc e8 f0 e0 01 37"},
        {"year", year, [](TfrmID_QT &f) { f.Edit_Year->setText("2010"); }, "01 00 da 07"},
        {"span of years", years,
         [](TfrmID_QT &f) {
             f.Edit_Year_Beg->setText("1990");
             f.Edit_Year_End->setText("2000");
         },
         "01 00 c6 07 00 00 d0 07 00 00"},
        {"cleared choice", family,
         [](TfrmID_QT &f) {
             // The choice is ticked, a value typed and the choice unticked again, so OK stores
             // nothing and the expected hex is empty.
             f.CheckBox_Choice->setChecked(true);
             f.Edit_String->setText("ив");
             f.CheckBox_Choice->setChecked(false);
         },
         ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto criterion = c.make(&form);
        // Not chosen beforehand: a typed value chooses it.
        form.Prepare(*criterion, Word(false, true, true));
        c.type(form);
        EXPECT_EQ(PressOk(form), mrOk);
        EXPECT_EQ(Hex(*criterion), QString::fromLatin1(c.stored));
        // Every non-empty expected string is at least 11 characters long, so the size test is true
        // for every case but the cleared choice. Its empty string gives 0 and an unmodified
        // criterion.
        EXPECT_EQ(criterion->ZValuesModified(), QByteArray(c.stored).size() > 6);
        // Shown again, the editor offers the same values and writes them back unchanged.
        const QString stored = Hex(*criterion);
        // IsChecked passes on the first pass's outcome, so the cleared choice is shown again
        // unchosen and must still store nothing.
        form.Prepare(*criterion, Word(criterion->IsChecked(), true, true));
        EXPECT_EQ(PressOk(form), mrOk);
        EXPECT_EQ(Hex(*criterion), stored);
    }
    // No case in the table trips an input check, so the sink stays empty over the whole table.
    EXPECT_TRUE(sink.Shown().isEmpty());
}

TEST_F(ID_QTTest, ValuesAreShownInTheProgramsFormat)
{
    auto d = dose(&form);
    // The cast reaches the interval's own Load. A begin of 12.5 shows with the decimal comma, and
    // an end of 0.0 shows as an empty memo.
    static_cast<TZID_QT_Interval_Float &>(*d).Load(true, false, 12.5, 0.0);
    form.Prepare(*d, Word(true, true, false));
    EXPECT_EQ(form.Memo_Beg->text(), "12,5");
    EXPECT_EQ(form.Memo_End->text(), "");
    EXPECT_EQ(form.Label_Unit_End->text(), "Гр");
    EXPECT_EQ(form.Format(), "##.#");
    // The memo takes digits, one "," and the counts of digits allowed.
    for (const char *typed : {"123", "1,55", "a", "1,2,3"}) {
        form.Memo_End->clear();
        QTest::keyClicks(form.Memo_End, QString::fromLatin1(typed));
        EXPECT_NE(form.Memo_End->text(), QString::fromLatin1(typed)) << typed;
    }

    auto n = count(&form);
    // An end of -1 shows as an empty memo here, as 0.0 did for the decimal kind.
    static_cast<TZID_QT_Interval_Number &>(*n).Load(true, false, 3, -1);
    form.Prepare(*n, Word(true, true, false));
    EXPECT_EQ(form.Memo_Beg->text(), "3");
    EXPECT_EQ(form.Memo_End->text(), "");

    auto b = yesNo(&form);
    // The criterion is not chosen, so neither button is preset and the user has to pick yes or no.
    form.Prepare(*b, Word(false, true, false));
    EXPECT_FALSE(form.RadioButton_Yes->isChecked());
    EXPECT_FALSE(form.RadioButton_No->isChecked());
}

TEST_F(ID_QTTest, InputChecksRefuseTheCloseWithTheirMessage)
{
    const struct
    {
        const char *name;
        TMake make;
        std::function<void(TfrmID_QT &)> type;
        const char *title; // empty: the editor closes without a message
        const char *text;
        // The widget that must hold the focus after the message; nullptr skips that check.
        std::function<QWidget *(TfrmID_QT &)> focus;
    } cases[] = {
        {"span from 1870", years,
         [](TfrmID_QT &f) {
             // 1870 is refused while 1871 to 2049 is accepted, so a span's years run from 1871 to
             // 2049 inclusive; 2050 is refused at the end as well.
             f.Edit_Year_Beg->setText("1870");
             f.Edit_Year_End->setText("1900");
         },
         "Ошибка", "Введена неверная дата начала промежутка!", nullptr},
        {"span 1871 to 2049", years,
         [](TfrmID_QT &f) {
             f.Edit_Year_Beg->setText("1871");
             f.Edit_Year_End->setText("2049");
         },
         "", "", nullptr},
        {"span reversed", years,
         [](TfrmID_QT &f) {
             f.Edit_Year_Beg->setText("2049");
             f.Edit_Year_End->setText("1871");
         },
         "Ошибка", "Дата начала промежутка больше даты конца промежутка!", nullptr},
        {"span without begin", years, [](TfrmID_QT &f) { f.Edit_Year_End->setText("2000"); }, "Ошибка",
         "Не введена дата начала промежутка!", nullptr},
        {"span without end", years, [](TfrmID_QT &f) { f.Edit_Year_Beg->setText("2000"); }, "Ошибка",
         "Не введена дата конца промежутка!", nullptr},
        {"span ending in 2050", years,
         [](TfrmID_QT &f) {
             f.Edit_Year_Beg->setText("2000");
             f.Edit_Year_End->setText("2050");
         },
         "Ошибка", "Введена неверная дата конца промежутка!", nullptr},
        {"years from diagnosis 40 to 40", age1,
         [](TfrmID_QT &f) {
             // Equal bounds are refused for the age from diagnosis but accepted for the plain age
             // in the next case.
             f.Memo_Beg->setText("40");
             f.Memo_End->setText("40");
         },
         "Сообщение", "Начальное значение больше конечного значения!", nullptr},
        {"age 40 to 40", age,
         [](TfrmID_QT &f) {
             f.Memo_Beg->setText("40");
             f.Memo_End->setText("40");
         },
         "", "", nullptr},
        {"stay 9 to 3 days", stay,
         [](TfrmID_QT &f) {
             f.Memo_Beg->setText("9");
             f.Memo_End->setText("3");
         },
         "Сообщение", "Начальное значение больше конечного значения!", nullptr},
        {"dose 0 to 5", dose, [](TfrmID_QT &f) { f.Memo_End->setText("5"); }, "", "", nullptr},
        {"dose 5 to 0", dose, [](TfrmID_QT &f) { f.Memo_Beg->setText("5"); }, "", "", nullptr},
        {"dose 5 to 1,5", dose,
         [](TfrmID_QT &f) {
             // With one dose bound left empty the editor closes, as the two cases above show. Only
             // two typed bounds with the larger begin, 5 against 1,5, are refused.
             f.Memo_Beg->setText("5");
             f.Memo_End->setText("1,5");
         },
         "Сообщение", "Начальное значение больше конечного значения!", nullptr},
        {"dose of a lone comma", dose, [](TfrmID_QT &f) { f.Memo_Beg->setText(","); }, "Ошибка",
         "Ошибка преобразования данных!", nullptr},
        {"patient code beyond 32 bits", patientCd, [](TfrmID_QT &f) { f.Memo_Beg->setText("9999999999"); }, "Ошибка",
         "Введено слишком большое число!", nullptr},
        {"card numbers without a year", card, [](TfrmID_QT &f) { f.Memo_Map_Beg->setText("12"); }, "Сообщение",
         "Не задан год!", [](TfrmID_QT &f) -> QWidget * { return f.Edit_Map_Year; }},
        {"card numbers reversed", card,
         [](TfrmID_QT &f) {
             // The card bounds are compared as numbers, 30 against 4, and the focus goes back to
             // the begin memo. Without a year, the case above stops earlier, at the year edit.
             f.Memo_Map_Beg->setText("30");
             f.Memo_Map_End->setText("4");
             f.Edit_Map_Year->setText("17");
         },
         "Сообщение", "Начальное значение больше конечного значения!",
         [](TfrmID_QT &f) -> QWidget * { return f.Memo_Map_Beg; }},
        {"dates reversed", sdate,
         [](TfrmID_QT &f) {
             f.MaskEdit_SDate_Beg->SetText("02.01.00");
             f.MaskEdit_SDate_End->SetText("01.01.00");
         },
         "Сообщение", "Начальное значение больше конечного значения!", nullptr},
        {"a date that is none", sdateLong, [](TfrmID_QT &f) { f.MaskEdit_SDateLong_End->SetText("31.02.2001"); },
         "Ошибка", "Введена неверная дата", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each case, so the size checked below counts only this case's message.
        sink.Clear();
        auto criterion = c.make(&form);
        // Not chosen and no no-value box, so a close with OK is what chooses the criterion.
        form.Prepare(*criterion, Word(false, true, false));
        c.type(form);
        // An empty title marks a case the editor accepts.
        const bool closes = QByteArray(c.title).isEmpty();
        EXPECT_EQ(PressOk(form), closes ? mrOk : mrNone);
        // The criterion becomes chosen only when OK closed the editor; a refused close leaves it
        // unchosen.
        EXPECT_EQ(criterion->IsChecked(), closes);
        if (closes) {
            EXPECT_TRUE(sink.Shown().isEmpty());
            continue;
        }
        // ASSERT ends the case before the first message is read from an empty list.
        ASSERT_EQ(sink.Shown().size(), 1);
        EXPECT_EQ(sink.Shown()[0].Title, QString::fromUtf8(c.title));
        EXPECT_EQ(sink.Shown()[0].Text, QString::fromUtf8(c.text));
        if (c.focus) {
            EXPECT_EQ(form.focusWidget(), c.focus(form));
        }
    }
}

// Enter moves on from every control, "Выбрать", "Очистить", "Ok" and
// "Отмена" included: none of them acts on it, and the typed year stays.
TEST_F(ID_QTTest, EnterMovesOnFromTheChoiceAndTheButtons)
{
    // Both forms of the choice are tried with Enter. A changeable choice shows the Выбрать box; a
    // fixed one shows the Очистить button.
    for (const bool fixedChoice : {false, true}) {
        auto criterion = year(&form);
        form.Prepare(*criterion, Word(fixedChoice, !fixedChoice, false));
        // The form is shown and activated so that key presses and the focus widget behave as on
        // screen; the earlier tests never show it.
        form.show();
        QApplication::setActiveWindow(&form);
        form.Edit_Year->setText("2001");
        // Kept so the test can check afterwards that Enter on the choice box did not toggle it.
        const bool chosen = form.CheckBox_Choice->isChecked();
        QWidget *choice = fixedChoice ? static_cast<QWidget *>(form.Button_Clear) : form.CheckBox_Choice;
        for (QWidget *control : {choice, static_cast<QWidget *>(form.Root_BitBtn_Ok()),
                                 static_cast<QWidget *>(form.Root_BitBtn_Cancel())}) {
            // Check boxes and push buttons both have a text property, which names the control in a
            // failure.
            SCOPED_TRACE(control->property("text").toString().toStdString());
            control->setFocus();
            QTest::keyClick(control, Qt::Key_Return);
            EXPECT_NE(form.focusWidget(), control);
            EXPECT_TRUE(form.isVisible());
            EXPECT_EQ(form.ModalResult(), mrNone);
            EXPECT_EQ(form.Edit_Year->text(), "2001");
        }
        EXPECT_EQ(form.CheckBox_Choice->isChecked(), chosen);
        // Hidden again so the next pass prepares a form that is not on screen.
        form.hide();
    }
}

TEST_F(ID_QTTest, CancelLeavesTheCriterionAsItWas)
{
    auto criterion = sdate(&form);
    auto &dates = static_cast<TZID_QT_Interval_SDate &>(*criterion);
    // A chosen, stored interval whose bytes are kept before anything is typed.
    dates.Load(true, false, 14505, 14870);
    const QString stored = Hex(dates);
    form.Prepare(dates, Word(true, true, true));
    form.MaskEdit_SDate_Beg->SetText("05.05.05");
    form.CheckBox_NotValue->setChecked(true);
    // Cancel is clicked without moving the focus first, unlike PressOk.
    form.Root_BitBtn_Cancel()->click();
    EXPECT_EQ(form.ModalResult(), mrCancel);
    EXPECT_EQ(Hex(dates), stored);
}

TEST_F(ID_QTTest, ActivationShowsTheEditorAndRewritesOnOk)
{
    auto criterion = year(&form);
    // The user types a year and confirms.
    VmTest::WhenModal<TfrmID_QT>([this](TfrmID_QT &shown) {
        // The modal form is the fixture's own, the editor the criterion was built with.
        EXPECT_EQ(&shown, &form);
        form.Edit_Year->setText("2001");
        PressOk(form);
    });
    // DoActivate shows the editor modally, and its result is the OK that the callback pressed.
    EXPECT_EQ(criterion->DoActivate(true, false), mrOk);
    // The typed year reaches the criterion's value, and the criterion is chosen and marked
    // modified.
    EXPECT_EQ(static_cast<TZID_QT_Year &>(*criterion).ZValue(), 2001);
    EXPECT_TRUE(criterion->IsChecked());
    EXPECT_TRUE(criterion->ZValuesModified());
}

} // namespace
