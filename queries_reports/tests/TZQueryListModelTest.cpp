// The query-list form's choice of how templates combine, the formula text
// that follows it, the check before a run and the message after it.
#include "queries_reports/TZQueryListModel.h"
#include "foundation/ZDialogs.h"
#include "testing/QueryTemplates.h"
#include <gtest/gtest.h>

namespace {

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
    TZRecordingMessageSink sink;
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
    for (const auto &step : steps) {
        SCOPED_TRACE(step.Ids.join(',').toStdString() + " / " + std::to_string(step.Set));
        const QList<TZQLTemplate> chosen = Chosen(step.Ids);
        if (step.Set == -2) {
            model.Recount(chosen);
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
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Formula.toStdString() + " / " + std::to_string(c.Kind));
        sink.Clear();
        model.Load_QT_Type(c.Kind, false);
        model.Recount(c.Chosen);
        model.SetChoiceTp(c.ChoiceTp, c.Chosen);
        if (c.ChoiceTp == qcFormula)
            model.MemoText = c.Formula;
        EXPECT_EQ(model.ZPrepareQuery(c.Chosen, false, false), c.Focus);
        if (c.Message.isEmpty()) {
            EXPECT_TRUE(sink.Shown().isEmpty());
            EXPECT_FALSE(model.SQL().SQLText().isEmpty());
        } else {
            ASSERT_EQ(sink.Shown().size(), 1);
            EXPECT_EQ(sink.Shown().first().Text, c.Message);
        }
    }
}

TEST_F(QueryListModel, ResultMessageTellsTheCountOrTheError)
{
    const struct
    {
        qint32 Count, Result;
        QString Error, Message;
        TMsgDlgType Type;
    } cases[] = {
        {12, 0, "", "Количество найденных пациентов - 12", mtInformation},
        {0, 0, "", "Не найдено ни одного пациента, удовлетворяющего условию запроса!", mtInformation},
        {0, 1, "", "Произошла ошибка при выполнении запроса! \r\nВозможно не хватает ресурсов", mtError},
        {0, 16385, "Запрос прерван",
         "Произошла ошибка при выполнении запроса! \r\nВозможно не хватает ресурсов\r\nЗапрос прерван", mtError},
    };
    for (const auto &c : cases) {
        sink.Clear();
        model.SetResult(c.Count, c.Result, c.Error);
        model.ZShowQueryResult();
        ASSERT_EQ(sink.Shown().size(), 1);
        EXPECT_EQ(sink.Shown().first().Text, c.Message);
        EXPECT_EQ(sink.Shown().first().DlgType, c.Type);
    }
}

} // namespace
