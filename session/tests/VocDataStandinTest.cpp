// Vocabulary data end to end against a real stand-in server: a tree saved
// through the server callbacks is kept on the server in its stored form and
// reads back whole, in clear sessions and in enciphered ones; the seed's
// topography reads as the card chooses from it.
#include "codec/ZVocStoredForm.h"
#include "foundation/TZCheckedVocTree.h"
#include "foundation/TZID.h"
#include "foundation/TZVocTree.h"
#include "foundation/ZDialogs.h"
#include "platform/core/AnsiText.h"
#include "session/PW_EXT.h"
#include "session/T_dmCON.h"
#include "session/ZVocServer.h"
#include "testing/StandinSession.h"
#include <QLineEdit>
#include <QTemporaryDir>
#include <sqlite3.h>

namespace {

class VocDataStandin : public StandinSession
{
protected:
    void Bind(TZVocTree &tree, qint32 dtcd, qint32 cd)
    {
        tree.Load(dtcd, cd, gaNone, true, nullptr, nullptr, nullptr, nullptr, {},
                  std::bind_front(ZGetVocData, std::ref(Session())),
                  std::bind_front(ZSaveVocData, std::cref(Session())));
    }

    // The bytes the server keeps for a vocabulary; null when it has none.
    QByteArray StoredOnServer(qint32 dtcd, qint32 cd) const
    {
        sqlite3 *db = nullptr;
        EXPECT_EQ(sqlite3_open_v2(standin->DbFile().toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr),
                  SQLITE_OK);
        sqlite3_stmt *stmt = nullptr;
        sqlite3_prepare_v2(db, "SELECT Data FROM VOCDATA WHERE DTCD = ? AND CD = ?", -1, &stmt, nullptr);
        sqlite3_bind_int(stmt, 1, dtcd);
        sqlite3_bind_int(stmt, 2, cd);
        QByteArray data;
        if (sqlite3_step(stmt) == SQLITE_ROW)
            data = QByteArray(static_cast<const char *>(sqlite3_column_blob(stmt, 0)), sqlite3_column_bytes(stmt, 0));
        sqlite3_finalize(stmt);
        sqlite3_close(db);
        return data;
    }
};

// Two roots, a child with a long VL full of zero bytes.
void Fill(TZVocTree &tree)
{
    TZVocNode *root = tree.AddItem(nullptr, 1, AnsiFromUnicode(QStringLiteral("Злокачественные")), "C", false);
    tree.AddItem(root, 2, AnsiFromUnicode(QStringLiteral("Губа")), "C00", true);
    TZVocNode *other = tree.AddItem(nullptr, 3, AnsiFromUnicode(QStringLiteral("In situ")), "D", true);
    TZVocTree::SetNodeVL(other, QByteArray(300, '\0') + "\xFF\x98");
}

void ExpectFilled(const TZVocTree &tree)
{
    ASSERT_EQ(tree.Count(), 3);
    EXPECT_EQ(UnicodeFromAnsi(tree.GetNodeOfCd(2)->Data()->Text), QStringLiteral("Губа"));
    EXPECT_EQ(tree.GetNodeIdOfCD(2), "C00");
    EXPECT_EQ(tree.GetNodeOfCd(2)->Parent(), tree.GetNodeOfCd(1));
    EXPECT_EQ(TZVocTree::GetNodeVL(tree.GetNodeOfCd(3)), QByteArray(300, '\0') + "\xFF\x98");
}

TEST_F(VocDataStandin, SavedTreeIsStoredInItsFormAndReadsBack)
{
    ASSERT_NO_FATAL_FAILURE(LogIn(QStringLiteral("ADMIN"), QStringLiteral("velmora-admin")));
    TZVocTree tree;
    Bind(tree, 1, 18);
    EXPECT_TRUE(tree.IsEmpty());
    EXPECT_TRUE(StoredOnServer(1, 18).isNull());

    Fill(tree);
    tree.Save();
    const QByteArray treeString = tree.DataVL();
    ASSERT_FALSE(treeString.isEmpty());
    EXPECT_EQ(StoredOnServer(1, 18), ZVocDataToStoredForm(treeString));
    EXPECT_NE(StoredOnServer(1, 18), treeString);

    TZVocTree again;
    Bind(again, 1, 18);
    ExpectFilled(again);
    // Another vocabulary is untouched.
    TZVocTree other;
    Bind(other, 1, 19);
    EXPECT_TRUE(other.IsEmpty());
    EXPECT_TRUE(sink.Shown().isEmpty());
}

TEST_F(VocDataStandin, EncipheredSessionReadsTheSameTree)
{
    ASSERT_NO_FATAL_FAILURE(LogIn(QStringLiteral("IVANOV"), QStringLiteral("ivanov-2026")));
    ASSERT_TRUE(Session().IsDataEncryption);
    TZVocTree tree;
    Bind(tree, 2, 5);
    Fill(tree);
    tree.Save();
    EXPECT_EQ(StoredOnServer(2, 5), ZVocDataToStoredForm(tree.DataVL()));

    TZVocTree again;
    Bind(again, 2, 5);
    ExpectFilled(again);
}

// Every vocabulary a new registry holds reads whole and writes back to the
// same bytes: the server's writer and the client's agree.
TEST_F(VocDataStandin, SeededVocabulariesReadAndWriteBackAlike)
{
    ASSERT_NO_FATAL_FAILURE(LogIn(QStringLiteral("PETROV"), QStringLiteral("qzv80461")));
    for (const qint32 cd : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 20}) {
        SCOPED_TRACE(cd);
        TZVocTree tree;
        Bind(tree, 1, cd);
        EXPECT_FALSE(tree.IsEmpty());
        EXPECT_EQ(tree.WriteTreeString(nullptr), tree.DataVL());
    }
    EXPECT_TRUE(sink.Shown().isEmpty());
}

// The topography of a new registry as the card's vocabulary gets it: a
// subcategory and a category without subcategories are chosen and show
// their texts; a heading is not an item; the sex check refuses a site of
// the other sex.
TEST_F(VocDataStandin, TopographyOffersSubcategoriesAndCategoriesWithoutThem)
{
    ASSERT_NO_FATAL_FAILURE(LogIn(QStringLiteral("PETROV"), QStringLiteral("qzv80461")));
    TZCheckedVocTree sick;
    TZID_Sick zid(nullptr, QStringLiteral("пол"), QStringLiteral("возраст"));
    sick.Load(1, 1, gaFromBeginBeforeTab, true, nullptr, nullptr, nullptr, &zid, {},
              std::bind_front(ZGetVocData, std::ref(Session())), std::bind_front(ZSaveVocData, std::cref(Session())));
    sick.SetZVocMode(vmRadioChoice);
    ASSERT_GT(sick.Count(), 1000);

    const struct
    {
        qint32 Code;
        const char *Id;
        const char *Text;
    } items[] = {
        {1609, "C16.9", "Желудок неуточненной локализации"},
        {6100, "C61", "Злокачественное новообразование предстательной железы"},
        {7300, "C73", "Злокачественное новообразование щитовидной железы"},
        {10501, "D05.1", "Внутрипротоковая карцинома in situ"},
    };
    for (const auto &item : items) {
        SCOPED_TRACE(item.Id);
        TZVocNode *node = sick.GetNodeOfCd(item.Code);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->Data()->ID, QByteArray(item.Id));
        EXPECT_EQ(sick.GetNodeTextOfCD(item.Code, tvNone), QString::fromUtf8(item.Text));
        EXPECT_EQ(sick.GetNodeTextOfCD(item.Code, tvBegin),
                  QString::fromLatin1(item.Id) + QStringLiteral(". ") + QString::fromUtf8(item.Text));
        zid.Load_ChoiceCheckInfo(1, 60);
        sick.SetSelected(item.Code);
        EXPECT_TRUE(sick.ChooseSelected());
        EXPECT_EQ(sick.Checked(), node);
    }
    EXPECT_TRUE(zid.GetNode_C00_C96(sick.GetNodeOfCd(6100)));
    EXPECT_TRUE(zid.GetNode_D00_D09(sick.GetNodeOfCd(10501)));

    // The heading of C16's subcategories is not chosen.
    TZVocNode *chosen = sick.Checked();
    sick.SetSelected(1699);
    ASSERT_EQ(TZVocTree::GetNodeId(sick.Selected()), QByteArray("C16"));
    EXPECT_TRUE(sick.ChooseSelected());
    EXPECT_EQ(sick.Checked(), chosen);

    // The prostate is refused for a woman with the sex message.
    zid.Load_ChoiceCheckInfo(2, 60);
    sick.SetSelected(6100);
    const TZResult refused = sick.ChooseSelected();
    EXPECT_EQ(sick.Checked(), chosen);
    EXPECT_FALSE(refused.Ok);
    EXPECT_EQ(refused.Notes, (QList<TZNote>{{TZNote::nkError, QStringLiteral("пол")}}));
}

} // namespace
