#pragma once
// The form in which a vocabulary tree string is kept on the server: every
// byte is shifted by an amount that depends on its position, the length is
// kept. The client and the stand-in server both go through these two
// routines, so this unit stays free of widgets.
#include <QByteArray>

QByteArray ZVocDataToStoredForm(const QByteArray &treeString);
QByteArray ZVocDataFromStoredForm(const QByteArray &storedForm);
