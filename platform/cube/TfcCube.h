#pragma once
// The analytic cube over a client dataset: every field of the dataset is a
// cube field with the field's display label as its caption. A caption field
// (a text computed from a code) may name a base field: the cube then groups
// and sorts its members by the base field's value and hands that value to
// formulas, while it shows the caption.
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

class TClientDataSet;

struct TfcCubeField
{
    QString Name;
    QString Caption;
    // The field whose values group and sort this field; empty for none.
    QString BaseField;
};

class TfcCube : public QObject
{
    Q_OBJECT

public:
    explicit TfcCube(QObject *parent = nullptr);
    ~TfcCube() override;

    TClientDataSet *DataSet() const { return FDataSet; }
    void SetDataSet(TClientDataSet *dataSet);

    // Names are compared without regard to letter case, as dataset fields are.
    void SetBaseField(const QString &fieldName, const QString &baseFieldName);
    QString BaseField(const QString &fieldName) const;

    // Takes the fields of the open dataset; raises EDatabaseError when there
    // is no dataset or it is closed.
    void Open();
    void Close();
    bool Active() const { return FActive; }

    // The cube's fields in dataset order; empty while closed.
    const QList<TfcCubeField> &Fields() const { return FFields; }
    const TfcCubeField *FieldByName(const QString &name) const;

private:
    TClientDataSet *FDataSet = nullptr;
    QHash<QString, QString> FBaseFields; // lower-case name -> base field
    QList<TfcCubeField> FFields;
    bool FActive = false;
};
