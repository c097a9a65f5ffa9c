/*
 * Feeds the report library one line per dataset record. The constructor binds the dataset to its
 * provider and orders it by UFIO, RepInitialize caches its fields and rewinds it, and each
 * QuickRepNeedData call copies the current record's texts and moves the cursor on. Prepare is a
 * separate static step that has the server compute the rows before the dataset is opened.
 */
#include "queries_reports/TZRep_OW.h"
#include "codec/ZSystem.h"
#include "platform/dataset/ClientDataSet.h"
#include "session/IVmServer6JDDisp.h"
#include "session/ZDataProc.h"

TZRep_OW::TZRep_OW(SDate ABegSDate, IAppServer *ARemoteServer, TClientDataSet *ACDS_OW, SDate AEndSDate)
    : FBegSDate(ABegSDate), FEndSDate(AEndSDate), FCDS_OW(ACDS_OW)
{
    ZBindProvider(FCDS_OW, ARemoteServer, QStringLiteral("DSP_OW"));
    FCDS_OW->SetIndexFieldNames(QStringLiteral("UFIO"));
}

void TZRep_OW::LoadTitle()
{
    FQROBJ->LastCol = 10;
    FQROBJ->QRLabel_Form_Caption = QStringLiteral("Ввод данных");
    FQROBJ->QRLabel_Title_Caption = QStringLiteral("ВВОД ДАННЫХ");
    FQROBJ->QRLabel_Period_Data = ZSDateToText(QStringLiteral("dd.mm.yy"), FBegSDate) + QStringLiteral(" - ")
                                  + ZSDateToText(QStringLiteral("dd.mm.yy"), FEndSDate);
}

void TZRep_OW::Load_Fields()
{
    FFields[1] = FCDS_OW->FieldByName(QStringLiteral("UFIO"));
    // Columns 2 to 12 read fields Count_A through Count_K: i runs from 0 to 10, so 'A' + i ends at
    // 'K'.
    for (int i = 0; i < 11; ++i)
        FFields[2 + i] = FCDS_OW->FieldByName(QStringLiteral("Count_") + QChar(u'A' + i));
    FFields[13] = FCDS_OW->FieldByName(QStringLiteral("ZInall"));
}

void TZRep_OW::RepInitialize()
{
    Load_Fields();
    FCDS_OW->First();
    FCurrRecNo = 1;
}

void TZRep_OW::QuickRepNeedData(bool &MoreData, bool &QRBand_T_Enabled, bool &QRBand_S_Enabled, bool &,
                                qint32 &LineCount)
{
    MoreData = !FCDS_OW->Eof();
    if (!MoreData)
        return;
    // RepInitialize sets FCurrRecNo to 1, so only the first call enables the title band.
    QRBand_T_Enabled = FCurrRecNo == 1;
    ++FCurrRecNo;
    LineCount = 1;
    for (int i = 1; i <= TZQROBJ_OW::ColCount; ++i)
        FQROBJ->QRLabel_D_Data[i] = FFields[i]->AsString();
    // Moving on before the Eof test makes the summary band come with the last record rather than
    // with an extra empty call.
    FCDS_OW->Next();
    QRBand_S_Enabled = FCDS_OW->Eof();
}

TZResult TZRep_OW::Prepare(IAppServer *AServer, SDate ABegSDate, SDate AEndSDate, const QVariant &AUsers)
{
    if (!AServer)
        throw EZRuntimeError(QStringLiteral("Нет соединения с сервером!"));
    // Both dates go to the server as 16-bit integers, and the user selection is passed as given.
    QVariantList args{QVariant::fromValue(qint16(ABegSDate)), QVariant::fromValue(qint16(AEndSDate)), AUsers};
    return IVmServer6JDDisp(AServer).Run(ZDisp::Rep_OW_Calc, args, QString());
}
