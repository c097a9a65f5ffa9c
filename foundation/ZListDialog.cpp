#include "foundation/ZListDialog.h"
#include <QDialog>
#include <QDialogButtonBox>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

bool ZExecListDialog(QDialog &ADialog, QListWidget *AList)
{
    auto *buttons = new QDialogButtonBox(&ADialog);
    buttons->addButton(QStringLiteral("Ok"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &ADialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &ADialog, &QDialog::reject);
    auto *layout = new QVBoxLayout(&ADialog);
    layout->addWidget(AList);
    layout->addWidget(buttons);
    return ADialog.exec() == QDialog::Accepted;
}
