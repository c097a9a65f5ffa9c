#pragma once
// The new-password dialog: the password typed twice; a confirmed password
// goes into the receiving edit, which then becomes visible, or, without
// one, is kept for Password() alone, so that no window shows it.
#include <QDialog>
#include <QString>

class QLineEdit;
class QPushButton;

class TfrmNewPW : public QDialog
{
    Q_OBJECT
public:
    static constexpr int MaxPasswordLength = 32;

    explicit TfrmNewPW(QWidget *parent = nullptr);

    void Load(QLineEdit *AReceiveEdit);
    // "Ок": checks the two edits; True when the password was handed over.
    bool ZOk();
    // The password confirmed by the last "Ок" since Load; empty before.
    QString Password() const { return FPassword; }

    QLineEdit *Edit_Password = nullptr;
    QLineEdit *Edit_Confirm = nullptr;
    QPushButton *BitBtn_Ok = nullptr;
    QPushButton *BitBtn_Cancel = nullptr;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QLineEdit *ReceiveEdit = nullptr;
    QString FPassword;
};
