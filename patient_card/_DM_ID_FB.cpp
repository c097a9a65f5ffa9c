/*
 * Holds the duplicate-check list built by the base class over Provider_ID_Check, plus an internal
 * Z_Match rank. Prepare fills it from a server filter. OrderByMatch ranks its rows against typed
 * names and a birth date. CanTake asks the server whether the user may take a patient.
 */
#include "patient_card/_DM_ID_FB.h"
#include "codec/ZStringProc.h"
#include "session/IVmServer6JDDisp.h"

namespace {

// Seventeen columns leave out InsuranceNum, so rows copied into the working list get a null
// insurance number.
constexpr int IdCheckColumnCount = 17;

} // namespace

T_dmID::T_dmID(QObject *parent)
    : T_dmPatientRows(QStringLiteral("CDS_ID_Check"), QStringLiteral("Provider_ID_Check"), IdCheckColumnCount, parent),
      CDS_ID_Check(FRows)
{
    CDS_ID_Check->AddField(QStringLiteral("Z_Match"), ftInteger, 0, fkInternalCalc);
}

bool T_dmID::Prepare(const QString &AFilter)
{
    return PrepareAndOpen(ZDisp::IdCheck_Prepare, AFilter);
}

void T_dmID::OrderByMatch(const QString &AFamily, const QString &AName, const QString &APatronymic, qint32 ABirthSDate)
{
    TClientDataSet *cds = CDS_ID_Check;
    // Typed and stored names are folded the same way, so they compare in one form.
    const QStringList typed = {ZFoldText(AFamily), ZFoldText(AName), ZFoldText(APatronymic)};
    const auto field = [cds](const char *AName) { return cds->FieldByName(QLatin1String(AName)); };
    // The index is dropped first so edited rows keep their place while the loop walks them.
    cds->SetIndexFieldNames(QString());
    for (cds->First(); !cds->Eof(); cds->Next()) {
        const QStringList stored = {ZFoldText(field("Family")->AsString()), ZFoldText(field("Name")->AsString()),
                                    ZFoldText(field("Patronymic")->AsString())};
        const bool sameNames = stored == typed;
        // A null stored birth date always counts as different.
        const bool sameBirth = !field("BirthSDate")->IsNull() && field("BirthSDate")->AsInteger() == ABirthSDate;
        cds->Edit();
        // Ranks: 0 for the same names and birth date, 1 for the same names only, 2 for the same
        // birth date only, 3 for neither. Matching names with another birth date give 0 + 1 = 1.
        field("Z_Match")->SetAsInteger((sameNames ? 0 : 2) + (sameBirth ? 0 : 1));
        cds->Post();
    }
    cds->SetIndexFieldNames(QStringLiteral("Z_Match"));
    cds->First();
}

TZResult T_dmID::CanTake(qint32 ADBCD, qint32 ACD)
{
    QVariantList args{ADBCD, ACD};
    const IVmServer6JDDisp server(Server());
    const bool may = server.Invoke(ZDisp::Patient_CanTake, args).toBool();
    // The result code and text are read after the call; the code picks which refusal text is
    // shown.
    const qint32 code = IVmServer6JDDisp::ResultCode(ZDisp::Patient_CanTake, args);
    const QString text = IVmServer6JDDisp::ResultText(ZDisp::Patient_CanTake, args);
    if (may)
        return {};
    // Any other refusal code shows the server's own text.
    if (code != ZVmSr_Message)
        return TZResult::Refused(text, TZNote::nkInfo);
    return TZResult::Refused(QStringList{QStringLiteral("Пациент зарегистрирован в районе,"),
                                         QStringLiteral("который не входит в список Вам доступных!"),
                                         QStringLiteral("Карта пациента доступна только пользователям"),
                                         QStringLiteral("с соответствующими правами!"),
                                         QStringLiteral("Обратитесь к администратору, если есть необходимость"),
                                         QStringLiteral("в корректировке регистрационной карты этого пациента!")}
                                 .join(QStringLiteral("\r\n")),
                             TZNote::nkInfo);
}
