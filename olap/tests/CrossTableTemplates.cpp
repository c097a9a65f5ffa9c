/*
 * Opens the user reference of entry 19 on its own client dataset, declared with the entry's fields
 * and loaded with the entry's filter. Saves a template's layout through that reference.
 */
#include "CrossTableTemplates.h"

#include "foundation/ZEncryptComp.h"
#include "patient_card/RefUser.h"

struct TCrossTableTemplates::TParts
{
    // Cds is declared before Ref, so Ref, which is created over Cds, is destroyed first.
    TZClientDataSet Cds;
    std::unique_ptr<TZRefUser> Ref;
};

TCrossTableTemplates::TCrossTableTemplates(IAppServer *server) : F(std::make_unique<TParts>())
{
    const TZRefUserEntry &entry = *ZFindRefUserEntry(19);
    ZDeclareRefUserFields(&F->Cds, entry.DataSet);
    F->Ref = ZCreateRefUser(entry, &F->Cds, server, 0);
    F->Ref->Load(false, entry.Filter, -1);
}

TCrossTableTemplates::~TCrossTableTemplates() = default;

TZRefUserExtWithData *TCrossTableTemplates::Ref() const
{
    return static_cast<TZRefUserExtWithData *>(F->Ref.get());
}

qint32 TCrossTableTemplates::SaveLayout(qint32 cd, const QByteArray &layout, QString &text) const
{
    qint32 code = 0;
    Ref()->Save_SuppDataVL(cd, layout, code, text);
    return code;
}
