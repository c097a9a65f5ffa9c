#pragma once
// The analytic tables (kind 5) and the query list with field choice
// (kind 8) as the query-list form runs them: the field and rate choice of
// each kind, kept between runs, and the window of the patients the query
// selects.
#include "olap/ZOLAP_Const.h"
#include "platform/core/TZResult.h"
#include "queries_reports/TZQueryListSQL.h"
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>

class IZFieldChoiceWindow;
class QDialog;
class QWidget;
class T_dmOLAP;
class TfrmID_RU;
class TfrmOLAP_FS;
class TZRefUserExtWithData;
class TZSession;
enum class TZFieldQueryRun;
struct TZPatientsServices;
struct TZQueryListTargets;

class TZOLAP_Run
{
public:
    // The choices and the results are shown with AParent hidden; the item
    // editor adds the cross-table templates the tables keep their layouts in.
    // The list's card print is the client's, read from AServices when run.
    TZOLAP_Run(TZSession &ASession, const TZPatientsServices &AServices, QWidget *AParent, T_dmOLAP *ADM,
               TfrmID_RU *AItemEditor = nullptr, TZRefUserExtWithData *ACrossTableTemplates = nullptr);
    ~TZOLAP_Run();
    TZOLAP_Run(const TZOLAP_Run &) = delete;
    TZOLAP_Run &operator=(const TZOLAP_Run &) = delete;

    // Binds the field-choice targets of the query-list form.
    void Bind(TZQueryListTargets &ATargets);

    // The field choice of a kind (5 or 8), built on first use for the
    // logged-in user; nullptr for another kind.
    TfrmOLAP_FS *FieldChoice(quint8 AKind);
    void ChooseFields(quint8 AKind);
    bool HasFields(quint8 AKind) const;
    // The chosen fields' captions for the query's summary.
    QStringList FieldLines(quint8 AKind) const;
    // The table or list over the filter's patients, shown when it has rows;
    // a table's rates count person-years of the dates the rows hold. A
    // failure is refused with its reason. Shows no message itself.
    TZValueResult<TZFieldQueryRun> Run(quint8 AKind, const QByteArray &AFilterSql, const TZSelectionDates &ADates = {});

    // Shows a window modally with the parent hidden (tests play the user).
    std::function<int(QDialog *)> ShowModal;
    // The stored field lists of a field choice ("Шаблоны"); bound by the
    // program.
    std::function<void(TfrmOLAP_FS &AForm)> ShowTemplates;
    // Tells the cross-table templates which table field choice exists
    // (nullptr when it goes), for their "Совместим" column.
    std::function<void(IZFieldChoiceWindow *AWindow)> RegisterChoiceWindow;

private:
    TZValueResult<TZFieldQueryRun> RunTable(const QByteArray &AFilterSql, const TZSelectionDates &ADates);
    TZValueResult<TZFieldQueryRun> RunFieldList(const QByteArray &AFilterSql);
    TZValueResult<TZFieldQueryRun> ShowLoaded(const TZValueResult<TZOLAP_Rows> &ALoaded, QDialog *AForm);
    int Show(QDialog *AForm);

    TZSession &FSession;
    const TZPatientsServices &FServices;
    QWidget *FParent;
    T_dmOLAP *FDM;
    TfrmID_RU *FItemEditor;
    TZRefUserExtWithData *FCrossTableTemplates;
    std::map<quint8, std::unique_ptr<TfrmOLAP_FS>> FFieldChoices;
};
