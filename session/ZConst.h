#pragma once
// Constants shared across the program.
#include <QString>

inline const QString ZDigits = QStringLiteral("0123456789");
inline const QString ZDigitsComma = QStringLiteral("0123456789,");
inline const QString ZDigitsSlash = QStringLiteral("0123456789/");
inline const QString ZCyrillicUpper = QStringLiteral("АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ");
inline const QString ZLatinUpper = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
inline const QString ZRomanDigits = QStringLiteral("IVXLC");

// The base fonts and their size at 96 pixels per inch.
inline const QString ZBaseFontName = QStringLiteral("MS Sans Serif");
inline const QString ZBaseFontName_Arial = QStringLiteral("Arial");
constexpr int ZBaseFontSize = 11;
constexpr int ZBaseFontHeight = -15;

// Numbers of 24 bits: registration and card numbers.
constexpr qint32 ZNumberLimit = 16777216;
inline const QString ZNumberLimitText = QStringLiteral("16777215");

// The null dates as texts.
inline const QString ZNullSDateText = QStringLiteral("-32767");
inline const QString ZNullSDateText2 = QStringLiteral("-32768");

inline const QString ZNumberFormat = QStringLiteral("0.###");
inline const QString ZMsgWrongField = QStringLiteral("Неверно заполнена графа ");

// The server's default temporary folder.
inline const QString ZServerTempDir = QStringLiteral("C:\\Program Files\\Velmora6JB\\Server\\TEMP\\");
