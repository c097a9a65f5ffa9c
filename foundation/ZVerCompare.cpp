/*
 * Four-part version numbers. TZFileVerAsRec holds the parts and produces the texts and the two
 * packed 32-bit forms; TZFileVer wraps one with a loaded flag, so an unloaded version packs to 0,
 * and Assign copies through the "a.b.c.d" text. Comparisons work part by part on the records
 * alone.
 */
#include "foundation/ZVerCompare.h"
#include "codec/ZSystem.h"
#include "platform/win/WinUtils.h"
#include <QStringList>

namespace {

bool InRange(qint32 value, qint32 high)
{
    return value >= 0 && value <= high;
}

int Compare(qint32 a, qint32 b)
{
    return a < b ? -1 : (a > b ? 1 : 0);
}

int CompareRecs(const TZFileVerAsRec &a, const TZFileVerAsRec &b, bool ignoreBuild)
{
    if (int c = Compare(a.Major, b.Major))
        return c;
    if (int c = Compare(a.Minor, b.Minor))
        return c;
    if (int c = Compare(a.Release, b.Release))
        return c;
    return ignoreBuild ? 0 : Compare(a.Build, b.Build);
}

// A decimal part: digits with an optional sign, nothing else.
bool ParsePart(const QString &text, qint32 &value)
{
    if (text.isEmpty())
        return false;
    bool ok = false;
    value = text.toInt(&ok, 10);
    return ok;
}

} // namespace

void TZFileVerAsRec::Clear()
{
    *this = TZFileVerAsRec();
}

void TZFileVerAsRec::Load(qint32 major, qint32 minor, qint32 release, qint32 build)
{
    Major = major;
    Minor = minor;
    Release = release;
    Build = build;
}

bool TZFileVerAsRec::IsVer() const
{
    return Major != 0 || Minor != 0 || (Release != 0 && Build != 0);
}

QString TZFileVerAsRec::VersionAsStr() const
{
    return IsVer() ? QStringLiteral("%1.%2.%3.%4").arg(Major).arg(Minor).arg(Release).arg(Build) : QString();
}

QString TZFileVerAsRec::GetProductVersion() const
{
    return IsVer() ? QStringLiteral("%1.%2").arg(Major).arg(Minor) : QString();
}

QString TZFileVerAsRec::GetUpdateVersion() const
{
    return IsVer() ? QStringLiteral("%1_%2_%3_%4").arg(Major).arg(Minor).arg(Release).arg(Build) : QString();
}

quint32 TZFileVerAsRec::Get_As_Int() const
{
    return (quint32(Major & 0xFF) << 24) | (quint32(Minor & 0xFF) << 16) | (quint32(Release & 0xFF) << 8)
           | quint32(Build & 0xFF);
}

quint32 TZFileVerAsRec::Get_As_Int_6_6_6_14(bool isException) const
{
    if (!Check_As_Int_6_6_6_14()) {
        if (isException)
            throw EZRuntimeError(QStringLiteral("Превышены ограничения для составного номера версии!"));
        return 0;
    }
    return (quint32(Major) << 26) | (quint32(Minor) << 20) | (quint32(Release) << 14) | quint32(Build);
}

void TZFileVerAsRec::Load_From_Int(quint32 value)
{
    // The top part needs no mask because the shift leaves only 8 bits.
    Load(qint32(value >> 24), qint32((value >> 16) & 0xFF), qint32((value >> 8) & 0xFF), qint32(value & 0xFF));
}

void TZFileVerAsRec::Load_From_Int_6_6_6_14(quint32 value)
{
    // The inverse of the 6-6-6-14 packing: 0x0420C004 loads 1.2.3.4.
    Load(qint32(value >> 26), qint32((value >> 20) & 0x3F), qint32((value >> 14) & 0x3F), qint32(value & 0x3FFF));
}

bool TZFileVerAsRec::Check_As_Int() const
{
    return InRange(Major, 255) && InRange(Minor, 255) && InRange(Release, 255) && InRange(Build, 255);
}

bool TZFileVerAsRec::Check_As_Int_6_6_6_14() const
{
    return InRange(Major, 63) && InRange(Minor, 63) && InRange(Release, 63) && InRange(Build, 16383);
}

void TZFileVer::Clear()
{
    FFileVerAsRec.Clear();
    FLoaded = false;
}

void TZFileVer::Load(qint32 major, qint32 minor, qint32 release, qint32 build)
{
    FFileVerAsRec.Load(major, minor, release, build);
    FLoaded = true;
}

void TZFileVer::Assign(const TZFileVer &source)
{
    LoadFromString(source.FileVersion());
}

void TZFileVer::LoadFromString(const QString &fileVersion)
{
    // The first three parts end at a "."; the fourth is the rest.
    const QStringList parts = fileVersion.split(QLatin1Char('.'));
    qint32 values[4] = {0, 0, 0, 0};
    // Exactly four parts are needed: "1.2.3" and "1.2.3.4.5" fail, as do an empty part in "1..3.4"
    // and a part beyond the qint32 range.
    bool ok = parts.size() == 4;
    for (int i = 0; ok && i < 4; ++i)
        ok = ParsePart(parts[i], values[i]);
    if (ok)
        Load(values[0], values[1], values[2], values[3]);
    else
        Load(0, 0, 0, 0);
}

void TZFileVer::Load_From_Int(quint32 value)
{
    FFileVerAsRec.Load_From_Int(value);
    FLoaded = true;
}

void TZFileVer::Load_From_Int_6_6_6_14(quint32 value)
{
    FFileVerAsRec.Load_From_Int_6_6_6_14(value);
    FLoaded = true;
}

quint32 TZFileVer::Ver_As_Int() const
{
    if (!FLoaded)
        return 0;
    // Checked here because Get_As_Int would otherwise drop high bits without notice.
    if (!Check_Ver_As_Int())
        throw EZRuntimeError(QStringLiteral("Некорректное преобразование версии файла: ") + FileVersion());
    return FFileVerAsRec.Get_As_Int();
}

quint32 TZFileVer::Ver_As_Int_6_6_6_14() const
{
    // An unloaded version gives 0 without any check; otherwise out-of-range parts raise, because
    // isException is passed as true.
    return FLoaded ? FFileVerAsRec.Get_As_Int_6_6_6_14(true) : 0;
}

int TZFileVer::CompareVer(const TZFileVer &version, const TZFileVer &other, bool ignoreBuild)
{
    // Compares the records only; the loaded flag plays no part, so an unloaded or cleared version
    // compares as 0.0.0.0.
    return CompareRecs(version.FFileVerAsRec, other.FFileVerAsRec, ignoreBuild);
}

int ZCompareVersion(const TZFileVerAsRec &version, const TZFileVer &other, bool ignoreBuild)
{
    return CompareRecs(version, other.AsRec(), ignoreBuild);
}

TZValueResult<TZExeVersionInfo> ZGetExeVersionInfo()
{
    return TZExeVersionInfo{ZWinExeFileVersion(), ZWinExeProductVersion()};
}
