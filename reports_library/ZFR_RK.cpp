/*
 * Shows the registration card one item per record. Load binds the data set, resolves the template
 * objects of each card part and hides them. Each NeedData then asks the client for the next item,
 * hides every band again and lets ShowItem make one band visible. The arrays are indexed by part
 * minus FirstPart, so part -1 sits at index 0. Parts -1 and 11 have no entry in Parts and keep
 * null pointers.
 */
#include "reports_library/ZFR_RK.h"

namespace {

TZFRRegistrar Registrar(QStringLiteral("TZFR_RK"), [](QWidget *AAppHandle, const QString &AReportName) {
    return std::make_unique<TZFR_RK>(AAppHandle, AReportName);
});

// The template objects of each card part; parts 5 to 8 (the treatment
// courses) and 9 (the pathomorphology examinations) share one set. Empty
// names: the part has no such object.
struct TPartObjects
{
    int Part;
    const char *Band;
    const char *Data;
    const char *Tit;
    const char *Prefix; // label and value memos: Prefix + "_Lab" / "_Val"
    const char *Num;
};
// Band is looked up for every entry and Data whenever it is non-empty. An empty Tit, Prefix or Num
// leaves that memo pointer null.
const TPartObjects Parts[] = {
    {0, "Child_Id", "Child_Id_Data", "", "Memo_Id_Data", ""},
    {1, "Child_Pat", "Child_Pat_Data", "", "Memo_Pat_Data", ""},
    {2, "Child_Ds_Title", "", "", "", ""},
    {3, "Child_Ds", "Child_Ds_Data", "Memo_Ds", "Memo_Ds_Data", "Memo_Ds_Num"},
    {4, "Child_Treat_Title", "", "Memo_Treat_Title", "", ""},
    {5, "Child_Treat", "Child_Treat_Data", "Memo_Treat", "Memo_Treat_Data", "Memo_Treat_Num"},
    {6, "Child_Treat", "Child_Treat_Data", "Memo_Treat", "Memo_Treat_Data", "Memo_Treat_Num"},
    {7, "Child_Treat", "Child_Treat_Data", "Memo_Treat", "Memo_Treat_Data", "Memo_Treat_Num"},
    {8, "Child_Treat", "Child_Treat_Data", "Memo_Treat", "Memo_Treat_Data", "Memo_Treat_Num"},
    {9, "Child_Treat", "Child_Treat_Data", "Memo_Treat", "Memo_Treat_Data", "Memo_Treat_Num"},
    {10, "Child_Obs", "Child_Obs_Data", "Memo_Obs", "Memo_Obs_Data", ""},
    {12, "Child_Hosp_Title", "", "", "", ""},
    {13, "Child_Hosp", "Child_Hosp_Data", "Memo_Hosp", "Memo_Hosp_Data", "Memo_Hosp_Num"},
    {14, "Child_Mon", "Child_Mon_Data", "Memo_Mon", "Memo_Mon_Data", ""},
    {15, "Child_CG", "Child_CG_Data", "Memo_CG", "Memo_CG_Data", ""},
};

bool In(int APart, std::initializer_list<int> AParts)
{
    return std::find(AParts.begin(), AParts.end(), APart) != AParts.end();
}

const QColor LabelGrey(0x80, 0x80, 0x80);

} // namespace

TZFR_RK::TZFR_RK(QWidget *AAppHandle, const QString &AReportName)
    : TZFR_Of<ZRepIntf::TZRep_RK>(AAppHandle, AReportName, QStringLiteral("frxUDS"))
{
    if (IsTemplateFound())
        FQROBJ = std::make_unique<TZQROBJ_RK>();
}

TZFR_RK::~TZFR_RK() = default;

void TZFR_RK::Load(ZRepIntf::TZRep_RK *AZRep)
{
    TZFR_Of<ZRepIntf::TZRep_RK>::Load(AZRep);
    FMoreData = true;
    BindUserDataSet(QStringLiteral("MasterData"));
    FindObjects();
    HideAll();
    FZRep->Load(FQROBJ.get());
}

void TZFR_RK::FindObjects()
{
    // An empty name gives null instead of a lookup.
    const auto memo = [this](const QString &name) { return name.isEmpty() ? nullptr : RequireMemo(name); };
    for (const TPartObjects &p : Parts) {
        // Example: part 13 lands at index 14.
        const int i = p.Part - FirstPart;
        FZBand[i] = RequireBand(QString::fromLatin1(p.Band));
        FZBand_Data[i] = *p.Data ? RequireBand(QString::fromLatin1(p.Data)) : nullptr;
        FZMemo_Tit[i] = memo(QString::fromLatin1(p.Tit));
        const QString prefix = QString::fromLatin1(p.Prefix);
        // The prefix Memo_Ds_Data gives Memo_Ds_Data_Lab and Memo_Ds_Data_Val. An empty prefix
        // stays empty and so yields null.
        FZMemo_Lab[i] = memo(prefix.isEmpty() ? prefix : prefix + QStringLiteral("_Lab"));
        FZMemo_Val[i] = memo(prefix.isEmpty() ? prefix : prefix + QStringLiteral("_Val"));
        FZMemo_Num[i] = memo(QString::fromLatin1(p.Num));
    }
}

void TZFR_RK::HideAll()
{
    // The null checks cover parts -1 and 11 and the title parts, which have no band or no data
    // band.
    for (size_t i = 0; i < FZBand.size(); ++i) {
        if (FZBand[i])
            FZBand[i]->Visible = false;
        if (FZBand_Data[i])
            FZBand_Data[i]->Visible = false;
    }
}

void TZFR_RK::NeedData()
{
    // The client updates FMoreData. Every band is hidden first, so a record never keeps the band
    // of the item before it.
    FZRep->QuickRepNeedData(FMoreData);
    HideAll();
    if (FMoreData)
        ShowItem();
}

void TZFR_RK::ShowItem()
{
    const TZQROBJ_RK &q = *FQROBJ;
    const int part = q.FZPart;
    if (part < FirstPart || part > LastPart)
        return;
    const int i = part - FirstPart;
    // Type 1 shows the part's heading band, type 3 the heading with its title and number, and type
    // 4 the data band with label and value. Any other type shows nothing. Each case first checks
    // the part against the parts that have the objects it writes, so no null memo or band is
    // touched.
    switch (q.FZItemTp) {
    case 1:
        if (!In(part, {0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 12, 13, 14, 15}))
            return;
        if (In(part, {4, 5, 6, 7, 8, 14}))
            FZMemo_Tit[i]->Text = q.FZLabel;
        FZBand[i]->Visible = true;
        return;
    case 3:
        if (!In(part, {3, 5, 6, 7, 8, 9, 13}))
            return;
        // Example: part 13 with type 3 sets Memo_Hosp and Memo_Hosp_Num and shows Child_Hosp.
        FZMemo_Tit[i]->Text = q.FZLabel;
        FZMemo_Num[i]->Text = q.FZValue;
        FZBand[i]->Visible = true;
        return;
    case 4:
        if (!In(part, {0, 1, 3, 5, 6, 7, 8, 9, 10, 13, 14, 15}))
            return;
        FZMemo_Lab[i]->Text = q.FZLabel;
        // A label without a value is drawn grey.
        FZMemo_Lab[i]->FontColor = q.FZValue.isEmpty() ? LabelGrey : QColor(Qt::black);
        FZMemo_Val[i]->Text = q.FZValue;
        FZBand_Data[i]->Visible = true;
        return;
    default:
        return;
    }
}
