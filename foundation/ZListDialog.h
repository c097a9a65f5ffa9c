#pragma once
// A small choice window: a list above the "Ok" and "Отмена" buttons.
class QDialog;
class QListWidget;

// Lays the list and the buttons out on the dialog and shows it modally;
// True when the user confirmed.
bool ZExecListDialog(QDialog &ADialog, QListWidget *AList);
