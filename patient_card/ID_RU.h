#pragma once
// The item editor of the user references: one row's name, code and type or
// datum, with the duplicate checks, the new row's code and the audit stamps.
// Its changes stay pending in the reference's dataset.
#include "foundation/CommDX.h"
#include "foundation/TZFRoot.h"
#include "foundation/ZDataSetFields.h"
#include "foundation/ZEditModes.h"
#include "patient_card/ZFieldBindings.h"
#include <QByteArray>
#include <functional>

class QLabel;
class QLineEdit;
class QFrame;
class TZComboBox;
class TField;
class TZRefUser;

// The kinds of reference that the editors tell apart.
enum TZRefUserKind { rukPlain, rukExt, rukWithInfo, rukZRef, rukTemplate };
TZRefUserKind ZRefUserKind(const TZRefUser &ARefUser);

class TZSession;

class TfrmID_RU : public TZFRoot_
{
    Q_OBJECT
public:
    explicit TfrmID_RU(TZSession &ASession, QWidget *parent = nullptr);

    // Prepares the editor for mdVIEW, mdEDIT or mdADD on the current row of
    // the reference's dataset; the caller then shows it modally.
    using TZFRoot_::Load;
    void Load(TZMode AMode, TZRefUser *AZRefUser);
    // The contents of a stored template row being added (a formula with its
    // SQL, a field list, a table layout): set by the list that adds it.
    std::function<QByteArray(TZRefUser &)> NewTemplateData;
    // A new cross-table template: the field-list template it belongs to
    // (its SuppInfo) and the table layout kept with it on the server.
    std::function<qint32()> NewTemplateSuppInfo;
    std::function<QByteArray()> NewTemplateLayout;
    // The server's date of the calling window, stamped into the audit columns.
    void SetNowSDate(SDate ANowSDate) { FNowSDate = ANowSDate; }
    // The code of the row saved last (0: none since the caller reset it).
    qint32 ZLastModifiedCD = 0;

    void ZLoadData() override;
    void ZSaveData() override;
    bool ZValidate() override;
    bool ZInsertNew() override;
    int ZAskSave() override;
    bool ZCanClose() override;

    QFrame *Panel_D_Data;
    QLabel *Label_Name;
    QLineEdit *Edit_Name;
    QLabel *Label_ID;
    QLineEdit *Edit_ID;
    QLabel *Label_Data;
    TZComboBox *ZComboBox_Data;
    QFrame *Panel_D_Info;
    QLabel *Label_Formula;
    QLineEdit *Edit_Formula;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void BindFields();
    TField *DataField() const;
    void SaveCrossTable();
    void ZComboBox_DataChange();
    bool IsChanged() const;
    bool IsDuplicate(const QString &AFieldName, const QString &AValue) const;
    void SetEditable();
    void ProposeCode();
    int FittedWidth();

    qint16 FZData = -1;
    // The row's columns and their controls, set for each load.
    QList<TZFieldBinding> FBindings;
    TZSession &FSession;
    TZRefUser *FZRU = nullptr;
    QString FItem_Name;
    QString FItem_ID;
    qint16 FItem_Data = -1;
    qint32 FHeight_Panel_D_Data = 0;
    SDate FNowSDate = ZNullSDate;
};
