/*
 * Maps help topics to pages of the HTML guide and finds the topic that belongs to a widget. A
 * topic is looked up first in the widget's dynamic property, then in the class-name table the
 * start-up loader gives, then in the same two places on each parent. TZHelpKey turns a plain F1
 * press into ZShowHelp for that topic.
 */
#include "session/ZHelpGuide.h"
#include "foundation/ZHelp.h"
#include "session/ZLoad_Path.h"
#include <QDir>
#include <QHash>
#include <QKeyEvent>
#include <QVariant>
#include <QWidget>

namespace {

// The property is stored as an int, so even htContents (0) is a valid value and stops the search
// at that widget.
const char *const HelpContextProperty = "ZHelpContext";

QHash<QByteArray, qint32> &WindowTopics()
{
    // Filled only by ZSetWindowHelpTopics and keyed by the class name from the meta-object.
    static QHash<QByteArray, qint32> topics;
    return topics;
}

const QHash<qint32, QString> &TopicPages()
{
    // Several topics share a page and differ only by section, for example htMain and htAbout.
    static const QHash<qint32, QString> pages = {
        {htContents, "index.html"},
        {htLogin, "start.html"},
        {htMain, "main.html"},
        {htAbout, "main.html#about"},
        {htAreas, "references.html#areas"},
        {htSubAreas, "references.html#subareas"},
        {htPolicyCompanies, "references.html#policy"},
        {htObservers, "references.html#observers"},
        {htMedOrgs, "references.html#medorgs"},
        {htSurgeons, "references.html#surgeons"},
        {htSendOrgs, "references.html#sendorgs"},
        {htSections, "references.html#sections"},
        {htPrepSupp, "references.html#prepsupp"},
        {htLocDB, "references.html#locdb"},
        {htTreatingDoctors, "references.html#obsdocs"},
        {htLaboratories, "references.html#labs"},
        {htVocabularies, "vocabularies.html"},
        {htPatients, "patients.html"},
        {htSearch, "patients.html#search"},
        {htDuplicates, "patients.html#duplicates"},
        {htCard, "card.html"},
        {htIdentification, "card.html#identification"},
        {htDiagnosis, "card.html#diagnosis"},
        {htOperation, "card.html#operation"},
        {htRadiation, "card.html#radiation"},
        {htDrugTherapy, "card.html#drugs"},
        {htObservation, "card.html#observation"},
        {htHospitalisation, "card.html#hospitalisation"},
        {htPathomorphology, "card.html#pathomorphology"},
        {htExtract, "card.html#extract"},
        {htReportDialog, "reports.html"},
        {htAnalyticBlocks, "reports.html#blocks"},
        {htPrepDrugs, "reports.html#drugs"},
        {htPrepPatients, "reports.html#drugpatients"},
        {htDataEntry, "reports.html#dataentry"},
        {htQueryLists, "querylists.html"},
        {htQueryTemplates, "querylists.html#templates"},
        {htQueryListFields, "querylists.html#fields"},
        {htAnalyticTables, "olap.html"},
        {htFieldChoice, "olap.html#fields"},
        {htPopulation, "population.html"},
        {htUsers, "admin.html"},
        {htUserState, "admin.html#active"},
        {htOptions, "options.html"},
        {htSystem, "options.html#system"},
    };
    return pages;
}

} // namespace

QString ZHelpFolder()
{
    return QDir(VmClientPath().Path_Help()).filePath(VelmoraVerInfo().HelpFile());
}

QString ZHelpPageName(qint32 ATopic)
{
    // A topic with no page falls back to the contents page.
    return TopicPages().value(ATopic, TopicPages().value(htContents));
}

QList<qint32> ZHelpTopics()
{
    // Comes from a QHash, so the order of the topics is unspecified.
    return TopicPages().keys();
}

QUrl ZHelpUrl(qint32 ATopic, const QString &AFolder)
{
    const QString page = ZHelpPageName(ATopic);
    const qsizetype hash = page.indexOf(QLatin1Char('#'));
    // The section is split off and set as the URL fragment; passed to fromLocalFile, the '#' would
    // stay in the file path.
    QUrl url = QUrl::fromLocalFile(QDir(AFolder).filePath(hash < 0 ? page : page.left(hash)));
    if (hash >= 0)
        url.setFragment(page.mid(hash + 1));
    return url;
}

void ZSetHelpContext(QWidget *AWidget, qint32 ATopic)
{
    AWidget->setProperty(HelpContextProperty, ATopic);
}

qint32 ZHelpContext(const QWidget *AWidget)
{
    // Each level checks its own property before its class; the first match wins, so a property on
    // a child overrides its parent's class topic.
    for (const QWidget *w = AWidget; w; w = w->parentWidget()) {
        const QVariant topic = w->property(HelpContextProperty);
        if (topic.isValid())
            return topic.toInt();
        const auto byClass = WindowTopics().constFind(QByteArray(w->metaObject()->className()));
        if (byClass != WindowTopics().constEnd())
            return *byClass;
    }
    return htContents;
}

void ZSetWindowHelpTopics(const QHash<QByteArray, qint32> &ATopics)
{
    // Replaces the whole table rather than merging into it.
    WindowTopics() = ATopics;
}

bool TZHelpKey::eventFilter(QObject *watched, QEvent *event)
{
    // The key reaches the window first and then the widget with the focus,
    // whose topic is the one wanted.
    auto *widget = qobject_cast<QWidget *>(watched);
    // Only F1 with no modifier keys is taken; Shift+F1 and the like pass on.
    if (widget && event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_F1
        && static_cast<QKeyEvent *>(event)->modifiers() == Qt::NoModifier) {
        ZShowHelp(ZHelpContext(widget));
        // Consumed so that the parent windows, which see the key first, do not open help a second
        // time.
        return true;
    }
    return QObject::eventFilter(watched, event);
}
