#pragma once
// Names of operating systems for the About box. The server reports its
// system as the Windows platform and product codes the client has always
// understood; the client itself runs on Linux and describes its own system
// from the running kernel and distribution.
#include "codec/ZSystem.h"
#include <QString>

enum TOSPlatform { ospWinNT = 0, ospWin9x = 1, ospWin32s = 2 };

enum TOSProduct {
    osUnknownWinNT = 0,
    osWinNT = 1,
    osWin2K = 2,
    osWinXP = 3,
    osUnknownWin9x = 4,
    osWin95 = 5,
    osWin98 = 6,
    osWinMe = 7,
    osUnknownWin32s = 8,
    osWinSvr2003 = 9,
    osUnknown = 10,
    osWinVista = 11,
    osWinSvr2003R2 = 12,
    osWinSvr2008 = 13,
    osWinLater = 14,
    osWin7 = 15,
    osWinSvr2008R2 = 16,
};

class ESysInfo : public EZRuntimeError
{
public:
    using EZRuntimeError::EZRuntimeError;
};

class TOSInfo
{
public:
    // The platform of a Win32Platform value (2 NT, 1 9x, 0 Win32s); any other
    // raises ESysInfo.
    static TOSPlatform Platform(qint32 win32Platform);
    // The name of a product code; osWinLater names the given version.
    // Code 10 and codes above 16 raise ESysInfo.
    static QString ProductName(qint32 product, qint32 majorVersion, qint32 minorVersion);

    // The running system: distribution name and CPU architecture, kernel,
    // screen and memory.
    static QString ProductName();
    static QString BuildNumber();
    static QString ServicePackString() { return QString(); } // none on this platform
    static QString ScreenText();
    static QString MemoryText();
};

// User account control is a Windows facility: never on here.
bool ZIsUACEnabled();
