#pragma once
// Routines over combo boxes, dataset fields and rows, lists of codes and
// the small texts the editors show.
#include "session/TZCDSInfo.h"
#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>

class IAppServer;
class TField;
class TZComboBox;
class TZSVoc;
class TZSession;

int ZCB_IndexOfCode(const TZComboBox *AComboBox, qint32 ACode);
// No caller in this program; kept as part of the unit's named interface.
int ZCB_IndexOfFieldValue(const TZComboBox *AComboBox, const TField *AField);
qint32 ZCB_GetCode(const TZComboBox *AComboBox);
QString ZSVocTextOfCode(const TZSVoc *ASVoc, qint32 ACode);
QString ZFieldSDateToStr(const QString &AFormat, const TField *AField);
QString ZGetRegInfoMark(qint32 ARegInfo);
// The letter of the sex by the session's fixed sex codes.
QString ZGetSexLetter(const TZSession &ASession, qint32 ASex);
// Insurance-certificate number: the 11 digits of "ddd-ddd-ddd-dd"; a text
// with no digit positions filled gives the empty text.
QString ZInsNumFromText(const QString &AText);
QString ZInsNumToText(const QString &ADigits, bool AIsEmptyForNone);
// No caller in this program; kept as part of the unit's named interface.
void ZAddAnsiText(QByteArray &AText, const QString &AAdd, const QString &AAdd2 = QString());
void ZBindProvider(TClientDataSet *AClientDataSet, IAppServer *AConnection, const QString &AProviderName);
// No caller in this program; these are kept as part of the unit's named interface.
void ZSetFilter(TClientDataSet *AClientDataSet, const QString &AFilter);
void ZSetFilterInfo(TZFilterInfo &AFilterInfo, const QString &AFilter, bool AFiltered);
// The largest value of the column over the rows the find operations reach
// (the filter text), at least 0; nulls are skipped.
qint32 ZMaxFieldValue(TClientDataSet *AClientDataSet, const QString &AFieldName);
// Whether a row with the key values exists; the cursor stays where it was.
bool ZRecordExists(TClientDataSet *AClientDataSet, const QString &AKeyFields, const QVariant &AKeyValues);
// No caller in this program; kept as part of the unit's named interface.
void ZGetEncryptedDelta(TZClientDataSet *AClientDataSet, QVariant &ADelta);

bool ZIsEqualLists(const QList<qint32> &AList1, const QList<qint32> &AList2);
qint32 ZDeleteFound(TClientDataSet *AClientDataSet);
void ZDeleteDetails(TClientDataSet *AMaster, TClientDataSet *ADetail, const QString &AMasterField,
                    const QString &APrefix, const QString &ADetailField);
