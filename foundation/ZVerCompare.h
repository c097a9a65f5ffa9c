#pragma once
// Version numbers of four parts (major, minor, release, build): parsing,
// the texts, the packed 32-bit forms and comparison; the running program's
// own version; and what a version difference asks of the client.
#include "platform/core/TZResult.h"
#include <QString>
#include <QtGlobal>

// What the server's answer at login asks of the client's version.
enum TZUpdateNeed : quint8 {
    unNone = 0,
    unNo = 1,
    unYes_Offer = 2,
    unYes = 3,
    unYes_AdminRequest = 4,
    unError_More = 5,
};

struct TZFileVerAsRec
{
    qint32 Major = 0;
    qint32 Minor = 0;
    qint32 Release = 0;
    qint32 Build = 0;

    void Clear();
    void Load(qint32 major, qint32 minor, qint32 release, qint32 build);
    // Set: major or minor not 0, or both release and build not 0.
    bool IsVer() const;
    QString VersionAsStr() const;      // "a.b.c.d", empty when not set
    QString GetProductVersion() const; // "a.b", empty when not set
    QString GetUpdateVersion() const;  // "a_b_c_d", empty when not set
    // 8-8-8-8 packing without any check.
    quint32 Get_As_Int() const;
    // 6-6-6-14 packing; out of range raises EZRuntimeError, or gives 0
    // when isException is off.
    quint32 Get_As_Int_6_6_6_14(bool isException) const;
    void Load_From_Int(quint32 value);
    void Load_From_Int_6_6_6_14(quint32 value);
    bool Check_As_Int() const;
    bool Check_As_Int_6_6_6_14() const;
};

class TZFileVer
{
public:
    TZFileVer() = default;

    void Clear();
    void Load(qint32 major, qint32 minor, qint32 release, qint32 build);
    void Assign(const TZFileVer &source);
    // Four decimal parts separated by "."; anything else loads an empty
    // version (still Loaded) without an error.
    void LoadFromString(const QString &fileVersion);
    void Load_From_Int(quint32 value);
    void Load_From_Int_6_6_6_14(quint32 value);

    bool IsVer() const { return FFileVerAsRec.IsVer(); }
    bool Loaded() const { return FLoaded; }
    const TZFileVerAsRec &AsRec() const { return FFileVerAsRec; }
    qint32 Major() const { return FFileVerAsRec.Major; }
    qint32 Minor() const { return FFileVerAsRec.Minor; }
    qint32 Release() const { return FFileVerAsRec.Release; }
    qint32 Build() const { return FFileVerAsRec.Build; }
    QString FileVersion() const { return FFileVerAsRec.VersionAsStr(); }
    QString ProductVersion() const { return FFileVerAsRec.GetProductVersion(); }
    QString UpdateVersion() const { return FFileVerAsRec.GetUpdateVersion(); }

    // 0 when not loaded; a part outside 0..255 raises EZRuntimeError.
    quint32 Ver_As_Int() const;
    // 0 when not loaded; parts beyond 63.63.63.16383 raise EZRuntimeError.
    quint32 Ver_As_Int_6_6_6_14() const;
    bool Check_Ver_As_Int() const { return FFileVerAsRec.Check_As_Int(); }
    bool Check_Ver_As_Int_6_6_6_14() const { return FFileVerAsRec.Check_As_Int_6_6_6_14(); }

    // -1, 0 or 1 by major, minor, release, then build unless ignored.
    static int CompareVer(const TZFileVer &version, const TZFileVer &other, bool ignoreBuild);

private:
    TZFileVerAsRec FFileVerAsRec;
    bool FLoaded = false;
};

int ZCompareVersion(const TZFileVerAsRec &version, const TZFileVer &other, bool ignoreBuild);

struct TZExeVersionInfo
{
    QString FileVersion;
    QString ProductVersion;
};

// The running program's file and product versions, compiled into the
// build. Always done on this platform.
TZValueResult<TZExeVersionInfo> ZGetExeVersionInfo();
