/*
 * Turns the Windows platform and product codes the server reports into names, raising ESysInfo for
 * codes it does not know. It also describes the machine the client runs on, using Qt's system,
 * screen and memory queries.
 */
#include "session/uWinVersion.h"
#include "foundation/ZMemoryStatus.h"
#include <QGuiApplication>
#include <QScreen>
#include <QSysInfo>

// The codes map in reverse order to the enum values: 2 gives ospWinNT (0), 1 gives ospWin9x (1),
// and 0 gives ospWin32s (2).
TOSPlatform TOSInfo::Platform(qint32 win32Platform)
{
    switch (win32Platform) {
    case 2:
        return ospWinNT;
    case 1:
        return ospWin9x;
    case 0:
        return ospWin32s;
    default:
        throw ESysInfo(QStringLiteral("Unrecognized operating system platform"));
    }
}

QString TOSInfo::ProductName(qint32 product, qint32 majorVersion, qint32 minorVersion)
{
    switch (product) {
    // The three unknown-family codes give an empty name without raising, while osUnknown (10)
    // falls to the default case and raises.
    case osUnknownWinNT:
    case osUnknownWin9x:
    case osUnknownWin32s:
        return QString();
    case osWinNT:
        return QStringLiteral("Windows NT");
    case osWin2K:
        return QStringLiteral("Windows 2000");
    case osWinXP:
        return QStringLiteral("Windows XP");
    case osWin95:
        return QStringLiteral("Windows 95");
    case osWin98:
        return QStringLiteral("Windows 98");
    case osWinMe:
        return QStringLiteral("Windows Me");
    case osWinSvr2003:
        return QStringLiteral("Windows Server 2003");
    case osWinVista:
        return QStringLiteral("Windows Vista");
    case osWinSvr2003R2:
        return QStringLiteral("Windows Server 2003 R2");
    case osWinSvr2008:
        return QStringLiteral("Windows Server 2008");
    case osWinLater:
        // For example, major 6 and minor 2 give "Windows Version 6.2".
        return QStringLiteral("Windows Version %1.%2").arg(majorVersion).arg(minorVersion);
    case osWin7:
        return QStringLiteral("Windows 7");
    case osWinSvr2008R2:
        return QStringLiteral("Windows Server 2008 R2");
    default:
        throw ESysInfo(QStringLiteral("Unrecognised operating system product"));
    }
}

QString TOSInfo::ProductName()
{
    return QSysInfo::prettyProductName() + QStringLiteral(", ") + QSysInfo::currentCpuArchitecture();
}

QString TOSInfo::BuildNumber()
{
    return QSysInfo::kernelType() + QLatin1Char(' ') + QSysInfo::kernelVersion();
}

QString TOSInfo::ScreenText()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    // With no primary screen available, a fixed no-data text is returned instead of the geometry.
    if (!screen)
        return QStringLiteral("нет данных");
    const QRect geometry = screen->geometry();
    return QStringLiteral("%1 x %2, %3 dpi, %4 бит на пиксель")
        .arg(geometry.width())
        .arg(geometry.height())
        .arg(qRound(screen->logicalDotsPerInch()))
        .arg(screen->depth());
}

QString TOSInfo::MemoryText()
{
    return ZMemoryStatusText();
}

bool ZIsUACEnabled()
{
    return false;
}
