/*
 * Opens a user reference by its key: its fields are declared on a private client data set, the
 * reference is created over that set and loaded with the entry's filter, and Ref() reaches it for
 * locating and saving.
 */
#include "StoredTemplates.h"
#include "foundation/ZEncryptComp.h"
#include "patient_card/RefUser.h"

struct TStoredTemplates::TParts
{
    TZClientDataSet Cds;
    // Declared after Cds, so it is destroyed before the data set it was created over.
    std::unique_ptr<TZRefUser> Ref;
};

TStoredTemplates::TStoredTemplates(IAppServer *server, qint32 refKey) : F(std::make_unique<TParts>())
{
    const TZRefUserEntry &entry = *ZFindRefUserEntry(refKey);
    ZDeclareRefUserFields(&F->Cds, entry.DataSet);
    F->Ref = ZCreateRefUser(entry, &F->Cds, server, 0);
    F->Ref->Load(false, entry.Filter, -1);
}

TStoredTemplates::~TStoredTemplates() = default;

TZRefUserExtWithData *TStoredTemplates::Ref() const
{
    return static_cast<TZRefUserExtWithData *>(F->Ref.get());
}

TZResult TStoredTemplates::SaveLayout(qint32 cd, const QByteArray &layout) const
{
    return Ref()->Save_SuppDataVL(cd, layout);
}

bool TStoredTemplates::Locate(const QString &name) const
{
    return Ref()->ZCDS()->Locate(QStringLiteral("Name"), name);
}
