/*
 * Office applications that collect the paths of documents written for them and show those
 * documents when made visible. Loads reach an application through a connector: an installed one,
 * or the desktop connector, which keeps one instance per lower-cased program id.
 */
#include "reports_library/TZOfficeApp.h"
#include "foundation/ZDialogs.h"
#include <QHash>
#include <map>
#include <memory>

TZOfficeApp::TZOfficeApp(const QString &progId, QObject *parent) : QObject(parent), FProgID(progId) {}

void TZOfficeApp::SetVisible(bool visible)
{
    FVisible = visible;
    if (!visible)
        return;
    // FShown counts the documents already shown, so each one is shown once. Documents added later
    // wait for the next SetVisible(true).
    while (FShown < FDocuments.size())
        ZShowWrittenDocument(FDocuments[FShown++]);
}

void TZOfficeApp::AddDocument(const QString &fileName)
{
    FDocuments.append(fileName);
}

QVariant ZOfficeAppVariant(TZOfficeApp *AApp)
{
    // It is stored as a plain QObject pointer, so no type of this library enters Qt's type
    // registry.
    return QVariant::fromValue(static_cast<QObject *>(AApp));
}

TZOfficeApp *ZOfficeAppOf(const QVariant &AApp)
{
    // qobject_cast yields nullptr for an empty variant or a different object.
    return qobject_cast<TZOfficeApp *>(AApp.value<QObject *>());
}

IZOfficeConnector::~IZOfficeConnector() = default;

namespace {

// The desktop's office suite: one instance per class for the life of the
// program, started by the first load.
class TDesktopConnector : public IZOfficeConnector
{
public:
    TZOfficeApp *GetActiveObject(const QString &progId) override
    {
        // Lower-casing makes ids that differ only in case find the same instance.
        const auto found = FRunning.find(progId.toLower());
        return found == FRunning.end() ? nullptr : found->second.get();
    }

    TZOfficeApp *CreateOleObject(const QString &progId) override
    {
        auto &slot = FRunning[progId.toLower()];
        // Any instance already kept under that key is replaced by the new one.
        slot = std::make_unique<TZOfficeApp>(progId);
        return slot.get();
    }

private:
    std::map<QString, std::unique_ptr<TZOfficeApp>> FRunning;
};

IZOfficeConnector *&Installed()
{
    static IZOfficeConnector *connector = nullptr;
    return connector;
}

} // namespace

IZOfficeConnector *ZSetOfficeConnector(IZOfficeConnector *connector)
{
    return std::exchange(Installed(), connector);
}

IZOfficeConnector *ZOfficeConnector()
{
    static TDesktopConnector desktop;
    // With nothing installed, the desktop connector is used.
    return Installed() ? Installed() : &desktop;
}
