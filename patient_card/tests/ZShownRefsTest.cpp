// What a card's reference fields showed against what their codes name after
// the references reload: the codes a save would store (of added rows, those
// the clerk changed in stored rows, and an open editor's) are compared at
// every reload, whichever road it took, and the next save is refused once
// with one message naming every field whose row changed; from then on the
// new names count as shown. Rows the card does not hold, and stored codes
// the clerk left as they were, say nothing.
#include "patient_card/ZShownRefs.h"
#include "foundation/TZFRoot.h"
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
    // clerk, the second's note only, a third added; the list narrowed to
    // the second, as an open editor narrows it.
    void SetUp() override
    {
        names = {{10, QStringLiteral("Андреев")},
                 {11, QStringLiteral("Борисов")},
                 {20, QStringLiteral("Васильев")},
                 {30, QStringLiteral("Григорьев")},
                 {40, QStringLiteral("Егоров")}};
        cds.SetFiltered(false);
        cds.SetFilter(QString());
        TDataPacket stored;
        stored.Fields = {{"CD", ftInteger, 0, pfaKey}, {"OperWho", ftInteger, 0, 0}, {"Note", ftString, 20, 0}};
        stored.Rows = {{1, 10, QString()}, {2, 20, QString()}};
        cds.SetData(stored.Encode());
        table.Load(&cds, nullptr, QString(), QStringLiteral("CD"), QString(), QString(), nullptr, false, QString(),
                   false);
        ASSERT_TRUE(cds.Locate(QStringLiteral("CD"), 1));
        Set("OperWho", 11);
        ASSERT_TRUE(cds.Locate(QStringLiteral("CD"), 2));
        Set("Note", QStringLiteral("повторно"));
        cds.InsertRecord({3, 30});
        cds.SetFilter(QStringLiteral("CD=2"));
        cds.SetFiltered(true);
        cds.First();
    }

    void Set(const char *AColumn, const QVariant &AValue)
    {
        cds.Edit();
        cds.FieldByName(QLatin1String(AColumn))->SetValue(AValue);
        cds.Post();
    }

    // The surgeon's column, and the same field on a page of its own, with no
    // rows; an editor's combo holds `control`, none for -1.
    TZCardRefColumn Surgeon(bool AWithRows = true)
    {
        return {AWithRows ? &table : nullptr,
                QStringLiteral("OperWho"),
                QStringLiteral("Операция"),
                QStringLiteral("6. Кто проводил"),
                [this](qint32 ACode) { return names.value(ACode); },
                [this]() -> std::optional<qint32> { return control < 0 ? std::nullopt : std::optional(control); },
                [this] { return where; }};
    }

    // A reload by any road: the reference's names change in between.
    void Reload(TZShownRefs &AShown, const std::function<void()> &AChange)
    {
        AShown.ZBeforeReload();
        AChange();
        AShown.ZAfterReload();
    }

    void Rename(qint32 ACode, const QString &ANow)
    {
        if (ANow.isEmpty())
            names.remove(ACode);
        else
            names.insert(ACode, ANow);
    }

    static QString Text(const TZResult &AResult)
    {
        return AResult.Notes.isEmpty() ? QString() : AResult.Notes.first().Text;
    }

    TZClientDataSet cds;
    TZCDSInfo table{true};
    QHash<qint32, QString> names;
    qint32 control = -1;
    QString where = QStringLiteral("в окне операции");
};

TEST_F(ShownRefsTest, ARowChangedUnderACodeToBeSavedIsToldOnce)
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
          QStringLiteral("\"Дмитриев\""), QStringLiteral("в окне операции")}},
        {"an added row's surgeon deleted",
         30,
         QString(),
         {QStringLiteral("6. Кто проводил"), QStringLiteral("\"Григорьев\""), QStringLiteral("удалена")}},
        {"the surgeon an open editor holds renamed",
         40,
         QStringLiteral("Дмитриев"),
         {QStringLiteral("\"Егоров\""), QStringLiteral("\"Дмитриев\"")}},
        {"the surgeon of a row whose note alone changed renamed", 20, QStringLiteral("Дмитриев"), {}},
        {"the surgeon the clerk replaced deleted", 10, QString(), {}},
        {"another surgeon added", 50, QStringLiteral("Дмитриев"), {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Change);
        SetUp();
        control = 40;
        TZShownRefs shown({Surgeon()}, QStringLiteral("Карта не сохранена."));
        Reload(shown, [&] { Rename(c.Code, c.Now); });
        // The clerk's editor adds its row before the save; the save's own
        // reload finds nothing new.
        control = -1;
        cds.SetFiltered(false);
        cds.InsertRecord({4, 40});
        cds.SetFiltered(true);
        cds.First();
        Reload(shown, [] {});
        const TZResult told = shown.Tell();
        EXPECT_EQ(told.Ok, c.Told.isEmpty());
        for (const QString &word : c.Told)
            EXPECT_TRUE(Text(told).contains(word)) << Text(told).toStdString();
        if (!c.Told.isEmpty()) {
            EXPECT_TRUE(Text(told).contains(QStringLiteral("Карта не сохранена."))) << Text(told).toStdString();
        }
        // Told, the rows count as shown.
        EXPECT_TRUE(shown.Tell().Ok);
        // The narrowing and the current row are as they were.
        EXPECT_EQ(cds.Filter(), QStringLiteral("CD=2"));
        EXPECT_EQ(cds.RecordCount(), 1);
        EXPECT_EQ(cds.FieldByName(QStringLiteral("CD"))->AsInteger(), 2);
    }
}

// Every changed field in one message; a field closed to the clerk says so
// instead of where it is chosen.
TEST_F(ShownRefsTest, OneMessageNamesEveryChangedField)
{
    QHash<qint32, QString> areas = {{5, QStringLiteral("Морской")}};
    const TZCardRefColumn area{nullptr,
                               QStringLiteral("AreaCD"),
                               QStringLiteral("Пациент"),
                               QStringLiteral("4. Район"),
                               [&](qint32 ACode) { return areas.value(ACode); },
                               [] { return std::optional<qint32>(5); },
                               [] { return QString(); }};
    TZShownRefs shown({area, Surgeon()}, QStringLiteral("Карта не сохранена."));
    Reload(shown, [&] {
        areas.insert(5, QStringLiteral("Портовый"));
        Rename(11, QStringLiteral("Дмитриев"));
    });
    const QString told = Text(shown.Tell());
    for (const QString &word :
         {QStringLiteral("4. Район"), QStringLiteral("\"Морской\""), QStringLiteral("\"Портовый\""),
          QStringLiteral("закрыта для правки"), QStringLiteral("6. Кто проводил"), QStringLiteral("\"Борисов\""),
          QStringLiteral("\"Дмитриев\"")})
        EXPECT_TRUE(told.contains(word)) << told.toStdString();
    EXPECT_LT(told.indexOf(QStringLiteral("4. Район")), told.indexOf(QStringLiteral("6. Кто проводил")));
}

// Over several reloads a field is told of the name it showed first; a row
// renamed back is as shown; a field of one value that the reload emptied
// (its row gone) is told of, unless the clerk chose another row since.
TEST_F(ShownRefsTest, SeveralReloadsCompareWithTheNameShownFirst)
{
    const struct
    {
        const char *Road;
        std::function<void(TZShownRefs &)> Steps;
        QStringList Told;
        // The field in a section whose other rows hold codes of their own.
        bool Rows = false;
    } cases[] = {
        {"renamed twice",
         [&](TZShownRefs &s) {
             Reload(s, [&] { Rename(40, QStringLiteral("Дмитриев")); });
             Reload(s, [&] { Rename(40, QStringLiteral("Жуков")); });
         },
         {QStringLiteral("\"Егоров\""), QStringLiteral("\"Жуков\"")}},
        {"renamed and back",
         [&](TZShownRefs &s) {
             Reload(s, [&] { Rename(40, QStringLiteral("Дмитриев")); });
             Reload(s, [&] { Rename(40, QStringLiteral("Егоров")); });
         },
         {}},
        {"deleted, the field emptied",
         [&](TZShownRefs &s) {
             Reload(s, [&] {
                 Rename(40, QString());
                 control = -1;
             });
         },
         {QStringLiteral("\"Егоров\""), QStringLiteral("удалена")}},
        {"deleted, another chosen since",
         [&](TZShownRefs &s) {
             Reload(s, [&] {
                 Rename(40, QString());
                 control = -1;
             });
             control = 10;
         },
         {}},
        {"deleted in a section, the field emptied",
         [&](TZShownRefs &s) {
             Reload(s, [&] {
                 Rename(40, QString());
                 control = -1;
             });
         },
         {QStringLiteral("\"Егоров\""), QStringLiteral("удалена")},
         true},
        {"deleted in a section, another chosen there since",
         [&](TZShownRefs &s) {
             Reload(s, [&] {
                 Rename(40, QString());
                 control = -1;
             });
             control = 10;
         },
         {},
         true},
        {"renamed after another was chosen",
         [&](TZShownRefs &s) {
             control = 10;
             Reload(s, [&] { Rename(40, QStringLiteral("Дмитриев")); });
         },
         {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Road);
        SetUp();
        control = 40;
        TZShownRefs shown({Surgeon(c.Rows)}, QStringLiteral("Карта не сохранена."));
        c.Steps(shown);
        const TZResult told = shown.Tell();
        EXPECT_EQ(told.Ok, c.Told.isEmpty()) << Text(told).toStdString();
        for (const QString &word : c.Told)
            EXPECT_TRUE(Text(told).contains(word)) << Text(told).toStdString();
    }
}

// An editor's control counts while it is open to add, or open to edit with
// a code its row does not hold.
TEST_F(ShownRefsTest, AnEditorsControlCountsWhileItHoldsWhatTheClerkSet)
{
    class TEditor : public TZFRoot_
    {
    public:
        void ZSaveData() override {}
        void ZLoadData() override {}
        void Open(TZMode AMode)
        {
            SetMode(AMode);
            SetModalResult(mrNone);
        }
    };
    cds.SetFiltered(false);
    ASSERT_TRUE(cds.Locate(QStringLiteral("CD"), 2)); // the row holds surgeon 20
    TEditor editor;
    qint32 combo = 20;
    const auto held = ZEditorControl(
        &editor, [&] { return combo < 0 ? std::nullopt : std::optional(combo); }, &table, QStringLiteral("OperWho"));
    const struct
    {
        TZMode Mode;
        qint32 Combo;
        std::optional<qint32> Held;
    } cases[] = {
        {mdADD, 20, 20},
        {mdEDIT, 20, std::nullopt},
        {mdEDIT, 40, 40},
        {mdEDIT, -1, std::nullopt},
        {mdVIEW, 40, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(::testing::Message() << "mode " << int(c.Mode) << ", combo " << c.Combo);
        editor.Open(c.Mode);
        combo = c.Combo;
        EXPECT_EQ(held(), c.Held);
    }
}

} // namespace
