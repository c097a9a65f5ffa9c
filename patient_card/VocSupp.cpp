/*
 * Builds the supplementary vocabulary window on the shared host: the host gets a fixed list of
 * five hosted vocabularies and a number, and each reloaded vocabulary is then fully refreshed.
 */
#include "patient_card/VocSupp.h"
#include "foundation/TZTreeVoc.h"

namespace {
const QList<TZHostedVocInfo> &HostedVocs()
{
    // Built once, on the first call, and shared by every window; the last two entries leave their
    // remaining fields at their defaults.
    static const QList<TZHostedVocInfo> hosted = {
        {"ZVocSick", "СПРАВОЧНИК БОЛЕЗНЕЙ И ПРИЧИН СМЕРТИ", 0, gaNone, 0, true},
        {"ZVocMainQLT", "ГЛАВНЫЙ ШАБЛОН ЗАПРОСОВ-СПИСКОВ", 0, gaNone, 0, true},
        {"ZVocMainAB", "ШАБЛОН ДЛЯ ПАРАМЕТРОВ ОТЧЕТА", 0, gaNone, 0, true},
        {"ZVocTerr", "СПРАВОЧНИК РАЙОНОВ"},
        {"ZVoc_OLAP_Tmps", "ВЫБОР ШАБЛОНА ДЛЯ КРОСС-ТАБЛИЦЫ"},
    };
    return hosted;
}
} // namespace

TfrmVocSupp::TfrmVocSupp(QWidget *parent) : TfrmVocHost(parent, 722, HostedVocs())
{
    setObjectName(QStringLiteral("frmVocSupp"));
}

void TfrmVocSupp::ZAfterReload(TZTreeVoc &voc)
{
    voc.FullRefresh();
}
