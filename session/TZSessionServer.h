#pragma once
// The session's way to the application server: the connection's server
// with the server's end of the session recognised on every call and every
// provider read, so that whatever road of the program meets the end, and
// however its caller reads the answer, it meets EZRuntimeError_VmSrTerminate
// with the server's words. The end shows as a result code 8, or as the
// not-logged-in status of a call or read that has no result code.
#include "platform/remote/IAppServer.h"
#include <functional>

class TZSessionServer final : public IAppServer
{
public:
    // The server must outlive this one; AWorkUser gives the user whose
    // session is asked for the server's words.
    TZSessionServer(IAppServer &AServer, std::function<qint32()> AWorkUser)
        : FServer(AServer), FWorkUser(std::move(AWorkUser))
    {}

    QVariant Call(qint32 dispId, QVariantList &args) override;
    QByteArray GetRecords(const QString &providerName, qint32 maxRecords, bool encrypted) override;
    QByteArray CallThenGetRecords(qint32 dispId, QVariantList &args, const QString &providerName, qint32 maxRecords,
                                  bool encrypted) override;
    void CallRepeatedly(qint32 dispId, const QVariantList &args, int depth,
                        const std::function<bool(QVariantList &)> &onReply) override;

private:
    template <class TWork>
    auto Watched(TWork work);
    // Raises the session's end when the method's code tells it.
    void CheckCode(qint32 dispId, const QVariantList &args);
    // The server's words for the end, asked by the session check when the
    // method that met it has no text of its own.
    QString EndText();

    IAppServer &FServer;
    std::function<qint32()> FWorkUser;
};
