#pragma once
// A desktop with no program for any type of file, for the length of a
// scope: an export is kept and the user told where it lies.
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

// How the message telling where an export lies begins.
inline const QString kSavedPrefix = QStringLiteral("Файл сохранен: ");

// A desktop with no program for any type of file: its query of the default
// program for a type answers none, and writes down what it was asked.
class TNoPrograms
{
public:
    TNoPrograms() : FPath(qgetenv("PATH"))
    {
        QFile query(FBin.filePath(QStringLiteral("xdg-mime")));
        if (!query.open(QIODevice::WriteOnly))
            return;
        query.write(QStringLiteral("#!/bin/sh\necho \"$3\" >> '%1'\n").arg(FBin.filePath("asked")).toUtf8());
        query.close();
        query.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("PATH", QFile::encodeName(FBin.path()) + ':' + FPath);
    }
    ~TNoPrograms() { qputenv("PATH", FPath); }
    TNoPrograms(const TNoPrograms &) = delete;
    TNoPrograms &operator=(const TNoPrograms &) = delete;

    // The types of file the desktop was asked about.
    QStringList Asked() const
    {
        QFile asked(FBin.filePath(QStringLiteral("asked")));
        if (!asked.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(asked.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

private:
    QTemporaryDir FBin;
    QByteArray FPath;
};
