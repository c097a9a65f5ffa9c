#pragma once
// The list of patients whose identification data look like those being
// entered: "Ok" keeps the data as typed, "Есть" (adding only) takes the
// chosen patient instead, "Отмена" goes back to the editor.
#include "foundation/ZEditModes.h"
#include "platform/core/Controls.h"
#include <QDialog>

class QPushButton;
class TClientDataSet;
class TDBGrid;
class TDataSetTableModel;

class TfrmId_Check : public QDialog
{
    Q_OBJECT
public:
    // The modal result of "Есть".
    static constexpr TModalResult mrTake = mrYes;

    TfrmId_Check(TClientDataSet *ACDS_ID_Check, QWidget *parent = nullptr);

    // mdEDIT or mdADD; "Есть" only when adding.
    void Load(TZMode AMode);
    TModalResult ShowModal();

    TDBGrid *DBGrid_Check;
    QPushButton *BitBtn_Ok;
    QPushButton *BitBtn_Take;
    QPushButton *BitBtn_Cancel;

public slots:
    // Esc and the close box count as "Ok".
    void reject() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void LayoutColumns();

    TDataSetTableModel *FModel;
    TZMode FMode = mdNONE;
};
