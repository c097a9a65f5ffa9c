#pragma once
// The user's own options on the server: the change of the options row and a
// new password, saved between the server's user-data bracket.
#include "platform/core/TZResult.h"
#include <QString>
#include <QVariant>
#include <functional>

class TZSession;

// Sends the user's own options change (the encrypted change packet ADelta
// makes, or none) and a new password (or none) to the server; a refusal
// carries why the save failed.
TZResult ZUserOpt_Save(const TZSession &ASession, const std::function<QVariant()> &ADelta, const QString &APassword);
