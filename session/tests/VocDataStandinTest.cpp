// Vocabulary data end to end against a real stand-in server: a tree saved
// through the server callbacks is kept on the server in its stored form and
// reads back whole, in clear sessions and in enciphered ones.
#include "foundation/TZVocTree.h"
#include "foundation/ZDialogs.h"
#include "foundation/ZVocStoredForm.h"
#include "platform/core/AnsiText.h"
#include "session/Globals.h"
#include "session/PW_EXT.h"
#include "session/T_dmCON.h"
#include "testing/StandinSession.h"
#include <QLineEdit>
#include <QTemporaryDir>
#include <sqlite3.h>

namespace {

class VocDataStandin : public StandinSession
{
protected:
    static void Bind(TZVocTree &tree, qint32 dtcd, qint32 cd)
    {
        tree.Load(dtcd, cd, gaNone, true, nullptr, nullptr, nullptr, nullptr, {}, ZGetVocData, ZSaveVocData);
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
    Bind(tree, 1, 16);
    EXPECT_TRUE(tree.IsEmpty());
    EXPECT_TRUE(StoredOnServer(1, 16).isNull());

    Fill(tree);
    tree.Save();
    const QByteArray treeString = tree.DataVL();
    ASSERT_FALSE(treeString.isEmpty());
    EXPECT_EQ(StoredOnServer(1, 16), ZVocDataToStoredForm(treeString));
    EXPECT_NE(StoredOnServer(1, 16), treeString);

    TZVocTree again;
    Bind(again, 1, 16);
    ExpectFilled(again);
    // Another vocabulary is untouched.
    TZVocTree other;
    Bind(other, 1, 17);
    EXPECT_TRUE(other.IsEmpty());
    EXPECT_TRUE(sink.Shown().isEmpty());
}

TEST_F(VocDataStandin, EncipheredSessionReadsTheSameTree)
{
    ASSERT_NO_FATAL_FAILURE(LogIn(QStringLiteral("IVANOV"), QStringLiteral("ivanov-2026")));
    ASSERT_TRUE(ZIsDataEncryption);
    TZVocTree tree;
    Bind(tree, 2, 5);
    Fill(tree);
    tree.Save();
    EXPECT_EQ(StoredOnServer(2, 5), ZVocDataToStoredForm(tree.DataVL()));

    TZVocTree again;
    Bind(again, 2, 5);
    ExpectFilled(again);
}

} // namespace
