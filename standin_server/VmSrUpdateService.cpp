#include "standin_server/VmSrUpdateService.h"
#include "standin_server/VmSrDispatcher.h"
#include <QFile>
#include <QList>
#include <atomic>
#include <memory>

namespace {

constexpr qint32 MaxChunkSize = 100000;

// Chunk buffers kept per session: as many as replies a client keeps on
// the way, and a few more.
constexpr qsizetype MaxChunkBuffers = 32;

std::atomic<bool> UpdateOffered{false};

struct TUpdateState : TVmSrSessionState
{
    std::unique_ptr<QFile> File;
    qint32 ChunkSize = 0;
    // Chunks' memory, used again once their replies are sent, so that a
    // download does not fault in fresh memory for every chunk.
    QList<QByteArray> Buffers;
};

// A buffer no reply holds any more, or a new one.
QByteArray &FreeBuffer(TUpdateState &state)
{
    for (QByteArray &buffer : state.Buffers) {
        if (buffer.isDetached())
            return buffer;
    }
    if (state.Buffers.size() == MaxChunkBuffers)
        state.Buffers.removeFirst(); // its reply keeps it until sent
    state.Buffers.append(QByteArray());
    return state.Buffers.last();
}

// 342: opens the update for this session and tells its size.
QVariant Update_Open(TVmSrCall &call, const QString &updateFile)
{
    TUpdateState &state = call.Session.State<TUpdateState>();
    state.File.reset();
    const qint32 chunkSize = call.Int(ZArg::Update_Open::ChunkSize);
    if (chunkSize <= 0 || chunkSize > MaxChunkSize) {
        call.SetCode(ZVmSr_Error, QStringLiteral("Неверный размер блока обновления: %1").arg(chunkSize));
        return QVariant();
    }
    auto file = std::make_unique<QFile>(updateFile);
    if (updateFile.isEmpty() || !file->open(QIODevice::ReadOnly)) {
        call.SetCode(ZVmSr_Error, QStringLiteral("Обновление не найдено"));
        return QVariant();
    }
    if (file->size() > std::numeric_limits<qint32>::max()) {
        call.SetCode(ZVmSr_Error, QStringLiteral("Файл обновления слишком велик"));
        return QVariant();
    }
    call.Set(ZArg::Update_Open::TotalSize, qint32(file->size()));
    state.File = std::move(file);
    state.ChunkSize = chunkSize;
    call.SetCode(ZVmSr_Ok);
    return QVariant();
}

// 344: the next chunk; a count of 0 when the whole file has been sent.
QVariant Update_ReadChunk(TVmSrCall &call)
{
    TUpdateState &state = call.Session.State<TUpdateState>();
    if (!state.File) {
        call.SetCode(ZVmSr_Error, QStringLiteral("Обновление не открыто"));
        return QVariant();
    }
    QByteArray &chunk = FreeBuffer(state);
    chunk.resize(state.ChunkSize);
    const qint64 got = state.File->read(chunk.data(), chunk.size());
    if (got < 0) {
        call.SetCode(ZVmSr_Error, QStringLiteral("Ошибка чтения файла обновления: ") + state.File->errorString());
        return QVariant();
    }
    chunk.resize(got);
    call.Set(ZArg::Update_ReadChunk::Data, chunk);
    call.Set(ZArg::Update_ReadChunk::Count, qint32(chunk.size()));
    call.SetCode(ZVmSr_Ok);
    return QVariant();
}

// 343
QVariant Update_Close(TVmSrCall &call)
{
    TUpdateState &state = call.Session.State<TUpdateState>();
    state.File.reset();
    state.Buffers.clear();
    call.SetCode(ZVmSr_Ok);
    return QVariant();
}

} // namespace

void ZVmSrRegisterUpdateService(TVmSrDispatcher &dispatcher, const QString &updateFile)
{
    UpdateOffered = !updateFile.isEmpty();
    dispatcher.RegisterMethod(ZDisp::Update_Open, TVmSrAccess::LoggedIn,
                              [updateFile](TVmSrCall &call) { return Update_Open(call, updateFile); });
    dispatcher.RegisterMethod(ZDisp::Update_ReadChunk, TVmSrAccess::LoggedIn, Update_ReadChunk);
    dispatcher.RegisterMethod(ZDisp::Update_Close, TVmSrAccess::LoggedIn, Update_Close);
}

bool ZVmSrIsUpdateOffered()
{
    return UpdateOffered;
}
