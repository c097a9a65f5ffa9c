// The check before a card's save: the codes that the rows to be saved hold
// are named again after the reload of the changed references. A code of
// such a row that now names another row or none stops the save, naming its
// field and both names, whatever rows an editor's narrowing shows; a change
// of the rows the save does not write, or of other codes, lets it go on.
#include "patient_card/ZShownRefs.h"
#include "foundation/ZEncryptComp.h"
#include "platform/dataset/DataPacket.h"
#include "session/TZCDSInfo.h"
#include <QHash>
#include <functional>
#include <gtest/gtest.h>

namespace {

class ShownRefsTest : public ::testing::Test
{
protected:
    // Three operations as loaded: the first one's surgeon changed by the
    // clerk, the second untouched, a third added; the list narrowed to the
    // untouched one, as an open editor narrows it.
    void LoadCard()
    {
        names = {{10, QStringLiteral("Андреев")},
                 {11, QStringLiteral("Борисов")},
                 {20, QStringLiteral("Васильев")},
                 {30, QStringLiteral("Григорьев")}};
        TDataPacket stored;
        stored.Fields = {{"CD", ftInteger, 0, pfaKey}, {"OperWho", ftInteger, 0, 0}};
        stored.Rows = {{1, 10}, {2, 20}};
        cds.SetFiltered(false);
        cds.SetFilter(QString());
        cds.SetData(stored.Encode());
        table.Load(&cds, nullptr, QString(), QStringLiteral("CD"), QString(), QString(), nullptr, false, QString(),
                   false);
        ASSERT_TRUE(cds.Locate(QStringLiteral("CD"), 1));
        cds.Edit();
        cds.FieldByName(QStringLiteral("OperWho"))->SetAsInteger(11);
        cds.Post();
        cds.InsertRecord({3, 30});
        cds.SetFilter(QStringLiteral("CD=2"));
        cds.SetFiltered(true);
        cds.First();
    }

    TZResult Check(const std::function<void()> &AChange)
    {
        const TZCardRefColumn surgeon{&table, QStringLiteral("OperWho"), QStringLiteral("Операция"),
                                      QStringLiteral("6. Кто проводил"),
                                      [this](qint32 ACode) { return names.value(ACode); }};
        return ZCheckShownRefs({surgeon}, AChange);
    }

    TZClientDataSet cds;
    TZCDSInfo table{true};
    QHash<qint32, QString> names;
};

TEST_F(ShownRefsTest, ACodeToBeSavedThatNowNamesAnotherRowOrNoneStopsTheSave)
{
    const struct
    {
        const char *Change;
        qint32 Code;
        QString Now;
        // The words the refusal holds; none: the save goes on.
        QStringList Told;
    } cases[] = {
        {"a changed row's surgeon renamed",
         11,
         QStringLiteral("Дмитриев"),
         {QStringLiteral("Операция"), QStringLiteral("6. Кто проводил"), QStringLiteral("\"Борисов\""),
          QStringLiteral("\"Дмитриев\"")}},
        {"an added row's surgeon deleted",
         30,
         QString(),
         {QStringLiteral("6. Кто проводил"), QStringLiteral("\"Григорьев\""), QStringLiteral("удалена")}},
        {"the untouched row's surgeon renamed", 20, QStringLiteral("Дмитриев"), {}},
        {"the surgeon the clerk replaced deleted", 10, QString(), {}},
        {"another surgeon added", 40, QStringLiteral("Дмитриев"), {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Change);
        LoadCard();
        const TZResult checked = Check([&] {
            if (c.Now.isEmpty())
                names.remove(c.Code);
            else
                names.insert(c.Code, c.Now);
        });
        EXPECT_EQ(checked.Ok, c.Told.isEmpty());
        const QString text = checked.Notes.isEmpty() ? QString() : checked.Notes.first().Text;
        for (const QString &word : c.Told)
            EXPECT_TRUE(text.contains(word)) << text.toStdString();
        // The narrowing and the current row are as they were.
        EXPECT_EQ(cds.Filter(), QStringLiteral("CD=2"));
        EXPECT_EQ(cds.RecordCount(), 1);
        EXPECT_EQ(cds.FieldByName(QStringLiteral("CD"))->AsInteger(), 2);
    }
}

} // namespace
