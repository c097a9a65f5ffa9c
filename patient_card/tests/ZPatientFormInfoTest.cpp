// The card's date rules as a table: each case fills a few editors, enters a
// date into one and expects it accepted or refused with the rule's text.
#include "patient_card/ZPatientFormInfo.h"
#include "codec/ZSystem.h"
#include "foundation/CommDX.h"
#include "foundation/ZDataSetFields.h"
#include "foundation/ZMask.h"
#include "session/TZSession.h"
#include <gtest/gtest.h>
#include <map>
#include <memory>

namespace {

// Cases give their dates relative to these two values, which SetUp passes to Load_PI. Today + 1 is
// the first day the later-than-system-date rule refuses, and Birth - 1 is the first day before
// birth.
constexpr SDate Today = 1000;
constexpr SDate Birth = 100;
// SetUp gives the session the first two values as its alive registration types, so 3 matches
// neither of them. The cases expect that type to lift the death rule for the diagnosis and
// registration dates.
constexpr qint32 AliveFirst = 1, AliveAgain = 2, DeadNotKnown = 3;

// Each expected text is compared with EZInputError::Message() after conversion from UTF-8, so it
// must match the thrown text exactly.
const char *const Later = "Введенная дата больше системной даты";
const char *const BeforeBirth = "Введенная дата меньше даты рождения пациента";
const char *const BeforeDs = "Введенная дата курса меньше даты установления диагоноза";
const char *const RayPeriod = "Дата окончания курса лучевой терапии не может меньше даты его начала";
const char *const HormPeriod = "Дата окончания курса гормоноиммунотерапии не может меньше даты его начала";
const char *const ChemPeriod = "Дата окончания курса химиотерапии не может меньше даты его начала";
const char *const HospPeriod = "Дата окончания госпитализации не может меньше даты его начала";
const char *const AfterDeath = "Введенная дата больше даты смерти";
const char *const UnRegBeforeReg = "Дата снятия с учета меньше даты взятия на учет";
const char *const SpecPeriod = "Дата окончания специального лечения не может меньше даты его начала";

// One row of the rule table: the dates to preset, the editor to change with its date, and the
// expected outcome.
struct TCase
{
    const char *Name;
    // Keys must be names registered in byName, because the lookup uses at() and an unknown name
    // throws.
    std::map<std::string, SDate> Filled; // other editors' dates
    // Name of the editor that is set to Date and then passed to Check_ZMESD.
    std::string Edited;
    SDate Date;
    const char *Error; // nullptr: accepted
    // Defaults to the first alive type, so only the rows about the registration type give it.
    qint32 RegTp = AliveFirst;
};

class PatientFormInfoTest : public ::testing::Test
{
protected:
    // Creates one editor for each TZCardDateEditors slot before calling Load, so Load sees every
    // pointer already set. Load_PI then supplies the today and birth dates the rules compare
    // against.
    void SetUp() override
    {
        session.CD_RegTp_AliveFirst = AliveFirst;
        session.CD_RegTp_AliveAgain = AliveAgain;
        TZCardDateEditors &e = editors;
        // Pairs each name the cases use with the TZCardDateEditors member it fills.
        const std::pair<const char *, TZMaskEditSDate **> editorSlots[] = {
            {"Reg", &e.Reg},
            {"UnReg", &e.UnReg},
            {"Death", &e.Death},
            {"NextObs", &e.NextObs},
            {"Ds", &e.Ds},
            {"Oper", &e.Oper},
            {"Ray", &e.Ray},
            {"RayEnd", &e.RayEnd},
            {"Horm", &e.Horm},
            {"HormEnd", &e.HormEnd},
            {"Chem", &e.Chem},
            {"ChemEnd", &e.ChemEnd},
            {"HospBeg", &e.HospBeg},
            {"HospEnd", &e.HospEnd},
            {"BegSpecTreat", &e.BegSpecTreat},
            {"EndSpecTreat", &e.EndSpecTreat},
            {"IGX", &e.IGX_TestSDate},
        };
        // owned keeps the editors alive for the fixture's lifetime, while editors and byName hold
        // only raw pointers into it.
        for (const auto &[name, slot] : editorSlots) {
            owned.push_back(std::make_unique<TZMaskEditSDate>());
            *slot = owned.back().get();
            byName[name] = owned.back().get();
        }
        info.Load(editors);
        info.Load_PI(Today, Birth);
    }

    // Declared first because info binds to it in its initializer, so session is built before info
    // and destroyed after it.
    TZSession session;
    std::vector<std::unique_ptr<TZMaskEditSDate>> owned;
    std::map<std::string, TZMaskEditSDate *> byName;
    TZCardDateEditors editors;
    TZPatientFormInfo info{session};
};

TEST_F(PatientFormInfoTest, EachRuleRefusesWithItsTextAndAcceptsTheBoundary)
{
    // A rule's boundary rows come in pairs: the equal date is accepted and a date one day over is
    // refused.
    const TCase cases[] = {
        {"registration after today", {}, "Reg", Today + 1, Later},
        {"registration today", {}, "Reg", Today, nullptr},
        {"removal after today, before registration", {{"Reg", 500}}, "UnReg", Today + 5, nullptr},
        {"removal before registration", {{"Reg", 500}}, "UnReg", 499, UnRegBeforeReg},
        {"registration after removal", {{"UnReg", 500}}, "Reg", 501, UnRegBeforeReg},
        {"next observation after today", {}, "NextObs", Today + 30, nullptr},
        {"operation before birth", {}, "Oper", Birth - 1, BeforeBirth},
        {"examination on the birth day", {}, "IGX", Birth, nullptr},
        {"radiation before the diagnosis", {{"Ds", 600}}, "Ray", 599, BeforeDs},
        {"chemotherapy before the diagnosis", {{"Ds", 600}}, "Chem", 599, BeforeDs},
        {"hormone course on the diagnosis day", {{"Ds", 600}}, "Horm", 600, nullptr},
        {"radiation end equal to start", {{"Ray", 700}}, "RayEnd", 700, nullptr},
        {"radiation end a day early", {{"Ray", 700}}, "RayEnd", 699, RayPeriod},
        {"radiation start after end", {{"RayEnd", 700}}, "Ray", 701, RayPeriod},
        {"hormone end early", {{"Horm", 700}}, "HormEnd", 699, HormPeriod},
        {"chemotherapy end early", {{"Chem", 700}}, "ChemEnd", 699, ChemPeriod},
        {"hospitalisation end early", {{"HospBeg", 700}}, "HospEnd", 699, HospPeriod},
        // Course ends stop before the death rule.
        {"radiation end after death", {{"Death", 800}, {"Ray", 700}}, "RayEnd", 900, nullptr},
        {"operation after death", {{"Death", 800}}, "Oper", 801, AfterDeath},
        {"death date itself", {{"Death", 800}}, "Death", 800, nullptr},
        {"removal after death", {{"Death", 800}, {"Reg", 500}}, "UnReg", 900, nullptr},
        {"diagnosis after death, alive first", {{"Death", 800}}, "Ds", 801, AfterDeath, AliveFirst},
        {"diagnosis after death, alive again", {{"Death", 800}}, "Ds", 801, AfterDeath, AliveAgain},
        {"diagnosis after death, registered dead", {{"Death", 800}}, "Ds", 801, nullptr, DeadNotKnown},
        {"registration after death, registered dead", {{"Death", 800}}, "Reg", 900, nullptr, DeadNotKnown},
        {"special treatment end early", {{"BegSpecTreat", 700}}, "EndSpecTreat", 699, SpecPeriod},
        {"special treatment start alone", {}, "BegSpecTreat", 700, nullptr},
        {"later than today wins over the period", {{"Ray", 700}}, "RayEnd", Today + 1, Later},
    };
    // The fixture is shared by all rows, so every editor is emptied before each row. Otherwise a
    // date left by an earlier row could trigger another rule.
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        for (auto &[name, edit] : byName)
            edit->SetSDate(ZNullSDate);
        for (const auto &[name, date] : c.Filled)
            byName.at(name)->SetSDate(date);
        TZMaskEditSDate *edited = byName.at(c.Edited);
        edited->SetSDate(c.Date);
        // Set on every row so that one row's registration type never carries into the next row.
        info.SetZRegTp(c.RegTp);
        try {
            // If an accepted row throws, the catch compares the message with "(accepted)", so the
            // failure shows the text that was thrown.
            info.Check_ZMESD(edited);
            EXPECT_EQ(c.Error, nullptr);
        } catch (const EZInputError &e) {
            EXPECT_EQ(e.Message(), QString::fromUtf8(c.Error ? c.Error : "(accepted)"));
            // Every rule in the table throws with code 0.
            EXPECT_EQ(e.ErrorCode(), 0);
        }
    }
}

TEST_F(PatientFormInfoTest, EmptyDatesAndOtherSendersPass)
{
    // Even with a death date set, an empty operation date must pass without throwing.
    byName.at("Death")->SetSDate(800);
    info.Check_ZMESD(byName.at("Oper")); // empty
    // A sender that is not a date editor, and a null sender, must both return without throwing.
    QObject other;
    info.Check_ZMESD(&other);
    info.Check_ZMESD(nullptr);
    byName.at("UnReg")->SetSDate(Today + 1);
    // Check_ZMESD_NowSDate refuses a removal date after today, although Check_ZMESD accepted such
    // a date in the table.
    EXPECT_THROW(info.Check_ZMESD_NowSDate(byName.at("UnReg")), EZInputError);
    // This editor was never passed to Load, yet it is still checked, and today's date is accepted.
    TZMaskEditSDate outside;
    outside.SetSDate(Today);
    info.Check_ZMESD_NowSDate(&outside);
}

} // namespace
