#include "platform/report/ZSaveFileName.h"
#include <QFileDialog>
#include <QFileInfo>

QString ZAskSaveFileName(QWidget *AParent, const QString &ACaption, const QString &AProposed, const QString &AFilter,
                         const QString &ASuffix)
{
    QFileDialog dialog(AParent, ACaption, AProposed, AFilter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // The dialog adds the extension to a name without any and asks itself
    // before it replaces that file.
    dialog.setDefaultSuffix(ASuffix);
    const QString extension = QLatin1Char('.') + ASuffix;
    while (dialog.exec() == QDialog::Accepted) {
        const QString chosen = dialog.selectedFiles().value(0);
        if (chosen.isEmpty())
            return QString();
        if (ASuffix.isEmpty() || chosen.endsWith(extension, Qt::CaseInsensitive))
            return chosen;
        // A name with another extension ("Отчет 2025.12") takes this one too.
        const QString name = chosen + extension;
        if (!QFileInfo::exists(name))
            return name;
        // That file exists: the dialog comes back with its name, and asks
        // before it replaces it.
        dialog.selectFile(name);
    }
    return QString();
}

QString ZSaveFileNameWithSuffix(QWidget *AParent, const QString &ACaption, const QString &AChosen,
                                const QString &AFilter, const QString &ASuffix)
{
    const QString extension = QLatin1Char('.') + ASuffix;
    if (AChosen.endsWith(extension, Qt::CaseInsensitive))
        return AChosen;
    const QString name = AChosen + extension;
    return QFileInfo::exists(name) ? ZAskSaveFileName(AParent, ACaption, name, AFilter, ASuffix) : name;
}
