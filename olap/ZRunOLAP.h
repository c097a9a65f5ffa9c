#pragma once
// The analytic tables as the query-list form runs them: the field and rate
// choice, kept between runs, and the table of the patients the query
// selects.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>

class QWidget;
class TfrmID_RU;
class TfrmOLAP_FS;

class TZOLAP_Run
{
public:
    // The choice and the table are shown with AParent hidden; the item
    // editor adds the cross-table templates.
    explicit TZOLAP_Run(QWidget *AParent, TfrmID_RU *AItemEditor = nullptr);
    ~TZOLAP_Run();
    TZOLAP_Run(const TZOLAP_Run &) = delete;
    TZOLAP_Run &operator=(const TZOLAP_Run &) = delete;

    void ChooseFields();
    bool HasFields() const;
    // The chosen fields' names for the query's summary.
    QStringList FieldLines() const;
    // The table over the filter's patients, shown when it has rows: 0 shown,
    // 8 nobody selected, 16385 with the error text; shows no message itself.
    qint32 Run(const QByteArray &AFilterSql, QString &AErrorMessage);

private:
    QWidget *FParent;
    TfrmID_RU *FItemEditor;
    std::unique_ptr<TfrmOLAP_FS> FFieldChoice;
};
