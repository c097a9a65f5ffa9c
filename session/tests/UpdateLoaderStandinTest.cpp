// The update download from a real stand-in server process.
#include "codec/ZSystem.h"
#include "foundation/ZVerCompare.h"
#include "platform/remote/DispCatalogue.h"
#include "session/ZCommProc.h"
#include "session/ZUpdateLoader.h"
#include "testing/InterceptServer.h"
#include "testing/StandinSession.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// The fixed seed 42 makes every call return the same bytes. Update() is called again for writing
// the file, for ServerArgs and for the final comparison, and these must all agree.
QByteArray RandomBytes(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator gen(42);
    for (char &b : bytes)
        b = char(gen.bounded(256));
    return bytes;
}

class UpdateDownload : public StandinSession
{
protected:
    // The update the server offers; null: none.
    virtual QByteArray Update() const { return RandomBytes(250001); }

    // TMPDIR is redirected before the session starts, so the package path read at the end lands
    // under the test folder (dir/tmp/<application>/…) and the old value can be put back in
    // TearDown.
    void SetUp() override
    {
        savedTmp = qgetenv("TMPDIR");
        qputenv("TMPDIR", dir.filePath("tmp").toUtf8());
        QDir().mkpath(dir.filePath("tmp"));
        // A null Update writes no file and ServerArgs passes no option. A non-null empty one, as
        // in EmptyUpdate, still writes a zero-byte file.
        if (!Update().isNull()) {
            QFile file(dir.filePath("setup.bin"));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(Update());
        }
        // The update file already exists by the time the base SetUp runs with ServerArgs.
        StandinSession::SetUp();
        LogIn("IVANOV", "ivanov-2026");
        TZFileVer version;
        version.LoadFromString("6.4.1.1");
        RunParams().Load("VmUpdater", ZUpdatePackageName("Velmora6JD", version));
        target = RunParams().FullUpdateName();
    }
    void TearDown() override
    {
        // The base teardown runs first, and TMPDIR is restored only after it.
        StandinSession::TearDown();
        qputenv("TMPDIR", savedTmp);
    }
    QStringList ServerArgs() const override
    {
        return Update().isNull() ? QStringList() : QStringList{"--update-file", dir.filePath("setup.bin")};
    }

    QByteArray TargetBytes() const
    {
        QFile file(target);
        // A missing file reads as empty, so a comparison fails as a mismatch instead of stopping
        // the test.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Nothing in the download folder could be taken for a package.
    void ExpectNoPackage() const
    {
        EXPECT_FALSE(QFile::exists(target));
        EXPECT_EQ(QDir(QFileInfo(target).absolutePath()).entryList(QDir::Files), QStringList());
    }

    QByteArray savedTmp;
    QString target;
    // Starts at -1 so the tests can tell that ZDownloadUpdate wrote a code.
    qint32 code = -1;
    QString text;
};

TEST_F(UpdateDownload, PackageNameAndFolder)
{
    const QString appName = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    EXPECT_EQ(target, dir.filePath("tmp/" + appName + "/Update_Velmora6JD_6_4_1_1_rn.exe"));
}

// The short-chunk case reports 100000 bytes after one chunk. So 250001 bytes take three chunks
// with data, and the expected call list still has a fourth read before Close.
TEST_F(UpdateDownload, SeveralChunksArriveByteForByteOverAnOldFile)
{
    // The old file is shorter than the update, so any leftover tail would show up in the byte
    // comparison, and the file count proves no second file appeared.
    QFile old(target);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("an older package, longer than nothing");
    old.close();

    TInterceptServer server(Session().AppServer);
    TZProgressBar bar;
    const TZResult loaded = ZLoadUpdate(&server, "Velmora6JD", target, &bar);

    EXPECT_TRUE(loaded);
    EXPECT_TRUE(loaded.Notes.isEmpty());
    EXPECT_TRUE(TargetBytes() == Update());
    EXPECT_EQ(QDir(QFileInfo(target).absolutePath()).entryList(QDir::Files).size(), 1);
    EXPECT_EQ(server.Calls, (QList<qint32>{ZDisp::Update_Open, ZDisp::Update_ReadChunk, ZDisp::Update_ReadChunk,
                                           ZDisp::Update_ReadChunk, ZDisp::Update_ReadChunk, ZDisp::Update_Close}));
    EXPECT_EQ(bar.maximum(), 250001);
    // 2500 is 250001 / 100 with the fraction dropped, and the bar must end at the full 250001.
    EXPECT_EQ(bar.Step(), 2500);
    EXPECT_EQ(bar.value(), 250001);
}

TEST_F(UpdateDownload, ServerThatRefusesAChunk)
{
    TInterceptServer server(Session().AppServer);
    // count is the ordinal of this call for the given dispId, so 2 is the second chunk read.
    // Returning true replaces the real answer with args.
    server.Intercept = [](qint32 dispId, int count, QVariantList &args) {
        if (dispId != ZDisp::Update_ReadChunk || count != 2)
            return false;
        // The refusal carries code 16385 and the server's own text, which must reach Notes
        // unchanged.
        args = {QVariant(), 0, 16385, QStringLiteral("Ошибка чтения файла обновления")};
        return true;
    };
    const TZResult loaded = ZLoadUpdate(&server, "Velmora6JD", target, nullptr);

    // The server's refusal in the message dialog, then the download's error box.
    EXPECT_FALSE(loaded);
    EXPECT_EQ(loaded.Notes,
              (QList<TZNote>{{TZNote::nkError, QStringLiteral("Ошибка чтения файла обновления")},
                             {TZNote::nkError, QStringLiteral("Ошибка при установке обновления приложения Velmora6JD"),
                              TZNote::nfBox}}));
    // Close is still sent exactly once after a refused chunk.
    EXPECT_EQ(server.Calls.count(ZDisp::Update_Close), 1);
    ExpectNoPackage();
}

TEST_F(UpdateDownload, ShortOrOversizedChunksAreNotTakenForTheUpdate)
{
    struct
    {
        QVariantList Reply; // the second chunk's answer
        bool Raises;
    } const cases[] = {
        {{QByteArray(), 0, 0, QString()}, false},                // ends before the total
        {{QByteArray(10, 'x'), 11, 0, QString()}, true},         // more than it sent
        {{QByteArray(100001, 'x'), 100001, 0, QString()}, true}, // more than asked for
    };
    for (const auto &c : cases) {
        TInterceptServer server(Session().AppServer);
        server.Intercept = [&](qint32 dispId, int count, QVariantList &args) {
            if (dispId != ZDisp::Update_ReadChunk || count != 2)
                return false;
            args = c.Reply;
            return true;
        };
        // A chunk that claims more than it holds, or more than was asked for, raises. An empty
        // chunk before the total returns normally and reports the shortfall in text.
        if (c.Raises) {
            EXPECT_THROW(ZDownloadUpdate(&server, target, nullptr, code, text), EZRuntimeError);
        } else {
            ZDownloadUpdate(&server, target, nullptr, code, text);
            EXPECT_EQ(text, QStringLiteral("Обновление загружено не полностью: получено 100000 байт из 250001."));
        }
        // Whichever way a case fails, the code is 16385, Close is sent once and no package file
        // remains.
        EXPECT_EQ(code, 16385);
        EXPECT_EQ(server.Calls.count(ZDisp::Update_Close), 1);
        ExpectNoPackage();
    }
}

TEST_F(UpdateDownload, DroppedConnection)
{
    TInterceptServer server(Session().AppServer);
    // The server process is killed on the second chunk read. Returning false lets that read go on
    // to the dead connection.
    server.Intercept = [this](qint32 dispId, int count, QVariantList &) {
        if (dispId == ZDisp::Update_ReadChunk && count == 2)
            standin->Kill();
        return false;
    };
    // Any std::exception is accepted here, because the exception type thrown on a broken
    // connection is not pinned down.
    EXPECT_THROW(ZDownloadUpdate(&server, target, nullptr, code, text), std::exception);
    EXPECT_EQ(code, 16385);
    EXPECT_FALSE(text.isEmpty());
    EXPECT_EQ(server.Calls.count(ZDisp::Update_Close), 1);
    ExpectNoPackage();
}

TEST_F(UpdateDownload, FullDisk)
{
    // RLIMIT_FSIZE caps files at 150000 bytes: the first 100000-byte chunk fits and the second
    // passes the cap. Ignoring SIGXFSZ makes the write fail with an error instead of ending the
    // test process.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto savedHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    limited.rlim_cur = 150000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);

    TInterceptServer server(Session().AppServer);
    bool raised = false;
    try {
        ZDownloadUpdate(&server, target, nullptr, code, text);
    } catch (const EZRuntimeError &) {
        raised = true;
    }
    // The limit and the signal handler are restored before the checks, so later tests run without
    // the cap.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, savedHandler);

    EXPECT_TRUE(raised);
    EXPECT_EQ(code, 16385);
    EXPECT_TRUE(text.startsWith(QStringLiteral("Ошибка записи в файл"))) << text.toStdString();
    // Two reads then Close: the download stops at the failed write and still closes on the server.
    EXPECT_EQ(server.Calls, (QList<qint32>{ZDisp::Update_Open, ZDisp::Update_ReadChunk, ZDisp::Update_ReadChunk,
                                           ZDisp::Update_Close}));
    ExpectNoPackage();
}

TEST_F(UpdateDownload, FolderThatCannotBeWritten)
{
    // A folder path that is a file; and, where permissions bind the test,
    // a folder without write permission.
    QFile blocker(dir.filePath("blocker"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QStringList targets{dir.filePath("blocker/Update.exe")};
    const QString readOnly = dir.filePath("readonly");
    QDir().mkpath(readOnly);
    QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::ExeOwner);
    // A process running as root ignores directory permissions, so the read-only folder is only
    // tried when it would really refuse.
    if (geteuid() != 0)
        targets.append(readOnly + "/Update.exe");

    for (const QString &path : targets) {
        TInterceptServer server(Session().AppServer);
        EXPECT_THROW(ZDownloadUpdate(&server, path, nullptr, code, text), EZRuntimeError);
        EXPECT_EQ(code, 16385);
        EXPECT_TRUE(text.startsWith(QStringLiteral("Ошибка при создании файла"))) << text.toStdString();
        // No server call at all: the file is created before the update is opened, so a folder that
        // cannot be written fails first.
        EXPECT_TRUE(server.Calls.isEmpty());
        EXPECT_FALSE(QFile::exists(path));
    }
    // Write permission is given back so the temporary folder can be removed.
    QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

class EmptyUpdate : public UpdateDownload
{
protected:
    // Non-null but empty, so SetUp writes a zero-byte file and the server is started with it.
    QByteArray Update() const override { return QByteArray(""); }
};

TEST_F(EmptyUpdate, GivesAnEmptyFileAndSuccess)
{
    TInterceptServer server(Session().AppServer);
    ZDownloadUpdate(&server, target, nullptr, code, text);
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(QFile::exists(target));
    EXPECT_EQ(QFileInfo(target).size(), 0);
    // A single read ends the zero-length download before Close.
    EXPECT_EQ(server.Calls, (QList<qint32>{ZDisp::Update_Open, ZDisp::Update_ReadChunk, ZDisp::Update_Close}));
}

class NoUpdate : public UpdateDownload
{
protected:
    // Null, so no file is written and the server gets no update option, which makes it refuse the
    // open.
    QByteArray Update() const override { return QByteArray(); }
};

TEST_F(NoUpdate, RefusedOpenLeavesNoFile)
{
    // A stale package from earlier must be removed when the open is refused.
    QFile old(target);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("stale");
    old.close();

    TInterceptServer server(Session().AppServer);
    const TZResult loaded = ZLoadUpdate(&server, "Velmora6JD", target, nullptr);
    EXPECT_FALSE(loaded);
    EXPECT_EQ(loaded.Notes, (QList<TZNote>{{TZNote::nkError,
                                            QStringLiteral("Ошибка при установке обновления приложения Velmora6JD\r\n"
                                                           "Обновление не найдено"),
                                            TZNote::nfBox}}));
    EXPECT_EQ(server.Calls, (QList<qint32>{ZDisp::Update_Open, ZDisp::Update_Close}));
    ExpectNoPackage();
}

} // namespace
