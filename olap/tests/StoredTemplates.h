#pragma once
// A user reference of stored templates (cross-table templates, query-list
// templates) over a test's own connection, kept apart from the
// analytic-table headers, whose alignment names clash with the references'.
#include "platform/core/TZResult.h"
#include <QByteArray>
#include <QString>
#include <memory>

class IAppServer;
class TZRefUserExtWithData;

class TStoredTemplates
{
public:
    // The user reference of that key, loaded.
    TStoredTemplates(IAppServer *server, qint32 refKey);
    ~TStoredTemplates();

    TZRefUserExtWithData *Ref() const;
    // Makes the template of that name the reference's current row.
    bool Locate(const QString &name) const;
    // Replaces a template's layout on the server.
    TZResult SaveLayout(qint32 cd, const QByteArray &layout) const;

private:
    struct TParts;
    std::unique_ptr<TParts> F;
};
