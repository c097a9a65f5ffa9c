/*
 * Loads the reports library afresh for each report from one folder, gives it that folder and the
 * program's service callbacks, resolves the export named for the report type and calls it with the
 * active window and the report object cast to its mirror class, then unloads it. ZRepExportName
 * maps a type, and for four types the row type too, to an export name. ZRepDLLFileName and
 * ZRepDLLFolder build the library's path from the version data and a folder that can be
 * overridden. An exception from the export is held until unload has been tried; if its class comes
 * from the library's image, it is rebuilt as the program's own before it is rethrown.
 */
#include "queries_reports/ZDLLF.h"
#include "codec/ZSystem.h"
#include "foundation/ZDesktopOpen.h"
#include "foundation/ZDialogs.h"
#include "session/ZLoad_Path.h"
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QLibrary>
#include <QWidget>
#include <dlfcn.h>
#include <stdexcept>

namespace {

// A function-local static, built on first use; ZSetRepDLLFolder writes it, and while it is empty
// ZRepDLLFolder falls back to the application's folder.
QString &FolderOverride()
{
    static QString folder;
    return folder;
}

QString DeepCopy(const QString &AText)
{
    // The text must not share static data of the library, which is gone
    // once the library is unloaded.
    return QString(AText.constData(), AText.size());
}

// AReason is the loader's text from QLibrary::errorString, so the message carries the system's own
// reason after the file name.
QString LoadErrorText(const QString &AReason)
{
    return QStringLiteral("Ошибка при загрузке билиотеки ") + ZRepDLLFileName() + QStringLiteral("!\r\n")
           + QStringLiteral("GetLastError reports: ") + AReason;
}

[[noreturn]] void RaiseProcAddressFail(const QString &AReason)
{
    throw EZRuntimeError(QStringLiteral("GetProcAddress Fail.\r\nGetLastError reports: ") + AReason, 0);
}

// Each export that is used goes through here, so a missing export is always reported the same way
// instead of being called through a null pointer.
QFunctionPointer Resolve(QLibrary &ALibrary, const QString &AName)
{
    const QFunctionPointer entry = ALibrary.resolve(AName.toLatin1().constData());
    if (!entry)
        RaiseProcAddressFail(ALibrary.errorString());
    return entry;
}

// The window the library's preview belongs to.
QWidget *AppHandle()
{
    // QApplication::activeWindow gives nullptr when no window of the application is active; that
    // null is handed to the export as it stands.
    return QApplication::activeWindow();
}

// Every export but form No. 7 of 2016 takes the window and the report
// object as the mirror class of its type.
template <class TMirror>
void CallExport(QFunctionPointer AEntry, ZRepIntf::TZRepObject *AZRep)
{
    // The pointer type must match the export's signature exactly. The static_cast from the common
    // base to the mirror class adjusts the address as the class hierarchy needs, which a plain
    // reinterpret_cast of the object would not.
    reinterpret_cast<void (*)(QWidget *, TMirror *)>(AEntry)(AppHandle(), static_cast<TMirror *>(AZRep));
}

void RunExport(QLibrary &ALibrary, qint32 ARepTp, ZRepIntf::TZRepObject *AZRep, ZRepIntf::TZRep_F35 *AZRep_F35,
               ZRepIntf::TZRep_SuppInfo_SysInfo *ASuppInfo)
{
    using TLoadPath = void (*)(const QString &);
    // The path export runs first on every load, before the services and the report export, because
    // each report gets a freshly loaded library that knows nothing from earlier runs.
    const auto loadPath = reinterpret_cast<TLoadPath>(Resolve(ALibrary, QStringLiteral("Load_VelmoraPath")));
    loadPath(ZRepDLLFolder());
    // The library's failures and boxes reach the program's handler and sink.
    using TLoadServices = void (*)(const ZRepIntf::TZClientServices &);
    const auto loadServices = reinterpret_cast<TLoadServices>(Resolve(ALibrary, QStringLiteral("Load_ClientServices")));
    loadServices(ZRepIntf::TZClientServices{&ZHandleException, &ZShowMessage, &ZOpenDocument});

    // Form No. 7 of 2016 is the only type whose export also takes the form No. 35 object and the
    // supplementary info, so it is called by hand before the common path.
    if (ARepTp == rtF7_2016) {
        using TShow =
            void (*)(QWidget *, ZRepIntf::TZRep_F7 *, ZRepIntf::TZRep_F35 *, ZRepIntf::TZRep_SuppInfo_SysInfo *);
        const auto show = reinterpret_cast<TShow>(Resolve(ALibrary, QStringLiteral("ShowModal_Rep_FR_F7_2016")));
        show(AppHandle(), static_cast<ZRepIntf::TZRep_F7 *>(AZRep), AZRep_F35, ASuppInfo);
        return;
    }
    qint32 rowTp = 0;
    if (ZRepExportNeedsRowTp(ARepTp))
        rowTp = static_cast<TZRep_Custom_AB *>(static_cast<ZRepIntf::TZRep_AB *>(AZRep))->GetRowTp();
    const QFunctionPointer entry = Resolve(ALibrary, ZRepExportName(ARepTp, rowTp));
    switch (ARepTp) {
    case rtF7:
        return CallExport<ZRepIntf::TZRep_F7>(entry, AZRep);
    case rtF35:
        return CallExport<ZRepIntf::TZRep_F35>(entry, AZRep);
    case rtRT:
        return CallExport<ZRepIntf::TZRep_RT>(entry, AZRep);
    case rtEI:
        return CallExport<ZRepIntf::TZRep_EI>(entry, AZRep);
    case rtQL:
        return CallExport<ZRepIntf::TZRep_QL>(entry, AZRep);
    case rtPrep_1:
    case rtPrep_2:
        return CallExport<ZRepIntf::TZRep_Prep>(entry, AZRep);
    case rtOW:
        return CallExport<ZRepIntf::TZRep_OW>(entry, AZRep);
    case rtRK:
        return CallExport<ZRepIntf::TZRep_RK>(entry, AZRep);
    default:
        // Every analytic-block type, the AB_1, AB_3, 5 and 6 groups included, shares the AB mirror
        // class; the switch only chooses the pointer type, because the export was already resolved
        // by name.
        return CallExport<ZRepIntf::TZRep_AB>(entry, AZRep);
    }
}

// True when the object's class lives in the library's image.
bool IsOfLibrary(const std::exception &AError, const void *ALibraryBase)
{
    Dl_info info{};
    // In the C++ ABI used on this platform, the first word of a polymorphic object is its vtable
    // pointer. dladdr finds which loaded image holds it, and dli_fbase is that image's base
    // address.
    const void *vtable = *reinterpret_cast<const void *const *>(&AError);
    return ALibraryBase && dladdr(vtable, &info) != 0 && info.dli_fbase == ALibraryBase;
}

// An exception raised inside the library would outlive the code of its
// class once the library is unloaded: it is replaced by the program's own
// of the same class, text and code. Exceptions of the program pass unchanged.
std::exception_ptr Detached(std::exception_ptr AError, const void *ALibraryBase)
{
    // Rethrowing is the only way to look at the type held in an exception_ptr.
    try {
        std::rethrow_exception(AError);
    } catch (const std::exception &e) {
        if (!IsOfLibrary(e, ALibraryBase))
            return AError;
        // Inside this branch the listed classes are tried in turn, and the first match is rebuilt
        // with the copied text and code; any other class in the branch becomes a plain
        // EZRuntimeError.
        if (const auto *z = dynamic_cast<const EZRuntimeError *>(&e)) {
            const QString text = DeepCopy(z->Message());
            const qint32 code = z->ErrorCode();
            if (dynamic_cast<const EZRuntimeError_VmSrTerminate *>(&e))
                return std::make_exception_ptr(EZRuntimeError_VmSrTerminate(text, code));
            if (dynamic_cast<const EZRuntimeError_NoSave *>(&e))
                return std::make_exception_ptr(EZRuntimeError_NoSave(text, code));
            if (dynamic_cast<const EZInputError *>(&e))
                return std::make_exception_ptr(EZInputError(text, code));
            if (dynamic_cast<const EZOutputError *>(&e))
                return std::make_exception_ptr(EZOutputError(text, code));
            return std::make_exception_ptr(EZRuntimeError(text, code));
        }
        if (const auto *x = dynamic_cast<const Exception *>(&e)) {
            const QString text = DeepCopy(x->Message());
            if (dynamic_cast<const EDatabaseError *>(&e))
                return std::make_exception_ptr(EDatabaseError(text));
            if (dynamic_cast<const ESocketError *>(&e))
                return std::make_exception_ptr(ESocketError(text));
            return std::make_exception_ptr(Exception(text));
        }
        // Any other std::exception from the library keeps only its what() text, copied into a
        // std::string while the library is still loaded.
        return std::make_exception_ptr(std::runtime_error(std::string(e.what())));
    } catch (...) {
        // Exceptions that do not derive from std::exception cannot be inspected here and pass on
        // unchanged.
        return AError;
    }
}

// Looks up an export that is known to exist and asks dladdr which image holds it. If either step
// fails the result is nullptr, and IsOfLibrary then treats every exception as the program's own.
const void *ImageBase(QLibrary &ALibrary)
{
    Dl_info info{};
    const QFunctionPointer entry = ALibrary.resolve("Load_VelmoraPath");
    if (!entry || dladdr(reinterpret_cast<const void *>(entry), &info) == 0)
        return nullptr;
    return info.dli_fbase;
}

} // namespace

bool ZRepExportNeedsRowTp(qint32 ARepTp)
{
    return ARepTp == rtAB_5_2 || ARepTp == rtAB_5_3 || ARepTp == rtAB_6_2 || ARepTp == rtAB_6_3;
}

QString ZRepExportName(qint32 ARepTp, qint32 ARowTp)
{
    const QString prefix = QStringLiteral("ShowModal_Rep_FR_");
    // Row type 1 picks the "_T" export and row type 2 the "_L" export; any other row type yields
    // an empty name. When ATerritoryExists is false, row type 1 raises EZInputError before any
    // lookup.
    const auto byRow = [&](const QString &ARep, bool ATerritoryExists) {
        if (ARowTp == 1 && !ATerritoryExists)
            throw EZInputError(QStringLiteral("Нереализованная функция!"), 0);
        if (ARowTp == 1)
            return prefix + ARep + QStringLiteral("_T");
        if (ARowTp == 2)
            return prefix + ARep + QStringLiteral("_L");
        return QString();
    };
    // The enumerators of each range are taken to be consecutive, so the suffix is the offset plus
    // one: rtAB_1_1 + 2 gives "ShowModal_Rep_FR_AB_1_3".
    if (ARepTp >= rtAB_1_1 && ARepTp <= rtAB_1_6)
        return prefix + QStringLiteral("AB_1_%1").arg(ARepTp - rtAB_1_1 + 1);
    if (ARepTp >= rtAB_3_1 && ARepTp <= rtAB_3_3)
        return prefix + QStringLiteral("AB_3_%1").arg(ARepTp - rtAB_3_1 + 1);
    switch (ARepTp) {
    case rtF7:
        return prefix + QStringLiteral("F7");
    case rtF35:
        return prefix + QStringLiteral("F35");
    case rtRT:
        return prefix + QStringLiteral("RT");
    case rtEI:
        return prefix + QStringLiteral("EI");
    case rtQL:
        return prefix + QStringLiteral("QL");
    case rtAB_5_1:
        return prefix + QStringLiteral("AB_5_1");
    case rtAB_5_2:
        return byRow(QStringLiteral("AB_5_2"), true);
    // The library has no entry for 5_3 by territory; the lookup fails.
    case rtAB_5_3:
        return byRow(QStringLiteral("AB_5_3"), true);
    case rtAB_6_1:
        return prefix + QStringLiteral("AB_6_1");
    case rtAB_6_2:
        return byRow(QStringLiteral("AB_6_2"), true);
    case rtAB_6_3:
        return byRow(QStringLiteral("AB_6_3"), false);
    case rtPrep_1:
        return prefix + QStringLiteral("PREP_1");
    case rtPrep_2:
        return prefix + QStringLiteral("PREP_2");
    case rtOW:
        return prefix + QStringLiteral("OW");
    case rtRK:
        return prefix + QStringLiteral("RK");
    case rtF7_2016:
        return prefix + QStringLiteral("F7_2016");
    default:
        return QString();
    }
}

QString ZRepDLLFileName()
{
    // The version data name the library "VmRep6JD.dll"; it is the shared object "libVmRep6JD.so".
    QString name = VelmoraVerInfo().VmRepName();
    // The suffix is dropped whatever its letter case, so ".DLL" is removed too; a name without it
    // only gets "lib" added before it and ".so" after it.
    if (name.endsWith(QLatin1String(".dll"), Qt::CaseInsensitive))
        name.chop(4);
    return QStringLiteral("lib") + name + QStringLiteral(".so");
}

QString ZRepDLLFolder()
{
    // The trailing slash lets callers append a file name directly: "/opt/app" becomes "/opt/app/",
    // and "/opt/app/" stays as it is.
    const QString folder = FolderOverride().isEmpty() ? QCoreApplication::applicationDirPath() : FolderOverride();
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

void ZSetRepDLLFolder(const QString &AFolder)
{
    FolderOverride() = AFolder;
}

void ShowModal_RepDLL(qint32 ARepTp, ZRepIntf::TZRepObject *AZRep, ZRepIntf::TZRep_F35 *AZRep_F35,
                      ZRepIntf::TZRep_SuppInfo_SysInfo *ASuppInfo)
{
    // An absolute path: the library is taken from the program's folder only.
    // The handle lives for this one call: the preview is modal inside the
    // export, so the binding is never entered twice at once.
    QLibrary library(QDir(ZRepDLLFolder()).absoluteFilePath(ZRepDLLFileName()));
    // ResolveAllSymbolsHint binds every symbol at load time, so a library with unresolved symbols
    // fails in load() instead of partway through a report.
    library.setLoadHints(QLibrary::ResolveAllSymbolsHint);
    if (!library.load())
        throw EZRuntimeError(LoadErrorText(library.errorString()), 0);

    // The exception is caught and stored so that unload runs on every path; rethrowing it from
    // inside the catch would skip the unload.
    std::exception_ptr pending;
    try {
        RunExport(library, ARepTp, AZRep, AZRep_F35, ASuppInfo);
    } catch (...) {
        // ImageBase must be taken and Detached must copy the text while the library is still
        // mapped, because the vtable address and the message data are only valid until unload.
        pending = Detached(std::current_exception(), ImageBase(library));
    }
    // A failed unload raises its own error, and that error takes the place of any exception still
    // pending from the export.
    if (!library.unload())
        throw EZRuntimeError(LoadErrorText(library.errorString()), 0);
    if (pending)
        std::rethrow_exception(pending);
}
