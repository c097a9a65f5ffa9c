#pragma once
// The territory code asked before a load into the MedStat tables: up to six
// digits, and OK only for a text that is a whole number.
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

class TfrmMedStatParams : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmMedStatParams(QWidget *parent = nullptr);

    // Puts the code into the edit; after OK the caller reads Edit_TerrCd.
    void Load(const QString &ATerrCdAsStr);

    QLabel *Label_TerrCd = nullptr;
    QLineEdit *Edit_TerrCd = nullptr;
    QPushButton *BitBtn_Ok = nullptr;
    QPushButton *BitBtn_Cancel = nullptr;

public slots:
    void accept() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
