#pragma once
// The stored layouts of the analytic tables: the cross-table templates
// ("ШАБЛОНЫ АНАЛИТИЧЕСКИХ КРОСС-ТАБЛИЦ"), each kept under the field-list
// template it was made for, with its layout held by the server.
#include "platform/core/TZResult.h"
#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

class TfrmID_RU;
class TZRefUserExtWithData;
class TZRefUsers;

// What the analytic-table window needs of the templates and of the field
// choice it was opened with.
struct TZOLAP_LayoutStore
{
    TZRefUserExtWithData *Templates = nullptr;
    TfrmID_RU *ItemEditor = nullptr;
    // The field-list template the field choice loaded (0: none) and its name.
    std::function<qint32()> TmpCD;
    std::function<QString()> TmpName;
    // A stored field choice fits the current rate type and fields.
    std::function<bool(const QByteArray &)> Compatible;
    // The current field choice in its stored form.
    std::function<QByteArray()> Selection;
};

// The session's reference of the cross-table templates; null before the
// start-up loader made it.
TZRefUserExtWithData *ZCrossTableTemplates(const TZRefUsers &ARefUsers);

// The layout stored for a template, or none when there is no template for
// the loaded field list or its field choice does not fit the current one.
using TZStoredLayout = std::optional<QByteArray>;

// The layout of a cross-table row: its field choice must fit the current
// one before the server is asked, whose refusal carries its text for the
// user's information.
TZValueResult<TZStoredLayout> ZFetchLayout(const TZOLAP_LayoutStore &AStore, qint32 ACD, const QByteArray &ADataVL);

// The layout kept for the field-list template the field choice loaded:
// the first cross-table row made for it. Opens the templates and closes
// them again in every case.
TZValueResult<TZStoredLayout> ZFetchStoredLayout(const TZOLAP_LayoutStore &AStore);
