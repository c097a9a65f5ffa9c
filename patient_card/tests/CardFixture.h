/*
 * Builds the shared state that card tests run on. TCardVocs registers small vocabularies with the
 * session and overrides three of its fixed codes while it lives. TCardTrees builds the topography,
 * morphology, TNM, operation, complication, drug and item-list trees, and attaches fake hosts that
 * make a scripted choice whenever a tree opens. TCardClient connects those trees and vocabularies
 * to a card model and a TfrmRegMap. CardStandin holds one TCardVocs and one TCardTrees per test. A
 * test sets NextChoice, NextItems or NextPreps before an editor action opens a tree, and the
 * host's OnActivate then makes that choice.
 */
#pragma once
// A logged-in client of a stand-in with demo patients, with the card model,
// the small vocabularies the card's combos show, a topography vocabulary
// whose choices a test scripts, a TNM edition for the stage, and the card.
#include "foundation/TZCheckedVocTree.h"
#include "foundation/TZCustomVocHT.h"
#include "foundation/TZID.h"
#include "foundation/TZSVoc.h"
#include "foundation/ZDialogs.h"
#include "patient_card/RegMap.h"
#include "patient_card/TZID_.h"
#include "patient_card/ZPatientInfo.h"
#include "patient_card/ZSuppSVoc.h"
#include "patient_card/ZVocTNM.h"
#include "patient_card/_DM_PI_FB.h"
#include "session/TZSession.h"
#include "session/ZSysInfo.h"
#include "session/ZUserInfo.h"
#include "standin_server/VmSrDatabase.h"
#include "testing/ClientModel.h"
#include "testing/StandinSession.h"
#include "testing/TestWait.h"
#include "testing/VocTestHelpers.h"
#include <QApplication>
#include <QPushButton>
#include <list>

// Codes of the fixture's small vocabularies that the rules use.
namespace card {
// Item codes of the 01/19 registration-type vocabulary loaded by TCardVocs; RegAliveFirst and
// RegDeadNotKnown are also written into the session's fixed codes while the vocabularies live.
constexpr qint32 RegAliveFirst = 1, RegAliveAgain = 2, RegDeadNotKnown = 3, RegDeadKnown = 4;
// Item codes of the 01/20 deregistration vocabulary loaded by TCardVocs.
constexpr qint32 UnRegLeft = 1, UnRegDiedOfTumour = 4;
// Topography codes of the Sick tree; InSitu, Benign, MaleOnly and ChildOnly carry their own data,
// which the diagnosis descriptor reads, and the tests show MaleOnly conflicting with sex 2 and
// ChildOnly passing at age seven.
constexpr qint32 Breast = 5004, Stomach = 1609, InSitu = 645, Benign = 9001, MaleOnly = 6100, ChildOnly = 7100;
// Morphology codes of the Morph tree.
constexpr qint32 Ductal = 8500, Lobular = 8520;
constexpr qint32 Aim = 2;
// Drug codes of the Prep tree: the first three sit under the group node "А-Ж" and Letrozole under
// "Л-Р".
constexpr qint32 Cisplatin = 101, Doxorubicin = 102, Tamoxifen = 103, Letrozole = 201;
} // namespace card

// A patient row's pair of codes, in the column order DemoPatient selects them from the Patient
// table.
struct TKey
{
    qint32 DBCD;
    qint32 CD;
};

// The small vocabularies, registered for the session while they live, and
// the session's fixed codes of their items.
class TCardVocs
{
public:
    // Each Add call creates a vocabulary owned by FOwned and registers it under its identifier.
    // Areas, LocAreas and ObsOrg are members instead and are handed to the card context directly.
    explicit TCardVocs(TZSession &ASession) : FSession(ASession)
    {
        using P = std::pair<quint16, const char *>;
        // Items are (code, text) pairs, and codes need not start at 1 or be contiguous: 02/08
        // starts at 0 and 02/13 jumps to 15.
        Add("01/13", {P{1, "города"}, P{2, "села"}, P{3, "неизвестно"}});
        Add("01/19", {P{1, "при жизни, впервые"}, P{2, "при жизни, повторно"},
                      P{3, "посмертно, ранее нигде не состоял"}, P{4, "посмертно, ранее состоял на учете"}});
        Add("01/20", {P{1, "выехал"}, P{2, "диагноз не подтвержден"}, P{3, "состоял по базалиоме"},
                      P{4, "умер от причин, связанных с основным заболеванием"}, P{5, "умер от осложнений лечения"},
                      P{6, "умер от другого заболевания"}});
        Add("01/23", {P{1, "I группа"}, P{2, "II группа"}, P{3, "III группа"}});
        Add("01/27", {P{1, "да"}, P{2, "нет"}});
        Add("01/08", {P{1, "мужчина"}, P{2, "женщина"}, P{3, "неизвестно"}});
        Add("02/04", {P{1, "впервые"}, P{2, "повторно"}});
        Add("02/08", {P{0, "нет"}, P{1, "да"}, P{2, "синхронная"}, P{3, "метахронная"}, P{4, "синхронно-метахронная"}});
        Add("02/09_T", {P{0, "T0"}, P{1, "T1"}, P{2, "T2"}, P{3, "T3"}});
        Add("02/09_N", {P{0, "N0"}, P{1, "N1"}});
        Add("02/09_M", {P{0, "M0"}, P{1, "M1"}});
        Add("02/10", {P{1, "I"}, P{2, "II"}, P{3, "III"}, P{4, "IV"}});
        Add("02/13", {P{1, "легкие"}, P{2, "печень"}, P{3, "кости"}, P{15, "прочие"}});
        Add("02/15", {P{1, "радикальное"}, P{2, "незавершенное"}, P{3, "паллиативное"}});
        Add("02/16", {P{1, "отказ"}, P{2, "осложнения"}});
        Add("02/19", {P{0, "нет"}, P{1, "онколог"}});
        Add("07/1", {P{1, "удовлетворительное"}, P{2, "средней тяжести"}, P{3, "тяжелое"}});
        Add("07/2", {P{1, "Ia"}, P{2, "II"}, P{3, "III"}, P{4, "IV"}});
        Add("08/3", {P{1, "без рецидива"}, P{2, "рецидив"}, P{3, "метастазы"}, P{4, "прогрессирование"}});
        Add("09/3", {P{1, "первичная"}, P{2, "повторная"}});
        Add("09/4", {P{1, "обследование"}, P{2, "лечение"}, P{3, "паллиативная помощь"}});
        Add("09/9", {P{1, "улучшение"}, P{2, "без перемен"}});
        Add("11/1", {P{1, "стационар"}, P{2, "амбулаторно"}});
        Add("11/2", {P{1, "лечение первичной опухоли"}, P{2, "лечение рецидива"}});
        Add("03/3", {P{1, "дистанционная"}, P{2, "контактная"}});
        Add("03/4", {P{1, "радикальная"}, P{2, "паллиативная"}});
        Add("03/5", {P{1, "гамма-терапия"}, P{2, "электронная"}});
        Add("03/6", {P{1, "нет"}, P{2, "гипертермия"}});
        Add("05/3", {P{1, "адъювантная"}, P{2, "неоадъювантная"}, P{3, "лечебная"}});
        Add("04/3", {P{0, "гормонотерапия"}, P{1, "иммунотерапия"}, P{2, "таргетная"}});
        Add("06/3", {P{1, "мг"}, P{2, "г"}, P{3, "мл"}});
        // The demo registry's districts.
        loadSVoc(Areas, {P{1, "Центральный"}, P{2, "Ленинский"}, P{3, "Заречный"}, P{7, "Северный"}, P{8, "Лесной"}});
        // Holds the same districts as Areas, but as a separate object, because the card context
        // takes the two as distinct sources.
        loadSVoc(LocAreas,
                 {P{1, "Центральный"}, P{2, "Ленинский"}, P{3, "Заречный"}, P{7, "Северный"}, P{8, "Лесной"}});
        loadSVoc(ObsOrg, {P{1, "Онкодиспансер"}, P{2, "ЦРБ"}, P{3, "Поликлиника"}});
        // The old values are saved in the order the destructor restores them: alive-first,
        // dead-not-known, unknown sex.
        FSaved = {FSession.CD_RegTp_AliveFirst, FSession.CD_RegTp_DeadNotKnown, FSession.CD_Sex_Unknown};
        FSession.CD_RegTp_AliveFirst = card::RegAliveFirst;
        FSession.CD_RegTp_DeadNotKnown = card::RegDeadNotKnown;
        // 3 is the code of "неизвестно" in the 01/08 sex vocabulary loaded above.
        FSession.CD_Sex_Unknown = 3;
    }
    ~TCardVocs()
    {
        // Runs in the destructor body, so the session's vocabularies are cleared before FOwned and
        // the member vocabularies are destroyed. As a result no registered pointer outlives its
        // object.
        FSession.ClearSVocs();
        FSession.CD_RegTp_AliveFirst = FSaved[0];
        FSession.CD_RegTp_DeadNotKnown = FSaved[1];
        FSession.CD_Sex_Unknown = FSaved[2];
    }

    // These three are not registered under an identifier; TCardClient passes them into the card
    // context.
    TZSVoc Areas{false, siSpace, false, zstNone, false};
    TZSVoc LocAreas{false, siSpace, false, zstNone, false};
    TZSVoc ObsOrg{false, siSpace, false, zstNone, false};

private:
    void Add(const char *AID, std::initializer_list<std::pair<quint16, const char *>> AItems)
    {
        // std::list keeps every element at a fixed address as more are added, which the pointer
        // handed to SetSVoc relies on. A vector could move earlier elements when it grows.
        TZSVoc &voc = FOwned.emplace_back(false, siSpace, false, zstNone, false);
        loadSVoc(voc, AItems);
        FSession.SetSVoc(AID, &voc);
    }

    TZSession &FSession;
    std::list<TZSVoc> FOwned;
    std::array<qint32, 3> FSaved{};
};

// The topographies: the demo patients' sites and the fixture's own,
// flagged as the diagnosis descriptor reads them; the choices of a test
// come from NextChoice.
struct TCardTrees
{
    // The topographies' descriptor (sex and age limits) and the
    // morphologies' (the topographies each allows).
    TZID_Sick SickID{nullptr, QStringLiteral("У пациента данного пола не может быть такой топографии!"),
                     QStringLiteral("У пациента данного возраста такая топография маловероятао!")};
    // Takes the addresses of Morph and Sick, which are declared after it; taking a member's
    // address before that member is constructed is valid.
    TZID_ExtTops MorphID{nullptr,
                         &Morph,
                         &Sick,
                         nullptr,
                         QStringLiteral("Выбранный морфологический тип не соответствует топографии пациента!"),
                         QStringLiteral("Внимание! Маловероятное сочетание морфологического типа и топографии!")};
    TZCheckedVocTree Morph;

    // Builds each tree in turn: add the items, make the quick items, then attach a descriptor and
    // a host. The lambdas capture this, so the hosts must not outlive the object.
    TCardTrees()
    {
        TZVocNode *root = addItem(Sick, nullptr, 1, "Новообразования", "C", false);
        // Eleven ordinary sites share one text and one data byte; only Breast gets its own code,
        // C50.4. Site 2000 is among them, and the tests use it as a site the Ductal morphology
        // refuses.
        for (qint32 top : {1609, 1807, 2000, 3401, 4403, 5004, 5309, 5401, 6400, 6709, 7300})
            addItem(Sick, root, quint16(top), "Локализация", top == card::Breast ? "C50.4" : "C", true,
                    QByteArray(1, char(0x02)));
        addItem(Sick, root, card::MaleOnly, "Предстательная железа", "C61", true, QByteArray("\x02\x01", 2));
        addItem(Sick, root, card::InSitu, "Карцинома in situ", "D05", true, QByteArray(1, char(0x04)));
        addItem(Sick, root, card::Benign, "Доброкачественная", "D20", true);
        addItem(Sick, root, card::ChildOnly, "Нефробластома", "C64", true, QByteArray("\x02\x00\x00\x0e", 4));
        Sick.MakeQuickItems();
        Sick.SetZID(&SickID);
        // Host is shared by Sick, Morph, Oper, Comp and ObsDoc, so a single NextChoice serves
        // whichever of them a test opens next.
        Sick.SetFormOwner(&Host);
        // Ductal: breast, and rarely stomach; lobular: breast only (state
        // 0 allowed, 1 rare).
        addItem(Morph, nullptr, card::Ductal, "Протоковая карцинома", "8500/3", true,
                QByteArray("\x02\x00\x8c\x13\x00\x49\x06\x01", 8));
        addItem(Morph, nullptr, card::Lobular, "Дольковая карцинома", "8520/3", true,
                QByteArray("\x01\x00\x8c\x13\x00", 5));
        Morph.MakeQuickItems();
        Morph.SetZID(&MorphID);
        Morph.SetFormOwner(&Host);
        // Each tree opened through Host is switched to radio choice, cleared, and given exactly
        // NextChoice; the tests choose 0 to leave the morphology empty.
        Host.OnActivate = [this](TZVocTree &voc) {
            voc.SetZVocMode(vmRadioChoice);
            static_cast<TZCheckedVocTree &>(voc).ClearChecked();
            static_cast<TZCheckedVocTree &>(voc).SetChecked(NextChoice);
        };
        // A single TNM entry for Breast with one stage group. GetDataAsString serialises the
        // descriptor into the item's data, and Load_HashTable then indexes the loaded items.
        TZID_TNM data(nullptr, nullptr);
        data.Tops = {card::Breast};
        data.Add_Group(2, 1u << 2, 1u << 0, 1u << 0);
        addItem(TNM, nullptr, 1, "Молочная железа", "1", true, data.GetDataAsString());
        TNM.Load_HashTable();

        // Operation 11 is the code the deletion test inserts as operation rows.
        for (auto [cd, text] : {std::pair{11, "Мастэктомия"}, std::pair{12, "Резекция желудка"}})
            addItem(Oper, nullptr, quint16(cd), text);
        for (auto [cd, text] : {std::pair{1, "Кровотечение"}, std::pair{2, "Нагноение"}})
            addItem(Comp, nullptr, quint16(cd), text);
        // Drugs sit under two group nodes whose ID is their own text in ANSI form. Cisplatin,
        // Tamoxifen and Letrozole carry one data byte each; Doxorubicin carries none.
        TZVocNode *chem = addItem(Prep, nullptr, 1, "А-Ж", "", false);
        chem->Data()->ID = AnsiFromUnicode(QStringLiteral("А-Ж"));
        addItem(Prep, chem, card::Cisplatin, "Цисплатин", "", true, QByteArray(1, char(0x01)));
        addItem(Prep, chem, card::Doxorubicin, "Доксорубицин");
        addItem(Prep, chem, card::Tamoxifen, "Тамоксифен", "", true, QByteArray(1, char(0x02)));
        TZVocNode *horm = addItem(Prep, nullptr, 2, "Л-Р", "", false);
        horm->Data()->ID = AnsiFromUnicode(QStringLiteral("Л-Р"));
        addItem(Prep, horm, card::Letrozole, "Летрозол", "", true, QByteArray(1, char(0x02)));
        Prep.SetZID(&PrepID);
        // Oper and Comp share Host. Prep alone uses PrepHost, so opening it runs the scripted drug
        // sequence instead of ticking NextChoice.
        for (TZCheckedVocTree *voc : {&Oper, &Comp}) {
            voc->MakeQuickItems();
            voc->SetFormOwner(&Host);
        }
        Prep.MakeQuickItems();
        Prep.SetFormOwner(&PrepHost);
        ObsDoc.SetFormOwner(&Host);
        STVoc.SetZID(&STVocID);
        STVoc.SetFormOwner(&STHost);
        // On opening, the codes ticked so far are recorded in TickedOnOpen, every tick is cleared,
        // and then each node whose small-vocabulary code is in NextItems is ticked. This lets a
        // test check both what the window received and what it returns.
        STHost.OnActivate = [this](TZVocTree &AVoc) {
            auto &list = static_cast<TZCheckedVocTree &>(AVoc);
            TickedOnOpen.clear();
            for (const TZVocNode *node : list.CheckedObjects())
                TickedOnOpen.append(STVocID.GetSVocCD(node));
            list.ClearChecked_();
            for (TZVocNode *node = list.FirstNode(); node; node = list.NextNode(node))
                if (NextItems.contains(STVocID.GetSVocCD(node)))
                    list.AppendChecked(node);
        };
        // The drugs of NextPreps are chosen one after another as the user
        // would, each through the course check of the drug descriptor, whose
        // refusal the host shows.
        PrepHost.OnActivate = [this](TZVocTree &voc) {
            // Uses choice mode rather than the radio mode Host sets.
            voc.SetZVocMode(vmChoice);
            for (qint32 code : std::as_const(NextPreps)) {
                Prep.SetSelected(Prep.GetNodeOfCd(code));
                // The loop goes on after a refused drug, so every code of NextPreps is tried in
                // order. Each result goes to ZShowResultBox, where a test can read the refusals.
                ZShowResultBox(Prep.ChooseSelected());
            }
        };
    }

    TZID_Prep PrepID{nullptr, QStringLiteral("Данный препарат не применяется при химиотерапии!"),
                     QStringLiteral("Данный препарат не применяется при гормоноиммунотерапии!")};
    TFakeVocHost PrepHost;
    // Drug codes the next opening of Prep chooses, in order. Nothing clears them, so a later
    // opening repeats them until a test changes the list.
    QList<qint32> NextPreps;
    TZCheckedVocTree Sick;
    TZCheckedVocTree Oper;
    TZCheckedVocTree Comp;
    TZCheckedVocTree Prep;
    TFakeVocHost Host;
    // Code the next tree opened through Host ticks. It is not reset after use, so later openings
    // repeat it until Choose sets another.
    qint32 NextChoice = 0;
    TZVocTNM TNM;
    // The treating doctors, loaded by a test from the doctors' reference.
    TZVoc_RU_ZRef ObsDoc;
    // The flat list sets of small-vocabulary items are chosen from: a choice
    // ticks the items of NextItems and records those ticked when it opened.
    TZID_STVoc STVocID;
    TZCheckedVocTree STVoc;
    TFakeVocHost STHost;
    // Small-vocabulary codes ticked at the next opening of STVoc. Like NextChoice, they persist
    // across openings.
    QList<quint16> NextItems;
    // Refilled at each opening of STVoc with the codes that were ticked before the scripted choice
    // replaced them.
    QList<quint16> TickedOnOpen;
};

// A logged-in client's card model with the card over it; the card's rules
// read the session's fixed codes.
struct TCardClient : TClientModel
{
    // Runs over the session's own server through the second constructor.
    TCardClient(TZSession &session, TCardTrees &trees, TCardVocs &vocs)
        : TCardClient(session.AppServer, session, trees, vocs)
    {}
    // Over another server than the session's (another client, a recording one).
    TCardClient(IAppServer *server, TZSession &session, TCardTrees &trees, TCardVocs &vocs)
        : TClientModel(session, server)
    {
        // The model gets only the topography tree; its second vocabulary slot stays empty.
        pi->SetVocs(&trees.Sick, nullptr);
        TZPIDisplaySources sources;
        sources.ZVocSick = &trees.Sick;
        sources.ZVocOper = &trees.Oper;
        sources.ZVocComp = &trees.Comp;
        sources.ZVocPrep = &trees.Prep;
        // Both callbacks capture this and call into pi, so they must not be used after the client
        // is destroyed.
        sources.GetDsNumber = [this](qint32 ds) { return pi->GetDsNumber(ds); };
        sources.DsTopOfNumber = [this](qint32 n) { return pi->DsList->TopOfNumber(n); };
        dm.SetDisplaySources(sources);
        // The context stores pointers to the trees and to the three member vocabularies of
        // TCardVocs, so both must outlive regMap.
        TZCardContext ctx;
        ctx.Session = &session;
        ctx.RefUsers = &refUsers;
        ctx.PI = pi.get();
        ctx.ZVocSick = &trees.Sick;
        ctx.ZVocMorph = &trees.Morph;
        ctx.ZVocTNM = &trees.TNM;
        ctx.ZVocOper = &trees.Oper;
        ctx.ZVocComp = &trees.Comp;
        ctx.ZVocPrep = &trees.Prep;
        ctx.ZVocObsDoc = &trees.ObsDoc;
        ctx.ZVocSTVoc = &trees.STVoc;
        ctx.ZSVocArea = &vocs.Areas;
        ctx.ZSVocLocArea = &vocs.LocAreas;
        ctx.ZSVocObsOrg = &vocs.ObsOrg;
        regMap = std::make_unique<TfrmRegMap>(ctx);
    }

    // Built last, after the display sources have been set on dm.
    std::unique_ptr<TfrmRegMap> regMap;
};

class CardStandin : public StandinSession
{
protected:
    // The server is started with 30 demo patients.
    QStringList InitArgs() const override { return {QStringLiteral("--demo-patients"), QStringLiteral("30")}; }

    // A living demo patient with diagnoses and observations.
    TKey DemoPatient()
    {
        // Reads the server's database file directly rather than going through the session.
        TVmSrDatabase db;
        db.Open(standin->DbFile());
        // Picks the lowest-coded patient that has observations, no death or deregistration date (a
        // NULL date and -32767 count alike), no diagnosis with a topography of 10000 or more, and
        // an Id row with GAccess 0.
        TVmSrQuery query(
            db.Handle(),
            QStringLiteral("SELECT DBCD, CD FROM Patient WHERE CD IN (SELECT PatientCD FROM Obs) "
                           "AND COALESCE(DeathSDate, -32767) = -32767 AND COALESCE(UnRegSDate, -32767) = -32767 "
                           // malignant tumours only, open to every user
                           "AND CD NOT IN (SELECT PatientCD FROM Ds WHERE Top >= 10000) "
                           "AND CD IN (SELECT CD FROM Id WHERE GAccess = 0) "
                           "ORDER BY CD LIMIT 1"));
        // Uses EXPECT rather than ASSERT because gtest's fatal assertions can only be used in
        // functions returning void.
        EXPECT_TRUE(query.Step());
        return {query.Value(0).toInt(), query.Value(1).toInt()};
    }
    // Runs the action in the loop of the modal window opened next, whatever
    // its class; the window must be closed by the action or soon after.
    static void WhenModal(std::function<void()> AAction)
    {
        // The modal widget passed in is ignored; only the action runs inside its loop.
        VmTest::WhenModal<QWidget>([action = std::move(AAction)](QWidget &) { action(); });
    }
    // Only records the code; the choice is made when an editor later opens a tree hosted by Host.
    static void Choose(TCardTrees &trees, qint32 ACode) { trees.NextChoice = ACode; }

    // Declared before trees, so it is constructed before them and destroyed after them.
    TCardVocs vocs{Session()};
    TCardTrees trees;
};
