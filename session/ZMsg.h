/*
 * Message texts shared across the program, each built once as an inline constant so every
 * translation unit uses the same QString; some end in a space so that the field or parameter name
 * can be appended.
 */
#pragma once
// Message texts shared across the program.
#include <QString>

inline const QString ZMsgNotFilled = QStringLiteral("Не заполнена графа ");
inline const QString ZMsgNoFindParams = QStringLiteral("Не заданы параметры поиска ");
inline const QString ZMsgNotAllData = QStringLiteral("Введены не все данные!");
inline const QString ZMsgMainLocalRegistry = QStringLiteral("Главная районная велмора");
inline const QString ZMsgReportError = QStringLiteral("Ошибка при формировании отчета!");
inline const QString ZMsgQueryTooLarge =
    QStringLiteral("Невозможно выпольнить данный запрос!\r\nСледует уменьшить количество параметров.");
