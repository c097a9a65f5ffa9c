// What a card's reference fields showed against what their codes name after
// the references reload: the codes a save would store (of added rows, those
// the clerk changed in stored rows, and an open editor's) are compared at
// every reload, whichever road it took, and the next save is refused once
// with one message naming every field whose row changed; from then on the
// new names count as shown. Rows the card does not hold, and stored codes
// the clerk left as they were, say nothing.
#include "patient_card/ZShownRefs.h"
#include "foundation/TZComboBox.h"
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
    // rows; the editor's combo holds `control`, none for -1.
    TZCardRefColumn Surgeon(bool AWithRows = true)
    {
        return {AWithRows ? &table : nullptr,
                QStringLiteral("OperWho"),
                QStringLiteral("Операция"),
                QStringLiteral("6. Кто проводил"),
                TZRefUserID::Surgeons,
                [this](qint32 ACode) { return names.value(ACode); },
                {{&editor,
                  [this]() -> std::optional<qint32> { return control < 0 ? std::nullopt : std::optional(control); },
                  &combo}},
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

    // The operation's editor, open to add a row.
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

    TZClientDataSet cds;
    TZCDSInfo table{true};
    QHash<qint32, QString> names;
    TEditor editor;
    TZComboBox combo;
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
        editor.Open(mdADD);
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
                               TZRefUserID::Districts,
                               [&](qint32 ACode) { return areas.value(ACode); },
                               {{nullptr, [] { return std::optional<qint32>(5); }}},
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
        editor.Open(mdADD);
        control = 40;
        TZShownRefs shown({Surgeon(c.Rows)}, QStringLiteral("Карта не сохранена."));
        c.Steps(shown);
        const TZResult told = shown.Tell();
        EXPECT_EQ(told.Ok, c.Told.isEmpty()) << Text(told).toStdString();
        for (const QString &word : c.Told)
            EXPECT_TRUE(Text(told).contains(word)) << Text(told).toStdString();
    }
}

// A row gone is judged at each place it emptied: the control of the
// editor open as the references reloaded, then the row that editor stored,
// until the clerk chooses another row there, whatever the section's other
// rows hold.
TEST_F(ShownRefsTest, ARowGoneIsJudgedAtEachPlaceItEmptied)
{
    const auto add = [&](qint32 ACd, qint32 AWho) { cds.InsertRecord({ACd, AWho}); };
    const auto setRow = [&](qint32 ACd, qint32 AWho) {
        ASSERT_TRUE(cds.Locate(QStringLiteral("CD"), ACd));
        Set("OperWho", AWho);
    };
    const struct
    {
        const char *Road;
        TZMode Mode;
        std::function<void()> Steps;
        bool Told;
    } cases[] = {
        {"left by Ok, another row added with another surgeon", mdADD,
         [&] {
             add(4, -1);
             emit editor.finished(mrOk);
             add(5, 10);
         },
         true},
        {"still open, another row added with another surgeon", mdADD, [&] { add(5, 10); }, true},
        {"left by Ok, its row given another surgeon since", mdADD,
         [&] {
             add(4, -1);
             emit editor.finished(mrOk);
             setRow(4, 10);
         },
         false},
        {"left by Ok, its row deleted since", mdADD,
         [&] {
             add(4, -1);
             emit editor.finished(mrOk);
             ASSERT_TRUE(cds.Locate(QStringLiteral("CD"), 4));
             cds.Delete();
         },
         false},
        {"cancelled", mdADD,
         [&] {
             emit editor.finished(mrCancel);
             add(5, 10);
         },
         false},
        {"editing a stored row, left by Ok", mdEDIT,
         [&] {
             setRow(2, -1);
             emit editor.finished(mrOk);
             add(5, 10);
         },
         true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Road);
        SetUp();
        cds.SetFiltered(false);
        ASSERT_TRUE(cds.Locate(QStringLiteral("CD"), 2));
        editor.Open(c.Mode);
        control = 40;
        TZShownRefs shown({Surgeon()}, QStringLiteral("Карта не сохранена."));
        Reload(shown, [&] {
            Rename(40, QString());
            control = -1;
        });
        c.Steps();
        EXPECT_EQ(shown.GoneFrom(QStringLiteral("OperWho")),
                  c.Told ? QStringList{QStringLiteral("Егоров")} : QStringList{});
        const TZResult told = shown.Tell();
        EXPECT_EQ(told.Ok, !c.Told) << Text(told).toStdString();
        if (c.Told) {
            EXPECT_TRUE(Text(told).contains(QStringLiteral("\"Егоров\", строка удалена"))) << Text(told).toStdString();
        }
    }
}

// What the message names gone is cleared from every row a save would store;
// a stored row the clerk left as it was keeps its code.
TEST_F(ShownRefsTest, ARowToldGoneIsClearedFromWhatTheNextSaveStores)
{
    editor.Open(mdADD);
    TZShownRefs shown({Surgeon()}, QStringLiteral("Карта не сохранена."));
    Reload(shown, [&] {
        for (const qint32 code : {11, 20, 30})
            Rename(code, QString());
    });
    const QString told = Text(shown.Tell());
    for (const QString &name : {QStringLiteral("\"Борисов\""), QStringLiteral("\"Григорьев\"")})
        EXPECT_TRUE(told.contains(name)) << told.toStdString();
    EXPECT_FALSE(told.contains(QStringLiteral("Васильев"))) << told.toStdString();

    EXPECT_TRUE(shown.ClearTold());
    cds.SetFiltered(false);
    QList<QVariant> surgeons;
    for (const qint32 row : {1, 2, 3}) {
        ASSERT_TRUE(cds.Locate(QStringLiteral("CD"), row));
        surgeons << cds.FieldByName(QStringLiteral("OperWho"))->Value();
    }
    EXPECT_EQ(surgeons, (QList<QVariant>{-1, 20, -1}));
    EXPECT_TRUE(shown.Tell().Ok);
    EXPECT_FALSE(shown.ClearTold());
}

// A row renamed under a field counts as shown once the clerk picks it
// there again after the reload.
TEST_F(ShownRefsTest, ARowPickedAgainAfterAReloadCountsAsShown)
{
    for (const bool picked : {true, false}) {
        SCOPED_TRACE(picked ? "picked again" : "not picked");
        SetUp();
        editor.Open(mdADD);
        control = 40;
        combo.Clear();
        combo.AddItem(QStringLiteral("Дмитриев"), 40);
        TZShownRefs shown({Surgeon()}, QStringLiteral("Карта не сохранена."));
        Reload(shown, [&] { Rename(40, QStringLiteral("Дмитриев")); });
        if (picked)
            emit combo.activated(0);
        EXPECT_EQ(shown.Tell().Ok, picked);
    }
}

// An editor's control counts while it is open to add, or open to edit with
// a code its row does not hold.
TEST_F(ShownRefsTest, AnEditorsControlCountsWhileItHoldsWhatTheClerkSet)
{
    cds.SetFiltered(false);
    ASSERT_TRUE(cds.Locate(QStringLiteral("CD"), 2)); // the row holds surgeon 20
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
    const TZRefField field = Surgeon().Fields.first();
    for (const auto &c : cases) {
        SCOPED_TRACE(::testing::Message() << "mode " << int(c.Mode) << ", combo " << c.Combo);
        editor.Open(c.Mode);
        control = c.Combo;
        EXPECT_EQ(ZEditorHeld(field, &table, QStringLiteral("OperWho")), c.Held);
    }
}

} // namespace
