#pragma once
// The program's help: a guide in HTML in the help folder, in the subfolder
// named after the help file ("Help/VmHelp6JD/index.html" for the help file
// "VmHelp6JD"), one page (or a section of a page) per help topic. Windows
// carry their topic as their help context; F1 and the help buttons open the
// page of that topic in the program's help window (ZHelpWindow.h).
#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <QUrl>

class QWidget;

// The help topics of the program's windows.
enum TZHelpTopic : qint32 {
    htContents = 0,
    htLogin = 1,
    htLaboratories = 8,
    htAreas = 9,
    htSubAreas = 10,
    htPolicyCompanies = 11,
    htObservers = 12,
    htMedOrgs = 13,
    htSurgeons = 14,
    htSendOrgs = 15,
    htSections = 16,
    htPrepSupp = 17,
    htLocDB = 18,
    htTreatingDoctors = 19,
    htCard = 20,
    htIdentification = 21,
    htDiagnosis = 22,
    htOperation = 23,
    htRadiation = 24,
    htDrugTherapy = 25,
    htObservation = 26,
    htHospitalisation = 27,
    htPathomorphology = 28,
    htExtract = 29,
    htPatients = 30,
    htSearch = 31,
    htDuplicates = 32,
    htVocabularies = 40,
    htQueryLists = 50,
    htPrepDrugs = 51,
    htAnalyticTables = 52,
    htDataEntry = 53,
    htReportDialog = 54,
    htAnalyticBlocks = 55,
    htPrepPatients = 56,
    htQueryListFields = 57,
    htUsers = 60,
    htUserState = 61,
    htOptions = 62,
    htSystem = 63,
    htPopulation = 64,
    htAbout = 65,
    htMain = 66,
    htQueryTemplates = 71,
    htFieldChoice = 102,
};

// The guide's folder: the help folder joined with the help file's name.
QString ZHelpFolder();
// The page of a topic, "page.html" or "page.html#section"; the contents
// page for a topic the guide does not know.
QString ZHelpPageName(qint32 ATopic);
// Every topic the guide has a page for.
QList<qint32> ZHelpTopics();
// The full address of a topic's page in a guide's folder (the program's
// own by default).
QUrl ZHelpUrl(qint32 ATopic, const QString &AFolder = ZHelpFolder());

// The help topic of a window (a dynamic property, so that every form can
// carry one); a widget without one takes its nearest parent's, or the topic
// of its parent's class (ZSetWindowHelpTopics).
void ZSetHelpContext(QWidget *AWidget, qint32 ATopic);
qint32 ZHelpContext(const QWidget *AWidget);
// The topics of the program's window classes by class name, given by the
// start-up loader.
void ZSetWindowHelpTopics(const QHash<QByteArray, qint32> &ATopics);

// F1 anywhere in the program opens the help of the window that has the
// focus (the contents where no window has a topic), through the installed
// help routine as the help buttons do.
class TZHelpKey : public QObject
{
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override;
};
