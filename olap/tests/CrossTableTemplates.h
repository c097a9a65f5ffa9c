#pragma once
// The cross-table templates over a test's own connection, kept apart from
// the analytic-table headers, whose alignment names clash with the
// references'.
#include <QByteArray>
#include <QString>
#include <memory>

class IAppServer;
class TZRefUserExtWithData;

class TCrossTableTemplates
{
public:
    explicit TCrossTableTemplates(IAppServer *server);
    ~TCrossTableTemplates();

    TZRefUserExtWithData *Ref() const;
    // Replaces a template's layout on the server; the server's code and text.
    qint32 SaveLayout(qint32 cd, const QByteArray &layout, QString &text) const;

private:
    struct TParts;
    std::unique_ptr<TParts> F;
};
