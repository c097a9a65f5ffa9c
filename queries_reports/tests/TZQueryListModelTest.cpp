// The query-list form's choice of how templates combine, the formula text
// that follows it, the check before a run and the message after it.
#include "queries_reports/TZQueryListModel.h"
#include "testing/QueryTemplates.h"
#include <gtest/gtest.h>

namespace {

// These templates carry empty data, because the choice type and the formula text need only their
// numbers.
QList<TZQLTemplate> Chosen(const QStringList &ids)
{
    QList<TZQLTemplate> chosen;
    for (const QString &id : ids)
        chosen.append({id, QByteArray()});
    return chosen;
}

class QueryListModel : public ::testing::Test
{
protected:
    // Every test starts from the plain query-list kind.
    QueryListModel() { model.Load_QT_Type(qtQueryList, false); }

    // The template strings of real templates under the given numbers.
    QList<TZQLTemplate> Stored(const QStringList &ids)
    {
        QList<TZQLTemplate> chosen;
        for (const QString &id : ids)
            chosen.append({id, templates.BornBefore1950()});
        return chosen;
    }

    TTemplates templates;
    TZQueryListModel model{templates.tmp};
};

TEST_F(QueryListModel, ChoiceTypeFollowsTheCountAndWritesTheFormula)
{
    // Each step either chooses templates (Set -2: recount, then the choice
    // type applied again as the form does) or sets a choice type.
    const struct
    {
        QStringList Ids;
        int Set;
        int ChoiceTp;
        QString Memo;
    } steps[] = {
        {{"3"}, -2, qcOne, "3"},
        {{"3", "5"}, -2, qcAny, "3 or 5"},
        {{"3", "5"}, qcAll, qcAll, "3 and 5"},
        {{"3", "5", "7"}, -2, qcAll, "3 and 5 and 7"},
        {{"3", "5", "7"}, qcFormula, qcFormula, ""},
        {{"3", "5", "7", "9"}, -2, qcAny, "3 or 5 or 7 or 9"},
        {{"3"}, -2, qcOne, "3"},
        {{"3"}, qcFormula, qcFormula, "not 3"},
        {{}, -2, qcNone, ""},
    };
    // Traced: one template gives qcOne, and a second turns it into qcAny. A chosen qcAll survives
    // a recount to three, while qcFormula falls back to qcAny at four. The memo joins the numbers
    // with "or" or "and". qcFormula leaves the memo empty for three templates but writes "not 3"
    // for one, and no templates give qcNone with an empty memo.
    for (const auto &step : steps) {
        SCOPED_TRACE(step.Ids.join(',').toStdString() + " / " + std::to_string(step.Set));
        const QList<TZQLTemplate> chosen = Chosen(step.Ids);
        if (step.Set == -2) {
            model.Recount(chosen);
            // Applying the type again is what rewrites MemoText after a recount.
            model.SetChoiceTp(model.ChoiceTp(), chosen);
        } else {
            model.SetChoiceTp(step.Set, chosen);
        }
        EXPECT_EQ(model.ChoiceTp(), step.ChoiceTp);
        EXPECT_EQ(model.MemoText, step.Memo);
    }
}

TEST_F(QueryListModel, RunCheckRefusesWhatCannotRun)
{
    // Two real templates, so that the passing cases can build SQL.
    const QList<TZQLTemplate> two = Stored({"2", "3"});
    const struct
    {
        quint8 Kind;
        QList<TZQLTemplate> Chosen;
        int ChoiceTp;
        QString Formula;
        TZQLFocus Focus;
        QString Message;
    } cases[] = {
        {qtQueryList, {}, qcNone, "", TZQLFocus::Templates, "Не введен текст запроса!"},
        {qtQueryListExt, two, qcAny, "", TZQLFocus::Templates,
         "Не выбраны поля для формирования запроса-списка (с выбором полей)!"},
        {qtOLAP, two, qcAny, "", TZQLFocus::Templates, "Не выбраны поля для формирования аналитической таблицы!"},
        {qtQueryList, two, qcFormula, "  ", TZQLFocus::Memo, "Не задана формула!"},
        {qtQueryList, two, qcFormula, "2 3", TZQLFocus::Memo, "Неверная формула!"},
        {qtQueryList, two, qcFormula, "2 andnot 3", TZQLFocus::Memo, "Неверная формула!"},
        {qtQueryList, two, qcFormula, "2 and not 4", TZQLFocus::Memo,
         "Неверная формула!\r\nВ качестве кодов переменных формулы можно использовать\r\nтолько коды выбранных "
         "шаблонов!"},
        {qtQueryList, two, qcFormula, "2 and not 2", TZQLFocus::Memo, "Выражение, задаваемое формулой, всегда ложно!"},
        {qtQueryList, two, qcFormula, "(2 or not 2) or 3", TZQLFocus::Memo,
         "Выражение, задаваемое формулой, всегда истино!"},
        {qtQueryList, two, qcFormula, "2 and not 3", TZQLFocus::None, ""},
        {qtQueryList, two, qcAll, "", TZQLFocus::None, ""},
    };
    // Each failure puts the focus on the templates or on the formula memo and yields one error
    // note. A formula is refused when it is blank, when two numbers lack an operator, when the
    // operator is unknown, when a number is not among the chosen templates, and when it is always
    // false or always true.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Formula.toStdString() + " / " + std::to_string(c.Kind));
        model.Load_QT_Type(c.Kind, false);
        model.Recount(c.Chosen);
        model.SetChoiceTp(c.ChoiceTp, c.Chosen);
        // The formula goes in after SetChoiceTp, because that call rewrites MemoText and would
        // replace it.
        if (c.ChoiceTp == qcFormula)
            model.MemoText = c.Formula;
        const TZQLCheck checked = model.ZPrepareQuery(c.Chosen, false, false);
        EXPECT_EQ(checked.Focus, c.Focus);
        EXPECT_EQ(checked.Ok, c.Message.isEmpty());
        if (c.Message.isEmpty()) {
            EXPECT_TRUE(checked.Notes.isEmpty());
            // A passing check leaves a built SQL text.
            EXPECT_FALSE(model.SQL().SQLText().isEmpty());
        } else {
            EXPECT_EQ(checked.Notes, (QList<TZNote>{{TZNote::nkError, c.Message}}));
        }
    }
}

TEST_F(QueryListModel, ResultMessageTellsTheCountOrTheError)
{
    const struct
    {
        qint32 Count, Result;
        QString Error, Message;
        TZNote::TKind Kind;
    } cases[] = {
        {12, 0, "", "Количество найденных пациентов - 12", TZNote::nkInfo},
        {0, 0, "", "Не найдено ни одного пациента, удовлетворяющего условию запроса!", TZNote::nkInfo},
        {0, 1, "", "Произошла ошибка при выполнении запроса! \r\nВозможно не хватает ресурсов", TZNote::nkError},
        {0, 16385, "Запрос прерван",
         "Произошла ошибка при выполнении запроса! \r\nВозможно не хватает ресурсов\r\nЗапрос прерван",
         TZNote::nkError},
    };
    for (const auto &c : cases) {
        // A zero result gives an info note, either the count or the no-patients text. A nonzero
        // result gives an error, with the error text appended on its own line when one is given.
        model.SetResult(c.Count, c.Result, c.Error);
        const TZResult result = model.ZQueryResult();
        EXPECT_EQ(result.Ok, c.Kind == TZNote::nkInfo) << c.Message.toStdString();
        EXPECT_EQ(result.Notes, (QList<TZNote>{{c.Kind, c.Message}}));
    }
}

// The diagnosis dates a run's rows hold: one template keeps its tumours to
// its interval, open where a bound is; without one (or with "no date") the
// column is open; a formula selects patients with all their tumours, so
// once one of its templates bounds the dates they are not known.
TEST_F(QueryListModel, SelectionDatesAreTheOneTemplatesInterval)
{
    model.Load_QT_Type(qtOLAP, false);
    const QByteArray year2024 = templates.Digestive(2024);
    const QByteArray fromJuly =
        templates.Stored([&] { templates.dsDate->Load(true, false, DayOf(2023, 7, 1), ZNullSDate); });
    const QByteArray noDate = templates.Stored([&] { templates.dsDate->Load(true, true, ZNullSDate, ZNullSDate); });
    const QByteArray elderly = templates.BornBefore1950();
    const struct
    {
        QList<TZQLTemplate> Chosen;
        std::optional<TZDatePeriod> Dates;
    } cases[] = {
        {{{"1", year2024}}, TZDatePeriod{QDate(2024, 1, 1), QDate(2024, 12, 31)}},
        {{{"1", fromJuly}}, TZDatePeriod{QDate(2023, 7, 1), QDate()}},
        {{{"1", elderly}}, TZDatePeriod()},
        {{{"1", noDate}}, TZDatePeriod()},
        {{{"1", year2024}, {"2", elderly}}, std::nullopt},
        {{{"1", elderly}, {"2", elderly}}, TZDatePeriod()},
    };
    // Two templates of which one bounds the date give unknown dates (nullopt); two with no date
    // bound keep an open period.
    for (const auto &c : cases) {
        model.Recount(c.Chosen);
        // Applying the type again writes the memo, which for two templates is the formula that
        // combines them.
        model.SetChoiceTp(model.ChoiceTp(), c.Chosen);
        ASSERT_EQ(model.ZPrepareQuery(c.Chosen, false, true).Focus, TZQLFocus::None);
        // The dates are read for the diagnosis date column.
        const std::optional<TZDatePeriod> dates = model.SQL().SelectionDates().Of(QStringLiteral("C.DsSDate"));
        EXPECT_EQ(dates, c.Dates) << c.Chosen.size() << " " << model.MemoText.toStdString() << " "
                                  << (dates ? dates->First.toString().toStdString() : "unknown");
    }
}

} // namespace
