// A file is replaced only by a whole one: until the new content is on the
// disk the old file stays, and a write the disk refuses midway leaves the
// old file and nothing else, with the reason in the user's words.
#include "platform/core/FileReplacement.h"
#include "testing/SmallDisk.h"
#include <QFileInfo>
#include <gtest/gtest.h>

TEST(TZFileReplacement, PutsTheNewFileInPlaceOnlyWhenWhole)
{
    TSmallDisk disk;
    disk.Put(QStringLiteral("keep.pdf"), "old");
    const QString keep = disk.Path(QStringLiteral("keep.pdf"));
    QFile::setPermissions(keep, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
    const QFile::Permissions permissions = QFile::permissions(keep);
    ASSERT_TRUE(QFile::link(keep, disk.Path(QStringLiteral("link.pdf"))));
    {
        TZFileReplacement file(disk.Path(QStringLiteral("link.pdf")));
        ASSERT_TRUE(file.Open()) << file.Reason().toStdString();
        file.Device().write("new");
        EXPECT_EQ(disk.Read(QStringLiteral("keep.pdf")), "old");
        ASSERT_TRUE(file.Commit()) << file.Reason().toStdString();
    }
    EXPECT_EQ(disk.Read(QStringLiteral("keep.pdf")), "new");
    EXPECT_TRUE(QFileInfo(disk.Path(QStringLiteral("link.pdf"))).isSymLink());
    EXPECT_EQ(QFile::permissions(keep), permissions);
    {
        TZFileReplacement dropped(keep);
        ASSERT_TRUE(dropped.Open());
        dropped.Device().write("never committed");
    }
    EXPECT_EQ(disk.Read(QStringLiteral("keep.pdf")), "new");
    EXPECT_EQ(disk.Files(), (QStringList{QStringLiteral("keep.pdf"), QStringLiteral("link.pdf")}));
}

TEST(TZFileReplacement, AWriteTheFullDiskRefusesKeepsTheOldFileAndTellsWhy)
{
    TSmallDisk disk;
    disk.Put(QStringLiteral("keep.pdf"), "old");
    disk.Fill();
    {
        TZFileReplacement file(disk.Path(QStringLiteral("keep.pdf")));
        ASSERT_TRUE(file.Open()) << file.Reason().toStdString();
        const QByteArray block(64 * 1024, 'x');
        for (int i = 0; i < 4; ++i)
            file.Device().write(block);
        EXPECT_FALSE(file.Commit());
        EXPECT_EQ(file.Reason(), disk.FullReason());
    }
    EXPECT_EQ(disk.Read(QStringLiteral("keep.pdf")), "old");
    EXPECT_EQ(disk.Files(), QStringList{QStringLiteral("keep.pdf")});
}
