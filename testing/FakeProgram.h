#pragma once
// Programs a test runs in place of real ones: shell scripts that write down
// in a log that they ran, and how.
#include <QFile>
#include <QString>
#include <QStringList>

namespace VmTest {

// Writes the script with the body after its "#!/bin/sh" line, with its
// owner's rights to read, write and run it; false when it cannot.
inline bool WriteFakeProgram(const QString &APath, const QString &ABody)
{
    QFile file(APath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    file.write("#!/bin/sh\n" + ABody.toUtf8());
    file.close();
    return QFile::setPermissions(APath, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// The lines written to a log so far; none while it is missing.
inline QStringList ReadLogLines(const QString &APath)
{
    QFile file(APath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace VmTest
