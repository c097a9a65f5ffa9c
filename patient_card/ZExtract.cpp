/*
 * Builds two texts of the open patient card: the extract, and the registration card, which is also
 * mirrored into a layout tree (TZVocRK) when one is given. Load first copies the card's tables
 * into plain objects: diagnoses with their monitoring and pathomorphology tests, courses of four
 * kinds with their drugs, observations and hospitalisations. The writers then read only those
 * objects. LoadToRichEdit and LoadToRichEdit_RK each reset the document's font and call the
 * section writers in a fixed order. Every line goes through TLines, where a Tree call with
 * gtnAdded and a later Up bracket the items of one tree node.
 */
#include "patient_card/ZExtract.h"
#include "foundation/TZID.h"
#include "foundation/TZSVoc.h"
#include "foundation/TZVocTree.h"
#include "patient_card/TZRefUsers.h"
#include "patient_card/ZPatientInfo.h"
#include "patient_card/ZSuppSVoc.h"
#include "platform/core/AnsiText.h"
#include "platform/dataset/ClientDataSet.h"
#include "session/TZCDSInfo.h"
#include "session/TZSession.h"
#include "session/ZCommProc.h"
#include "session/ZDataProc.h"
#include "session/ZGlobProc.h"
#include "session/ZSysInfo.h"
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <algorithm>
#include <cmath>
#include <functional>

namespace {

// Space runs put before labels and headings to indent them by 2, 5 and 18 characters.
const QString I2(2, QLatin1Char(' '));
const QString I5(5, QLatin1Char(' '));
const QString I18(18, QLatin1Char(' '));

TField *F(TClientDataSet *ACDS, const char *AName)
{
    return ACDS->FieldByName(QLatin1String(AName));
}

// A null field gives ANull, -1 by default, which SVocText, SuppText and RefText treat as no value:
// a null Side ends up as an empty text. Other values are narrowed to qint16.
qint16 Code(TClientDataSet *ACDS, const char *AName, qint16 ANull = -1)
{
    const TField *field = F(ACDS, AName);
    return field->IsNull() ? ANull : qint16(field->AsInteger());
}

SDate DateOf(TClientDataSet *ACDS, const char *AName)
{
    const TField *field = F(ACDS, AName);
    // A null date becomes ZNullSDate, which the date texts and the course sorting treat as no
    // date.
    return field->IsNull() ? ZNullSDate : ZFieldAsSDate(field);
}

QString D(SDate ADate)
{
    // Every date of both texts is written with a two-digit year through this one format.
    return ZSDateToText(QStringLiteral("dd.mm.yy"), ADate);
}

// Calls AEach on every row from the first to the last.
template <class TEach>
void ForEachRow(TClientDataSet *ACDS, TEach AEach)
{
    // A missing or inactive dataset gives no calls; otherwise the loop moves the dataset's own
    // cursor and leaves it past the last row.
    if (!ACDS || !ACDS->Active())
        return;
    for (ACDS->First(); !ACDS->Eof(); ACDS->Next())
        AEach();
}

TClientDataSet *CDS(const TZCDSInfo *AInfo)
{
    // Lets the callers hand over a table info that may be null and get a null dataset, which
    // ForEachRow and the hasId checks then skip.
    return AInfo ? AInfo->CDS() : nullptr;
}

// The lines of one writer: text lines through the line routines, tree-only
// items and selection moves on the layout tree.
struct TLines
{
    // The document that the text lines go to.
    QTextDocument *Doc;
    TZRK_Format Format;
    // The layout tree of the registration card; it is null for the extract, where Up does nothing.
    TZVocRK *Voc;

    void Head(const QString &AText, quint8 APart = 0, quint8 ATp = 0, TZAddMode AAdd = amNone,
              TZGoToNode AGo = gtnNone) const
    {
        // A heading is one bold fragment.
        ZAddLineToRichEdit(Doc, {AText}, {fsBold}, {0}, Format, Voc, APart, ATp, AAdd, AGo);
    }
    void Line(const QString &ALabel, const QString &AValue, quint8 APart = 0, quint8 ATp = 4, TZAddMode AAdd = amNone,
              TZGoToNode AGo = gtnNone) const
    {
        // A label and its value, written through the label-line routine with this writer's format
        // and tree.
        ZAddLabelLineToRichEdit(Doc, {ALabel, AValue}, Format, Voc, APart, ATp, AAdd, AGo);
    }
    void Label(const QString &ALabel, quint8 APart = 0, quint8 ATp = 4, TZAddMode AAdd = amNone,
               TZGoToNode AGo = gtnNone) const
    {
        ZAddLabelLineToRichEdit(Doc, {ALabel}, Format, Voc, APart, ATp, AAdd, AGo);
    }
    // A labelled value of a card part: [2] + label, child, keep.
    void Item(const QString &ALabel, const QString &AValue, quint8 APart) const
    {
        // Uses the item defaults: type 4 and amLastOut, with the two-space indent.
        Line(I2 + ALabel, AValue, APart, 4, amLastOut, gtnNone);
    }
    // A blank line, always in foTextDoc format and never added to the tree.
    void Empty() const { ZAddLineToRichEdit(Doc, {}, {}, {}, foTextDoc); }
    // The heading of a kind of entries of a diagnosis (a treatment kind,
    // the pathomorphology examinations): an item only when it has entries,
    // in the text always.
    void KindHead(const QString &AText, bool AHasEntries) const
    {
        // With entries the heading becomes a node at part 4, type 1, and the selection moves to
        // it; without, the plain call writes only the bold text.
        if (AHasEntries)
            Head(AText, 4, 1, amNext, gtnAdded);
        else
            ZAddLineToRichEdit(Doc, {AText}, {fsBold}, {0});
    }
    void Tree(const QString &ALabel, const QString &AValue, quint8 APart, quint8 ATp, TZAddMode AAdd,
              TZGoToNode AGo) const
    {
        // Adds the pair to the tree only; nothing is written to the document.
        ZAddLineToVocRK({ALabel, AValue}, Voc, APart, ATp, AAdd, AGo);
    }
    void Up() const
    {
        if (Voc)
            Voc->GotoNode(gtnParent);
    }
};

TLines ExtractLines(QTextDocument *ADoc)
{
    // The extract's writer: text format and no tree, so tree moves are skipped.
    return TLines{ADoc, foTextDoc, nullptr};
}

QString Num(qint32 AValue)
{
    return QString::number(AValue);
}

// The card part of the pathomorphology examinations; the table prints it
// as it prints the treatment courses.
constexpr quint8 IGXPart = 9;

// The text of a code in a built-in list; empty for no code.
QString SuppText(TZSuppList AList, qint32 ACode)
{
    const TZSVoc *voc = ZSuppSVoc(AList);
    // A missing list or the code -1 gives an empty text.
    return voc && ACode != -1 ? voc->GetItemCaption_(ACode) : QString();
}

// ---------------------------------------------------------------- courses

// A course as its kind's heading and labelled lines in the extract, and as
// a node of its card part in the registration card; the kinds give the
// texts and the lines.
class TCourse_Lines : public TZEI_Course
{
public:
    using TZEI_Course::TZEI_Course;

    void Load(TClientDataSet *ACDS) final
    {
        // The diagnosis key defaults to 0 when null, so an unlinked course matches no diagnosis in
        // CoursesToRK.
        FDsCD = Code(ACDS, "DsCD", 0);
        // The row's position in its own course table, written as the course's number where the
        // kind is numbered.
        FNumber = ACDS->RecNo();
        LoadColumns(ACDS);
    }

    void LoadToRichEdit(QTextDocument *ADoc) override
    {
        const TLines l = ExtractLines(ADoc);
        // In the extract each course starts with its kind's heading, indented three spaces,
        // followed by all its lines with plain vocabulary texts (tvNone).
        l.Head(QStringLiteral("   ") + Texts().Heading);
        Lines([&l](const QString &label, const QString &value) { l.Line(label, value); }, tvNone);
    }

    void LoadToRichEdit_RK(QTextDocument *ADoc, qint32 ANumber, TZRK_Format AFormat) override
    {
        const TLines l{ADoc, AFormat, FZEI->ZVocRK()};
        const TTexts texts = Texts();
        // FNumber is the row's position in its table, while ANumber counts only this diagnosis's
        // courses of the kind: the second operation row, if it is the first of its diagnosis,
        // reads 2 here and 1 on its node.
        if (texts.Numbered)
            l.Line(I2 + QStringLiteral("порядковый номер: "), Num(FNumber), texts.Part);
        l.Tree(texts.Node, Num(ANumber), texts.Part, 3, amLastOut, gtnAdded);
        const quint8 part = texts.Part;
        // The card's items use tvBegin visibility for the vocabulary texts, while the extract
        // passes tvNone.
        Lines([&l, part](const QString &label, const QString &value) { l.Item(label, value, part); }, tvBegin);
        // Returns the selection from the course's node to its kind's heading.
        l.Up();
    }

protected:
    using TOut = std::function<void(const QString &, const QString &)>;
    // The extract's heading, the card part, the card node's caption and
    // whether the card shows the row's number in its list.
    struct TTexts
    {
        QString Heading;
        quint8 Part;
        QString Node;
        bool Numbered;
    };
    // The kind's own columns of the current row.
    virtual void LoadColumns(TClientDataSet *ACDS) = 0;
    virtual TTexts Texts() const = 0;
    virtual void Lines(const TOut &AOut, TZTypeVisibleId AVisibleId) const = 0;

    // The row's number in its list.
    qint32 FNumber = 0;
};

class TCourse_Oper : public TCourse_Lines
{
public:
    // Operations are course kind 1.
    explicit TCourse_Oper(TZExtractInfo *AZEI) : TCourse_Lines(AZEI, 1) {}

    void LoadColumns(TClientDataSet *ACDS) override
    {
        FOper = Code(ACDS, "Oper");
        FOperSDate = DateOf(ACDS, "OperSDate");
        FOperCond = Code(ACDS, "OperCond");
        FOperWhere = Code(ACDS, "OperWhere");
        FOperCompIntra = Code(ACDS, "OperCompIntra");
        FOperCompAfter = Code(ACDS, "OperCompAfter");
    }
    SDate StartSDate() const override { return FOperSDate; }

private:
    TTexts Texts() const override
    {
        return {QStringLiteral("Хирургическое лечение"), 5, QStringLiteral("Операция"), true};
    }

    void Lines(const TOut &AOut, TZTypeVisibleId AVisibleId) const override
    {
        const TZExtractSources &s = FZEI->Sources();
        AOut(QStringLiteral("дата проведения: "), D(FOperSDate));
        AOut(QStringLiteral("название операции: "), FZEI->TreeText(s.ZVocOper, FOper, AVisibleId));
        AOut(QStringLiteral("условия проведения: "), FZEI->SVocText("11/1", FOperCond));
        AOut(QStringLiteral("место проведения: "), FZEI->RefText(5, FOperWhere));
        // Complications are written only for a code above 0; a null code (-1) or 0 leaves the line
        // out.
        if (FOperCompIntra > 0)
            AOut(QStringLiteral("интраоперационные осложнения: "),
                 FZEI->TreeText(s.ZVocComp, FOperCompIntra, AVisibleId));
        if (FOperCompAfter > 0)
            AOut(QStringLiteral("послеоперационные осложнения: "),
                 FZEI->TreeText(s.ZVocComp, FOperCompAfter, AVisibleId));
    }

    qint16 FOper = -1, FOperCond = -1, FOperWhere = -1, FOperCompIntra = -1, FOperCompAfter = -1;
    SDate FOperSDate = ZNullSDate;
};

class TCourse_Ray : public TCourse_Lines
{
public:
    // Radiotherapy is course kind 2.
    explicit TCourse_Ray(TZExtractInfo *AZEI) : TCourse_Lines(AZEI, 2) {}

    void LoadColumns(TClientDataSet *ACDS) override
    {
        FRaySDate = DateOf(ACDS, "RaySDate");
        FRayEndSDate = DateOf(ACDS, "RayEndSDate");
        FRayAim = Code(ACDS, "RayAim");
        FRayKind = Code(ACDS, "RayKind");
        FRayMethod = Code(ACDS, "RayMethod");
        FRayWay = Code(ACDS, "RayWay");
        FRayRadio = Code(ACDS, "RayRadio");
        // Doses are read as numbers; ZDoseText writes 0 as no value.
        FRayDsDose = F(ACDS, "RayDsDose")->AsFloat();
        FRayMetDose = F(ACDS, "RayMetDose")->AsFloat();
        FRayCond = Code(ACDS, "RayCond");
        FRayWhere = Code(ACDS, "RayWhere");
        FRayComp = Code(ACDS, "RayComp");
    }
    SDate StartSDate() const override { return FRaySDate; }

private:
    TTexts Texts() const override
    {
        return {QStringLiteral("Лучевое лечение"), 6, QStringLiteral("Курс лучевого лечения"), true};
    }

    void Lines(const TOut &AOut, TZTypeVisibleId AVisibleId) const override
    {
        AOut(QStringLiteral("дата начала: "), D(FRaySDate));
        AOut(QStringLiteral("дата окончания: "), D(FRayEndSDate));
        AOut(QStringLiteral("способ: "), FZEI->SVocText("03/3", FRayWay));
        AOut(QStringLiteral("вид: "), FZEI->SVocText("03/4", FRayKind));
        AOut(QStringLiteral("метод: "), FZEI->SVocText("03/5", FRayMethod));
        AOut(QStringLiteral("радиомодификаторы: "), FZEI->SVocText("03/6", FRayRadio));
        AOut(QStringLiteral("применение на этапах лечения: "), FZEI->SVocText("11/2", FRayAim));
        AOut(QStringLiteral("суммарная доза на опухоль: "), ZDoseText(FRayDsDose));
        AOut(QStringLiteral("суммарная доза на зоны регионарного метастазирования: "), ZDoseText(FRayMetDose));
        AOut(QStringLiteral("условия проведения: "), FZEI->SVocText("11/1", FRayCond));
        AOut(QStringLiteral("место проведения: "), FZEI->RefText(5, FRayWhere));
        // As for operations, only a code above 0 adds the complication line.
        if (FRayComp > 0)
            AOut(QStringLiteral("осложнения: "), FZEI->TreeText(FZEI->Sources().ZVocComp, FRayComp, AVisibleId));
    }

    SDate FRaySDate = ZNullSDate, FRayEndSDate = ZNullSDate;
    qint16 FRayAim = -1, FRayKind = -1, FRayMethod = -1, FRayWay = -1, FRayRadio = -1, FRayCond = -1, FRayWhere = -1,
           FRayComp = -1;
    double FRayDsDose = 0, FRayMetDose = 0;
};

// Chemotherapy (kind 3) and hormone and immune therapy (kind 4) share
// their shape; the column prefix, the kind vocabulary and the texts differ.
class TCourse_Drug : public TCourse_Lines
{
public:
    TCourse_Drug(TZExtractInfo *AZEI, qint16 ATP) : TCourse_Lines(AZEI, ATP) {}

    void LoadColumns(TClientDataSet *ACDS) override
    {
        // Kind 4 reads the columns prefixed "Horm" and any other kind those prefixed "Chem": for
        // kind 3, the start date comes from ChemSDate.
        const QString p = IsHorm() ? QStringLiteral("Horm") : QStringLiteral("Chem");
        // The same null rules as Code and DateOf, applied to the prefixed column name.
        const auto code = [&](const char *name) {
            const TField *f = ACDS->FieldByName(p + QLatin1String(name));
            return f->IsNull() ? qint16(-1) : qint16(f->AsInteger());
        };
        const auto date = [&](const char *name) {
            const TField *f = ACDS->FieldByName(p + QLatin1String(name));
            return f->IsNull() ? ZNullSDate : ZFieldAsSDate(f);
        };
        // The course's key, which LoadCourses matches against the CourseCD of the drug rows.
        FCD = code("CD");
        FSDate = date("SDate");
        FEndSDate = date("EndSDate");
        FKind = code("Kind");
        FAim = code("Aim");
        FCond = code("Cond");
        FWhere = code("Where");
        FComp = code("Comp");
    }
    SDate StartSDate() const override { return FSDate; }
    qint16 CourseCD() const { return FCD; }

private:
    bool IsHorm() const { return FTP == 4; }

    // Only the hormone and immune therapy course shows its number.
    TTexts Texts() const override
    {
        if (IsHorm())
            return {QStringLiteral("Гормоноиммунотерапия"), 8, QStringLiteral("Курс гормоноиммнотерапии"), true};
        return {QStringLiteral("Химиотерапия"), 7, QStringLiteral("Курс химиотерапии"), false};
    }

    void Lines(const TOut &AOut, TZTypeVisibleId AVisibleId) const override
    {
        AOut(QStringLiteral("дата начала: "), D(FSDate));
        AOut(QStringLiteral("дата окончания: "), D(FEndSDate));
        // The hormone and immune therapy kind is a set of bits from list 04/3; the chemotherapy
        // kind is a single code from 05/3.
        if (IsHorm())
            AOut(QStringLiteral("вид гормоноиммунотерапии: "), FZEI->SVocBitsText("04/3", FKind, AVisibleId));
        else
            AOut(QStringLiteral("вид химиотерапии: "), FZEI->SVocText("05/3", FKind));
        AOut(QStringLiteral("применение на этапах лечения: "), FZEI->SVocText("11/2", FAim));
        // All drug lines of the course joined by commas.
        AOut(QStringLiteral("препараты: "), PrepsText());
        AOut(QStringLiteral("условия проведения: "), FZEI->SVocText("11/1", FCond));
        AOut(QStringLiteral("место проведения: "), FZEI->RefText(5, FWhere));
        if (FComp > 0)
            AOut(QStringLiteral("осложнения: "), FZEI->TreeText(FZEI->Sources().ZVocComp, FComp, AVisibleId));
    }

    qint16 FCD = 0;
    SDate FSDate = ZNullSDate, FEndSDate = ZNullSDate;
    qint16 FKind = -1, FAim = -1, FCond = -1, FWhere = -1, FComp = -1;
};

// The kinds in the order the registration card lists them.
struct TKindHeader
{
    qint16 TP;
    const char *Header;
};
// Also the order in which CoursesToRK groups a diagnosis's courses.
const TKindHeader RKKinds[] = {
    {1, "Хирургическое лечение"}, {2, "Лучевое лечение"}, {3, "Химиотерапия"}, {4, "Гормоноиммунотерапия"}};

qint32 SexCaptionCode(TClientDataSet *ACDS)
{
    return Code(ACDS, "Sex");
}

QString InsuranceText(const QString &ANumber)
{
    if (ANumber.trimmed().isEmpty())
        return QString();
    // Splits the number into groups of 3, 3, 3 and 2 characters joined by dashes: "12345678901"
    // becomes "123-456-789-01".
    return ANumber.mid(0, 3) + QLatin1Char('-') + ANumber.mid(3, 3) + QLatin1Char('-') + ANumber.mid(6, 3)
           + QLatin1Char('-') + ANumber.mid(9, 2);
}

// The treatment kinds of a hospitalisation: bit and label (bit 6 is not shown).
struct TTreatKind
{
    int Bit;
    const char *Label;
};
const TTreatKind TreatKinds[] = {
    {0, "     обследование, лечение отсрочено: "},
    {1, "     обследование, лечение не предусмотрено: "},
    {2, "     хирургическое лечение: "},
    {3, "          предоперационная лучевая терапия: "},
    {4, "          интраоперационная лучевая терапия: "},
    {5, "          послеоперационная лучевая терапия: "},
    {7, "     лучевая терапия: "},
    {8, "     химиотерапия: "},
    {9, "     гормонотерапия "},
    {10, "     иммунотерапия: "},
    {11, "     другое: "},
};

} // namespace

// ---------------------------------------------------------------- texts

QString ZDoseText(double ADose)
{
    // A dose of 0 stands for none and gives an empty text.
    if (ADose == 0)
        return QString();
    // Rounds to one decimal, drops a trailing ".0" and uses a decimal comma: 1.84 gives 18.4, then
    // 18, then "1,8 Гр", and 46.0 gives "46 Гр".
    const double rounded = std::round(ADose * 10) / 10;
    QString text = QString::number(rounded, 'f', 1);
    if (text.endsWith(QStringLiteral(".0")))
        text.chop(2);
    return text.replace(QLatin1Char('.'), QLatin1Char(',')) + QStringLiteral(" Гр");
}

void ZPrepareExtractDocument(QTextDocument *ARichEdit)
{
    // Both texts start from an empty document whose default font is bold Times New Roman, 11
    // points.
    ZClearRichEdit(ARichEdit);
    QFont font(QStringLiteral("Times New Roman"), 11);
    font.setBold(true);
    ARichEdit->setDefaultFont(font);
}

QString TZEI_Mon::GetInfoAsString(const TZSVoc *AStates) const
{
    // Gives the date, a dash and the state's caption; without the state list only the date and
    // dash remain.
    return D(FObsSDate) + QStringLiteral(" - ") + (AStates ? AStates->GetItemCaption_(FObsDsState) : QString());
}

QString TZEI_IGXRes::GetInfoAsString() const
{
    // Empty parts are dropped before joining, so no stray separators remain; the genetic type and
    // the free text are added only when the basic result is of the list type.
    QStringList parts{ZResBasicText(FResBasicTp, FResBasic), SuppText(slResSign, FResSign)};
    if (FResBasicTp == rktList)
        parts << SuppText(slResGenTp, FResGenTp) << FResGenInfo.trimmed();
    parts.removeAll(QString());
    return parts.join(QStringLiteral("; "));
}

void TZEI_Prep::Load(TClientDataSet *ACDS)
{
    FCD = F(ACDS, "CD")->AsInteger();
    // A null drug code becomes 0 and a null unit -1.
    FPrepCD = Code(ACDS, "PrepCD", 0);
    FPrepDose = F(ACDS, "PrepDose")->AsFloat();
    FPrepUnit = Code(ACDS, "PrepUnit");
}

QString TZEI_Prep::GetInfoAsString() const
{
    // A dose of 0 is left out; others use up to 15 significant digits with a decimal comma, so 2.5
    // gives "2,5".
    const QString dose = FPrepDose == 0 ? QString() : QString::number(FPrepDose, 'g', 15).replace('.', ',');
    return FZEI->TreeText(FZEI->Sources().ZVocPrep, FPrepCD, tvNone) + QLatin1Char(' ') + dose
           + FZEI->SVocText("06/3", FPrepUnit);
}

QString TZEI_Course::PrepsText() const
{
    QStringList texts;
    for (const TZEI_Prep &prep : FPreps)
        texts << prep.GetInfoAsString();
    return texts.join(QStringLiteral(", "));
}

const TZSVoc *TZExtractInfo::SVoc(const char *AID) const
{
    // Lists are looked up by id through the patient's session.
    return FPI->Session().SVoc(AID);
}

QString TZExtractInfo::SVocText(const char *AID, qint32 ACode) const
{
    const TZSVoc *voc = SVoc(AID);
    // The code -1 or a missing list gives an empty text.
    return voc && ACode != -1 ? voc->GetItemCaption_(ACode) : QString();
}

QString TZExtractInfo::SVocBitsText(const char *AID, qint32 ABits, TZTypeVisibleId AVisibleId) const
{
    const TZSVoc *voc = SVoc(AID);
    // Only a bit set above 0 has a text; the value is narrowed to 16 bits for the list.
    return voc && ABits > 0 ? voc->GetTextOfWValue(quint16(ABits), AVisibleId, true, false) : QString();
}

QString TZExtractInfo::TreeText(const TZVocTree *AVoc, qint32 ACode, TZTypeVisibleId AVisibleId) const
{
    // Unlike the list texts, code 0 still has a text here; only negative codes and a missing tree
    // give none.
    return AVoc && ACode >= 0 ? AVoc->GetNodeTextOfCD(ACode, AVisibleId) : QString();
}

QString TZExtractInfo::TreeTextOwn(const TZVocTree *AVoc, qint32 ACode) const
{
    return AVoc && ACode >= 0 ? AVoc->GetNodeTextOfCD_(ACode) : QString();
}

QString TZExtractInfo::RefText(qint32 ARef, qint32 ACode) const
{
    // Reference texts come from the RefText callback of the sources; with none set, or the code
    // -1, the text is empty.
    return FSources.RefText && ACode != -1 ? FSources.RefText(ARef, ACode) : QString();
}

// ---------------------------------------------------------------- TZEI_Ds

void TZEI_Ds::Load(TClientDataSet *ACDS, qint32 ANumber)
{
    // The key, topography, morphology and metastasis fields default to 0 when null; the
    // single-choice codes default to -1.
    FDsCD = Code(ACDS, "DsCD", 0);
    FNumber = ANumber;
    FTop = Code(ACDS, "Top", 0);
    FDsSDate = DateOf(ACDS, "DsSDate");
    FMain = F(ACDS, "Main")->AsBoolean();
    FMorph = Code(ACDS, "Morph", 0);
    FDsRegTp = Code(ACDS, "DsRegTp");
    FSide = Code(ACDS, "Side");
    FTNM_T = Code(ACDS, "TNM_T");
    FTNM_N = Code(ACDS, "TNM_N");
    FTNM_M = Code(ACDS, "TNM_M");
    FPlural = Code(ACDS, "Plural");
    FStage = Code(ACDS, "Stage");
    FHowDiscover = Code(ACDS, "HowDiscover");
    FMethod = Code(ACDS, "Method");
    FWhyOld = Code(ACDS, "WhyOld");
    FLocMet = Code(ACDS, "LocMet", 0);
    FPrimaryTreat = Code(ACDS, "PrimaryTreat");
    FWhyIncomplete = Code(ACDS, "WhyIncomplete");
    FBegSpecTreatSDate = DateOf(ACDS, "BegSpecTreatSDate");
    FEndSpecTreatSDate = DateOf(ACDS, "EndSpecTreatSDate");
    FLateComp = Code(ACDS, "LateComp");
    FResAutopsy = Code(ACDS, "ResAutopsy");
    // Only datasets that have the DetectedDoc column supply it; otherwise it is 0.
    FDetectedDoc = ACDS->FindField(QStringLiteral("DetectedDoc")) ? Code(ACDS, "DetectedDoc", 0) : 0;
    const TZVocTree *sick = FZEI->Sources().ZVocSick;
    // When the sick vocabulary or the topography's node is missing, FC00_C96 is left as it was,
    // and most of the diagnosis details are then skipped by both writers.
    const TZVocNode *node = sick ? sick->GetNodeOfCd(FTop) : nullptr;
    if (node) {
        TZID_Sick zid(nullptr, QString(), QString());
        // A throwaway descriptor used only for its classification of the node, with its error
        // messages turned off.
        zid.ErrorMessageOff = true;
        FC00_C96 = zid.GetNode_C00_C96(node);
    }
}

namespace {

// One category of the TNM text: its letter and the caption of its code,
// the letter once where the vocabulary's caption starts with it ("T3").
QString TNMCategory(const TZExtractInfo &AZEI, const char *AID, QChar ALetter, qint16 ACode)
{
    const QString caption = AZEI.SVocText(AID, ACode);
    // An empty caption, from the code -1 or a missing list, still gives the bare letter.
    return caption.startsWith(ALetter) ? caption : ALetter + caption;
}

QString TNMText(const TZExtractInfo &AZEI, const TZEI_Ds &ADs)
{
    // Only the T code decides: -1 gives no text, 0 gives "неизвестно", and anything else writes
    // all three categories separated by spaces.
    if (ADs.FTNM_T == -1)
        return QString();
    if (ADs.FTNM_T == 0)
        return QStringLiteral("неизвестно");
    return TNMCategory(AZEI, "02/09_T", QLatin1Char('T'), ADs.FTNM_T) + QLatin1Char(' ')
           + TNMCategory(AZEI, "02/09_N", QLatin1Char('N'), ADs.FTNM_N) + QLatin1Char(' ')
           + TNMCategory(AZEI, "02/09_M", QLatin1Char('M'), ADs.FTNM_M);
}

} // namespace

void TZEI_Ds::LoadToRichEdit(QTextDocument *ADoc) const
{
    const TLines l = ExtractLines(ADoc);
    const TZExtractInfo &z = *FZEI;
    // The topography and the date are always written; the tumour details need FC00_C96.
    l.Line(QStringLiteral("МКБ-10: "), z.TreeTextOwn(z.Sources().ZVocSick, FTop));
    l.Line(QStringLiteral("дата установления: "), D(FDsSDate));
    if (!FC00_C96)
        return;
    l.Line(QStringLiteral("морфологический диагноз: "), z.TreeTextOwn(z.Sources().ZVocMorph, FMorph));
    l.Line(QStringLiteral("сторона поражения: "), z.SVocText("02/07", FSide));
    l.Line(QStringLiteral("стадия: "), z.SVocText("02/10", FStage));
    l.Line(QStringLiteral("TNM: "), TNMText(z, *this));
    l.Line(QStringLiteral("локализация отдаленных метастазов: "), z.SVocBitsText("02/13", FLocMet, tvNone));
    l.Line(QStringLiteral("метод подтверждения диагноза: "), z.SVocText("02/12", FMethod));
    // The late-diagnosis reason appears only when one is recorded.
    if (FWhyOld != -1)
        l.Line(QStringLiteral("причина поздней диагностики: "), z.SVocText("02/14", FWhyOld));
    // A label with no value, under which each monitoring entry follows as a bold line.
    l.Line(QStringLiteral("мониторинг: "), QString());
    const TZSVoc *states = z.SVoc("08/3");
    for (const TZEI_Mon &mon : FMons)
        l.Head(mon.GetInfoAsString(states));
}

void TZEI_Ds::LoadToRichEdit_RK(QTextDocument *ADoc, qint32 ANumber, TZRK_Format AFormat) const
{
    const TLines l{ADoc, AFormat, FZEI->ZVocRK()};
    const TZExtractInfo &z = *FZEI;
    l.Head(I2 + QStringLiteral("ДИАГНОЗ"), 3, 1);
    // Opens the diagnosis's tree node, numbered by its position in the card, while the line below
    // gives its table row number.
    l.Tree(QStringLiteral("Диагноз"), Num(ANumber), 3, 3, amLastOut, gtnAdded);
    l.Line(I2 + QStringLiteral("порядковый номер: "), Num(FNumber), 3);
    l.Item(QStringLiteral("дата установления: "), D(FDsSDate), 3);
    l.Item(QStringLiteral("топография: "), z.TreeText(z.Sources().ZVocSick, FTop, tvBegin), 3);
    if (!FC00_C96) {
        // Without FC00_C96 only the operations are written, because CoursesToRK stops after the
        // first kind.
        CoursesToRK(ADoc, AFormat);
        return;
    }
    l.Item(QStringLiteral("морфологический тип: "), z.TreeText(z.Sources().ZVocMorph, FMorph, tvBegin), 3);
    l.Item(QStringLiteral("диагноз регистрируется: "), z.SVocText("02/04", FDsRegTp), 3);
    l.Item(QStringLiteral("признак основной опухоли: "), FMain ? QStringLiteral("да") : QStringLiteral("нет"), 3);
    l.Item(QStringLiteral("сторона поражения: "), z.SVocText("02/07", FSide), 3);
    l.Item(QStringLiteral("первично-множественная опухоль: "), z.SVocText("02/08", FPlural), 3);
    l.Item(QStringLiteral("TNM: "), TNMText(z, *this), 3);
    l.Item(QStringLiteral("стадия опухолевого процесса: "), z.SVocText("02/10", FStage), 3);
    l.Item(QStringLiteral("обстоятельства выявления: "), z.SVocText("02/11", FHowDiscover), 3);
    l.Item(QStringLiteral("метод подтверждения диагноза: "), z.SVocText("02/12", FMethod), 3);
    l.Item(QStringLiteral("локализация отдаленных метастазов: "), z.SVocBitsText("02/13", FLocMet, tvBegin), 3);
    if (FWhyOld != -1)
        l.Item(QStringLiteral("причина поздней диагностики: "), z.SVocText("02/14", FWhyOld), 3);
    l.Item(QStringLiteral("результат аутопсии: "), z.SVocText("02/18", FResAutopsy), 3);
    l.Item(QStringLiteral("выявлен врачом: "), z.SVocText("02/19", FDetectedDoc), 3);
    // The sub-sections follow in a fixed order: special treatment, courses, pathomorphology,
    // monitoring.
    SpecialTreatmentToRK(ADoc, AFormat);
    CoursesToRK(ADoc, AFormat);
    PathomorphologyToRK(ADoc, AFormat);
    MonitoringToRK(ADoc, AFormat);
    l.Up();
}

void TZEI_Ds::SpecialTreatmentToRK(QTextDocument *ADoc, TZRK_Format AFormat) const
{
    const TLines l{ADoc, AFormat, FZEI->ZVocRK()};
    const TZExtractInfo &z = *FZEI;
    l.Head(I2 + QStringLiteral("СПЕЦИАЛЬНОЕ ЛЕЧЕНИЕ"), 3, 2, amLastOut, gtnAdded);
    l.Item(QStringLiteral("дата начала специального лечения: "), D(FBegSpecTreatSDate), 3);
    l.Item(QStringLiteral("дата окончания специального лечения: "), D(FEndSpecTreatSDate), 3);
    l.Item(QStringLiteral("проведенное лечение первичной опухоли: "), z.SVocText("02/15", FPrimaryTreat), 3);
    // The reason for incomplete treatment is shown only when the recorded code equals the code
    // that list 02/15 gives for the caption "радикальное неполное"; the -1 test keeps a missing
    // treatment from matching.
    if (FPrimaryTreat != -1
        && FPrimaryTreat == ZSVocCodeOfText(z.PI()->Session(), "02/15", QStringLiteral("радикальное неполное")))
        l.Item(QStringLiteral("причина незавершенности радикального лечения: "), z.SVocText("02/16", FWhyIncomplete),
               3);
    l.Line(I2 + QStringLiteral("позднее осложнение лечения: "), z.SVocText("02/17", FLateComp), 3, 4, amLastOut,
           gtnAdded);
    l.Up();
}

void TZEI_Ds::CoursesToRK(QTextDocument *ADoc, TZRK_Format AFormat) const
{
    const TLines l{ADoc, AFormat, FZEI->ZVocRK()};
    for (const TKindHeader &kind : RKKinds) {
        // RKKinds begins with the operations, so this break leaves a non-C00–C96 diagnosis with
        // its operations only.
        if (!FC00_C96 && kind.TP != 1)
            break;
        std::vector<TZEI_Course *> courses;
        // FCourses is already sorted by start date, so the courses of each kind come out in date
        // order, numbered from 1 within their kind.
        for (const auto &course : FZEI->Courses())
            if (course->FTP == kind.TP && course->FDsCD == FDsCD)
                courses.push_back(course.get());
        l.KindHead(I2 + QString::fromUtf8(kind.Header), !courses.empty());
        qint32 k = 0;
        for (TZEI_Course *course : courses)
            course->LoadToRichEdit_RK(ADoc, ++k, AFormat);
    }
}

void TZEI_Ds::PathomorphologyToRK(QTextDocument *ADoc, TZRK_Format AFormat) const
{
    const TLines l{ADoc, AFormat, FZEI->ZVocRK()};
    // The tests come in the order of the test table; each gets a number from 1 and a node closed
    // by Up.
    l.KindHead(I2 + QStringLiteral("Патоморфологические исследования"), !FIGXs.empty());
    qint32 k = 0;
    for (const TZEI_IGX &test : FIGXs) {
        l.Line(I2 + QStringLiteral("порядковый номер: "), Num(++k), IGXPart);
        l.Tree(QStringLiteral("Патоморфологическое исследование"), Num(k), IGXPart, 3, amLastOut, gtnAdded);
        l.Item(QStringLiteral("дата исследования: "), D(test.FTestSDate), IGXPart);
        l.Item(QStringLiteral("лаборатория: "), FZEI->RefText(20, test.FTestLab), IGXPart);
        l.Item(QStringLiteral("идентификатор: "), test.FTestId, IGXPart);
        l.Item(QStringLiteral("материал исследования: "), SuppText(slTestMat, test.FTestMat), IGXPart);
        l.Item(QStringLiteral("забор материала из: "), SuppText(slTestObj, test.FTestObj), IGXPart);
        l.Item(QStringLiteral("биологический тип опухоли: "), SuppText(slTestRes, test.FTestRes), IGXPart);
        l.Label(I2 + QStringLiteral("результаты исследования: "), IGXPart, 4, amLastOut, gtnNone);
        // Each result's line is labelled with its result kind and indented by seven spaces.
        for (const TZEI_IGXRes &result : test.FResults)
            l.Line(I2 + I5 + SuppText(slResKind, result.FResKind) + QStringLiteral(": "), result.GetInfoAsString(),
                   IGXPart, 4, amLastOut, gtnNone);
        l.Up();
    }
}

void TZEI_Ds::MonitoringToRK(QTextDocument *ADoc, TZRK_Format AFormat) const
{
    // A diagnosis without monitoring entries adds neither a heading nor a node.
    if (FMons.empty())
        return;
    const TLines l{ADoc, AFormat, FZEI->ZVocRK()};
    // Steps out one level before adding the monitoring node at part 14.
    l.Up();
    l.Head(I2 + QStringLiteral("МОНИТОРИНГ"), 14, 1);
    l.Tree(QStringLiteral("Мониторинг"), QString(), 14, 1, amNext, gtnAdded);
    const TZSVoc *states = FZEI->SVoc("08/3");
    for (const TZEI_Mon &mon : FMons) {
        l.Line(QString(), I5 + mon.GetInfoAsString(states), 14);
        // The tree item takes the date as its label and the state's caption as its value.
        l.Tree(D(mon.FObsSDate), states ? states->GetItemCaption_(mon.FObsDsState) : QString(), 14, 4, amLastOut,
               gtnNone);
    }
    l.Up();
}

// ---------------------------------------------------------------- TZExtractInfo

TZExtractInfo::TZExtractInfo(TZPatientInfo *API, TZHospSuppInfo *AHSI, TZVocRK *AZVocRK)
    : FPI(API), FHSI(AHSI), FZVocRK(AZVocRK)
{}

TZExtractInfo::~TZExtractInfo() = default;

void TZExtractInfo::Clear()
{
    // Also empties the layout tree, so a reload never appends to nodes from an earlier card.
    FDss.clear();
    FCourses.clear();
    FObss.clear();
    FHosps.clear();
    if (FZVocRK)
        FZVocRK->Clear();
}

void TZExtractInfo::Load()
{
    Clear();
    // Diagnoses are loaded first because the pathomorphology tests are attached to the diagnoses
    // that are already loaded.
    LoadDss();
    LoadIGXs();
    LoadCourses();
    LoadObssAndHosps();
}

void TZExtractInfo::LoadDss()
{
    TClientDataSet *dss = CDS(FPI->CDSI_Ds);
    TClientDataSet *obss = CDS(FPI->CDSI_Obs);
    TClientDataSet *obsDss = CDS(FPI->CDSI_ObsDs);
    ForEachRow(dss, [&] {
        auto ds = std::make_unique<TZEI_Ds>(this);
        // The diagnosis's number is its position in the diagnosis table.
        ds->Load(dss, dss->RecNo());
        FDss.push_back(std::move(ds));
    });
    // Monitoring: the state of each diagnosis at each dated observation.
    const TZFilterText allStates(obsDss, QString());
    // For each diagnosis and each dated observation, the first observation-diagnosis row linking
    // the two gives one monitoring entry; undated observations are skipped and the entries follow
    // the observation table's order.
    for (const auto &ds : FDss)
        ForEachRow(obss, [&] {
            if (F(obss, "ObsSDate")->IsNull())
                return;
            const qint32 obsCD = F(obss, "CD")->AsInteger();
            const SDate obsDate = DateOf(obss, "ObsSDate");
            bool found = false;
            ForEachRow(obsDss, [&] {
                if (found || F(obsDss, "ObsCD")->AsInteger() != obsCD || F(obsDss, "ObsDsCD")->AsInteger() != ds->FDsCD)
                    return;
                found = true;
                ds->FMons.push_back({obsDate, Code(obsDss, "ObsDsState")});
            });
        });
}

void TZExtractInfo::LoadIGXs()
{
    TClientDataSet *tests = CDS(FPI->CDSI_IGX);
    TClientDataSet *results = CDS(FPI->CDSI_IGXRES);
    ForEachRow(tests, [&] {
        const qint16 dsCD = Code(tests, "DsCD", 0);
        const auto ds = std::find_if(FDss.begin(), FDss.end(), [dsCD](const auto &d) { return d->FDsCD == dsCD; });
        // A test whose diagnosis key matches no loaded diagnosis is dropped.
        if (ds == FDss.end())
            return;
        TZEI_IGX test;
        test.FTestCD = Code(tests, "TestCD", 0);
        test.FTestSDate = DateOf(tests, "TestSDate");
        test.FTestLab = Code(tests, "TestLab");
        test.FTestId = F(tests, "TestId")->AsString();
        test.FTestMat = Code(tests, "TestMat");
        test.FTestObj = Code(tests, "TestObj");
        test.FTestRes = Code(tests, "TestRes");
        ForEachRow(results, [&] {
            // A result belongs to the test when both its diagnosis key and its test code match.
            if (Code(results, "DsCD", 0) == dsCD && Code(results, "TestCD", 0) == test.FTestCD)
                test.FResults.push_back({Code(results, "ResKind"), Code(results, "ResBasicTp", 0),
                                         Code(results, "ResBasic"), Code(results, "ResSign"), Code(results, "ResGenTp"),
                                         F(results, "ResGenInfo")->AsString()});
        });
        (*ds)->FIGXs.push_back(std::move(test));
    });
}

void TZExtractInfo::LoadCourses()
{
    const struct
    {
        TZCDSInfo *Info;
        qint16 TP;
    } tables[] = {{FPI->CDSI_Oper, 1}, {FPI->CDSI_Ray, 2}, {FPI->CDSI_Horm, 4}, {FPI->CDSI_Chem, 3}};
    TClientDataSet *preps = CDS(FPI->CDSI_Prep);
    for (const auto &table : tables) {
        TClientDataSet *cds = CDS(table.Info);
        ForEachRow(cds, [&] {
            std::unique_ptr<TZEI_Course> course;
            if (table.TP == 1)
                course = std::make_unique<TCourse_Oper>(this);
            else if (table.TP == 2)
                course = std::make_unique<TCourse_Ray>(this);
            else
                course = std::make_unique<TCourse_Drug>(this, table.TP);
            course->Load(cds);
            // Only drug courses collect drug rows, matched by the drug row's course type and
            // course key.
            if (auto *drug = dynamic_cast<TCourse_Drug *>(course.get()))
                ForEachRow(preps, [&] {
                    if (Code(preps, "CourseTP") == table.TP && Code(preps, "CourseCD") == drug->CourseCD()) {
                        TZEI_Prep prep;
                        prep.FZEI = this;
                        prep.Load(preps);
                        drug->FPreps.push_back(prep);
                    }
                });
            FCourses.push_back(std::move(course));
        });
    }
    // Courses without a date first; courses of one date keep the order of
    // their tables so that the texts do not change from one run to the next.
    std::stable_sort(FCourses.begin(), FCourses.end(),
                     [](const auto &a, const auto &b) { return a->StartSDate() < b->StartSDate(); });
}

void TZExtractInfo::LoadObssAndHosps()
{
    TClientDataSet *obss = CDS(FPI->CDSI_Obs);
    // Observations are kept in table order with key, date and state.
    ForEachRow(obss, [&] { FObss.push_back({Code(obss, "CD", 0), DateOf(obss, "ObsSDate"), Code(obss, "ObsState")}); });
    TClientDataSet *hosps = CDS(FPI->CDSI_Hosp);
    ForEachRow(hosps, [&] {
        TZEI_Hosp hosp;
        hosp.FBegSDate = DateOf(hosps, "BegSDate");
        hosp.FEndSDate = DateOf(hosps, "EndSDate");
        hosp.FPrimary = Code(hosps, "Z_Primary");
        hosp.FAim = Code(hosps, "Aim");
        hosp.FSendOrg = Code(hosps, "SendOrg");
        hosp.FSendOrgDs = Code(hosps, "SendOrgDs");
        hosp.FSection = Code(hosps, "Section");
        // The treatment kinds are a bit set; a null value gives 0, so every kind reads as no.
        hosp.FTreatment = quint16(Code(hosps, "Treatment", 0));
        hosp.FState = Code(hosps, "State");
        TZHospSuppInfo supp;
        // The supplementary data is decoded into the shared FHSI when there is one, otherwise into
        // a local copy; only its Singularity text is kept.
        TZHospSuppInfo &hsi = FHSI ? *FHSI : supp;
        const TField *suppInfo = F(hosps, "SuppInfo");
        hsi.LoadFromString(suppInfo->AsBytes(), suppInfo->IsNull());
        hosp.FSingularity = hsi.Singularity;
        FHosps.push_back(hosp);
    });
}

void TZExtractInfo::LoadToRichEdit(QTextDocument *ARichEdit)
{
    ZPrepareExtractDocument(ARichEdit);
    const TLines l = ExtractLines(ARichEdit);
    TClientDataSet *id = CDS(FPI->CDSI_Id);
    TClientDataSet *patient = CDS(FPI->CDSI_Patient);
    // An inactive or empty identification or patient table leaves the matching values empty
    // instead of reading fields.
    const bool hasId = id && id->Active() && !id->IsEmpty();
    const bool hasPatient = patient && patient->Active() && !patient->IsEmpty();
    // The fill-in date comes from the sources' Now callback when set, otherwise from the system
    // clock.
    const QDateTime now = FSources.Now ? FSources.Now() : QDateTime::currentDateTime();
    QString regNumber;
    ZRegNumberToStr(FPI->PatientCD(), regNumber);

    l.Head(I18 + QStringLiteral("ВЫПИСКА ИЗ ПОПУЛЯЦИОННОЙ ВЕЛМОРЫ"));
    l.Empty();
    l.Line(QStringLiteral("Дата заполнения: "), now.toString(QStringLiteral("dd.MM.yyyy")));
    l.Line(QStringLiteral("Название и адрес учреждения, выдавшего выписку: "),
           FPI->ZSysInfo() ? FPI->ZSysInfo()->OrgName() : QString());
    l.Label(QStringLiteral("Название и адрес учреждения, куда направляется выписка: "));
    l.Line(QStringLiteral("Регистрационный номер: "), regNumber);
    l.Line(QStringLiteral("Номер регистрационной карты: "), hasId ? F(id, "MapNumber")->AsString() : QString());
    l.Line(QStringLiteral("Фамилия, имя, отчество: "), FPI->GetFIO());
    l.Line(QStringLiteral("Дата рождения: "), hasId ? F(id, "Z_BirthSDate")->AsString() : QString());
    l.Line(QStringLiteral("Пол: "), hasId ? SVocText("01/08", SexCaptionCode(id)) : QString());
    l.Line(QStringLiteral("Домашний адрес: "),
           hasId ? UnicodeFromAnsi(TZPatientSuppInfo::GetAddress_(F(id, "SuppInfo")->AsBytes())) : QString());
    // Disablement is written only for a code of 0 or more, and the death date only when one is
    // recorded.
    if (hasPatient && Code(patient, "Disablement") >= 0)
        l.Line(QStringLiteral("Инвалидность: "), SVocText("01/23", Code(patient, "Disablement")));
    if (hasPatient && DateOf(patient, "DeathSDate") != ZNullSDate)
        l.Line(QStringLiteral("Дата смерти: "), D(DateOf(patient, "DeathSDate")));
    l.Empty();
    l.Head(QString(36, QLatin1Char(' ')) + QStringLiteral("ЗАКЛЮЧИТЕЛЬНЫЙ ДИАГНОЗ"));
    l.Empty();
    // A blank line separates consecutive diagnoses and, below, consecutive courses.
    for (size_t i = 0; i < FDss.size(); ++i) {
        if (i > 0)
            l.Empty();
        FDss[i]->LoadToRichEdit(ARichEdit);
    }
    l.Empty();
    l.Head(QString(48, QLatin1Char(' ')) + QStringLiteral("ЛЕЧЕНИЕ"));
    l.Empty();
    for (size_t i = 0; i < FCourses.size(); ++i) {
        if (i > 0)
            l.Empty();
        FCourses[i]->LoadToRichEdit(ARichEdit);
    }
}

void TZExtractInfo::LoadToRichEdit_RK(QTextDocument *ARichEdit, TZRK_Format AFormat)
{
    // foNone is turned into text format, so the card always produces a text.
    if (AFormat == foNone)
        AFormat = foTextDoc;
    ZPrepareExtractDocument(ARichEdit);
    const TLines l{ARichEdit, AFormat, FZVocRK};
    l.Head(I18 + QStringLiteral("РЕГИСТРАЦИОННАЯ КАРТА ОНКОЛОГИЧЕСКОГО БОЛЬНОГО"), 0, 0, amNext, gtnAdded);
    l.Empty();
    IdentificationToRK(ARichEdit, AFormat);
    PatientToRK(ARichEdit, AFormat);
    // The diagnoses section, with its heading, appears only when the card has diagnoses.
    if (!FDss.empty()) {
        l.Head(QStringLiteral("ДИАГНОЗЫ И ЛЕЧЕНИЕ"), 2, 1, amNext, gtnAdded);
        l.Empty();
        for (size_t i = 0; i < FDss.size(); ++i) {
            if (i > 0)
                l.Empty();
            FDss[i]->LoadToRichEdit_RK(ARichEdit, qint32(i + 1), AFormat);
        }
        l.Empty();
    }
    ObservationsToRK(ARichEdit, AFormat);
    TClientDataSet *patient = CDS(FPI->CDSI_Patient);
    const bool hasPatient = patient && patient->Active() && !patient->IsEmpty();
    l.Head(I2 + QStringLiteral("КЛИНИЧЕСКАЯ ГРУППА И ДАТА СЛЕДУЮЩЕГО НАБЛЮДЕНИЯ"), 15, 1, amNext, gtnAdded);
    // Without a patient row both items are written with empty values.
    l.Item(QStringLiteral("клиническая группа: "),
           hasPatient ? SVocText("07/2", Code(patient, "ClinicalGroup")) : QString(), 15);
    l.Item(QStringLiteral("дата следующего наблюдения: "), hasPatient ? D(DateOf(patient, "NextObsSDate")) : QString(),
           15);
    l.Empty();
    HospitalisationsToRK(ARichEdit, AFormat);
}

void TZExtractInfo::IdentificationToRK(QTextDocument *ADoc, TZRK_Format AFormat)
{
    const TLines l{ADoc, AFormat, FZVocRK};
    TClientDataSet *id = CDS(FPI->CDSI_Id);
    const bool hasId = id && id->Active() && !id->IsEmpty();
    // Every identification text is empty when there is no identification row.
    const auto text = [&](const char *name) { return hasId ? F(id, name)->AsString() : QString(); };
    QString regNumber;
    ZRegNumberToStr(FPI->PatientCD(), regNumber);
    l.Head(QStringLiteral("ИДЕНТИФИКАЦИОННЫЕ ДАННЫЕ"), 0, 1, amLastOut, gtnAdded);
    l.Empty();
    // The first line opens the section's children with gtnAdded; the last one passes gtnParent,
    // the same move that Up makes.
    l.Line(I2 + QStringLiteral("регистрационный номер: "), regNumber, 0, 4, amLastOut, gtnAdded);
    l.Line(I2 + QStringLiteral("номер регистрационной карты: "), text("MapNumber"), 0, 4, amNext, gtnAdded);
    l.Line(I2 + QStringLiteral("идентификационный код: "), text("ID"), 0, 4, amNext, gtnAdded);
    // The policy label opens a group at type 2, and its three lines follow as its items.
    l.Label(I2 + QStringLiteral("страховой полис: "), 0, 2, amNext, gtnAdded);
    l.Line(I2 + I5 + QStringLiteral("номер: "), text("PolicyNumber"), 0, 4, amLastOut, gtnNone);
    l.Line(I2 + I5 + QStringLiteral("когда выдан: "), hasId ? D(DateOf(id, "PolicySDate")) : QString(), 0, 4, amLastOut,
           gtnNone);
    l.Line(I2 + I5 + QStringLiteral("кем выдан: "), hasId ? RefText(1, Code(id, "PolicyCompanyCD")) : QString(), 0, 4,
           amLastOut, gtnNone);
    l.Line(I2 + QStringLiteral("фамилия, имя, отчество: "), FPI->GetFIO(), 0, 4, amNext, gtnAdded);
    l.Line(I2 + QStringLiteral("дата рождения: "), text("Z_BirthSDate"), 0, 4, amNext, gtnAdded);
    l.Line(I2 + QStringLiteral("пол: "), hasId ? SVocText("01/08", SexCaptionCode(id)) : QString(), 0, 4, amNext,
           gtnAdded);
    l.Line(I2 + QStringLiteral("паспорт (старого образца): "), hasId ? FPI->GetOldPass() : QString(), 0, 4, amNext,
           gtnAdded);
    l.Line(I2 + QStringLiteral("паспорт (нового образца): "), hasId ? FPI->GetNewPass() : QString(), 0, 4, amNext,
           gtnAdded);
    l.Line(I2 + QStringLiteral("страховое свидетельство (гос. пенсионного страхования): "),
           InsuranceText(text("InsuranceNum")), 0, 4, amNext, gtnParent);
    l.Empty();
}

void TZExtractInfo::PatientToRK(QTextDocument *ADoc, TZRK_Format AFormat)
{
    const TLines l{ADoc, AFormat, FZVocRK};
    TClientDataSet *id = CDS(FPI->CDSI_Id);
    TClientDataSet *patient = CDS(FPI->CDSI_Patient);
    const bool hasPatient = patient && patient->Active() && !patient->IsEmpty();
    // Without a patient row, codes are -1 and dates empty, so every value line below is written
    // empty.
    const auto code = [&](const char *name) { return hasPatient ? Code(patient, name) : qint16(-1); };
    const auto date = [&](const char *name) { return hasPatient ? D(DateOf(patient, name)) : QString(); };
    TZPatientSuppInfo supp;
    // Address and phone are decoded only when there is an identification row.
    if (id && id->Active() && !id->IsEmpty()) {
        const TField *field = F(id, "SuppInfo");
        supp.LoadFromString(field->AsBytes(), field->IsNull());
    }
    const auto next = [&](const char *label, const QString &value) {
        l.Line(I2 + QString::fromUtf8(label), value, 1, 4, amNext, gtnAdded);
    };
    l.Head(QStringLiteral("ПАЦИЕНТ"), 1, 1, amNext, gtnAdded);
    l.Empty();
    l.Line(I2 + QStringLiteral("регион: "), TreeText(FSources.ZVocRegion, code("RegionCD"), tvNone), 1, 4, amLastOut,
           gtnAdded);
    next("район: ", RefText(2, code("AreaCD")));
    next("этническая группа: ", TreeText(FSources.ZVocEthnic, code("EthnicGroupCD"), tvNone));
    next("населенный пункт: ", RefText(3, code("SubAreaCD")));
    next("домашний адрес: ", UnicodeFromAnsi(supp.Address));
    next("телефон: ", UnicodeFromAnsi(supp.Phone));
    next("житель: ", SVocText("01/13", code("AreaTP")));
    next("социально-профессиональная группа: ", TreeText(FSources.ZVocProf, code("ProfGroupCD"), tvBegin));
    next("инвалидность: ", SVocText("01/23", code("Disablement")));
    next("число первичных злокачественных опухолей: ", QString::number(FPI->GetDsCount_ZNO()));
    next("мед. учреждение, наблюдающее больного: ", RefText(4, code("ObserverCD")));
    next("дата взятия на учет ОД: ", date("RegSDate"));
    next("взят на учет в ОД: ", SVocText("01/19", code("RegTP")));
    next("дата снятия с учета: ", date("UnRegSDate"));
    next("причина снятия с учета: ", SVocText("01/20", code("UnRegTp")));
    next("дата смерти: ", date("DeathSDate"));
    next("причина смерти: ", TreeText(FSources.ZVocSick, code("DeathCauseCD"), tvBegin));
    l.Line(I2 + QStringLiteral("аутопсия: "), SVocText("01/27", code("Autopsy")), 1, 4, amNext, gtnParent);
    l.Empty();
}

void TZExtractInfo::ObservationsToRK(QTextDocument *ADoc, TZRK_Format AFormat)
{
    if (FObss.empty())
        return;
    const TLines l{ADoc, AFormat, FZVocRK};
    l.Head(QStringLiteral("НАБЛЮДЕНИЕ"), 10, 1, amNext, gtnAdded);
    l.Empty();
    for (const TZEI_Obs &obs : FObss) {
        const QString state = SVocText("07/1", obs.FObsState);
        // The text line is written with amNone, so its tree item is added separately on the next
        // line.
        ZAddLabelLineToRichEdit(ADoc, {QString(), D(obs.FObsSDate) + QStringLiteral(" - ") + state}, AFormat, FZVocRK,
                                10, 1, amNone, gtnNone);
        l.Tree(D(obs.FObsSDate), state, 3, 4, amLastOut, gtnNone);
    }
}

void TZExtractInfo::HospitalisationsToRK(QTextDocument *ADoc, TZRK_Format AFormat)
{
    if (FHosps.empty())
        return;
    const TLines l{ADoc, AFormat, FZVocRK};
    l.Head(QStringLiteral("СПИСОК ГОСПИТАЛИЗАЦИЙ"), 12, 1, amNext, gtnAdded);
    l.Empty();
    qint32 n = 0;
    for (const TZEI_Hosp &hosp : FHosps) {
        l.Head(I2 + QStringLiteral("ГОСПИТАЛИЗАЦИЯ"), 13, 1);
        l.Tree(QStringLiteral("Госпитализация"), Num(++n), 13, 3, amLastOut, gtnAdded);
        l.Item(QStringLiteral("дата поступления: "), D(hosp.FBegSDate), 13);
        l.Item(QStringLiteral("дата выписки: "), D(hosp.FEndSDate), 13);
        l.Item(QStringLiteral("первичная / повторная: "), SVocText("09/3", hosp.FPrimary), 13);
        l.Item(QStringLiteral("цель госпитализации: "), SVocText("09/4", hosp.FAim), 13);
        l.Item(QStringLiteral("направившее учреждение: "), RefText(7, hosp.FSendOrg), 13);
        l.Item(QStringLiteral("диагноз направившего учреждения: "),
               TreeText(FSources.ZVocSick, hosp.FSendOrgDs, tvBegin), 13);
        l.Item(QStringLiteral("отделение стационара: "), RefText(8, hosp.FSection), 13);
        l.Label(I2 + QStringLiteral("проведенное лечение: "), 13, 4, amLastOut, gtnNone);
        for (const TTreatKind &kind : TreatKinds)
            ZAddYesNoLineToRichEdit(ADoc, I2 + QString::fromUtf8(kind.Label), (hosp.FTreatment >> kind.Bit) & 1,
                                    AFormat, FZVocRK, 13, 4, amLastOut, gtnNone);
        l.Item(QStringLiteral("состояние при выписке: "), SVocText("09/9", hosp.FState), 13);
        l.Item(QStringLiteral("особенности случая: "), hosp.FSingularity, 13);
        l.Up();
    }
}

void ZLoadIdToRichEdit(const TZPatientInfo &API, QTextEdit *ARichEdit)
{
    QTextDocument *doc = ARichEdit->document();
    TZClientDataSet *id = API.CDSI_Id->CDS();
    // Without an identification row the view is only emptied.
    if (!id || !id->Active() || id->IsEmpty()) {
        ZClearRichEdit(doc);
        return;
    }
    const auto text = [id](const char *name) { return id->FieldByName(QLatin1String(name))->AsString(); };
    // Labels regular, values bold.
    const auto line = [doc](const QStringList &AFragments) {
        // The fragments alternate regular and bold: each label is regular and each value bold.
        ZAddLineToRichEdit(doc, AFragments, {TZFontStyles(), fsBold, TZFontStyles(), fsBold}, {0});
    };
    // One edit: the old text goes and the new is laid out once, not once a
    // line and once more for the emptied document.
    QTextCursor edit(doc);
    edit.beginEditBlock();
    ZClearRichEdit(edit);
    QString regNumber;
    ZRegNumberToStr(API.PatientCD(), regNumber);
    line({QStringLiteral(" Регистрационный номер: "), regNumber});
    line({QStringLiteral(" Номер карты: "), text("MapNumber")});
    const QString policy = text("PolicyNumber");
    // A missing policy number is replaced by 16 spaces, so the issue date keeps its place on the
    // line.
    line({QStringLiteral(" Страховой полис: № "), policy.isEmpty() ? QString(16, QLatin1Char(' ')) : policy,
          QStringLiteral("  когда выдан "),
          ZSDateToText(QStringLiteral("dd.mm.yy"), ZFieldAsSDate(id->FieldByName(QStringLiteral("PolicySDate"))))});
    line({QStringLiteral(" кем выдан "),
          API.RefUsers().ItemCaption(TZRefUserID::InsuranceCompanies,
                                     id->FieldByName(QStringLiteral("PolicyCompanyCD"))->AsInteger())});
    line({QStringLiteral(" Фамилия, имя, отчество: "), API.GetFIO()});
    line({QStringLiteral(" Дата рождения: "), text("Z_BirthSDate")});
    const TZSVoc *sex = API.Session().SVoc("01/08");
    line({QStringLiteral(" Пол: "),
          sex ? ZSVocTextOfCode(sex, id->FieldByName(QStringLiteral("Sex"))->AsInteger()) : QString()});
    // The new passport is preferred over the old one; with neither, only the label is written.
    if (!text("Z_NewPas").isEmpty())
        line({QStringLiteral(" Паспорт (нового образца):"), text("Z_NewPas")});
    else if (!text("Z_OldPas").isEmpty())
        line({QStringLiteral(" Паспорт (старого образца): "), text("Z_OldPas")});
    else
        line({QStringLiteral(" Паспорт: "), QString()});
    edit.endEditBlock();
}
