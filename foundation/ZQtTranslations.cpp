/*
 * Loads Qt's Russian qtbase translation once and installs it together with a small translator that
 * supplies the file-icon-provider texts.
 */
#include "foundation/ZQtTranslations.h"
#include <QCoreApplication>
#include <QHash>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace {

// Texts Qt asks for under a name its translation files do not carry yet:
// the kinds of entries its file dialogs list.
class TZQtGapTranslator : public QTranslator
{
public:
    // Answers only in the QAbstractFileIconProvider context; an empty result, there or for an
    // unlisted text, leaves the lookup to the other installed translators.
    QString translate(const char *AContext, const char *ASourceText, const char *, int) const override
    {
        if (qstrcmp(AContext, "QAbstractFileIconProvider") != 0)
            return QString();
        static const QHash<QByteArray, QString> texts{
            {"Folder", QStringLiteral("Папка")},   {"File Folder", QStringLiteral("Папка с файлами")},
            {"Drive", QStringLiteral("Диск")},     {"Alias", QStringLiteral("Ссылка")},
            {"Shortcut", QStringLiteral("Ярлык")}, {"Unknown", QStringLiteral("Неизвестный")},
        };
        return texts.value(ASourceText);
    }
    // Reports itself as non-empty because installTranslator returns false for an empty translator,
    // and this one never loads a file.
    bool isEmpty() const override { return false; }
};

} // namespace

bool ZInstallQtTranslations()
{
    static QTranslator translator;
    static TZQtGapTranslator gaps;
    // Both translators are statics, so a later call finds the first one loaded and returns without
    // installing them again.
    if (!translator.isEmpty())
        return true;
    if (!translator.load(QLocale(QLocale::Russian, QLocale::Russia), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    return QCoreApplication::installTranslator(&translator) && QCoreApplication::installTranslator(&gaps);
}
