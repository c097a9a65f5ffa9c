#pragma once
// The query lists of a session: the query item catalogue over the main
// query tree and the program-wide template it fills, the query-list form,
// and their bindings into the program: the stored templates edited in the
// template editor, the patients list's query lists and template
// references, and the main menu's query list with field choice. Built by
// the start-up loader once the vocabularies and references are loaded.
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class QWidget;
class TZCheckedVocTree;
class IZID_QT_Editor;
class IZVocHost;
class T_dmOLAP;
class TfrmID_RU;
class TfrmQLT;
class TZQLoader;
class TZQueryTmp;
class TZSVoc;
class TZRefUsers;
class TZSession;
class TZVoc_RU_ZRef;
class TZWorkingList;
class TfrmQT_Load;
class TZOLAP_Run;
struct TZPatientsServices;
class TfrmOLAP_FS;
class T_dmRU;

// What the query lists take from the program's resident forms and modules.
struct TZQueryListParts
{
    TfrmQLT *QLT = nullptr;       // the template editor
    IZVocHost *FormVoc = nullptr; // the resident vocabulary forms
    IZVocHost *FormVocSupp = nullptr;
    IZID_QT_Editor *ID_QT = nullptr; // the value editor
    TfrmID_RU *ItemEditor = nullptr; // the reference item editor
    QWidget *MainForm = nullptr;
    T_dmOLAP *dmOLAP = nullptr;
    T_dmRU *dmRU = nullptr; // holds the cross-table templates
    // A hosted tree vocabulary by its component name; raises when none.
    std::function<TZCheckedVocTree &(const char *AName)> VocTree;
};

class TZQueryLists
{
public:
    // Sets the query lists' functions in the client's AServices while it lives.
    TZQueryLists(TZSession &ASession, const TZRefUsers &ARefUsers, TZPatientsServices &AServices,
                 const TZQueryListParts &AParts);
    ~TZQueryLists();
    TZQueryLists(const TZQueryLists &) = delete;
    TZQueryLists &operator=(const TZQueryLists &) = delete;

    TZQueryTmp &QueryTmp() const { return *FQueryTmp; }
    TZQLoader &Loader() const { return *FLoader; }
    TfrmQT_Load &Form() const { return *FForm; }
    TZOLAP_Run &Tables() const { return *FTables; }

    // The form of a kind shown modally over the working list it loads:
    // OK, the query's name and whether patients were loaded.
    bool ShowQueryList(quint8 AKind, TZWorkingList *AWL, QString &ATitle, bool &AIsLoaded);
    // A kind that shows its results itself (the drug reports, the analytic
    // tables, the query list with field choice), from the main menu.
    void ShowQueryForm(quint8 AKind);
    // The editor of the stored templates of a provider; true when the
    // templates were changed.
    bool EditTemplates(const QString &AProvider, QWidget *AParent);

private:
    void LoadCatalogue();
    void BindForm();
    void BindServices();
    void ShowFormulas(quint8 AKind);
    // The stored field lists of a field choice.
    void ShowFieldTemplates(TfrmOLAP_FS &AForm);

    TZSession &FSession;
    const TZRefUsers &FRefUsers;
    TZPatientsServices &FServices; // the client's
    TZQueryListParts C;
    std::unique_ptr<TZQueryTmp> FQueryTmp;
    std::unique_ptr<TZQLoader> FLoader;
    std::unique_ptr<TfrmQT_Load> FForm;
    // The field choices and runs of the analytic tables (kind 5) and
    // of the query list with field choice (kind 8).
    std::unique_ptr<TZOLAP_Run> FTables;
    // Vocabularies the catalogue names that the session does not load yet:
    // the pathomorphology lists and the treating doctors' tree.
    std::vector<std::unique_ptr<TZSVoc>> FIGXVocs;
    std::unique_ptr<TZVoc_RU_ZRef> FZVocObsDoc;
};
