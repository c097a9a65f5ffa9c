#pragma once
// Key filters of edit controls; a False result drops the key.
#include <QChar>
#include <QString>

class QWidget;

bool ZKeyPress_Float(const QString &AText, QChar &AKey);
bool ZKeyPress_Integer(const QString &AText, QChar &AKey);
bool ZKeyPress_Digits(QChar &AKey);
void ZKeyPress_Roman(QChar &AKey);
// False for Esc or Enter without modifiers while the list of the active
// combo box is dropped down: the key belongs to the list.
bool ZIsFormKey(QWidget *AActiveControl, int AKey, Qt::KeyboardModifiers AShift);
