#include "session/ZUpdateLoader.h"
#include "codec/ZSessionEnd.h"
#include "codec/ZSystem.h"
#include "foundation/ZVerCompare.h"
#include "platform/remote/ResultCodes.h"
#include "session/IVmServer6JDDisp.h"
#include "session/ZCommProc.h"
#include "session/ZGlobProc.h"
#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>
#include <QThread>
#include <fcntl.h>

namespace {

// Chunk requests sent before the first of them is answered.
constexpr int ChunksOnTheWay = 16;

// Bytes of the package handed to the disk at a time during the download.
constexpr qint64 WriteBackStep = 4 * 1024 * 1024;

// Time given to the progress window after each chunk.
constexpr unsigned long ProgressPauseMs = 20;

class TUpdateFile
{
public:
    explicit TUpdateFile(const QString &fileName) : FFile(fileName)
    {
        // The package is made anew: whatever lay under its name goes first.
        if (QFile::exists(fileName) && !QFile::remove(fileName))
            Fail(QStringLiteral("Не удалось удалить прежний файл обновления %1").arg(fileName));
        FFile.setDirectWriteFallback(false);
        if (!FFile.open(QIODevice::WriteOnly))
            Fail(QStringLiteral("Ошибка при создании файла %1").arg(fileName));
    }

    void Write(const QByteArray &chunk)
    {
        if (FFile.write(chunk) != chunk.size() || !FFile.flush())
            Fail(QStringLiteral("Ошибка записи в файл %1").arg(FFile.fileName()));
        StartWriteBack();
    }

    qint64 Size() const { return FFile.pos(); }

    // The temporary file becomes the package, a program its owner may run:
    // the updater starts it.
    void Commit()
    {
        if (!FFile.setPermissions(FFile.permissions() | QFile::ExeOwner) || !FFile.commit())
            Fail(QStringLiteral("Ошибка записи в файл %1").arg(FFile.fileName()));
    }

private:
    // Hands what has been written to the disk while the download goes on,
    // so that the sync on commit does not wait for the whole package.
    void StartWriteBack()
    {
        const qint64 written = FFile.pos();
        if (written - FWrittenBack < WriteBackStep)
            return;
        // Only a hint: the sync on commit is what makes the package safe.
        sync_file_range(FFile.handle(), FWrittenBack, written - FWrittenBack, SYNC_FILE_RANGE_WRITE);
        FWrittenBack = written;
    }

    [[noreturn]] void Fail(const QString &text) const
    {
        throw EZRuntimeError(text + QStringLiteral(": ") + FFile.errorString());
    }

    QSaveFile FFile; // discards the temporary file unless committed
    qint64 FWrittenBack = 0;
};

void ShowProgress(TZProgressBar *bar, qint64 position)
{
    if (!bar)
        return;
    bar->setValue(int(qMin<qint64>(position, bar->maximum())));
    bar->repaint();
    QThread::msleep(ProgressPauseMs);
    QCoreApplication::processEvents();
}

// The server's chunk, checked: never more bytes than asked for or sent.
QByteArray ChunkBytes(const QVariantList &args, qint32 count)
{
    const QByteArray data = ZDispOut(args, ZArg::Update_ReadChunk::Data).toByteArray();
    if (count > ZUpdateChunkSize || count > data.size())
        throw EZRuntimeError(QStringLiteral("Неверный размер блока обновления: %1 байт").arg(count));
    return data.left(count);
}

} // namespace

QString ZUpdatePackageName(const QString &appName, const TZFileVer &updateVersion)
{
    return QStringLiteral("Update_") + appName + QLatin1Char('_') + updateVersion.UpdateVersion()
           + QStringLiteral("_rn");
}

TZResult ZDownloadUpdate(IAppServer *server, const QString &fileName, TZProgressBar *bar, qint32 &code, QString &text)
{
    code = 0;
    text.clear();
    TZResult chunkRefusal;
    const IVmServer6JDDisp disp(server);
    bool mustClose = false;
    try {
        TUpdateFile file(fileName);

        QVariantList open{ZUpdateChunkSize};
        disp.Invoke(ZDisp::Update_Open, open);
        mustClose = true;
        const qint32 openCode = IVmServer6JDDisp::ResultCode(ZDisp::Update_Open, open);
        const QString openText = IVmServer6JDDisp::ResultText(ZDisp::Update_Open, open);
        if (openCode != 0) {
            code = openCode;
            text = openText;
        } else {
            const qint32 total = ZDispOut(open, ZArg::Update_Open::TotalSize).toInt();
            if (bar)
                bar->Load(0, total, total > 100 ? total / 100 : total);
            // Chunks are asked for ahead so that their round trips overlap;
            // each is written as it arrives.
            disp.InvokeRepeatedly(ZDisp::Update_ReadChunk, ChunksOnTheWay, [&](QVariantList &chunk) {
                const qint32 chunkCode = IVmServer6JDDisp::ResultCode(ZDisp::Update_ReadChunk, chunk);
                const QString chunkText = IVmServer6JDDisp::ResultText(ZDisp::Update_ReadChunk, chunk);
                if (chunkCode != 0) {
                    chunkRefusal = TZResult::Refused(chunkText);
                    code = chunkCode;
                    return false;
                }
                const qint32 count = ZDispOut(chunk, ZArg::Update_ReadChunk::Count).toInt();
                if (count <= 0)
                    return false;
                file.Write(ChunkBytes(chunk, count));
                ShowProgress(bar, file.Size());
                return true;
            });
            if (code == 0 && file.Size() != total) {
                code = ZVmSr_Error;
                text = QStringLiteral("Обновление загружено не полностью: получено %1 байт из %2.")
                           .arg(file.Size())
                           .arg(total);
            }
        }

        mustClose = false;
        QVariantList close;
        disp.Invoke(ZDisp::Update_Close, close); // its answer changes nothing
        if (code == 0)
            file.Commit();
        return chunkRefusal;
    } catch (const std::exception &e) {
        ZPassSessionEnd();
        code = ZVmSr_Error;
        text = ZExceptionMessage(e);
        if (mustClose) {
            try {
                QVariantList close;
                disp.Invoke(ZDisp::Update_Close, close);
            } catch (const std::exception &) {
                // The first failure is the one reported.
            }
        }
        throw;
    }
}

TZResult ZLoadUpdate(IAppServer *server, const QString &clientFileName, const QString &fileName, TZProgressBar *bar)
{
    qint32 code = 0;
    QString serverText;
    TZResult result = ZDownloadUpdate(server, fileName, bar, code, serverText);
    if (code == 0)
        return result;
    QString errorText = QStringLiteral("Ошибка при установке обновления приложения ") + clientFileName;
    if (!serverText.isEmpty())
        errorText += QStringLiteral("\r\n") + serverText;
    return result.Then(TZResult::Refused(errorText, TZNote::nkError, TZNote::nfBox));
}
