/*
 * Maps codes to combo-box items and texts, formats insurance numbers and marks, and works over
 * client datasets. The dataset work covers binding providers, finding maxima, locating rows and
 * deleting filtered detail rows. The dataset routines walk rows with FindFirst/FindNext over what
 * the current filter lets through.
 */
#include "session/ZDataProc.h"
#include "foundation/TZComboBox.h"
#include "foundation/TZSVoc.h"
#include "platform/core/AnsiText.h"
#include "platform/core/ScopeGuard.h"
#include "session/TZSession.h"
#include "session/ZCommProc.h"
#include <algorithm>

int ZCB_IndexOfCode(const TZComboBox *AComboBox, qint32 ACode)
{
    return AComboBox->ZIndexOfObject(ACode);
}

int ZCB_IndexOfFieldValue(const TZComboBox *AComboBox, const TField *AField)
{
    return AField->IsNull() ? -1 : ZCB_IndexOfCode(AComboBox, AField->AsInteger());
}

qint32 ZCB_GetCode(const TZComboBox *AComboBox)
{
    // Returns -1 when the current item carries no code.
    return AComboBox->ZItemObject().value_or(-1);
}

QString ZSVocTextOfCode(const TZSVoc *ASVoc, qint32 ACode)
{
    return ASVoc->GetItemCaption_(ACode);
}

QString ZFieldSDateToStr(const QString &AFormat, const TField *AField)
{
    return AField->IsNull() ? QString() : ZSDateToText(AFormat, ZFieldAsSDate(AField));
}

QString ZGetRegInfoMark(qint32 ARegInfo)
{
    switch (ARegInfo) {
    case 1:
        return QStringLiteral("#");
    case 2:
        return QStringLiteral("-");
    default:
        return QString();
    }
}

QString ZGetSexLetter(const TZSession &ASession, qint32 ASex)
{
    // A negative code returns empty before any comparison, so a negative session code never
    // matches. Codes are tested in the order male, female, unknown.
    if (ASex < 0)
        return QString();
    if (ASex == ASession.CD_Sex_Male)
        return QStringLiteral("М");
    if (ASex == ASession.CD_Sex_Female)
        return QStringLiteral("Ж");
    if (ASex == ASession.CD_Sex_Unknown)
        return QStringLiteral("Н");
    return QString();
}

QString ZInsNumFromText(const QString &AText)
{
    // Skips the separators at positions 3, 7 and 11: "123-456-789-01" gives "12345678901".
    const QString digits = AText.mid(0, 3) + AText.mid(4, 3) + AText.mid(8, 3) + AText.mid(12, 2);
    // The blank mask of an unfilled field is no number.
    return digits.trimmed().isEmpty() ? QString() : digits;
}

QString ZInsNumToText(const QString &ADigits, bool AIsEmptyForNone)
{
    if (ADigits.isEmpty() && AIsEmptyForNone)
        return QString();
    // Pads or cuts to 11 characters, so "12345" becomes "123-45 -   -  ". An empty text without
    // AIsEmptyForNone gives the blank mask.
    const QString d = ADigits.leftJustified(11, QLatin1Char(' '), true);
    const QChar dash = QLatin1Char('-');
    return d.mid(0, 3) + dash + d.mid(3, 3) + dash + d.mid(6, 3) + dash + d.mid(9, 2);
}

void ZAddAnsiText(QByteArray &AText, const QString &AAdd, const QString &AAdd2)
{
    AText += AnsiFromUnicode(AAdd);
    if (!AAdd2.isEmpty())
        AText += AnsiFromUnicode(AAdd2);
}

void ZBindProvider(TClientDataSet *AClientDataSet, IAppServer *AConnection, const QString &AProviderName)
{
    // A null dataset is ignored; the connection is passed on as given.
    if (!AClientDataSet)
        return;
    AClientDataSet->SetRemoteServer(AConnection);
    AClientDataSet->SetProviderName(AProviderName);
}

void ZSetFilter(TClientDataSet *AClientDataSet, const QString &AFilter)
{
    AClientDataSet->SetFilter(AFilter);
}

void ZSetFilterInfo(TZFilterInfo &AFilterInfo, const QString &AFilter, bool AFiltered)
{
    AFilterInfo.Filter = AFilter;
    AFilterInfo.Filtered = AFiltered;
}

qint32 ZMaxFieldValue(TClientDataSet *AClientDataSet, const QString &AFieldName)
{
    // An empty name returns 0 without looking up a field.
    if (AFieldName.isEmpty())
        return 0;
    const TField *field = AClientDataSet->FieldByName(AFieldName);
    qint32 maxValue = 0;
    for (bool found = AClientDataSet->FindFirst(); found; found = AClientDataSet->FindNext())
        if (!field->IsNull())
            maxValue = qMax(maxValue, field->AsInteger());
    return maxValue;
}

bool ZRecordExists(TClientDataSet *AClientDataSet, const QString &AKeyFields, const QVariant &AKeyValues)
{
    // An empty dataset answers false without a Locate.
    if (AClientDataSet->IsEmpty())
        return false;
    // The bookmark is taken before Locate moves the cursor to the match, and it is restored only
    // after a match.
    const TBookmark former = AClientDataSet->GetBookmark();
    const bool found = AClientDataSet->Locate(AKeyFields, AKeyValues);
    if (found)
        AClientDataSet->GotoBookmark(former);
    return found;
}

void ZGetEncryptedDelta(TZClientDataSet *AClientDataSet, QVariant &ADelta)
{
    ADelta = ZGetEncryptedDelta_CDS(AClientDataSet);
}

bool ZIsEqualLists(const QList<qint32> &AList1, const QList<qint32> &AList2)
{
    // Compares as multisets through sorted copies: {1,2,2} equals {2,2,1} but not {1,1,2}. The
    // size test avoids sorting lists that cannot match.
    if (AList1.size() != AList2.size())
        return false;
    QList<qint32> first = AList1;
    QList<qint32> second = AList2;
    std::sort(first.begin(), first.end());
    std::sort(second.begin(), second.end());
    return first == second;
}

qint32 ZDeleteFound(TClientDataSet *AClientDataSet)
{
    qint32 count = 0;
    // Each pass restarts at the first found row, since Delete moves the cursor. The loop ends when
    // the find reaches no row, and the count is the number of rows deleted.
    while (AClientDataSet->FindFirst()) {
        AClientDataSet->Delete();
        ++count;
    }
    return count;
}

void ZDeleteDetails(TClientDataSet *AMaster, TClientDataSet *ADetail, const QString &AMasterField,
                    const QString &APrefix, const QString &ADetailField)
{
    const TField *masterField = AMaster->FieldByName(AMasterField);
    // Prefix "Kind=1", field "PatCD" and key 42 give the filter "Kind=1 AND (PatCD=42)"; an empty
    // prefix gives "(PatCD=42)".
    const QString prefix = APrefix.isEmpty() ? QString() : APrefix + QStringLiteral(" AND ");
    // The guard clears the detail filter when the function leaves, raised exceptions included.
    const auto unfilter = ZFinally([ADetail] { ADetail->SetFilter(QString()); });
    for (bool found = AMaster->FindFirst(); found; found = AMaster->FindNext()) {
        // A row without a key has no details.
        if (masterField->IsNull())
            continue;
        ADetail->SetFilter(QStringLiteral("%1(%2=%3)").arg(prefix, ADetailField).arg(masterField->AsInteger()));
        ZDeleteFound(ADetail);
    }
}
