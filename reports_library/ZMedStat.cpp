/*
 * Writes a statistical form's rows into a MedStat dBASE table. ZLoadToMedStat asks for the
 * territory and the file, then opens a TZMedStatTable, which selects the records of the year,
 * territory and form. It then walks the load's rows and writes each value into the located record.
 * Errors raised as Exception end as a refusal that names the cause, and the table is closed when
 * it leaves scope on every path.
 */
#include "reports_library/ZMedStat.h"
#include "codec/ZSystem.h"
#include "foundation/ZWaitCursor.h"
#include "foundation/ZWinUtils.h"
#include "platform/core/WriteObstacle.h"
#include "reports_library/DLLF_EXP.h"
#include "reports_library/MedStatParams.h"
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <shapefil.h>

namespace {

// A function-local static holds the replaceable prompt. While it is empty, AskUser falls back to
// the dialogs.
TZMedStatPrompt &Prompt()
{
    static TZMedStatPrompt prompt;
    return prompt;
}

bool AskUser(QString &ATerrCd, QString &AFileName)
{
    if (Prompt())
        return Prompt()(ATerrCd, AFileName);
    // The dialog starts with the supplied territory code. A cancel there or in the file dialog
    // returns false.
    TfrmMedStatParams dialog(ZAppHandle());
    dialog.Load(ATerrCd);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    ATerrCd = dialog.Edit_TerrCd->text();
    return ZOpenFileDialog(QStringLiteral("Укажите расположение dbf-файла программы Медстат для выгрузки данных"),
                           QStringLiteral("Файлы (*.dbf)|*.dbf"), QString(), AFileName);
}

DBFHandle Dbf(void *AHandle)
{
    return static_cast<DBFHandle>(AHandle);
}

bool IsNumericField(DBFHandle ADbf, int AField)
{
    // Only integer and double fields count as numeric; every other field type compares as text.
    const DBFFieldType type = DBFGetFieldInfo(ADbf, AField, nullptr, nullptr, nullptr);
    return type == FTInteger || type == FTDouble;
}

} // namespace

TZMedStatPrompt ZSetMedStatPrompt(TZMedStatPrompt APrompt)
{
    return std::exchange(Prompt(), std::move(APrompt));
}

TZMedStatTable::TZMedStatTable(const QString &AFileName, const QString &AYear, const QString &ATerrCd,
                               const QString &AFormCode)
{
    FDbf = DBFOpen(QFile::encodeName(AFileName).constData(), "r+b");
    if (!FDbf)
        throw Exception(ZWithWriteObstacle(QStringLiteral("Не удалось открыть таблицу %1").arg(AFileName), AFileName));
    // FKeys[k] holds the index of field A(k+1). A3 may be missing, but every other key field is
    // required.
    for (int k = 0; k < 6; ++k) {
        FKeys[k] = DBFGetFieldIndex(Dbf(FDbf), QStringLiteral("A%1").arg(k + 1).toLatin1().constData());
        if (FKeys[k] < 0 && k != 2) {
            // The handle is closed here because a constructor that throws never runs the
            // destructor.
            DBFClose(Dbf(FDbf));
            FDbf = nullptr;
            throw Exception(QStringLiteral("В таблице %1 нет поля A%2").arg(AFileName).arg(k + 1));
        }
    }
    // Deleted records are skipped. Only records whose A1, A2 and A4 equal the given year,
    // territory and form are kept.
    for (int r = 0; r < DBFGetRecordCount(Dbf(FDbf)); ++r)
        if (!DBFIsRecordDeleted(Dbf(FDbf), r) && FieldEquals(r, FKeys[0], AYear) && FieldEquals(r, FKeys[1], ATerrCd)
            && FieldEquals(r, FKeys[3], AFormCode))
            FRecords.append(r);
}

TZMedStatTable::~TZMedStatTable()
{
    if (FDbf)
        DBFClose(Dbf(FDbf));
}

// Texts compare trimmed and case-sensitive; numeric fields by their value.
bool TZMedStatTable::FieldEquals(int ARecord, int AField, const QString &AValue) const
{
    const QString stored = QString::fromLatin1(DBFReadStringAttribute(Dbf(FDbf), ARecord, AField)).trimmed();
    if (!IsNumericField(Dbf(FDbf), AField))
        return stored == AValue;
    bool okStored = false;
    bool okValue = false;
    // A numeric field matches by value, so a stored 24.0 equals 24. If either side is empty or
    // cannot be parsed, it never matches.
    const double a = stored.toDouble(&okStored);
    const double b = AValue.toDouble(&okValue);
    return okStored && okValue && a == b;
}

int TZMedStatTable::Locate(const QString &ATable, const QString &ARow) const
{
    for (int r : FRecords)
        if (FieldEquals(r, FKeys[4], ATable) && FieldEquals(r, FKeys[5], ARow))
            return r;
    return -1;
}

void TZMedStatTable::SetValue(int ARecord, int AFieldIndex, const QString &AText, bool AAsInteger)
{
    if (AFieldIndex < 0 || AFieldIndex >= DBFGetFieldCount(Dbf(FDbf)))
        throw Exception(QStringLiteral("В таблице нет поля с номером %1").arg(AFieldIndex));
    bool ok = true;
    // An integer must parse as a whole 64-bit number after trimming, so 12.5 or an empty text is
    // rejected.
    const qint64 number = AAsInteger ? AText.trimmed().toLongLong(&ok) : 0;
    if (!ok)
        throw Exception(QStringLiteral("'%1' is not a valid integer value").arg(AText));
    int written = 0;
    if (AAsInteger && IsNumericField(Dbf(FDbf), AFieldIndex)) {
        written = DBFWriteDoubleAttribute(Dbf(FDbf), ARecord, AFieldIndex, double(number));
    } else if (!AAsInteger && IsNumericField(Dbf(FDbf), AFieldIndex)) {
        const double value = AText.trimmed().isEmpty() ? 0 : AText.trimmed().toDouble(&ok);
        if (!ok)
            throw Exception(QStringLiteral("'%1' is not a valid number").arg(AText));
        written = DBFWriteDoubleAttribute(Dbf(FDbf), ARecord, AFieldIndex, value);
    } else {
        // A text field gets the integer in canonical form, so " 007" is written as 7.
        const QByteArray text = (AAsInteger ? QString::number(number) : AText).toLocal8Bit();
        written = DBFWriteStringAttribute(Dbf(FDbf), ARecord, AFieldIndex, text.constData());
    }
    // A zero result from the shapelib write is reported as the value not fitting the field.
    if (!written)
        throw Exception(QStringLiteral("Значение '%1' не помещается в поле %2").arg(AText).arg(AFieldIndex));
}

TZResult ZLoadToMedStat(const TZMedStatLoad &ALoad)
{
    qint32 year = 0;
    QString terrCd;
    ALoad.GetSuppInfo(year, terrCd);
    if (terrCd.size() != 4)
        return TZResult::Refused(QStringLiteral("Не определен код территории"));
    // Two digits for this century: 2023 gives 23.
    const QString yearText = QString::number(year % 2000);
    QString fileName;
    // A cancel returns the default result, with no message.
    if (!AskUser(terrCd, fileName))
        return {};
    QCoreApplication::processEvents();
    try {
        TZMedStatTable table(fileName, yearText, terrCd, ALoad.FormCode);
        if (table.RecordCount() == 0)
            return TZResult::Refused(QStringLiteral("Не найдены данные в таблице ")
                                     + QFileInfo(fileName).absoluteFilePath());
        TZResult refusal;
        bool complete = false;
        {
            const TZWaitCursor cursor;
            // Restart rewinds the report object's rows so that the walk starts from the first row.
            ALoad.Restart();
            complete =
                ALoad.Rows([&](const QString &ATable, const QString &ARowNumber, const QList<TZMedStatValue> &AValues) {
                    // Row numbers are stored with a leading zero, so form row 12 is looked up as
                    // 012.
                    const QString row = QStringLiteral("0") + ARowNumber;
                    const int record = table.Locate(ATable, row);
                    if (record < 0) {
                        refusal = TZResult::Refused(QStringLiteral("Не найдена строка данных с номером ") + row
                                                    + QStringLiteral(" таблицы ") + ATable);
                        return false;
                    }
                    for (const TZMedStatValue &value : AValues)
                        table.SetValue(record, 4 + value.Column, value.Text, value.AsInteger);
                    return true;
                });
        }
        // A missing row stops the walk, and the rows written before it stay written.
        if (!complete)
            return refusal;
        return TZResult::Notice(QStringLiteral("Данные загружены в таблицу ") + QFileInfo(fileName).fileName());
    } catch (const Exception &error) {
        QString text = QStringLiteral("Ошибка при загрузке данных в таблицу программы Медстат");
        // The cause follows on a new line when the exception carries a message.
        if (!error.Message().isEmpty())
            text += QStringLiteral("\r\n") + error.Message();
        return TZResult::Refused(text);
    }
}
