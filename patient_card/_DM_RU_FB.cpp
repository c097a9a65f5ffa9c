/*
 * Builds the in-memory tables of the user references, cross-table templates, districts and working
 * periods, and turns their stored codes into display texts. The constructor creates each dataset,
 * declares its fields, adds string calculated fields and attaches a calculation handler; ZDataSet
 * then hands out a dataset by reference kind. The handlers read shared state: the session's small
 * vocabularies, the user references, and the field-choice window when one is set.
 */
#include "patient_card/_DM_RU_FB.h"
#include "foundation/CommDX.h"
#include "foundation/ZDataSetFields.h"
#include "foundation/ZEncryptComp.h"
#include "patient_card/TZRefUsers.h"
#include "platform/core/AnsiText.h"
#include "session/TZSession.h"
#include "session/ZDataProc.h"

namespace {

QVariant Text(const QString &text)
{
    // An empty text becomes a null value, so a calculated field with nothing to show is null
    // rather than an empty string.
    return text.isEmpty() ? QVariant() : QVariant(text);
}

void SetCalc(TClientDataSet *ADataSet, const char *AName, const QString &AText)
{
    ADataSet->FieldByName(QLatin1String(AName))->SetValue(Text(AText));
}

qint32 IntOf(TClientDataSet *ADataSet, const char *AName, qint32 ANull)
{
    TField *field = ADataSet->FieldByName(QLatin1String(AName));
    // ANull stands in for a null field, so callers can pass a value that no stored code takes,
    // such as -1.
    return field->IsNull() ? ANull : field->AsInteger();
}

// The formula text of a formula template (Tp 2), empty for other rows.
void CalcFormula(TClientDataSet *ADataSet)
{
    // Only formula rows (Tp 2) decode DataVL; any other row, or a null Tp read as 0, gets a null
    // Z_DataVL.
    const bool isFormula = IntOf(ADataSet, "Tp", 0) == 2;
    SetCalc(ADataSet, "Z_DataVL",
            isFormula ? UnicodeFromAnsi(ZFormulaOfDataVL(ADataSet->FieldByName(QStringLiteral("DataVL"))->AsBytes()))
                      : QString());
}

void CalcDates(TClientDataSet *ADataSet)
{
    // Each source field feeds the calculated field named with a "Z_" prefix, so BegSDate fills
    // Z_BegSDate; a null date is passed on as ZNullSDate.
    for (const char *name : {"BegSDate", "EndSDate"}) {
        TField *field = ADataSet->FieldByName(QLatin1String(name));
        const SDate date = field->IsNull() ? ZNullSDate : SDate(field->AsInteger());
        // The "dd.mm.yy" format is 8 characters long, which is the size these calculated fields
        // are given.
        SetCalc(ADataSet, QByteArray("Z_").append(name).constData(), ZSDateToText(QStringLiteral("dd.mm.yy"), date));
    }
}

void AddCalc(TClientDataSet *ADataSet, const char *AName, int ASize)
{
    ADataSet->AddField(QLatin1String(AName), ftString, ASize, fkCalculated);
}

} // namespace

T_dmRU::T_dmRU(const TZSession &ASession, const TZRefUsers &ARefUsers, QObject *parent)
    : QObject(parent), FSession(ASession), FRefUsers(ARefUsers)
{
    // The data fields are declared before the calculated ones are added and the handler is
    // attached.
    CDS_RU = NewDataSet(QStringLiteral("CDS_RU"));
    ZDeclareRefUserFields(CDS_RU, rdsRU);

    CDS_RUExt = NewDataSet(QStringLiteral("CDS_RUExt"));
    ZDeclareRefUserFields(CDS_RUExt, rdsRUExt);
    AddCalc(CDS_RUExt, "Z_TP", 100);
    CDS_RUExt->OnCalcFields = [this](TClientDataSet *ds) { CDS_RUExtCalcFields(ds); };

    CDS_QLT = NewDataSet(QStringLiteral("CDS_QLT"));
    ZDeclareRefUserFields(CDS_QLT, rdsQLT);
    AddCalc(CDS_QLT, "Z_DataVL", 255);
    CDS_QLT->OnCalcFields = CalcFormula;

    CDS_QLT_Test = NewDataSet(QStringLiteral("CDS_QLT_Test"));
    ZDeclareRefUserFields(CDS_QLT_Test, rdsQLT_Test);
    AddCalc(CDS_QLT_Test, "Z_DataVL", 255);
    CDS_QLT_Test->OnCalcFields = CalcFormula;

    CDS_Work_Sys = NewDataSet(QStringLiteral("CDS_Work_Sys"));
    // The working-period dataset declares its three fields here as small integers instead of using
    // ZDeclareRefUserFields.
    for (const char *name : {"Edition", "BegSDate", "EndSDate"})
        CDS_Work_Sys->AddField(QLatin1String(name), ftSmallint);
    AddCalc(CDS_Work_Sys, "Z_BegSDate", 8);
    AddCalc(CDS_Work_Sys, "Z_EndSDate", 8);
    CDS_Work_Sys->OnCalcFields = CalcDates;

    CDS_QLT_WEB = NewDataSet(QStringLiteral("CDS_QLT_WEB"));
    ZDeclareRefUserFields(CDS_QLT_WEB, rdsQLT_Test);
    AddCalc(CDS_QLT_WEB, "Z_DataVL", 255);
    CDS_QLT_WEB->OnCalcFields = CalcFormula;

    CDS_ZRef = NewDataSet(QStringLiteral("CDS_ZRef"));
    ZDeclareRefUserFields(CDS_ZRef, rdsZRef);

    CDS_ZTMPS = NewDataSet(QStringLiteral("CDS_ZTMPS"));
    ZDeclareRefUserFields(CDS_ZTMPS, rdsZTMPS_EXT);
    // Size 3 holds the longest text the handlers write here, "Нет".
    AddCalc(CDS_ZTMPS, "Z_DataVL", 3);
    CDS_ZTMPS->OnCalcFields = [this](TClientDataSet *ds) { CDS_ZTMPSCalcFields(ds); };

    CDS_ZArea = NewDataSet(QStringLiteral("CDS_ZArea"));
    ZDeclareRefUserFields(CDS_ZArea, rdsZArea);
    AddCalc(CDS_ZArea, "Z_LocDBCD", 2);
    CDS_ZArea->OnCalcFields = [this](TClientDataSet *ds) { CDS_ZAreaCalcFields(ds); };

    CDS_ZTMPS_EXT = NewDataSet(QStringLiteral("CDS_ZTMPS_EXT"));
    ZDeclareRefUserFields(CDS_ZTMPS_EXT, rdsZTMPS_EXT);
    AddCalc(CDS_ZTMPS_EXT, "Z_DataVL", 3);
    CDS_ZTMPS_EXT->OnCalcFields = [this](TClientDataSet *ds) { CDS_ZTMPS_EXTCalcFields(ds); };

    // Controls stay disabled on these three datasets until other code enables them.
    for (TZClientDataSet *ds : {CDS_RU, CDS_RUExt, CDS_QLT})
        ds->DisableControls();
}

TZClientDataSet *T_dmRU::NewDataSet(const QString &AName)
{
    // The module is the parent, so each dataset is deleted together with it.
    auto *ds = new TZClientDataSet(this);
    ds->setObjectName(AName);
    return ds;
}

TZClientDataSet *T_dmRU::ZDataSet(TZRefUserDataSet AKind) const
{
    switch (AKind) {
    case rdsRU:
        return CDS_RU;
    case rdsZArea:
        return CDS_ZArea;
    case rdsRUExt:
        return CDS_RUExt;
    case rdsQLT:
        return CDS_QLT;
    case rdsQLT_Test:
        return CDS_QLT_Test;
    case rdsZTMPS_EXT:
        return CDS_ZTMPS_EXT;
    case rdsZRef:
        return CDS_ZRef;
    }
    // Kinds without a case here, or a dataset created with no kind, give nullptr.
    return nullptr;
}

// The caption of the drug type in the small vocabulary of drug types.
void T_dmRU::CDS_RUExtCalcFields(TClientDataSet *ADataSet)
{
    const TZSVoc *types = FSession.SVoc("15/5");
    // Without the "15/5" vocabulary in the session the text is empty; a null TP is looked up as
    // -1.
    SetCalc(ADataSet, "Z_TP", types ? ZSVocTextOfCode(types, IntOf(ADataSet, "TP", -1)) : QString());
}

// "Да" for the cross-table template the field-choice window was opened with.
void T_dmRU::CDS_ZTMPSCalcFields(TClientDataSet *ADataSet)
{
    // A row is marked only when a window is set, the row is a cross-table template (Tp 4) and its
    // SuppInfo equals the window's template code; a null SuppInfo reads as -1.
    const bool chosen = FFieldChoiceWindow && IntOf(ADataSet, "Tp", 0) == 4
                        && IntOf(ADataSet, "SuppInfo", -1) == FFieldChoiceWindow->ZTmp_CD();
    SetCalc(ADataSet, "Z_DataVL", chosen ? QStringLiteral("Да") : QString());
}

// Whether a cross-table template fits the fields chosen in the window.
void T_dmRU::CDS_ZTMPS_EXTCalcFields(TClientDataSet *ADataSet)
{
    QString text;
    // Rows that are not Tp 4, or no window, leave the text empty, so the field becomes null
    // instead of "Нет".
    if (FFieldChoiceWindow && IntOf(ADataSet, "Tp", 0) == 4)
        text = FFieldChoiceWindow->ZCheck_Compatable_SelInfo(ADataSet->FieldByName(QStringLiteral("DataVL"))->AsBytes())
                   ? QStringLiteral("Да")
                   : QStringLiteral("Нет");
    SetCalc(ADataSet, "Z_DataVL", text);
}

// The code text of the district's registry.
void T_dmRU::CDS_ZAreaCalcFields(TClientDataSet *ADataSet)
{
    const qint32 locDBCD = IntOf(ADataSet, "LocDBCD", -1);
    const TZRefUser *registries = FRefUsers.RefUser(TZRefUserID::DistrictRegistries);
    // A null LocDBCD, read as -1, or no district-registries reference gives a null text.
    SetCalc(ADataSet, "Z_LocDBCD", locDBCD != -1 && registries ? registries->GetItemID(locDBCD) : QString());
}
